/*
 * Drives a server process from a test through files in one temporary folder. The static builders
 * fill a FixtureAnswer, ToJson turns it into a rule, and SetAnswer stores the rule by path in
 * m_rules and rewrites the whole rules file. In the other direction the server appends each
 * request to a record file, which Requests parses into FixtureRequest values. Answers can be set
 * before or after Start, but BaseUrl and Url need the port that a successful Start reads from the
 * server's output.
 */
#include "FixtureServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

namespace VogTest {

namespace {
// Bounds each wait on the process by itself, not their sum: the launch, every wait for output, and
// the end in Stop.
const int kStartWaitMs = 10000;
}

FixtureAnswer FixtureAnswer::Status(int nStatus, const QString& strBody, const QString& strContentType)
{
    FixtureAnswer answer;
    answer.nStatus = nStatus;
    answer.strBody = strBody;
    answer.strContentType = strContentType;
    return answer;
}

FixtureAnswer FixtureAnswer::File(const QString& strRelative)
{
    FixtureAnswer answer;
    answer.strFile = strRelative;
    return answer;
}

// Empty bytes still make a valid answer: ToJson then writes the empty strBody, and the server
// sends a body of length 0.
FixtureAnswer FixtureAnswer::Bytes(const QByteArray& bytes, const QString& strContentType)
{
    FixtureAnswer answer = Status(200, QString(), strContentType);
    answer.bodyBytes = bytes;
    return answer;
}

FixtureAnswer FixtureAnswer::Redirect(int nStatus, const QString& strLocation)
{
    FixtureAnswer answer = Status(nStatus, QString(), QStringLiteral("text/plain"));
    answer.strLocation = strLocation;
    return answer;
}

// Works on a copy of then and changes one field, as Delay and Gated do, so the wrappers nest:
// Delay(100, SlowBody(200, Json(text))) keeps both waits.
FixtureAnswer FixtureAnswer::SlowBody(int nBodyDelayMs, const FixtureAnswer& then)
{
    FixtureAnswer answer = then;
    answer.nBodyDelayMs = nBodyDelayMs;
    return answer;
}

FixtureAnswer FixtureAnswer::Delay(int nDelayMs, const FixtureAnswer& then)
{
    FixtureAnswer answer = then;
    answer.nDelayMs = nDelayMs;
    return answer;
}

FixtureAnswer FixtureAnswer::Gated(const QString& strGateFile, const FixtureAnswer& then)
{
    FixtureAnswer answer = then;
    answer.strGateFile = strGateFile;
    return answer;
}

FixtureAnswer FixtureAnswer::Close()
{
    FixtureAnswer answer;
    answer.bClose = true;
    return answer;
}

FixtureAnswer FixtureAnswer::Hang()
{
    FixtureAnswer answer;
    answer.bHang = true;
    return answer;
}

FixtureAnswer FixtureAnswer::Endless(qint64 nClaimedLength)
{
    FixtureAnswer answer;
    answer.bEndless = true;
    answer.nClaimedLength = nClaimedLength;
    return answer;
}

FixtureAnswer FixtureAnswer::Trickle(int nIntervalMs)
{
    FixtureAnswer answer;
    answer.nTrickleMs = nIntervalMs;
    return answer;
}

FixtureAnswer FixtureAnswer::TrickleHead(int nIntervalMs)
{
    FixtureAnswer answer = Trickle(nIntervalMs);
    answer.bTrickleHead = true;
    return answer;
}

// One byte goes every 10 ms, so HeadThenSilence(20) sends the 17 bytes of the status line and
// "Con" in about 200 ms, then nothing. The count must be above 0, since ToJson leaves out a 0 and
// the trickle would then have no end.
FixtureAnswer FixtureAnswer::HeadThenSilence(int nBytes)
{
    FixtureAnswer answer = TrickleHead(10);
    answer.nTrickleBytes = nBytes;
    return answer;
}

QJsonObject FixtureAnswer::ToJson(const QString& strBodyFile) const
{
    QJsonObject rule{{"status", nStatus}};
    // One source of the body is written: the file first, then the bytes, then the text. The text
    // goes in even when empty, because the server looks up the request path as a file when a rule
    // names no body at all, and a Redirect would then end as 404.
    if (!strFile.isEmpty())
        rule.insert("file", strFile);
    else if (!bodyBytes.isEmpty())
        rule.insert("bodyFile", strBodyFile);
    else
        rule.insert("body", strBody);
    if (!strContentType.isEmpty())
        rule.insert("contentType", strContentType);
    if (!strLocation.isEmpty())
        rule.insert("location", strLocation);
    QJsonObject extra;
    for (const auto& header : headers)
        extra.insert(header.first, header.second);
    if (!extra.isEmpty())
        rule.insert("headers", extra);
    // From here on, a field at its default is left out; the server reads a missing key as 0, false
    // or empty.
    if (nDelayMs > 0)
        rule.insert("delayMs", nDelayMs);
    if (!strGateFile.isEmpty())
        rule.insert("gateFile", strGateFile);
    if (nBodyDelayMs > 0)
        rule.insert("bodyDelayMs", nBodyDelayMs);
    if (bClose)
        rule.insert("close", true);
    if (bHang)
        rule.insert("hang", true);
    if (bEndless)
        rule.insert("endless", true);
    if (nTrickleMs > 0)
        rule.insert("trickleMs", nTrickleMs);
    if (bTrickleHead)
        rule.insert("trickleHead", true);
    if (nTrickleBytes > 0)
        rule.insert("trickleBytes", nTrickleBytes);
    // 0 is a length a test may claim, so only a negative value means none. JSON numbers are
    // doubles, which hold whole numbers exactly up to 2^53.
    if (nClaimedLength >= 0)
        rule.insert("claimedLength", double(nClaimedLength));
    return rule;
}

// Tells a header sent with an empty value from an absent one, which Header cannot.
bool FixtureRequest::HasHeader(const QString& strName) const
{
    return HeaderNames().contains(strName, Qt::CaseInsensitive);
}

QString FixtureRequest::Header(const QString& strName) const
{
    for (const auto& header : headers) {
        if (header.first.compare(strName, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QString();
}

QStringList FixtureRequest::HeaderNames() const
{
    QStringList names;
    for (const auto& header : headers)
        names << header.first;
    return names;
}

QList<QPair<QString, QString>> FixtureRequest::DecodeForm(const QByteArray& encoded)
{
    QList<QPair<QString, QString>> items;
    // Splitting an empty array gives one empty piece, which would become a pair with an empty key.
    if (encoded.isEmpty())
        return items;
    for (QByteArray pair : encoded.split('&')) {
        // Must come before the percent decoding: "x%2By+z" becomes "x%2By z" and then "x+y z". The
        // other way round, the encoded plus would turn into a space too.
        pair.replace('+', ' ');
        // Only the first "=" separates, so "a=b=c" gives the value "b=c", and "a" alone gives an
        // empty value.
        const int nEquals = pair.indexOf('=');
        const QByteArray key = nEquals < 0 ? pair : pair.left(nEquals);
        const QByteArray value = nEquals < 0 ? QByteArray() : pair.mid(nEquals + 1);
        items.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// Keys compare with case, after decoding. An absent key and a key without a value both give an
// empty string.
QString FixtureRequest::QueryValue(const QString& strKey) const
{
    for (const auto& item : QueryItems()) {
        if (item.first == strKey)
            return item.second;
    }
    return QString();
}

QStringList FixtureRequest::MultipartFields() const
{
    // Takes everything after "boundary=", so the boundary has to be the header's last parameter.
    QString strBoundary = Header("Content-Type").section(QStringLiteral("boundary="), 1);
    strBoundary.remove(QLatin1Char('"'));
    QStringList fields;
    const QByteArray delimiter = "--" + strBoundary.toLatin1();
    int nPos = body.indexOf(delimiter);
    // A part is what lies between two delimiters. The closing "--boundary--" starts with the
    // delimiter as well, so it ends the last part, and the search after it finds nothing and
    // leaves the loop.
    while (nPos >= 0) {
        const int nStart = nPos + delimiter.size();
        const int nNext = body.indexOf(delimiter, nStart);
        if (nNext < 0)
            break;
        const QByteArray part = body.mid(nStart, nNext - nStart);
        const int nHeadEnd = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(nHeadEnd);
        QByteArray value = part.mid(nHeadEnd + 4);
        value.chop(2);   // the line break before the next delimiter
        // The 6 below is the length of name=" with its quote. A part with the head line
        // Content-Disposition: form-data; name="id" and the content 42 gives "id=42".
        const int nName = head.indexOf("name=\"");
        const QByteArray name = head.mid(nName + 6, head.indexOf('"', nName + 6) - nName - 6);
        fields << QString::fromUtf8(name) + QLatin1Char('=') + QString::fromUtf8(value);
        nPos = nNext;
    }
    return fields;
}

FixtureServer::FixtureServer(const QString& strServedFolder) : m_strServedFolder(strServedFolder) {}

// Members are destroyed after this body, so the process is killed before m_workDir removes the
// folder it works in.
FixtureServer::~FixtureServer()
{
    Stop();
}

bool FixtureServer::Start(QString& strError)
{
    if (!m_workDir.isValid()) {
        strError = QStringLiteral("no temporary folder: %1").arg(m_workDir.errorString());
        return false;
    }
    // Written before the launch, so answers set earlier hold from the first request on.
    if (!WriteRules(strError))
        return false;
    // With no served folder given, files a test puts into WorkFolder() are served.
    const QString strServed = m_strServedFolder.isEmpty() ? m_workDir.path() : m_strServedFolder;
    m_process.setProgram(QStringLiteral(VOG_FIXTURESERVER_PROGRAM));
    m_process.setArguments({"--root", strServed, "--record", m_workDir.filePath("requests.jsonl"), "--rules",
                            m_workDir.filePath("rules.json")});
    // The server's messages go to the test's own error output, and standard output stays free for
    // the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kStartWaitMs)) {
        strError = QStringLiteral("fixture server did not start: %1").arg(m_process.errorString());
        return false;
    }
    // Output can arrive in pieces, so one readyRead does not promise a whole line.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(kStartWaitMs)) {
            strError = QStringLiteral("fixture server gave no port: %1").arg(m_process.errorString());
            Stop();
            return false;
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    bool bOk = false;
    // "port=40123" gives 40123. The prefix is checked only afterwards, but a line without it is
    // still refused below.
    m_nPort = static_cast<quint16>(line.mid(int(qstrlen("port="))).toUInt(&bOk));
    if (!line.startsWith("port=") || !bOk || m_nPort == 0) {
        strError = QStringLiteral("fixture server gave no port: %1").arg(QString::fromLatin1(line));
        Stop();
        return false;
    }
    return true;
}

void FixtureServer::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();   // the server holds nothing that needs a clean end
    // Until the end is noticed, QProcess counts as running and would refuse another start.
    m_process.waitForFinished(kStartWaitMs);
}

QString FixtureServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_nPort);
}

QString FixtureServer::Url(const QString& strRelative) const
{
    // Both "api/x" and "/api/x" give the same address, without a double slash.
    return BaseUrl() + (strRelative.startsWith('/') ? strRelative.mid(1) : strRelative);
}

bool FixtureServer::SetAnswer(const QString& strPath, const FixtureAnswer& answer, QString& strError)
{
    // Bytes go to a file of their own, whole before the rule names it: the
    // server reads the rules at every request.
    QString strBodyFile;
    if (!answer.bodyBytes.isEmpty()) {
        // Each body gets a new name (body-1, body-2), so a file that an earlier rule names is
        // never rewritten while the server may be reading it.
        strBodyFile = m_workDir.filePath(QStringLiteral("body-%1").arg(++m_nBodyFiles));
        QSaveFile file(strBodyFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer.bodyBytes) != answer.bodyBytes.size()
            || !file.commit()) {
            strError = QStringLiteral("cannot write the answer's body: %1").arg(file.errorString());
            return false;
        }
    }
    // Replaces an earlier answer for the same path. The rule stays in m_rules even if the write
    // fails, so the next successful write carries it.
    m_rules.insert(strPath, answer.ToJson(strBodyFile));
    return WriteRules(strError);
}

bool FixtureServer::ClearAnswers(QString& strError)
{
    m_rules = QJsonObject();
    return WriteRules(strError);
}

QVector<FixtureRequest> FixtureServer::Requests() const
{
    QVector<FixtureRequest> requests;
    QFile file(m_workDir.filePath("requests.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return requests;   // nothing received yet
    // JSON escapes line breaks inside strings, so one line is one whole record.
    while (!file.atEnd()) {
        // A line that does not parse still adds a request, with its fields empty.
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        FixtureRequest request;
        request.method = line.value("method").toString();
        request.path = line.value("path").toString();
        request.query = line.value("query").toString();
        for (const QJsonValue& header : line.value("headers").toArray()) {
            const QJsonArray pair = header.toArray();
            request.headers.append({pair.at(0).toString(), pair.at(1).toString()});
        }
        request.body = QByteArray::fromBase64(line.value("body").toString().toLatin1());
        requests.append(request);
    }
    return requests;
}

// The server opens the record by name for each request and creates it when missing, so removing it
// while the server runs is enough to start afresh.
void FixtureServer::ClearRequests()
{
    // A missing record file reads as no requests, so a failed removal of a missing file is fine.
    QFile::remove(m_workDir.filePath("requests.jsonl"));
}

bool FixtureServer::WriteRules(QString& strError)
{
    // Written whole and renamed into place: the server reads the file at every request.
    QSaveFile file(m_workDir.filePath("rules.json"));
    if (!file.open(QIODevice::WriteOnly)) {
        strError = QStringLiteral("cannot write the answer rules: %1").arg(file.errorString());
        return false;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old rules in place.
    file.write(QJsonDocument(m_rules).toJson());
    if (!file.commit()) {
        strError = QStringLiteral("cannot write the answer rules: %1").arg(file.errorString());
        return false;
    }
    return true;
}

}  // namespace VogTest
