// What the request reader logs and answers must not carry the request's
// credentials, header values or URL queries: the log lies in the user's home
// folder and the error text goes back to the calling page.

#include "Service/remotereqconf.h"
#include "testsupport.h"

#include <QFile>
#include <QtTest>

namespace {

const QStringList kSecrets{
    QStringLiteral("auth-secret-4711"),
    QStringLiteral("session-secret-0815"),
    QStringLiteral("header-secret-1234"),
    QStringLiteral("query-secret-5678"),
    QStringLiteral("header-secret-9999"),   // headers given as an object, not a list
    QStringLiteral("query-secret-2468"),    // a URL without a scheme
};

QString ReadRequest()
{
    QFile file(VogTest::FixturePath(QStringLiteral("request/rsx-with-secrets.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

class TestRequestLog : public QObject
{
    Q_OBJECT

private slots:
    void hidesSecrets_data();
    void hidesSecrets();
};

void TestRequestLog::hidesSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    const QString strRequest = ReadRequest();
    QTest::newRow("read") << strRequest << true;
    // Cut after the last secret, so the broken text still holds all of them.
    QTest::newRow("broken JSON") << strRequest.left(strRequest.indexOf("fileName")) << false;
}

void TestRequestLog::hidesSecrets()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);

    CRemoteReqConf conf;
    QString strError;
    QStringList messages;
    {
        VogTest::MessageCapture capture;
        QCOMPARE(conf.ReadReqContentJSON(text, strError), ok);
        messages = capture.Messages();
    }

    QVERIFY(!messages.isEmpty());
    for (const QString& strSecret : kSecrets) {
        QVERIFY2(text.contains(strSecret), qPrintable(strSecret));   // the fixture holds it
        QVERIFY2(!strError.contains(strSecret), qPrintable(strError));
        for (const QString& strMessage : messages)
            QVERIFY2(!strMessage.contains(strSecret), qPrintable(strMessage));
    }
    if (ok) {
        // The rest of the request is still there to read in the log.
        QCOMPARE(conf.reportRequest.authId, QStringLiteral("auth-secret-4711"));
        const QString strLog = messages.join('\n');
        QVERIFY2(strLog.contains("quarter.rsx"), qPrintable(strLog));
        QVERIFY2(strLog.contains("http://reports.example/t.vxr?"), qPrintable(strLog));
        QVERIFY2(strLog.contains("Authorization"), qPrintable(strLog));
    } else {
        QVERIFY2(strError.startsWith(QStringLiteral("解析数据失败！错误提示信息：")), qPrintable(strError));
        QVERIFY2(messages.contains(strError), qPrintable(messages.join('\n')));
    }
}

QTEST_GUILESS_MAIN(TestRequestLog)
#include "tst_requestlog.moc"
