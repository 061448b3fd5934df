#pragma once
// Texts the masking of secrets is read on, for the linear time test and the
// masking benchmark: the hard shapes of text, ordinary log text, a large
// request, a request of one long value and one of report data with pictures.

#include "SecretMask.h"

#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>


namespace MaskingTexts {

// The head, the unit repeated, and the tail: nLength characters.
inline QString Filled(const QString& strHead, const QString& strUnit, const QString& strTail, int nLength)
{
    const int nBody = nLength - strHead.size() - strTail.size();
    QString strBody;
    strBody.reserve(nBody + strUnit.size());
    while (strBody.size() < nBody)
        strBody += strUnit;
    strBody.truncate(nBody);
    return strHead + strBody + strTail;
}

// A shape of text, made at any length: the head, the unit repeated and the
// tail; or, with a fill, the unit over the first half, then the tail and the
// fill repeated over the rest ("a," up to "@", then a host name as long).
struct Shape
{
    Shape() = default;
    Shape(const QString& head, const QString& unit, const QString& tail = QString(), const QString& fill = QString())
        : strHead(head), strUnit(unit), strTail(tail), strFill(fill)
    {
    }

    QString strHead;
    QString strUnit;
    QString strTail;
    QString strFill;

    QString Made(int nLength) const
    {
        if (!strFill.isEmpty())
            return Filled(Filled(strHead, strUnit, QString(), nLength / 2) + strTail, strFill, QString(), nLength);
        return Filled(strHead, strUnit, strTail, nLength);
    }
};

// The shapes of text that make a scanner try again and again: many word
// starts inside one run, long runs of escapes and separators, quotes that
// never close. Each with the name it is known by.
inline QList<QPair<QString, Shape>> HardShapes()
{
    const QString strHost = QStringLiteral("reports.example.test");
    // The shape a probe found quadratic: many word starts in one run of user
    // info characters that ends at "@" before a long host name.
    QList<QPair<QString, Shape>> shapes;
    for (const char* pszUnit : {"a,", "a:", "a=", "to:"}) {
        shapes.append({QStringLiteral("user info of \"%1\" before a long host").arg(QLatin1String(pszUnit)),
                       Shape(QString(), QLatin1String(pszUnit), QStringLiteral("@"), QStringLiteral("h"))});
    }
    // A unit repeated over the whole length, after a head.
    shapes.append({
        {"user infos each before a host", {QString(), "a,b:c@" + strHost + ","}},
        {"percent signs", {QString(), QStringLiteral("%")}},
        {"percent escapes of percent signs", {QString(), QStringLiteral("%25")}},
        {"percent escapes of letters", {QString(), QStringLiteral("a%41")}},
        {"backslashes", {QString(), QStringLiteral("\\")}},
        {"escaped backslashes before u", {QString(), QStringLiteral("\\\\\\\\u")}},
        {"JSON escapes of letters", {QString(), QStringLiteral("a\\u0061")}},
        {"at signs", {QString(), QStringLiteral("@")}},
        {"words between at signs", {QString(), QStringLiteral("a@")}},
        {"colons", {QString(), QStringLiteral(":")}},
        {"equals signs", {QString(), QStringLiteral("=")}},
        {"keys without values", {QString(), QStringLiteral("token=")}},
        {"keys before blanks", {QString(), QStringLiteral("token") + QString(64, ' ')}},
        {"quoted keys before line breaks", {QString(), QStringLiteral("\"token\":\n\n")}},
        {"quotes", {QString(), QStringLiteral("\"")}},
        {"nested quotes", {QString(), QStringLiteral("\\\"")}},
        {"quoted values never closed", {QString(), QStringLiteral("{\\\"token\\\":\\\"a")}},
        {"quoted values of a deeper level", {QString(), QStringLiteral("\"token\":\"\\\\\\\"\\\\\\\"")}},
        {"full-width colons", {QString(), QStringLiteral("token：a，")}},
        {"header names", {QString(), QStringLiteral("x-")}},
        {"schemes without slashes", {QString(), QStringLiteral("http:\\\\\\\\\\\\")}},
        {"escaped addresses", {QString(), "http:\\/\\/" + strHost + "\\/t?k=a\\u0026"}},
        {"IPv6 brackets", {QString(), QStringLiteral("[a:")}},
        {"XML elements never closed", {QString(), QStringLiteral("<token>")}},
        {"XML elements over lines never closed", {QString(), QStringLiteral("<token>\n \r\n")}},
        {"dotted words", {QString(), QStringLiteral("a.")}},
        {"hyphenated words", {QString(), QStringLiteral("t-o-k-e-n-")}},
        {"Chinese letters after separators", {QString(), QStringLiteral("k=报")}},
        {"names after runs of separators", {QString(), QString(63, '_') + QStringLiteral("token=")}},
        {"names as long as a name may be", {QString(), QString(127, 'a') + QStringLiteral("=")}},
        {"quoted names in prose", {QString(), QStringLiteral("'token': a b ")}},
        {"escaped quotes never closed", {QString(), QStringLiteral("\\u0022token\\u0022:\\u0022a ")}},
        {"XML attributes never closed", {QString(), QStringLiteral("<wsse:token a=\"b\" ")}},
        {"Basic before words of base64", {QString(), QStringLiteral("Basic YWJj ")}},
        {"Chinese names before full-width colons", {QString(), QStringLiteral("密码：")}},
        {"header names before a separator", {QString(), QStringLiteral("X-a-Key-"), QStringLiteral(":")}},
        {"digest parameters", {QStringLiteral("Authorization: Digest "), QStringLiteral("a=\"b\", ")}},
        {"cookie pairs", {QStringLiteral("Cookie: "), QStringLiteral("a=1; ")}},
        {"a value with blanks", {QStringLiteral("password: "), QStringLiteral("a;b ")}},
        {"Chinese letters in a query value", {"http://" + strHost + "/?v=", QStringLiteral("报表")}},
        // Separators escaped inside names: a name is tried at its first letter only.
        {"percent-escaped separators", {QString(), QStringLiteral("x%2D")}},
        {"separators escaped twice", {QString(), QStringLiteral("x%252D")}},
        {"JSON-escaped separators", {QString(), QStringLiteral("x\\u002D")}},
        // Values after words that also name ordinary things, read only as far as a secret's shape goes.
        {"brackets never closed", {QString(), QStringLiteral("key=[")}},
        {"typographic quotes never closed", {QString(), QStringLiteral("sign: “")}},
        {"words shaped almost like secrets", {QString(), QStringLiteral("key=9f86d081884c7d65#")}},
        {"elements in elements", {QString(), QStringLiteral("<key><key>")}},
        // "name/password@db": the password is read once for every start in the name before it.
        {"a login's name before a long password", {QString(), QStringLiteral("a:"), QStringLiteral("/"), QStringLiteral("x")}},
    });
    return shapes;
}

// Log lines as the print client writes them: error texts with addresses,
// masked and kept clear, Chinese reasons, times, paths and mail addresses.
inline QString OrdinaryText(int nLength)
{
    return Filled(QString(),
                  QStringLiteral("20240305 14:07:09:123 | VXRJetLoad.cpp:140, LoadUrlData | 加载模板文件失败。错误信息："
                                 "Error transferring http://reports.example.test:8080/vog/t.vxr?authId=a1&type=2 - "
                                 "server replied: Not Found，请联系管理员 /home/u/a.b/c.log 12:30 admin@example.test "
                                 "{\"code\":404,\"msg\":\"模板不存在\",\"sessionKey\":\"k1\"}\n"),
                  QString(), nLength);
}

// A request as the print service receives one, nLength characters or a few
// more, most of them report parameters: credentials, addresses with and
// without secrets, header values, Chinese texts and numbers.
inline QString LargeRequest(int nLength)
{
    QString strParams;
    for (int i = 0; strParams.size() < nLength; ++i) {
        strParams += QStringLiteral("{\"name\":\"region%1\",\"value\":\"华东 %1\"},{\"name\":\"token\",\"value\":\"S%1\"},"
                                    "{\"name\":\"from%1\",\"value\":\"2024-03-%1\",\"type\":2},"
                                    "{\"name\":\"help%1\",\"value\":\"see http://reports.example.test/help?id=%1\"},")
                         .arg(i);
    }
    strParams.chop(1);
    return QStringLiteral("{\"title\":\"季度报表\",\"fileTypeName\":\"vxr\",\"mode\":1,\"async\":false,\"taskId\":\"t-1\","
                          "\"reportRequest\":{\"server\":{\"scheme\":\"http\",\"ip\":\"reports.example.test\","
                          "\"port\":8080,\"webContextRoot\":\"vog\"},\"authId\":\"a1\",\"sessionKey\":\"s1\","
                          "\"fileName\":\"q.vxr\",\"curPageNo\":1},\"templateUrl\":{\"url\":"
                          "\"http://u:pw@reports.example.test:8080/vog/t.vxr?authId=a1\",\"urlType\":0},"
                          "\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"Bearer t1\"},"
                          "{\"name\":\"X-Client-Key\",\"value\":\"k1\"}],\"params\":[")
           + strParams + QStringLiteral("]}");
}

// Letters and digits as a generator makes them, nLength of them: a credential's shape.
inline QString RandomValue(int nLength, quint32 nSeed)
{
    const char szChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QRandomGenerator generator(nSeed);
    QString strValue(nLength, QLatin1Char('a'));
    for (QChar& c : strValue)
        c = QLatin1Char(szChars[generator.bounded(int(sizeof(szChars)) - 1)]);
    return strValue;
}

// A request whose one header value, credentials of letters and digits, is nLength characters long.
inline QString LongValueRequest(int nLength)
{
    return QStringLiteral("{\"requestHeaders\":[{\"name\":\"Authorization\",\"value\":\"Bearer %1\"}]}")
        .arg(RandomValue(nLength, nLength));
}

// A request of nLength characters or a few more, most of them report data: a
// data set whose rows hold a picture of 48 KiB in Base64 under "signature",
// beside an address with credentials.
inline QString PictureRequest(int nLength)
{
    const int kPictureLength = 48 << 10;
    QString strRows;
    for (int nRow = 0; strRows.size() < nLength; ++nRow) {
        strRows += QStringLiteral("{\"id\":%1,\"signature\":\"iVBORw0KGgo%2\"},")
                       .arg(nRow)
                       .arg(RandomValue(kPictureLength, nRow));
    }
    strRows.chop(1);
    return QStringLiteral("{\"title\":\"签收单\",\"templateUrl\":{\"url\":\"http://rpt:S3cr3tPw0rd@reports.example.test/"
                          "t.vxr?token=T0kenValue1\"},\"dataset\":{\"fields\":[{\"name\":\"id\",\"type\":3},"
                          "{\"name\":\"signature\",\"type\":0}],\"datas\":[")
           + strRows + QStringLiteral("]}}");
}

}  // namespace MaskingTexts
