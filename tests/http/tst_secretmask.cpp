// The one masking of secrets: addresses and free texts as logs and error texts
// carry them, and texts that must pass unchanged. (Request texts:
// tests/taskviewer/tst_taskrecord.cpp; the same secrets through the real print
// client: tests/http/tst_clientlimits.cpp.)

#include "SecretMask.h"

#include <QtTest>

class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void address_data();
    void address();
    void namedAddress_data();
    void namedAddress();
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
    QTest::newRow("fragment masked like a query") << "http://h/p?k=v#frag" << "http://h/p?k=***#***";
    QTest::newRow("fragment token without a query")
        << "https://h/cb#access_token=t1&expires=60" << "https://h/cb#access_token=***&expires=***";
    QTest::newRow("question mark inside the fragment") << "http://h/p#a=1?b=2" << "http://h/p#a=***";
    QTest::newRow("user and password") << "http://alice:pw1@h:8080/p" << "http://***@h:8080/p";
    QTest::newRow("user name alone") << "https://alice@h/p" << "https://***@h/p";
    QTest::newRow("at sign in the path is no user info") << "http://h/users/@me?k=v" << "http://h/users/@me?k=***";
    QTest::newRow("no scheme") << "conf/get?key=s1" << "conf/get?key=***";
    QTest::newRow("no scheme, user info and port") << "u:pw1@h:8080/p?authId=a1" << "***@h:8080/p?authId=***";
}

void TestSecretMask::namedAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("named");
    QTest::newRow("query and fragment left out") << "http://h:8080/p?authId=a1#access_token=t1" << "http://h:8080/p";
    QTest::newRow("user info masked") << "https://alice:pw1@h/p" << "https://***@h/p";
    QTest::newRow("missing scheme is http") << "h.example.test/p?token=t1" << "http://h.example.test/p";
    QTest::newRow("file address as it is") << "file:///tmp/t.vxr" << "file:///tmp/t.vxr";
}

void TestSecretMask::namedAddress()
{
    QFETCH(QString, url);
    QTEST(SecretMask::NamedAddress(url), "named");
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
    QTest::newRow("Qt text with user and password")
        << "Error transferring http://alice:pw1@h:81/t - server replied: Not Found"
        << "Error transferring http://***@h:81/t - server replied: Not Found";
    QTest::newRow("https address with user info in brackets")
        << "地址（ https://alice:pw1@h/t ）错误" << "地址（ https://***@h/t ）错误";
    QTest::newRow("user name alone") << "GET http://alice@h/t failed" << "GET http://***@h/t failed";
    QTest::newRow("fragment token") << "请求地址:http://h/t#access_token=t1" << "请求地址:http://h/t#access_token=***";
    QTest::newRow("no scheme, dotted host")
        << "请求地址:reports.example.test/x?token=t1" << "请求地址:reports.example.test/x?token=***";
    QTest::newRow("no scheme, host and port")
        << "地址（ host:8080/p?authId=a1&n=2 ）" << "地址（ host:8080/p?authId=***&n=*** ）";
    QTest::newRow("no scheme, user info") << "at alice:pw1@10.0.0.1:81/t." << "at ***@10.0.0.1:81/t.";
    QTest::newRow("nothing to mask") << "下载的数据超过上限 8 MiB" << "下载的数据超过上限 8 MiB";
    QTest::newRow("Chinese error text") << "打开文件\"a.vxr\"失败！错误码（ 0 ）" << "打开文件\"a.vxr\"失败！错误码（ 0 ）";
    QTest::newRow("times") << "started 12:30, ended 12:30:45 (12:31/12:32)" << "started 12:30, ended 12:30:45 (12:31/12:32)";
    QTest::newRow("file paths") << "cannot open /home/u/a.b/c?d and ./x.y/z#1 or C:/t/v?w"
                                << "cannot open /home/u/a.b/c?d and ./x.y/z#1 or C:/t/v?w";
    QTest::newRow("file name with a question") << "删除 report.vxr? 是" << "删除 report.vxr? 是";
    QTest::newRow("mail address") << "ask admin@example.test about it" << "ask admin@example.test about it";
    QTest::newRow("address without secrets") << "GET http://h:8080/a/b.vxr done" << "GET http://h:8080/a/b.vxr done";
}

void TestSecretMask::text()
{
    QFETCH(QString, text);
    QTEST(SecretMask::Text(text), "masked");
}

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
