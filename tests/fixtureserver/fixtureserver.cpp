// fixtureserver: a small HTTP/1.1 server that stands in for the report server in tests.
//
//   fixtureserver --root <folder> --record <file> --rules <file>
//
// Listens on a free port of 127.0.0.1 and prints "port=<n>" as its first line on
// standard output. Each connection carries one request; every answer closes it.
// It stands in for a proxy as well: a request naming the whole address, as a
// client sends it to its proxy (http_proxy), is answered by the address's path.
//
// Recording: before it answers, the server appends one line of compact JSON per
// request to the record file and flushes it:
//   {"method": "POST", "path": "/a/b", "query": "x=1&y=%20" (raw, as received),
//    "headers": [["Name", "value"], ...] (in the order received),
//    "body": "<Base64 of the body bytes>"}
//
// Answers: the rules file (read again for every request; missing means no rules)
// is one JSON object whose keys are request paths ("/a/b", query not included)
// or "*" for any path without a rule of its own. Each value is an object:
//   "status"      HTTP status (default 200)
//   "body"        answer text, sent in UTF-8
//   "bodyFile"    file (absolute path) whose bytes are sent as they are
//                 instead of "body": a large body kept out of the rules, which
//                 are read for every request
//   "file"        file below the root folder to send instead of "body"
//   "contentType" Content-Type of the answer (default: by file suffix, else
//                 application/octet-stream)
//   "location"    Location header, for redirects
//   "headers"     object of further answer headers
//   "delayMs"     wait this long before answering
//   "gateFile"    answer only once this file exists (before "delayMs"), so a
//                 test decides when the answer goes
//   "bodyDelayMs" send the header block at once and the body this long after
//   "close"       true: close the connection without answering
//   "hang"        true: never answer and keep the connection open
//   "endless"     true: send bytes without end, as fast as the client reads
//   "trickleMs"   send one byte every this many milliseconds, without end
//   "trickleHead" true: with "trickleMs", the head too is sent a byte at a time
//   "trickleBytes" with "trickleMs": stop after this many bytes, the connection
//                 kept open (the default: without end)
//   "claimedLength" Content-Length sent with "endless" or "trickleMs"
// Without a rule the server sends the file root + path with 200, or 404.
//
// The test side is tests/fixtureserver/FixtureServer.h.

#include "StreamedAnswer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

struct Request
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray Header(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return QByteArray();
    }
};

// Reads one request from the bytes received so far. Returns false while it is
// incomplete; bBad is set when it can never become a request.
class RequestParser
{
public:
    bool Parse(const QByteArray& data, Request& request, bool& bBad) const
    {
        bBad = false;
        const int nHeadEnd = data.indexOf("\r\n\r\n");
        if (nHeadEnd < 0)
            return false;
        const QList<QByteArray> lines = data.left(nHeadEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            bBad = true;
            return false;
        }
        request.method = requestLine[0];
        request.target = OriginForm(requestLine[1]);
        request.headers.clear();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int nColon = line.indexOf(':');
            if (nColon > 0)
                request.headers.append({line.left(nColon).trimmed(), line.mid(nColon + 1).trimmed()});
        }
        const QByteArray rest = data.mid(nHeadEnd + 4);
        if (request.Header("Transfer-Encoding").toLower().contains("chunked"))
            return ParseChunked(rest, request.body, bBad);
        const int nLength = request.Header("Content-Length").toInt();
        if (rest.size() < nLength)
            return false;
        request.body = rest.left(nLength);
        return true;
    }

private:
    // "http://host:port/a?b" (the form a proxy is sent) as "/a?b".
    static QByteArray OriginForm(const QByteArray& target)
    {
        const int nScheme = target.indexOf("://");
        if (target.startsWith('/') || nScheme < 0)
            return target;
        const int nPath = target.indexOf('/', nScheme + 3);
        return nPath < 0 ? QByteArray("/") : target.mid(nPath);
    }

    static bool ParseChunked(const QByteArray& data, QByteArray& body, bool& bBad)
    {
        body.clear();
        int nPos = 0;
        for (;;) {
            const int nLineEnd = data.indexOf("\r\n", nPos);
            if (nLineEnd < 0)
                return false;
            bool bOk = false;
            const int nSize = data.mid(nPos, nLineEnd - nPos).split(';').value(0).trimmed().toInt(&bOk, 16);
            if (!bOk || nSize < 0) {
                bBad = true;
                return false;
            }
            nPos = nLineEnd + 2;
            if (nSize == 0)
                return data.indexOf("\r\n", nPos) >= 0;   // end of the (ignored) trailers
            if (data.size() < nPos + nSize + 2)
                return false;
            body += data.mid(nPos, nSize);
            nPos += nSize + 2;
        }
    }
};

class FixtureHttpServer : public QObject
{
public:
    FixtureHttpServer(const QString& strRoot, const QString& strRecord, const QString& strRules)
        : m_root(strRoot), m_strRecord(strRecord), m_strRules(strRules)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &FixtureHttpServer::Accept);
    }

    bool Listen(QString& strError)
    {
        if (m_server.listen(QHostAddress::LocalHost, 0))
            return true;
        strError = m_server.errorString();
        return false;
    }

    quint16 Port() const { return m_server.serverPort(); }

private:
    void Accept()
    {
        while (QTcpSocket* pSocket = m_server.nextPendingConnection()) {
            connect(pSocket, &QTcpSocket::disconnected, pSocket, &QObject::deleteLater);
            connect(pSocket, &QTcpSocket::disconnected, this, [this, pSocket] { m_buffers.remove(pSocket); });
            connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { Read(pSocket); });
        }
    }

    void Read(QTcpSocket* pSocket)
    {
        QByteArray& buffer = m_buffers[pSocket];
        buffer += pSocket->readAll();
        Request request;
        bool bBad = false;
        if (!RequestParser().Parse(buffer, request, bBad)) {
            if (bBad) {
                m_buffers.remove(pSocket);
                Send(pSocket, 400, "text/plain", "bad request", {});
            }
            return;
        }
        m_buffers.remove(pSocket);
        disconnect(pSocket, &QTcpSocket::readyRead, this, nullptr);
        Record(request);
        Answer(pSocket, request);
    }

    void Record(const Request& request)
    {
        const int nQuery = request.target.indexOf('?');
        QJsonArray headers;
        for (const auto& header : request.headers)
            headers.append(QJsonArray{QString::fromLatin1(header.first), QString::fromLatin1(header.second)});
        const QJsonObject line{
            {"method", QString::fromLatin1(request.method)},
            {"path", QString::fromLatin1(nQuery < 0 ? request.target : request.target.left(nQuery))},
            {"query", QString::fromLatin1(nQuery < 0 ? QByteArray() : request.target.mid(nQuery + 1))},
            {"headers", headers},
            {"body", QString::fromLatin1(request.body.toBase64())},
        };
        QFile file(m_strRecord);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "fixtureserver: cannot write %s\n", qPrintable(m_strRecord));
            return;
        }
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    QJsonObject RuleFor(const QByteArray& path) const
    {
        QFile file(m_strRules);
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        const QJsonObject rules = QJsonDocument::fromJson(file.readAll()).object();
        const QString strPath = QString::fromLatin1(path);
        if (rules.contains(strPath))
            return rules.value(strPath).toObject();
        return rules.value(QStringLiteral("*")).toObject();
    }

    void Answer(QTcpSocket* pSocket, const Request& request)
    {
        const int nQuery = request.target.indexOf('?');
        const QByteArray path = nQuery < 0 ? request.target : request.target.left(nQuery);
        const QJsonObject rule = RuleFor(path);
        if (rule.value("hang").toBool())
            return;
        QPointer<QTcpSocket> socket(pSocket);
        auto answer = [this, socket, rule, path] {
            if (!socket)
                return;
            if (rule.value("close").toBool()) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (StreamedAnswer::Wanted(rule)) {
                StreamedAnswer::Start(socket, rule);
                return;
            }
            AnswerByRule(socket, rule, path);
        };
        const int nDelay = rule.value("delayMs").toInt();
        auto delayed = [this, nDelay, answer] {
            if (nDelay > 0)
                QTimer::singleShot(nDelay, this, answer);
            else
                answer();
        };
        const QString strGate = rule.value("gateFile").toString();
        if (strGate.isEmpty())
            delayed();
        else
            WhenFileExists(strGate, pSocket, delayed);
    }

    // Runs then once the file exists; looked for until the connection goes.
    static void WhenFileExists(const QString& strFile, QTcpSocket* pSocket, const std::function<void()>& then)
    {
        auto* pLook = new QTimer(pSocket);
        connect(pLook, &QTimer::timeout, pSocket, [pLook, strFile, then] {
            if (!QFile::exists(strFile))
                return;
            pLook->stop();
            pLook->deleteLater();
            then();
        });
        pLook->start(20);
    }

    void AnswerByRule(QTcpSocket* pSocket, const QJsonObject& rule, const QByteArray& path)
    {
        QList<QPair<QByteArray, QByteArray>> extra;
        if (rule.contains("location"))
            extra.append({"Location", rule.value("location").toString().toUtf8()});
        const QJsonObject headers = rule.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            extra.append({it.key().toLatin1(), it.value().toString().toUtf8()});

        QString strFile = rule.value("file").toString();
        const bool bHasBody = rule.contains("body") || rule.contains("bodyFile");
        if (rule.isEmpty() || (!bHasBody && strFile.isEmpty()))
            strFile = QUrl::fromPercentEncoding(path);
        int nStatus = rule.value("status").toInt(200);
        QByteArray body = rule.value("body").toString().toUtf8();
        QByteArray contentType = rule.value("contentType").toString().toLatin1();
        if (rule.contains("bodyFile")) {
            QFile bodyFile(rule.value("bodyFile").toString());
            if (bodyFile.open(QIODevice::ReadOnly)) {
                body = bodyFile.readAll();
            } else {
                nStatus = 500;
                body = "the answer's body file cannot be read";
                contentType = "text/plain";
            }
        }
        if (!strFile.isEmpty()) {
            const QString strFull = m_root.filePath(strFile.startsWith('/') ? strFile.mid(1) : strFile);
            QFile file(strFull);
            if (QFileInfo(strFull).isFile() && file.open(QIODevice::ReadOnly)) {
                body = file.readAll();
                if (contentType.isEmpty())
                    contentType = TypeBySuffix(strFull);
            } else {
                nStatus = 404;
                body = "not found";
                contentType = "text/plain";
            }
        }
        if (contentType.isEmpty())
            contentType = "application/octet-stream";
        Send(pSocket, nStatus, contentType, body, extra, rule.value("bodyDelayMs").toInt());
    }

    static QByteArray TypeBySuffix(const QString& strPath)
    {
        const QString strSuffix = QFileInfo(strPath).suffix().toLower();
        if (strSuffix == "json")
            return "application/json;charset=UTF-8";
        if (strSuffix == "xml" || strSuffix == "vxr" || strSuffix == "bok")
            return "application/xml";
        if (strSuffix == "png")
            return "image/png";
        if (strSuffix == "jpg" || strSuffix == "jpeg")
            return "image/jpeg";
        if (strSuffix == "txt" || strSuffix == "html")
            return "text/" + (strSuffix == "txt" ? QByteArray("plain") : QByteArray("html")) + ";charset=UTF-8";
        return QByteArray();
    }

    static void Send(QTcpSocket* pSocket, int nStatus, const QByteArray& contentType, const QByteArray& body,
                     const QList<QPair<QByteArray, QByteArray>>& extra, int nBodyDelayMs = 0)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(nStatus) + ' ' + ReasonPhrase(nStatus) + "\r\n";
        head += "Content-Type: " + contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& header : extra)
            head += header.first + ": " + header.second + "\r\n";
        if (nBodyDelayMs > 0) {
            pSocket->write(head + "\r\n");
            // Tied to the socket: a client that goes away cancels the rest.
            QTimer::singleShot(nBodyDelayMs, pSocket, [pSocket, body] {
                pSocket->write(body);
                pSocket->disconnectFromHost();
            });
            return;
        }
        pSocket->write(head + "\r\n" + body);
        pSocket->disconnectFromHost();   // after the bytes are written
    }

    static QByteArray ReasonPhrase(int nStatus)
    {
        switch (nStatus) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    QTcpServer m_server;
    QDir m_root;
    QString m_strRecord;
    QString m_strRules;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

QString ArgumentAfter(const QStringList& args, const QString& strName)
{
    const int nIndex = args.indexOf(strName);
    return nIndex >= 0 ? args.value(nIndex + 1) : QString();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString strRoot = ArgumentAfter(args, "--root");
    const QString strRecord = ArgumentAfter(args, "--record");
    const QString strRules = ArgumentAfter(args, "--rules");
    if (strRecord.isEmpty() || strRules.isEmpty()) {
        std::fprintf(stderr, "usage: fixtureserver --root <folder> --record <file> --rules <file>\n");
        return 2;
    }
    FixtureHttpServer server(strRoot.isEmpty() ? QDir::currentPath() : strRoot, strRecord, strRules);
    QString strError;
    if (!server.Listen(strError)) {
        std::fprintf(stderr, "fixtureserver: %s\n", qPrintable(strError));
        return 1;
    }
    std::printf("port=%u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    // The test that started us holds our stdin open; when it ends, even by a crash
    // or an abort, the pipe closes and we go too, instead of holding CTest waiting.
    QSocketNotifier parentGone(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&parentGone, &QSocketNotifier::activated, &app, [&app, &parentGone] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            parentGone.setEnabled(false);
            app.quit();
        }
    });
    return app.exec();
}
