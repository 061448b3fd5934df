#pragma once
// FixtureServer: runs the fixture report server (tests/fixtureserver/fixtureserver.cpp)
// as a real process on 127.0.0.1 for one test, tells it how to answer and reads
// back what it received.
//
//   #include "FixtureServer.h"
//   VogTest::FixtureServer server(VogTest::FixturePath("results"));   // folder it serves
//   QString strError;
//   QVERIFY2(server.Start(strError), qPrintable(strError));
//   QVERIFY2(server.SetAnswer("/api/x", VogTest::FixtureAnswer::Status(500, "boom"), strError), qPrintable(strError));
//   ... send requests to server.Url("api/x") ...
//   const QVector<VogTest::FixtureRequest> requests = server.Requests();
//   QCOMPARE(requests.value(0).method, QString("GET"));
//
// In CMake: vog_add_test(tst_x SOURCES tst_x.cpp LIBS vogfixtureclient ...); the
// library makes sure the server program is built.
//
// A path without an answer of its own gets the file of that path below the served
// folder (200), or 404. The answer for path "*" applies to every path without one.
// The server is a proxy too: with http_proxy set to BaseUrl(), a client's call
// to any address that is not loopback, "http://report.invalid/x" say, reaches
// the server and is answered as the path "/x" would be.
// The destructor stops the server (by its process id).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

namespace VogTest {

// A lowered download inactivity limit for cases whose server never answers:
// short, yet long enough for an answering fixture server on a loaded machine
// running a sanitizer build.
constexpr int kSilentServerLimitMs = 1500;

// How the server answers one path.
struct FixtureAnswer
{
    int nStatus = 200;
    QString strBody;          // sent in UTF-8
    QByteArray bodyBytes;     // sent as they are instead of strBody when not empty
    QString strFile;          // file below the served folder, sent instead of the body
    QString strContentType;   // empty: by the file's suffix, else application/octet-stream
    QString strLocation;      // Location header when not empty
    QList<QPair<QString, QString>> headers;   // further answer headers
    int nDelayMs = 0;         // wait before answering
    QString strGateFile;      // answer only once this file exists
    int nBodyDelayMs = 0;     // send the header block at once, the body this much later
    bool bClose = false;      // close the connection without any answer
    bool bHang = false;       // never answer, keep the connection open
    bool bEndless = false;    // a 200 head, then bytes without end
    int nTrickleMs = 0;       // a 200 head, then one byte every this many milliseconds
    bool bTrickleHead = false;   // with nTrickleMs: the head too, a byte at a time
    int nTrickleBytes = 0;       // with nTrickleMs: no byte after so many, the connection kept open; 0: without end
    qint64 nClaimedLength = -1;   // Content-Length of an endless or trickling answer; -1: none

    static FixtureAnswer Status(int nStatus, const QString& strBody = QString(),
                                const QString& strContentType = QStringLiteral("application/json;charset=UTF-8"));
    static FixtureAnswer Json(const QString& strBody) { return Status(200, strBody); }
    static FixtureAnswer File(const QString& strRelative);
    // Binary answers, such as an archive a test builds in memory.
    static FixtureAnswer Bytes(const QByteArray& bytes,
                               const QString& strContentType = QStringLiteral("application/octet-stream"));
    static FixtureAnswer Redirect(int nStatus, const QString& strLocation);
    static FixtureAnswer Delay(int nDelayMs, const FixtureAnswer& then);
    // Held until the test makes the file: the answer goes when the test says.
    static FixtureAnswer Gated(const QString& strGateFile, const FixtureAnswer& then);
    // A download under way: the header block comes at once, the body later.
    static FixtureAnswer SlowBody(int nBodyDelayMs, const FixtureAnswer& then);
    static FixtureAnswer Close();
    static FixtureAnswer Hang();
    static FixtureAnswer Endless(qint64 nClaimedLength = -1);
    static FixtureAnswer Trickle(int nIntervalMs);
    // The same from the head's first byte on: the head is never whole before
    // a client's limits end.
    static FixtureAnswer TrickleHead(int nIntervalMs);
    // The first bytes of a head, one every few milliseconds, then silence
    // with the connection kept open.
    static FixtureAnswer HeadThenSilence(int nBytes);

    // The server's rule; bodyBytes are named by strBodyFile, which holds them.
    QJsonObject ToJson(const QString& strBodyFile) const;
};

// One request as the server received it.
struct FixtureRequest
{
    QString method;
    QString path;    // raw, without the query
    QString query;   // raw, as received, without the "?"
    QList<QPair<QString, QString>> headers;   // in the order received
    QByteArray body;

    bool HasHeader(const QString& strName) const;   // names compare without case
    QString Header(const QString& strName) const;   // empty when absent
    QStringList HeaderNames() const;                // in the order received
    // Decodes "a=1&b=x%2By+z" the way a standard form decoder does ("+" is a space).
    static QList<QPair<QString, QString>> DecodeForm(const QByteArray& encoded);
    QList<QPair<QString, QString>> QueryItems() const { return DecodeForm(query.toLatin1()); }
    QString QueryValue(const QString& strKey) const;   // first value of the key, decoded
    // The parts of a multipart/form-data body as "name=value", in body order.
    QStringList MultipartFields() const;
};

class FixtureServer
{
public:
    explicit FixtureServer(const QString& strServedFolder = QString());
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    bool Start(QString& strError);   // waits until the server listens
    void Stop();

    quint16 Port() const { return m_nPort; }
    qint64 ProcessId() const { return m_process.processId(); }   // 0 when not running
    QString BaseUrl() const;                            // "http://127.0.0.1:<port>/"
    QString Url(const QString& strRelative) const;      // BaseUrl() + the relative path and query
    // The folder of the server's own files: its rules, its record, its answers' bodies.
    QString WorkFolder() const { return m_workDir.path(); }

    // strPath is the request path with its leading "/", or "*" for every other path.
    bool SetAnswer(const QString& strPath, const FixtureAnswer& answer, QString& strError);
    bool ClearAnswers(QString& strError);

    QVector<FixtureRequest> Requests() const;   // every request so far, oldest first
    void ClearRequests();

private:
    bool WriteRules(QString& strError);

    QString m_strServedFolder;
    QTemporaryDir m_workDir;
    QProcess m_process;
    quint16 m_nPort = 0;
    QJsonObject m_rules;
    int m_nBodyFiles = 0;
};

}  // namespace VogTest

// Lets a test table carry answers: QTest::addColumn<VogTest::FixtureAnswer>("answer").
Q_DECLARE_METATYPE(VogTest::FixtureAnswer)
