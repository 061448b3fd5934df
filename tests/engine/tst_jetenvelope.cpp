// The reply envelope of the report server, read by CVXRJet::ParseJson.

#include "jet/VXR/VXRJet.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QtTest>

// Feeds whole server replies to CVXRJet::ParseJson and compares the returned flag, the content
// text and the error text. The table in envelope_data supplies the replies, and envelope runs once
// per row with a fresh CVXRJet. The content string goes in already filled, so a row can show
// whether a reply overwrote it or left it alone. A reply that is not JSON has its own test, since
// its error text is built from the parser's message.
class TestJetEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void envelope_data();
    void envelope();
    void parseErrorQuotesAtMost200Characters();
};

void TestJetEnvelope::envelope_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("contentBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error");

    const QString before = QStringLiteral("kept");
    QTest::newRow("string content") << QByteArray(R"({"success":true,"content":"<Report/>"})") << before << true
                                    << QStringLiteral("<Report/>") << QString();
    // The reply names fields before datas, but QJsonObject keeps its keys sorted, so the text
    // written back has datas first.
    QTest::newRow("object content as compact JSON")
        << QByteArray(R"({"success": true, "content": {"fields": [ {"name": "a"} ], "datas": [] }})") << before
        << true << QStringLiteral(R"({"datas":[],"fields":[{"name":"a"}]})") << QString();
    QTest::newRow("array content is empty") << QByteArray(R"({"success":true,"content":[1,2]})") << before << true
                                            << QString() << QString();
    QTest::newRow("number content is empty") << QByteArray(R"({"success":true,"content":5})") << before << true
                                             << QString() << QString();
    QTest::newRow("no content keeps the text") << QByteArray(R"({"success":true})") << before << true << before
                                               << QString();
    // The flag must be a JSON boolean: the string "true" counts as failure, so the content x is
    // not taken. With no code in the reply the parentheses stay empty.
    QTest::newRow("success as a string") << QByteArray(R"({"success":"true","content":"x","msg":"m"})") << before
                                         << false << before << QStringLiteral("获取模板失败：() m");
    QTest::newRow("failure with code and msg") << QByteArray(R"({"success":false,"code":500,"msg":"x"})") << before
                                               << false << before << QStringLiteral("获取模板失败：(500) x");
    QTest::newRow("code as a string") << QByteArray(R"({"success":false,"code":"500","msg":"x"})") << before
                                      << false << before << QStringLiteral("获取模板失败：() x");
    QTest::newRow("no success member") << QByteArray(R"({"content":"x"})") << before << false << before
                                       << QStringLiteral("获取模板失败：() ");
    // This is valid JSON, so it does not get the parse error text, but an array has no members to
    // read, hence no code and no message.
    QTest::newRow("array at the top") << QByteArray(R"([{"success":true}])") << before << false << before
                                      << QStringLiteral("获取模板失败：() ");
    QTest::newRow("bytes after a NUL are ignored") << (QByteArray(R"({"success":true,"content":"a"})") + QByteArray(1, '\0') + "garbage")
                                                   << before << true << QStringLiteral("a") << QString();
}

void TestJetEnvelope::envelope()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, contentBefore);
    QFETCH(bool, ok);
    QFETCH(QString, content);
    QFETCH(QString, error);

    CVXRJet jet;
    QString strContent = contentBefore;
    QString strError;
    VogTest::MessageCapture capture;   // failures are logged as critical lines
    QCOMPARE(jet.ParseJson(reply, strContent, strError), ok);
    QCOMPARE(strContent, content);
    QCOMPARE(strError, error);
}

void TestJetEnvelope::parseErrorQuotesAtMost200Characters()
{
    // The reply is 309 bytes long, 9 of text and 300 x. The quoted part is the first 200: the 9
    // and 191 x.
    const QByteArray reply = "not json " + QByteArray(300, 'x');
    QJsonParseError parseError;
    // Qt's own parser supplies the message and the offset, so the expected text does not depend on
    // the wording of one Qt version.
    QJsonDocument::fromJson(reply, &parseError);
    const QString expected = QStringLiteral("解析数据失败！错误提示信息：%1 %2 (%3)")
                                 .arg(parseError.errorString())
                                 .arg(parseError.offset)
                                 .arg(QString::fromLatin1(reply.left(200)));

    CVXRJet jet;
    QString strContent;
    QString strError;
    VogTest::MessageCapture capture;
    QVERIFY(!jet.ParseJson(reply, strContent, strError));
    QCOMPARE(strError, expected);
}

QTEST_GUILESS_MAIN(TestJetEnvelope)
#include "tst_jetenvelope.moc"
