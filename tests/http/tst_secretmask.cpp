// The one masking of secrets: addresses and free texts as logs and error texts
// carry them. (Request texts: tests/taskviewer/tst_taskrecord.cpp.)

#include "SecretMask.h"

#include <QtTest>

class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void text_data();
    void text();
};

void TestSecretMask::address_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("no query") << "http://h:8080/a/b" << "http://h:8080/a/b";
    QTest::newRow("values masked, keys kept") << "http://h/p?authId=x1&type=a" << "http://h/p?authId=***&type=***";
    QTest::newRow("empty value") << "http://h/p?fileType=&k=v" << "http://h/p?fileType=***&k=***";
    QTest::newRow("bare value") << "http://h/p?token" << "http://h/p?***";
    QTest::newRow("fragment dropped") << "http://h/p?k=v#frag" << "http://h/p?k=***";
    QTest::newRow("no scheme") << "conf/get?key=s1" << "conf/get?key=***";
}

void TestSecretMask::address()
{
    QFETCH(QString, url);
    QTEST(SecretMask::Address(url), "masked");
}

void TestSecretMask::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("address in brackets")
        << "地址（ http://h/p?authId=s1&x=2 ）错误" << "地址（ http://h/p?authId=***&x=*** ）错误";
    QTest::newRow("two addresses") << "a http://h/1?k=s1 b https://g/2?m=s2" << "a http://h/1?k=*** b https://g/2?m=***";
    QTest::newRow("Qt text with the address")
        << "Error transferring http://h/t?token=s1 - server replied: Not Found"
        << "Error transferring http://h/t?token=*** - server replied: Not Found";
    QTest::newRow("credential pairs") << "authId=s1 and vog_session_key=s2" << "authId=*** and vog_session_key=***";
    QTest::newRow("JSON pair") << "{\"sessionKey\":\"s1\",\"n\":1}" << "{\"sessionKey\":\"***\",\"n\":1}";
    QTest::newRow("nothing to mask") << "下载的数据超过上限 8 MiB" << "下载的数据超过上限 8 MiB";
}

void TestSecretMask::text()
{
    QFETCH(QString, text);
    QTEST(SecretMask::Text(text), "masked");
}

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
