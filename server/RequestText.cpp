/*
 * Takes a request's raw bytes apart by searching for fixed marks, not by a full HTTP parse. Both
 * form readers turn the bytes into text through TextOf, cut out the parameters, undo the
 * percent-encoding and pass the JSONP name through CheckedCallback. HeadEnd and BodyLength tell
 * when a request is complete: the first finds where the headers stop, the second reads from them
 * how much follows. No call depends on an earlier one.
 */
#include "RequestText.h"

#include "ServerAnswer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QVector>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Percent-decodes the Latin-1 bytes of the text once; the result is read as UTF-8.
QString PercentDecoded(const QString& strText)
{
    // Characters beyond ASCII survive only when percent-encoded: a raw é becomes a single Latin-1
    // byte, which is not valid UTF-8. A plus sign stays a plus.
    return QUrl::fromPercentEncoding(strText.toLatin1());
}

QString CheckedCallback(const QString& strName)
{
    return CServerAnswer::IsUsableCallback(strName) ? strName : QString();
}

// The parameters of a query: an "&" at the very start of the remainder ends
// the splitting, and the rest is one last parameter.
QStringList SplitQuery(QString strQuery)
{
    QStringList params;
    int nAmp = strQuery.indexOf(QLatin1Char('&'));
    while (nAmp > 0) {
        params << strQuery.left(nAmp);
        strQuery = strQuery.mid(nAmp + 1);
        nAmp = strQuery.indexOf(QLatin1Char('&'));
    }
    if (!strQuery.isEmpty())
        params << strQuery;
    return params;
}

// The header lines between the request line and the empty line.
QStringList HeaderLines(const QString& strText)
{
    // Text without an empty line counts as headers to its end, so a head cut off before that line
    // can be read too.
    const int nEnd = strText.indexOf(kLineEnd + kLineEnd);
    QStringList lines = (nEnd < 0 ? strText : strText.left(nEnd)).split(kLineEnd);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

}  // namespace

QString CRequestText::TextOf(const QByteArray& data)
{
    const int nNul = data.indexOf('\0');
    return QString::fromUtf8(nNul < 0 ? data : data.left(nNul));
}

bool CRequestText::IsPreflight(const QString& strText)
{
    return strText.contains(QLatin1String("OPTIONS /"));
}

bool CRequestText::IsGetForm(const QString& strText)
{
    return strText.contains(QLatin1String("GET /?p="));
}

QString CRequestText::GetReqParamsFromGETReqData(const QByteArray& data, QString& strCallback)
{
    const QString strText = TextOf(data);
    const int nQuestion = strText.indexOf(QLatin1Char('?'));
    const int nVersion = strText.indexOf(QLatin1String("HTTP/1.1"));
    // The 1 leaves out the question mark itself. Without "HTTP/1.1" nVersion is -1, the length
    // turns negative and the query runs to the end of the text.
    const int nLength = nVersion - nQuestion - 1;
    const QString strQuery = nLength < 0 ? strText.mid(nQuestion + 1) : strText.mid(nQuestion + 1, nLength);

    QString strResult;
    QString strName;
    // Split before decoding, so an encoded ampersand (%26) inside the JSON stays part of its
    // value. When a key comes twice, the last one wins.
    for (const QString& strParam : SplitQuery(strQuery)) {
        const int nEqual = strParam.indexOf(QLatin1Char('='));
        if (nEqual <= 0)
            continue;
        const QString strKey = strParam.left(nEqual);
        if (strKey.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0)
            strResult = PercentDecoded(strParam.mid(nEqual + 1));
        else if (strKey.compare(QLatin1String("callback"), Qt::CaseInsensitive) == 0)
            strName = PercentDecoded(strParam.mid(nEqual + 1));
    }
    // The last parameter runs up to the blank before "HTTP/1.1".
    while (strName.endsWith(QLatin1Char(' ')))
        strName.chop(1);
    strCallback = CheckedCallback(strName);
    return strResult;
}

QString CRequestText::GetReqParamsFromPOSTReqData(const QByteArray& data, QString& strCallback)
{
    // Cleared first, so that the early returns below leave no name from before.
    strCallback.clear();
    const QString strText = TextOf(data);
    // The opening brace arrives encoded twice: %257B decodes to %7B and that to {, hence the two
    // passes below.
    const int nStart = strText.indexOf(QLatin1String("p=%257B%"));
    if (nStart <= 0)
        return QString();
    const QString strDecoded = PercentDecoded(PercentDecoded(strText.mid(nStart)));

    // Greedy and across line breaks: it takes the first opening brace to the last closing one, so
    // nested objects stay whole.
    static const QRegularExpression kJson(QStringLiteral("\\{.*(?=\\})\\}"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch json = kJson.match(strDecoded);
    if (!json.hasMatch() || json.capturedStart() <= 0)
        return QString();

    static const QRegularExpression kCallback(QStringLiteral("&callback=.*&"));
    const QRegularExpressionMatch callback = kCallback.match(strDecoded);
    if (callback.hasMatch() && callback.capturedStart() > 0) {
        // "&callback=" has 10 characters and the closing ampersand is one more: "&callback=cb&"
        // has 13, so 13 - 11 = 2 are taken from offset 10, giving "cb".
        const QString strMatched = callback.captured();
        strCallback = CheckedCallback(strMatched.mid(10, strMatched.size() - 11));
    }
    return json.captured();
}

bool CRequestText::HeaderValue(const QString& strText, const QString& strName, QString& strValue)
{
    for (const QString& strLine : HeaderLines(strText)) {
        const int nColon = strLine.indexOf(QLatin1Char(':'));
        if (nColon <= 0 || strLine.left(nColon).trimmed().compare(strName, Qt::CaseInsensitive) != 0)
            continue;
        // Written only on a match: a caller's strValue keeps its old content when the result is
        // false.
        strValue = strLine.mid(nColon + 1).trimmed();
        return true;
    }
    return false;
}

QString CRequestText::Summary(const QString& strText)
{
    // Only the start of the first line: a request without line ends may be long.
    const int kScanned = 4096;
    int nLineEnd = strText.indexOf(kLineEnd);
    if (nLineEnd < 0 || nLineEnd > kScanned)
        nLineEnd = kScanned;
    const QString strLine = strText.left(nLineEnd);
    const QStringList parts = strLine.split(QLatin1Char(' '));
    // value() gives an empty string for a missing part, so a line without blanks does no harm.
    // "GET /a?p=1 HTTP/1.1" becomes "GET /a".
    const QString strPath = parts.value(1).section(QLatin1Char('?'), 0, 0);
    return (parts.value(0) + QLatin1Char(' ') + strPath).left(200);
}

int CRequestText::HeadEnd(const QByteArray& data, int nFrom)
{
    // A search resumed as bytes arrive must start up to three bytes before the new ones, as the
    // four-byte mark may be split between two reads.
    const int nEnd = data.indexOf("\r\n\r\n", nFrom);
    return nEnd < 0 ? -1 : nEnd + 4;
}

qint64 CRequestText::BodyLength(const QString& strHead)
{
    QString strValue;
    // Asked first, so a Transfer-Encoding header outweighs any Content-Length beside it.
    if (HeaderValue(strHead, QStringLiteral("Transfer-Encoding"), strValue))
        return kEndsAtPause;
    if (!HeaderValue(strHead, QStringLiteral("Content-Length"), strValue))
        return 0;
    bool bOk = false;
    const qint64 nLength = strValue.toLongLong(&bOk);
    // "12" gives 12; "abc", "-5" or a number too large for 64 bits gives kEndsAtPause.
    return bOk && nLength >= 0 ? nLength : kEndsAtPause;
}
