// The one masking of secrets: addresses and free texts as logs and error texts
// carry them, each secret masked to where its syntax ends, and texts that must
// pass unchanged; a request's own secrets masked by their values in the forms
// a server echoes them; log excerpts masked before they are cut; request texts
// written as QJsonDocument writes them, their secrets masked. (Request texts
// in the task viewer's record: tests/taskviewer/tst_taskrecord.cpp; the same
// secrets through the real print client: tests/http/tst_clientlimits.cpp.)

#include "LogExcerpt.h"
#include "SecretMask.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A request whose secrets a report server echoes: an address with user info
// and a query value shaped like a secret, credentials, headers (some that only
// describe content) and report parameters, beside ordinary values.
const QString kKnownRequest = QStringLiteral(
    R"({"title":"Sales","templateUrl":{"url":"http://rptuser:S3cr3tPw0rd@reports.example.test/t.vxr?)"
    R"(sig=Zk9Qx2Lp7Vb4Nc1M&id=r-2024","key":"tpl-orders"},"reportRequest":{"authId":"Au7hIdV4lue",)"
    R"("sessionKey":"Se55ionK3y","fileKey":"550e8400-e29b-41d4-a716-446655440000"},"requestHeaders":[)"
    R"({"name":"Authorization","value":"Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"},)"
    R"({"name":"Cookie","value":"JSESSIONID=C00k1eVal"},{"name":"content-type","value":"application/json;charset=UTF-8"},)"
    R"({"name":"Accept-Language","value":"zh-CN"},{"name":"X-Tenant","value":"T3nantRef"}],"params":[{"name":"userPassword","value":"p@ss w0rd/+"},)"
    // Not a raw string: moc reads its \" as an escape and the ' after it as a character's start.
    "{\"name\":\"dbPassword\",\"value\":\"a\\\"b&c<d>e'f\"},{\"name\":\"region\",\"value\":\"East\"},"
    "{\"name\":\"ftpPassword\",\"value\":\"Dom\\\\ain\\\"%41&Key\"}]}");

}  // namespace

class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void address_data();
    void address();
    void namedAddress_data();
    void namedAddress();
    void text_data();
    void text();
    void knownValues_data();
    void knownValues();
    void registered_data();
    void registered();
    void knownForms_data();
    void knownForms();
    void excerpt_data();
    void excerpt();
    void request_data();
    void request();
    void requestAsQtWritesIt_data();
    void requestAsQtWritesIt();
};

void TestSecretMask::cleanup()
{
    SecretMask::KnownSecrets::SetOfProgram(nullptr);
}

void TestSecretMask::address_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("no query") << "http://h:8080/a/b" << "http://h:8080/a/b";
    // A query's and a fragment's values are masked by their names: a known
    // secret under another name is masked by its value (knownValues).
    QTest::newRow("secret values masked, others kept") << "http://h/p?authId=x1&type=a" << "http://h/p?authId=***&type=a";
    QTest::newRow("empty value") << "http://h/p?fileType=&k=v" << "http://h/p?fileType=&k=v";
    QTest::newRow("bare name") << "http://h/p?token" << "http://h/p?token";
    QTest::newRow("fragment read like a query") << "http://h/p?k=v#frag" << "http://h/p?k=v#frag";
    QTest::newRow("fragment token without a query")
        << "https://h/cb#access_token=t1&expires=60" << "https://h/cb#access_token=***&expires=60";
    QTest::newRow("question mark inside the fragment") << "http://h/p#a=1?b=2" << "http://h/p#a=1?b=2";
    QTest::newRow("user and password") << "http://alice:pw1@h:8080/p" << "http://***@h:8080/p";
    QTest::newRow("user name alone") << "https://alice@h/p" << "https://***@h/p";
    QTest::newRow("at sign in the path is no user info") << "http://h/users/@me?k=v" << "http://h/users/@me?k=v";
    QTest::newRow("no scheme") << "conf/get?key=s1&pwd=s2" << "conf/get?key=s1&pwd=***";
    QTest::newRow("no scheme, user info and port") << "u:pw1@h:8080/p?authId=a1" << "***@h:8080/p?authId=***";
    QTest::newRow("IPv6 host with user info") << "http://u:pw1@[fe80::1]:8080/a?k=v" << "http://***@[fe80::1]:8080/a?k=v";
    QTest::newRow("password holding an at sign") << "http://u:p@ss@h/p" << "http://***@h/p";
    QTest::newRow("five-digit port") << "http://u:pw1@h:20200/p?authId=a1" << "http://***@h:20200/p?authId=***";
    QTest::newRow("no scheme, five-digit port") << "u:pw1@127.0.0.1:65535/p?k=v" << "***@127.0.0.1:65535/p?k=v";
    // A value ends where its syntax does; what follows the address stays.
    QTest::newRow("Chinese reason after a value")
        << QStringLiteral("http://h/t.vxr?token=2不存在，请联系管理员") << QStringLiteral("http://h/t.vxr?token=***不存在，请联系管理员");
    QTest::newRow("full-width comma after a value")
        << QStringLiteral("http://h/p?pwd=v，请稍后重试") << QStringLiteral("http://h/p?pwd=***，请稍后重试");
    QTest::newRow("no scheme, one-label host, Chinese after")
        << QStringLiteral("h/x?token=v出错了") << QStringLiteral("h/x?token=***出错了");
    // A value in an address ends where its part does: a query's at its fragment.
    QTest::newRow("fragment after a secret") << "http://h/p?authId=s#frag=1" << "http://h/p?authId=***#frag=1";
    QTest::newRow("Chinese letters inside a value") << QStringLiteral("http://h/q?fileName=报表.xml&finished=true")
                                                    << QStringLiteral("http://h/q?fileName=报表.xml&finished=true");
    QTest::newRow("Chinese path kept") << QStringLiteral("http://h/报表/a.vxr?token=t1")
                                       << QStringLiteral("http://h/报表/a.vxr?token=***");
    QTest::newRow("text after the address as free text")
        << QStringLiteral("http://h/p?k=v 重试 token=t1，失败") << QStringLiteral("http://h/p?k=v 重试 token=***，失败");
}

void TestSecretMask::namedAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("named");
    QTest::newRow("query and fragment left out") << "http://h:8080/p?authId=a1#access_token=t1" << "http://h:8080/p";
    QTest::newRow("user info masked") << "https://alice:pw1@h/p" << "https://***@h/p";
    QTest::newRow("missing scheme is http") << "h.example.test/p?token=t1" << "http://h.example.test/p";
    QTest::newRow("file address as it is") << "file:///tmp/t.vxr" << "file:///tmp/t.vxr";
    QTest::newRow("IPv6 host with user info") << "http://u:pw1@[fe80::1]:8080/p?x=1" << "http://***@[fe80::1]:8080/p";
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
        << "地址（ http://h/p?authId=s1&x=2 ）错误" << "地址（ http://h/p?authId=***&x=2 ）错误";
    QTest::newRow("two addresses") << "a http://h/1?pwd=s1 b https://g/2?m=s2" << "a http://h/1?pwd=*** b https://g/2?m=s2";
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
        << "地址（ host:8080/p?authId=a1&n=2 ）" << "地址（ host:8080/p?authId=***&n=2 ）";
    QTest::newRow("no scheme, user info") << "at alice:pw1@10.0.0.1:81/t." << "at ***@10.0.0.1:81/t.";
    QTest::newRow("nothing to mask") << "下载的数据超过上限 8 MiB" << "下载的数据超过上限 8 MiB";
    QTest::newRow("Chinese error text") << "打开文件\"a.vxr\"失败！错误码（ 0 ）" << "打开文件\"a.vxr\"失败！错误码（ 0 ）";
    QTest::newRow("times") << "started 12:30, ended 12:30:45 (12:31/12:32)" << "started 12:30, ended 12:30:45 (12:31/12:32)";
    QTest::newRow("file paths") << "cannot open /home/u/a.b/c?d and ./x.y/z#1 or C:/t/v?w"
                                << "cannot open /home/u/a.b/c?d and ./x.y/z#1 or C:/t/v?w";
    QTest::newRow("file name with a question") << "删除 report.vxr? 是" << "删除 report.vxr? 是";
    QTest::newRow("mail address") << "ask admin@example.test about it" << "ask admin@example.test about it";
    QTest::newRow("address without secrets") << "GET http://h:8080/a/b.vxr done" << "GET http://h:8080/a/b.vxr done";

    // What follows a masked value stays as it was.
    QTest::newRow("Chinese reason right after an address")
        << QStringLiteral("模板http://h/t.vxr?token=2不存在，请联系管理员")
        << QStringLiteral("模板http://h/t.vxr?token=***不存在，请联系管理员");
    QTest::newRow("full-width comma right after an address")
        << QStringLiteral("地址http://h/p?authId=s1，请稍后重试") << QStringLiteral("地址http://h/p?authId=***，请稍后重试");
    QTest::newRow("full-width comma after a key's value")
        << QStringLiteral("authId=abc，请重新登录") << QStringLiteral("authId=***，请重新登录");
    QTest::newRow("fragment after a secret")
        << QStringLiteral("打开http://h/p?authId=s&frag=1失败") << QStringLiteral("打开http://h/p?authId=***&frag=1失败");
    QTest::newRow("following parameters") << "authId=s1&type=a;sessionKey=s2;path=/ x"
                                          << "authId=***&type=a;sessionKey=***;path=/ x";

    // User info in every form an address takes.
    QTest::newRow("no scheme, no path") << "u:S3cret@reports.example.test" << "***@reports.example.test";
    QTest::newRow("five-digit port, Chinese after")
        << QStringLiteral("连接 http://u:S3cret@h.test:20200?token=t1失败") << QStringLiteral("连接 http://***@h.test:20200?token=***失败");
    QTest::newRow("no scheme, five-digit port, no path")
        << QStringLiteral("连接 u:S3cret@127.0.0.1:20200 失败") << QStringLiteral("连接 ***@127.0.0.1:20200 失败");
    QTest::newRow("five-digit port without secrets") << "listening on 127.0.0.1:20200, 12:30:45"
                                                     << "listening on 127.0.0.1:20200, 12:30:45";
    QTest::newRow("no scheme, port, no path")
        << QStringLiteral("连接 u:S3cret@host:8443 失败") << QStringLiteral("连接 ***@host:8443 失败");
    QTest::newRow("no scheme, IPv6 host") << "u:S3cret@[fe80::1]:8080/a" << "***@[fe80::1]:8080/a";
    QTest::newRow("no scheme, one-label host") << "u:S3cret@intranet/report" << "***@intranet/report";
    QTest::newRow("no scheme, user name and one-label host") << "alice@intranet/report" << "***@intranet/report";
    QTest::newRow("IPv6 host with a scheme")
        << QStringLiteral("地址（ http://u:pw@[::1]:81/t?k=v ）") << QStringLiteral("地址（ http://***@[::1]:81/t?k=v ）");
    QTest::newRow("no scheme, IPv6 host without user info") << "[fe80::1]:8080/a?k=v" << "[fe80::1]:8080/a?k=v";

    // Quoted values to their closing quote.
    QTest::newRow("JSON value with a blank") << "{\"authId\": \"S3cret part2\"}" << "{\"authId\": \"***\"}";
    QTest::newRow("JSON value with a blank, more after")
        << "{\"authId\": \"tok en\", \"n\": 1}" << "{\"authId\": \"***\", \"n\": 1}";
    QTest::newRow("escaped quote inside") << "{\"token\":\"a\\\"b c\",\"n\":1}" << "{\"token\":\"***\",\"n\":1}";
    QTest::newRow("JSON inside a JSON text")
        << "{\\\"sessionKey\\\":\\\"s 1\\\",\\\"n\\\":1}" << "{\\\"sessionKey\\\":\\\"***\\\",\\\"n\\\":1}";
    QTest::newRow("single quotes") << "password='p 1' next" << "password='***' next";
    QTest::newRow("quote never closed") << "\"password\": \"abc def\nnext line" << "\"password\": \"***\nnext line";

    // Keys without regard to case and escapes, blanks around the separator.
    QTest::newRow("keys in other cases") << "authid=s1 sessionkey=s2 AUTHID=s3" << "authid=*** sessionkey=*** AUTHID=***";
    QTest::newRow("blanks around =") << "authId = s3cret" << "authId = ***";
    QTest::newRow("key with a JSON escape") << "{\"auth\\u0049d\":\"S3\"}" << "{\"auth\\u0049d\":\"***\"}";
    QTest::newRow("key with a percent escape") << "auth%49d=s1" << "auth%49d=***";
    QTest::newRow("key after an escaped line break")
        << "\"msg\":\"x\\nauthId=s1\"" << "\"msg\":\"x\\nauthId=***\"";
    QTest::newRow("address after an escaped line break")
        << "\"msg\":\"x\\nhttp://u:pw@h.test/p\"" << "\"msg\":\"x\\nhttp://***@h.test/p\"";
    QTest::newRow("user info after an escaped line break")
        << "\"msg\":\"x\\nu:pw@h.test/p\"" << "\"msg\":\"x\\n***@h.test/p\"";
    QTest::newRow("escaped line break at the start, then a key") << "\\nauthId=s1" << "\\nauthId=***";
    QTest::newRow("escaped line break at the start, then an address")
        << "\\nhttp://u:pw@h.test:20200/p?token=t1" << "\\nhttp://***@h.test:20200/p?token=***";
    QTest::newRow("escaped line break at the start, then user info")
        << "\\r\\nu:pw@h.test/p" << "\\r\\n***@h.test/p";
    QTest::newRow("authorization header") << "Authorization: Bearer S3cret" << "Authorization: Bearer ***";
    QTest::newRow("authorization without a scheme")
        << QStringLiteral("authorization: S3cret，未授权") << QStringLiteral("authorization: ***，未授权");
    QTest::newRow("common secret keys") << "token=t1, password: p1; secret=s1 access_token=a1"
                                        << "token=***, password: ***; secret=*** access_token=***";

    // Values to their real end, in the forms report servers write them.
    QTest::newRow("query value with encoded blanks")
        << "GET http://h/t?password=correct%20horse%20S1 failed" << "GET http://h/t?password=*** failed";
    QTest::newRow("path parameter") << QStringLiteral("http://h/app;jsessionid=S2?k=v 失败")
                                    << QStringLiteral("http://h/app;jsessionid=***?k=v 失败");
    QTest::newRow("path parameter without a host")
        << "GET /app;jsessionid=S2 HTTP/1.1" << "GET /app;jsessionid=*** HTTP/1.1";
    QTest::newRow("separators as JSON escapes")
        << R"({"msg":"authId\u003dS3\u0026sessionKey\u003dS4\u0026type\u003d1"})"
        << R"({"msg":"authId\u003d***\u0026sessionKey\u003d***\u0026type\u003d1"})";
    QTest::newRow("address with escaped slashes")
        << R"({"msg":"see http:\/\/admin:S5@h.test\/t?k=S6\u0026n=1","n":1})"
        << R"({"msg":"see http:\/\/***@h.test\/t?k=S6\u0026n=1","n":1})";
    QTest::newRow("address with escaped slashes, no scheme")
        << R"("admin:S5@h.test\/t?token=S6")" << R"("***@h.test\/t?token=***")";
    QTest::newRow("full-width colon") << QStringLiteral("令牌 token：S7，请重新登录")
                                      << QStringLiteral("令牌 token：***，请重新登录");
    QTest::newRow("XML element") << "<r><sessionKey>S8 x</sessionKey><n>1</n></r>"
                                 << "<r><sessionKey>***</sessionKey><n>1</n></r>";
    QTest::newRow("two levels of escaping")
        << R"({\\\"sessionKey\\\":\\\"S9 x\\\",\\\"n\\\":1})" << R"({\\\"sessionKey\\\":\\\"***\\\",\\\"n\\\":1})";
    QTest::newRow("quote of a deeper level inside a value")
        << R"({\"token\":\"a\\\"S9 b\",\"n\":1})" << R"({\"token\":\"***\",\"n\":1})";
    QTest::newRow("value on the line after a quoted key")
        << "{\n\"sessionKey\":\n    \"S10 x\",\n\"n\":1}" << "{\n\"sessionKey\":\n    \"***\",\n\"n\":1}";
    QTest::newRow("value on the line after, escaped line breaks")
        << R"({\n  \"sessionKey\":\n\t\"S10\"})" << R"({\n  \"sessionKey\":\n\t\"***\"})";
    QTest::newRow("bare key, the next line no value") << "token:\nnext line" << "token:\nnext line";
    QTest::newRow("percent-encoded separator") << "r=token%3DS11%26x%3D1" << "r=token%3D***%26x%3D1";
    QTest::newRow("key encoded twice") << "auth%2549d=S12&n=1" << "auth%2549d=***&n=1";
    QTest::newRow("authorization, digest")
        << QStringLiteral(R"(Authorization: Digest username="u", realm="r b", uri="/p", response="S13"，重试)")
        << QStringLiteral("Authorization: Digest ***，重试");
    QTest::newRow("authorization, digest inside a JSON text")
        << R"({"msg":"Authorization: Digest username=\"u\", response=\"S13\"","n":1})"
        << R"({"msg":"Authorization: Digest ***","n":1})";
    QTest::newRow("authorization, scheme of its own")
        << "Authorization: AWS4-HMAC-SHA256 Credential=AK/20240101/s3, SignedHeaders=host;x-date, Signature=S14"
        << "Authorization: ***";
    QTest::newRow("authorization, unknown word first")
        << "Authorization: MyScheme S15 retry later" << "Authorization: *** retry later";
    QTest::newRow("cookie header") << QStringLiteral("Cookie: JSESSIONID=S16; theme=dark 已过期")
                                   << QStringLiteral("Cookie: *** 已过期");
    QTest::newRow("set-cookie header") << "Set-Cookie: sid=S17; Path=/; HttpOnly\nnext" << "Set-Cookie: ***\nnext";
    QTest::newRow("X- key and token headers") << QStringLiteral("X-Api-Key: S18\nX-Auth-Token: S19，无效")
                                              << QStringLiteral("X-Api-Key: ***\nX-Auth-Token: ***，无效");
    QTest::newRow("common names")
        << "accessToken=a1 refresh_token=a2 api_key=a3 apikey=a4 client_secret=a5 passwd=a6 pwd=a7 "
           "sign=E3B0C44298FC1C14 ticket=ST-1-aB3dE5fG7hJ9kL1m"
        << "accessToken=*** refresh_token=*** api_key=*** apikey=*** client_secret=*** passwd=*** pwd=*** "
           "sign=E3B0C44298FC1C14 ticket=ST-1-aB3dE5fG7hJ9kL1m";
    QTest::newRow("common names in JSON") << R"({"accessToken":"a1","refreshToken":"a2","X-Api-Key":"a3"})"
                                          << R"({"accessToken":"***","refreshToken":"***","X-Api-Key":"***"})";

    // Each masked by one rule alone: "key" ending a lower-case header name,
    // the full-width "＝", a name encoded three times, a user name before a
    // port and a path.
    QTest::newRow("lower-case X- key header") << "x-client-key: S31\nx-b: 1" << "x-client-key: ***\nx-b: 1";
    QTest::newRow("full-width equals sign") << QStringLiteral("token＝S41，请重试") << QStringLiteral("token＝***，请重试");
    QTest::newRow("key encoded three times") << "auth%252549d=S42&n=1" << "auth%252549d=***&n=1";
    QTest::newRow("no scheme, user name, port and path")
        << "GET alice@h.test:20200/x?k=v failed" << "GET ***@h.test:20200/x?k=v failed";

    // Names that end with a secret word, where a word of the name begins.
    QTest::newRow("compound names") << "REPORT_DB_PASSWORD=S20 db_password=S21 db-password=S22 db.password=S23"
                                    << "REPORT_DB_PASSWORD=*** db_password=*** db-password=*** db.password=***";
    QTest::newRow("camelCase names in JSON") << R"({"userPassword":"S24","authToken":"S25","DBPassword":"S26"})"
                                             << R"({"userPassword":"***","authToken":"***","DBPassword":"***"})";
    QTest::newRow("framework names")
        << "aws_secret_access_key = S27\nappSecret=S28 private_key=S29 PHPSESSID=S30; path=/"
        << "aws_secret_access_key = ***\nappSecret=*** private_key=*** PHPSESSID=***; path=/";
    QTest::newRow("session id and signature") << R"({"session_id":"S31"} signature=Zk9Qx2Lp7Vb4Nc1M&expires=60)"
                                              << R"({"session_id":"***"} signature=Zk9Qx2Lp7Vb4Nc1M&expires=60)";
    QTest::newRow("name after leading separators") << "run --password=S33 _token=S34" << "run --password=*** _token=***";

    // Listed names in the escaped and embedded forms servers write.
    QTest::newRow("quotes as JSON unicode escapes")
        << R"({\u0022token\u0022:\u0022S35 x\u0022,\u0022n\u0022:1})" << R"({\u0022token\u0022:\u0022***\u0022,\u0022n\u0022:1})";
    QTest::newRow("quotes as HTML entities") << "<pre>{&quot;token&quot;: &quot;S36 x&quot;, &quot;n&quot;: 1}</pre>"
                                             << "<pre>{&quot;token&quot;: &quot;***&quot;, &quot;n&quot;: 1}</pre>";
    QTest::newRow("percent-encoded JSON") << "q=%7B%22token%22%3A%22S37%20x%22%2C%22n%22%3A1%7D"
                                          << "q=%7B%22token%22%3A%22***%22%2C%22n%22%3A1%7D";
    QTest::newRow("XML element with a namespace prefix and attributes")
        << R"(<wsse:Password Type="PasswordText">S38 x</wsse:Password><n>1</n>)"
        << R"(<wsse:Password Type="PasswordText">***</wsse:Password><n>1</n>)";
    QTest::newRow("XML element with attributes") << R"(<password type="text">S39</password>)"
                                                 << R"(<password type="text">***</password>)";
    QTest::newRow("XML element written over lines")
        << "<wsse:Password Type=\"PasswordText\">\r\n    S60\r\n  </wsse:Password>\n<token>\n\tS61 x\n</token><n>1</n>"
        << "<wsse:Password Type=\"PasswordText\">\r\n    ***\r\n  </wsse:Password>\n<token>\n\t***\n</token><n>1</n>";
    QTest::newRow("Chinese names") << QStringLiteral("密码：S40，请重试；用户密码=S41 口令: S42")
                                   << QStringLiteral("密码：***，请重试；用户密码=*** 口令: ***");
    QTest::newRow("Basic credentials without a header name")
        << R"({"auth":"Basic YWxpY2U6UzM5cHc="} header: basic c3ZjOlM0MyB4, next)"
        << R"({"auth":"Basic ***"} header: basic ***, next)";

    // An unquoted value ends at a blank, whatever signs it holds: what follows it stays.
    QTest::newRow("value with blanks") << "password: correct horse battery\ntoken = a b c\nn=1"
                                       << "password: *** horse battery\ntoken = *** b c\nn=1";
    QTest::newRow("value with blanks and signs") << "password: p@ss;w0rd, x&y #1 (using password: YES)"
                                                 << "password: ***, x&y #1 (using password: ***)";
    QTest::newRow("value with blanks after a full-width colon") << QStringLiteral("密码：correct horse battery")
                                                                << QStringLiteral("密码：*** horse battery");
    QTest::newRow("value with blanks, a reason after")
        << QStringLiteral("password: correct horse 已过期，请重试") << QStringLiteral("password: *** horse 已过期，请重试");
    QTest::newRow("value with blanks inside a JSON text")
        << R"({"msg":"password: correct horse\nnext","n":1})" << R"({"msg":"password: *** horse\nnext","n":1})";

    // Pairs an address holds after its host, and logins as database clients write them.
    QTest::newRow("driver pairs after host and port")
        << "jdbc:sqlserver://db01:1433;databaseName=rpt;user=rpt;password=S50x failed"
        << "jdbc:sqlserver://db01:1433;databaseName=rpt;user=rpt;password=*** failed";
    QTest::newRow("driver pairs holding signs or braces")
        << "jdbc:sqlserver://db01:1433;user=rpt;password=S62/x#y;encrypt=true failed "
           "jdbc:sqlserver://db01;password={S63;x} failed"
        << "jdbc:sqlserver://db01:1433;user=rpt;password=***;encrypt=true failed jdbc:sqlserver://db01;password={***} failed";
    QTest::newRow("password holding a slash or a hash")
        << "http://rpt:pa/S53x@h.test/x http://rpt:pa#S54x@h.test/y" << "http://***@h.test/x http://***@h.test/y";
    QTest::newRow("a path's names stay")
        << "GET http://h.test/share/token/S55x/orders.vxr failed; POST /v1/auth/token/lookup-self, /password/reset-request"
        << "GET http://h.test/share/token/S55x/orders.vxr failed; POST /v1/auth/token/lookup-self, /password/reset-request";

    // A value read by the syntax that opens it, whatever signs it holds.
    QTest::newRow("signs inside a value") << "password=Rpt#2024 pwd=a^b&c}d)e|f next Password=Rpt#2024!;Trust=1"
                                          << "password=*** pwd=*** next Password=***;Trust=1";
    QTest::newRow("brackets and quotes of any kind")
        << QStringLiteral("Pwd={S56;x} password=“S57 x” 密码：「S58」 token=b'S59' secret=[\"S60\"] Authorization:[Bearer S61]")
        << QStringLiteral("Pwd={***} password=“***” 密码：「***」 token=b'***' secret=[***] Authorization:[***]");
    QTest::newRow("full-width and no-break spaces before a value")
        << QStringLiteral("password:\u3000S62 token=\u00A0S63") << QStringLiteral("password:\u3000*** token=\u00A0***");
    QTest::newRow("CDATA") << "<password><![CDATA[S66 x]]></password>" << "<password><![CDATA[***]]></password>";

    // Names apart from their values.
    QTest::newRow("key attribute and its value")
        << R"(<add key="DbPassword" value="S67 x"/><entry key="db.password">S68 x</entry>)"
        << R"(<add key="DbPassword" value="***"/><entry key="db.password">***</entry>)";
    QTest::newRow("name and value in JSON text") << R"(see {"name":"db_password","value":"S69 x"})"
                                                 << R"(see {"name":"db_password","value":"***"})";
    QTest::newRow("rejected value")
        << "Field error in object 'user' on field 'password': rejected value [S71 x]; codes [a]"
        << "Field error in object 'user' on field 'password': rejected value [***]; codes [a]";
    QTest::newRow("an element holding the value") << "<password><value>S73</value>" << "<password><value>***</value>";
    QTest::newRow("attributes on the next line")
        << "<password\n    type=\"text\">S74</password>" << "<password\n    type=\"text\">***</password>";
    QTest::newRow("arrows and keys of dumps") << R"('password' => 'S75 x', [token] => S76 {"secret"=>"S77"} $c['pwd'] = 'S78';)"
                                              << R"('password' => '***', [token] => *** {"secret"=>"***"} $c['pwd'] = '***';)";

    // Every part of a credential.
    QTest::newRow("scheme written twice") << "Authorization: Bearer Bearer S78x" << "Authorization: Bearer ***";
    QTest::newRow("signature after other pairs")
        << "AccountKey=x;SharedAccessSignature=sv=2020-08-04&ss=b&sig=r%2FeQ7%2Bk9Zx3LmN5pQ8sT1vW4yA6cE0gH2jK%3D "
           "AccessKey=r%2FeQ7%2Bk9Zx3LmN5pQ8sT1vW4yA6cE0gH2jK%3D"
        << "AccountKey=x;SharedAccessSignature=sv=2020-08-04&ss=b&sig=r%2FeQ7%2Bk9Zx3LmN5pQ8sT1vW4yA6cE0gH2jK%3D "
           "AccessKey=***";
    QTest::newRow("cookies joined by commas")
        << "Set-Cookie: a=1; Path=/; HttpOnly, SESSION=S79x; Path=/, rememberMe=S80x; Max-Age=3\nnext"
        << "Set-Cookie: ***\nnext";

    // Names that can only mean a secret, joined or in Chinese, however long.
    QTest::newRow("Chinese names") << QStringLiteral("新密码为：S81 口令是：S82 授权码：S83 私钥=S84 验证码: S85")
                                   << QStringLiteral("新密码为：*** 口令是：*** 授权码：*** 私钥=*** 验证码: ***");
    QTest::newRow("joined names") << "PGPASSWORD=S86 wx.appsecret=S87 qiniu.secretkey=S88"
                                  << "PGPASSWORD=*** wx.appsecret=*** qiniu.secretkey=***";
    QTest::newRow("name longer than 128 characters")
        << QString(130, 'a') + "_password=S89" << QString(130, 'a') + "_password=***";

    // Words that also name ordinary things are no guess: their values are
    // masked only where the request made them known (knownValues).
    QTest::newRow("values shaped like secrets after such words")
        << "key: 9f86d081884c7d659a2feaa0c55ad015 sortKey=aB3dE5fG7hJ9kL1mN2pQ, ticket: \"ST-1-aB3dE5fG7hJ9kL1m\""
        << "key: 9f86d081884c7d659a2feaa0c55ad015 sortKey=aB3dE5fG7hJ9kL1mN2pQ, ticket: \"ST-1-aB3dE5fG7hJ9kL1m\"";
    QTest::newRow("key as a label and in field names")
        << "Sort Key: o.created_at DESC; has no primary key: rows cannot be updated; key: idx_customer; "
           "Invalid API key: please set it; Cache miss for key: report:42; templateUrl.key=tpl-orders fileKey=r-2024.xml"
        << "Sort Key: o.created_at DESC; has no primary key: rows cannot be updated; key: idx_customer; "
           "Invalid API key: please set it; Cache miss for key: report:42; templateUrl.key=tpl-orders fileKey=r-2024.xml";

    // Nothing else.
    QTest::newRow("words that only hold a secret word")
        << "design=blue user_sign=9f86d081884c7d65 signal: 9 ticketing: on keyboard=us passwords=3 token_type=bearer"
        << "design=blue user_sign=9f86d081884c7d65 signal: 9 ticketing: on keyboard=us passwords=3 token_type=bearer";
    QTest::newRow("paths that end in a secret word")
        << "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory; "
           "/etc/vog/passwd: permission denied; /etc/vog/db.password: permission denied"
        << "open /var/run/secrets/kubernetes.io/serviceaccount/token: no such file or directory; "
           "/etc/vog/passwd: permission denied; /etc/vog/db.password: permission denied";
    QTest::newRow("quoted name in prose")
        << "field 'password': must not be null, \"token\": expected a string; {'password': S43}"
        << "field 'password': must not be null, \"token\": expected a string; {'password': ***}";
    QTest::newRow("mail addresses after a label")
        << "contact:ops@corp.example mailto:support@corp.example Email:help@corp.example"
        << "contact:ops@corp.example mailto:support@corp.example Email:help@corp.example";
    QTest::newRow("words that are no credentials")
        << QStringLiteral("Basic authentication failed: Basic YWxpY2U6UzM5cHc= basic realm; 密码错误：请重试; <password/>")
        << QStringLiteral("Basic authentication failed: Basic *** basic realm; 密码错误：请重试; <password/>");
    QTest::newRow("longer names, and one ending in a secret word")
        << "tokens=5 mytoken=x token_type=bearer" << "tokens=5 mytoken=*** token_type=bearer";
    QTest::newRow("file and field names before a reason")
        << "open server.key: no such file or directory; $.password: is missing but it is required; "
           "updateUser.request.password: must not be blank; env[0].valueFrom.secretKeyRef.key: Required value"
        << "open server.key: no such file or directory; $.password: is missing but it is required; "
           "updateUser.request.password: must not be blank; env[0].valueFrom.secretKeyRef.key: Required value";
    QTest::newRow("secret words in prose")
        << QStringLiteral("unexpected token: \"}\"; Ticket: INC-20240305-0042; PublicKeyToken=b77a5c561934e089; "
                          "(expected signature: void foo(int)); token: 已过期，请重新登录")
        << QStringLiteral("unexpected token: \"}\"; Ticket: INC-20240305-0042; PublicKeyToken=b77a5c561934e089; "
                          "(expected signature: void foo(int)); token: 已过期，请重新登录");
    QTest::newRow("secret word spelt across one-letter words") << "t-o-k-e-n=abc123" << "t-o-k-e-n=abc123";
    QTest::newRow("words and paths that look like logins")
        << "icons/logo@2x.png GET http://h.test/password/reset done" << "icons/logo@2x.png GET http://h.test/password/reset done";
    QTest::newRow("headers that are no secret") << "X-Request-Id: 42\nX-Token-Count: 3\nsign-in: ok tickets=2"
                                                << "X-Request-Id: 42\nX-Token-Count: 3\nsign-in: ok tickets=2";
    QTest::newRow("key without a separator")
        << QStringLiteral("token expired，请重新登录") << QStringLiteral("token expired，请重新登录");
    QTest::newRow("object under a secret key, to its partner")
        << "{\"token\":{\"a\":{\"b\":1},\"c\":2},\"n\":1}" << "{\"token\":{***},\"n\":1}";

    // A scheme keeps its name before the credentials after any secret name.
    QTest::newRow("schemes after any secret name")
        << QStringLiteral("token: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln-x_y X-Auth-Token: Bearer S1x "
                          "令牌：Bearer S2x credentials: Basic YWxpY2U6UzM5cHc= $.token: Bearer S3x")
        << QStringLiteral("token: Bearer *** X-Auth-Token: Bearer *** 令牌：Bearer *** credentials: Basic *** "
                          "$.token: Bearer ***");
    QTest::newRow("a secret's name as a key attribute's value")
        << R"(<add key="ReportDbPassword" value="S1 x"/><add key="Theme" value="dark"/>)"
        << R"(<add key="ReportDbPassword" value="***"/><add key="Theme" value="dark"/>)";
    // A private key block is masked whole, wherever it stands.
    QTest::newRow("private key blocks")
        << "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\nS1x/+=\n-----END RSA PRIVATE KEY-----\nnext\n"
           "KEY=-----BEGIN PRIVATE KEY-----\nMIIEvQ\n-----END PRIVATE KEY-----\n"
           "key = \"\"\"\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n-----END OPENSSH PRIVATE KEY-----\n\"\"\"\n"
           "{\"k\":\"-----BEGIN EC PRIVATE KEY-----\\nMHcC\\n-----END EC PRIVATE KEY-----\\n\"} "
           "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY----- -----BEGIN PRIVATE KEY-----\nS2x cut"
        << "-----BEGIN RSA PRIVATE KEY-----***-----END RSA PRIVATE KEY-----\nnext\n"
           "KEY=-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----\n"
           "key = \"\"\"\n-----BEGIN OPENSSH PRIVATE KEY-----***-----END OPENSSH PRIVATE KEY-----\n\"\"\"\n"
           "{\"k\":\"-----BEGIN EC PRIVATE KEY-----***-----END EC PRIVATE KEY-----\\n\"} "
           "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY----- -----BEGIN PRIVATE KEY-----***";
    // The program's own fields, routes and names are no secrets.
    QTest::newRow("identifiers, paths and routes")
        << "templateUrl.key=550e8400-e29b-41d4-a716-446655440000 fileKey=reports/2024/03/5f3a9c1e7b2d4e8f.rsx "
           "GET /#/report/sales/monthly <Key>reports/2024/5f3a9c1e7b2d4e8f.pdf</Key> Ticket: INC0012345"
        << "templateUrl.key=550e8400-e29b-41d4-a716-446655440000 fileKey=reports/2024/03/5f3a9c1e7b2d4e8f.rsx "
           "GET /#/report/sales/monthly <Key>reports/2024/5f3a9c1e7b2d4e8f.pdf</Key> Ticket: INC0012345";
    // Forms beyond the few the guesses read: masked where the request made
    // their values known (knownValues), else kept as they are.
    QTest::newRow("forms no guess reads")
        << "password: |\n  S64 x\n"
           "Content-Disposition: form-data; name=\"password\"\r\n\r\nS70 x\r\n--b\n"
           "<member><name>password</name>\n<value><string>S72 x</string></value></member>"
        << "password: |\n  S64 x\n"
           "Content-Disposition: form-data; name=\"password\"\r\n\r\nS70 x\r\n--b\n"
           "<member><name>password</name>\n<value><string>S72 x</string></value></member>";
    // A database login, and a quoted private key block over lines.
    QTest::newRow("name/password@database") << "jdbc:oracle:thin:rpt/S51x@//db01:1521/ORCL; connect rpt_etl/S52x@RPTDB"
                                            << "jdbc:oracle:thin:***@//db01:1521/ORCL; connect ***@RPTDB";
    QTest::newRow("quoted private key block")
        << "private_key=\"-----BEGIN PRIVATE KEY-----\nMIIEvQS1x\n-----END PRIVATE KEY-----\" next\n"
           "{'ssh_key': '-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbS2x\n-----END OPENSSH PRIVATE KEY-----\n'}"
        << "private_key=\"-----BEGIN PRIVATE KEY-----***-----END PRIVATE KEY-----\" next\n"
           "{'ssh_key': '-----BEGIN OPENSSH PRIVATE KEY-----***-----END OPENSSH PRIVATE KEY-----\n'}";
    QTest::newRow("fragment after a secret, Chinese after")
        << QStringLiteral("打开http://h/p?authId=s#frag=1失败") << QStringLiteral("打开http://h/p?authId=***#frag=1失败");
    QTest::newRow("mail address without a colon anywhere")
        << "mail ops@corp.example, or ops@corp.example/x" << "mail ops@corp.example, or ***@corp.example/x";
}

// Each text masked as the table says; masked again, as the print client masks
// an error text where it leaves the engine and again where it is stored, it
// stays as it is.
void TestSecretMask::text()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(SecretMask::Text(text), masked);
    QCOMPARE(SecretMask::Text(masked), masked);
    // Its start, as an excerpt takes it: the masked text, cut.
    for (int nChars = 0; nChars <= masked.size() + 1; ++nChars)
        QCOMPARE(SecretMask::FirstOfText(text, nChars), masked.left(nChars));
}

void TestSecretMask::knownValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    const QString strBase64Key = QString::fromLatin1(
        QByteArray("http://rptuser:S3cr3tPw0rd@reports.example.test/t.vxr?sig=Zk9Qx2Lp7Vb4Nc1M&id=r-2024")
            .toBase64(QByteArray::Base64UrlEncoding));
    // Wherever a value stands, whatever surrounds it.
    QTest::newRow("under another name") << "ctx=Au7hIdV4lue; id=r-2024" << "ctx=***; id=r-2024";
    QTest::newRow("an object's text")
        << "ReportRequest{authId='Au7hIdV4lue', sessionKey=Se55ionK3y, fileKey=550e8400-e29b-41d4-a716-446655440000, "
           "region=East}"
        << "ReportRequest{authId='***', sessionKey=***, fileKey=550e8400-e29b-41d4-a716-446655440000, region=East}";
    // As a token: not where letters or digits go on on either side.
    QTest::newRow("inside words") << "x-Au7hIdV4lue-y trace:Se55ionK3y42" << "x-***-y trace:Se55ionK3y42";
    QTest::newRow("two side by side") << "Au7hIdV4lueSe55ionK3y" << "Au7hIdV4lueSe55ionK3y";
    QTest::newRow("in an address") << "http://h/x?ctx=Au7hIdV4lue&id=r-2024" << "http://h/x?ctx=***&id=r-2024";
    QTest::newRow("in Chinese text") << QStringLiteral("会话Se55ionK3y已过期") << QStringLiteral("会话***已过期");
    QTest::newRow("an attribute and a list item")
        << "<auth value=\"Se55ionK3y\"/>\nctx:\n  - Se55ionK3y" << "<auth value=\"***\"/>\nctx:\n  - ***";
    // Each credential of an address, a header and credentials; no user name.
    QTest::newRow("user name alone") << "user rptuser has no access to East" << "user rptuser has no access to East";
    QTest::newRow("password alone") << "login failed (S3cr3tPw0rd)" << "login failed (***)";
    QTest::newRow("query value shaped like a secret")
        << "signature Zk9Qx2Lp7Vb4Nc1M invalid for r-2024" << "signature *** invalid for r-2024";
    QTest::newRow("bearer credentials") << "jwt=eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln, Bearer seen"
                                        << "jwt=***, Bearer seen";
    QTest::newRow("cookie value") << "sid C00k1eVal expired" << "sid *** expired";
    QTest::newRow("a header of the page's own") << "tenant T3nantRef unknown" << "tenant T3nantRef unknown";
    QTest::newRow("headers that describe content kept")
        << "Invalid UTF-8 sequence; expected application/json;charset=UTF-8, zh-CN"
        << "Invalid UTF-8 sequence; expected application/json;charset=UTF-8, zh-CN";
    QTest::newRow("Base64 of name and password")
        << "creds cnB0dXNlcjpTM2NyM3RQdzByZA== used" << "creds *** used";
    QTest::newRow("template key made of the address") << "page settings for key: " + strBase64Key
                                                      << "page settings for key: ***";
    // In the forms a server echoes them.
    QTest::newRow("percent-encoded") << "pw=p%40ss%20w0rd%2F%2B&id=r-2024" << "pw=***&id=r-2024";
    QTest::newRow("percent-encoded in small letters, + for a blank") << "q=p%40ss+w0rd%2f%2b" << "q=***";
    QTest::newRow("percent-encoded twice") << "q=p%2540ss%2520w0rd%252F%252B" << "q=***";
    QTest::newRow("JSON-escaped") << "{\"v\":\"p@ss w0rd\\/+\",\"w\":\"a\\\"b&c<d>e'f\"}" << R"({"v":"***","w":"***"})";
    QTest::newRow("JSON-escaped twice") << "{\\\"v\\\":\\\"a\\\\\\\"b&c<d>e'f\\\"}" << R"({\"v\":\"***\"})";
    QTest::newRow("unicode escapes") << R"({"v":"\u0070@ss w0rd\/\u002b"})" << R"({"v":"***"})";
    // A value holding a backslash, and what reads as an escape itself ("%41").
    QTest::newRow("a backslash, JSON-escaped once and twice")
        << R"({"v":"Dom\\ain\"%41&Key"} {\"v\":\"Dom\\\\ain\\\"%41&Key\"})" << R"({"v":"***"} {\"v\":\"***\"})";
    QTest::newRow("an escape's look-alike, percent-encoded once and twice")
        << "q=Dom%5cain%22%2541%26Key&id=r-2024 q=Dom%255Cain%2522%252541%2526Key" << "q=***&id=r-2024 q=***";
    QTest::newRow("an escape's look-alike, HTML-escaped") << "<td>Dom\\ain&quot;%41&amp;Key</td>" << "<td>***</td>";
    QTest::newRow("HTML-escaped") << "<td>a&quot;b&amp;c&lt;d&gt;e&#39;f</td><td>a&#34;b&#x26;c&#60;d&#62;e&#x27;f</td>"
                                  << "<td>***</td><td>***</td>";
    // Cut short: at the text's end, before a mark, in a quote.
    QTest::newRow("cut at the end") << "ref=\"Au7hIdV" << "ref=\"***";
    QTest::newRow("cut before an ellipsis")
        << QStringLiteral("token eyJhbGciOiJIUzI1NiJ9.eyJz… (truncated)") << QStringLiteral("token ***… (truncated)");
    QTest::newRow("cut in a quote") << "\"p@ss w0r\" rejected" << "\"***\" rejected";
    QTest::newRow("wrapped onto the next line") << "id Au7hIdV4\nlue, Au7hIdV\r\n4lue, {\"v\":\"Au7hIdV4\\nlue\"}, Se55i\nonK3y"
                                                << "id ***, ***, {\"v\":\"***\"}, ***";
    QTest::newRow("five characters cut matter not") << "ref Au7hI. done" << "ref Au7hI. done";
    QTest::newRow("ordinary values beside")
        << "East region, template tpl-orders, file 550e8400-e29b-41d4-a716-446655440000, host reports.example.test"
        << "East region, template tpl-orders, file 550e8400-e29b-41d4-a716-446655440000, host reports.example.test";
}

// A request's own secrets are masked by their values in the forms a server
// echoes them, given or as the program's own (the print client's request),
// masked again unchanged, and cut as FirstOfText cuts them.
void TestSecretMask::knownValues()
{
    QFETCH(QString, text);
    QFETCH(QString, masked);
    const SecretMask::KnownSecrets known = SecretMask::KnownOfRequest(kKnownRequest);
    QCOMPARE(SecretMask::Text(text, known), masked);
    QCOMPARE(SecretMask::Text(masked, known), masked);
    SecretMask::KnownSecrets::SetOfProgram(std::make_shared<const SecretMask::KnownSecrets>(known));
    QCOMPARE(SecretMask::Text(text), masked);
    for (int nChars = 0; nChars <= masked.size() + 1; ++nChars)
        QCOMPARE(SecretMask::FirstOfText(text, nChars), masked.left(nChars));
}

void TestSecretMask::registered_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    const auto url = [](const QString& strUrl) { return QStringLiteral(R"({"templateUrl":{"url":"%1"}})").arg(strUrl); };
    const auto headers = [](const QString& strHeaders) {
        return QStringLiteral(R"({"templateUrl":{"url":"http://h.test/t.vxr","requestHeaders":[%1]}})").arg(strHeaders);
    };
    // An address's password, its query's values by a secret's name or shape.
    QTest::newRow("the password, not the user name")
        << url("http://admin:Adm1nPassw0rd@h.test/t.vxr") << "administrator admin: Adm1nPassw0rd refused"
        << "administrator admin: *** refused";
    QTest::newRow("a password too short to be one")
        << url("http://rpt:2026@h.test/t.vxr") << QStringLiteral("2026年12月 销售日报, report 2026-12") << QStringLiteral("2026年12月 销售日报, report 2026-12");
    QTest::newRow("query values by a secret's name or shape")
        << url("http://h.test/t.vxr?fileKey=20261217-001&sortKey=date&reportKey=sales-q4&token=T0kenValue1&"
               "sig=Zk9Qx2Lp7Vb4Nc1M")
        << "file 20261217-001 by date of sales-q4: T0kenValue1 Zk9Qx2Lp7Vb4Nc1M"
        << "file 20261217-001 by date of sales-q4: *** ***";
    // Headers by their names: credentials, and a Basic pair's password too.
    QTest::newRow("headers that name a credential")
        << headers(R"({"name":"Authorization","value":"Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2lnbmF0dXJl"},)"
                   R"({"name":"X-Auth-Token","value":"XAuthT0ken99"},{"name":"X-Report-Name","value":"daily-sales"},)"
                   R"({"name":"X-Trace-Id","value":"trace-0815-abc"},{"name":"Referer","value":"https://portal.example.test/r"},)"
                   R"({"name":"X-Forwarded-Proto","value":"https"},{"name":"tenant-id","value":"000000"},)"
                   R"({"name":"Accept-Version","value":"v2.1.0"},{"name":"Content-Disposition","value":"inline"})")
        << "eyJhbGciOiJIUzI1NiJ9.e30.c2lnbmF0dXJl XAuthT0ken99 daily-sales trace-0815-abc https://portal.example.test/r "
           "https 000000 v2.1.0 inline"
        << "*** *** daily-sales trace-0815-abc https://portal.example.test/r https 000000 v2.1.0 inline";
    QTest::newRow("a Basic pair's password")
        << headers(QStringLiteral(R"({"name":"Authorization","value":"Basic %1"})")
                       .arg(QString::fromLatin1(QByteArray("rpt:S3cr3tPw0rd9").toBase64())))
        << "login rpt with S3cr3tPw0rd9 refused" << "login rpt with *** refused";
    QTest::newRow("cookies by a secret's name or shape")
        << headers(R"({"name":"Cookie","value":"JSESSIONID=C00k1eVal99; rememberMe=true; lang=zh-CN; theme=default"})")
        << R"(session C00k1eVal99 expired; {"rememberMe":true,"lang":"zh-CN","theme":"default"})"
        << R"(session *** expired; {"rememberMe":true,"lang":"zh-CN","theme":"default"})";
    // Whole: neither a word that begins like one nor one inside words and numbers.
    QTest::newRow("no word a value begins with")
        << R"({"reportRequest":{"authId":"production-east"}})"
        << "deploy to production, production environment, production\nthen production-west and production-east"
        << "deploy to production, production environment, production\nthen production-west and ***";
    QTest::newRow("not inside words and numbers")
        << R"({"reportRequest":{"sessionKey":"Se55ionK3y"}})" << "Se55ionK3y42 XSe55ionK3y 1Se55ionK3y Se55ionK3y."
        << "Se55ionK3y42 XSe55ionK3y 1Se55ionK3y ***.";
    // Report data: the data set, and a value longer than a credential can be.
    const QString strPicture = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB" + QString(9000, QLatin1Char('A'));
    QTest::newRow("report data is no credential")
        << QStringLiteral(R"({"dataset":{"datas":[{"signature":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB"}]},)"
                          R"("params":[{"name":"signature","value":"%1"}]})").arg(strPicture)
        << "pictures iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB and " + strPicture + " unreadable"
        << "pictures iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB and " + strPicture + " unreadable";
}

// What a request registers as its secrets, each shown by an echo: what it
// uses to authenticate, no more.
void TestSecretMask::registered()
{
    QFETCH(QString, request);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(SecretMask::Text(text, SecretMask::KnownOfRequest(request)), masked);
}

void TestSecretMask::knownForms_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    // The forms a server writes.
    QTest::newRow("letters and digits in any case") << QStringList{"S3cr3tPw0rd9"} << "S3CR3TPW0RD9 s3cr3tpw0rd9"
                                                    << "*** ***";
    QTest::newRow("letters alone in their own case")
        << QStringList{"CorrectHorse"} << "CorrectHorse correcthorse CORRECTHORSE" << "*** correcthorse CORRECTHORSE";
    const QByteArray value("p>?ss~w0rd>?9");
    QTest::newRow("Base64 and Base64url")
        << QStringList{QString::fromLatin1(value)}
        << QString::fromLatin1("b64 " + value.toBase64() + " url " +
                               value.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + ".")
        << "b64 *** url ***.";
    QTest::newRow("hex in either case") << QStringList{QString::fromLatin1(value)}
                                        << QString::fromLatin1("hex " + value.toHex() + " HEX " + value.toHex().toUpper())
                                        << "hex *** HEX ***";
    QTest::newRow("a line break anywhere inside")
        << QStringList{"S3cr3tPw0rd9"} << "S3cr\n3tPw0rd9, S3cr3tPw0\r\nrd9, {\"v\":\"S\\n3cr3tPw0rd9\"}"
        << "***, ***, {\"v\":\"***\"}";
    // Each way the automaton goes: a value ending inside a longer one's path
    // or where it ends, a fall back past the root's children, a value's bytes
    // beyond ASCII percent-encoded one by one.
    QTest::newRow("a value inside a longer one's path")
        << QStringList{"ab12-cd34-ef56-gh78", "cd34-ef56"} << "ab12-cd34-ef56 x" << "ab12-*** x";
    QTest::newRow("a value ending where a longer one does")
        << QStringList{"zz-ab12-cd34", "ab12-cd34"} << "id yzz-ab12-cd34 x" << "id yzz-*** x";
    QTest::newRow("falling back to a part of the value")
        << QStringList{"xy12-xy12-zz99"} << "id xy12-xy12-xy12-zz99" << "id xy12-***";
    QTest::newRow("falling back twice to another value")
        << QStringList{"--y--z98", "-z1234"} << "id --y--z1234 x" << "id --y-*** x";
    QTest::newRow("bytes beyond ASCII percent-encoded")
        << QStringList{QStringLiteral("密码Pa55wörd")} << "q=%E5%AF%86%E7%A0%81Pa55w%C3%B6rd&x=1" << "q=***&x=1";
    QTest::newRow("a token between marks") << QStringList{"Au7hIdV4lue"}
                                           << "(Au7hIdV4lue) x-Au7hIdV4lue-y Au7hIdV4lue_2 Au7hIdV4lue2"
                                           << "(***) x-***-y ***_2 Au7hIdV4lue2";
}

// Values given as known, each masked in the forms a server writes it, as a token.
void TestSecretMask::knownForms()
{
    QFETCH(QStringList, values);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QVector<SecretMask::KnownSecrets::Value> known;
    for (const QString& strValue : values)
        known.append({strValue, QString()});
    QCOMPARE(SecretMask::Text(text, SecretMask::KnownSecrets(known)), masked);
}

void TestSecretMask::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    // The 4097th byte falls inside the secret; the excerpt shows 4096 of them.
    const QString strFiller = QString(4090, QLatin1Char('x'));
    QTest::newRow("user info across the cut") << " " + strFiller.left(4088) + " rpt:S90secretpw@db.test:1521/x" << "rpt:S";
    const QString strBasic = QString::fromLatin1(QByteArray("rpt:S91secretpw").toBase64());
    QTest::newRow("Basic credentials across the cut")
        << strFiller.left(4084) + " Basic " + strBasic + " next" << strBasic.left(5);
}

// A log's excerpt of a long text is the text masked whole, then cut: a cut
// inside a secret leaves none of it, in the excerpt nor in the day log line
// that masks it again.
void TestSecretMask::excerpt()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    const QString strExcerpt = LogExcerpt::Of(text);
    const QString strShown = QString::fromUtf8(SecretMask::Text(text).toUtf8().left(LogExcerpt::kShownBytes));
    QCOMPARE(strExcerpt, strShown + QStringLiteral("…（共 %1 字节）").arg(text.toUtf8().size()));
    QCOMPARE(LogExcerpt::Of(text.toUtf8()), strExcerpt);
    QVERIFY2(!SecretMask::Text(strExcerpt).contains(secret), qPrintable(strExcerpt.right(80)));
}

void TestSecretMask::request_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("masked");
    // Written as QJsonDocument writes it compact.
    QTest::newRow("members by key, white space left out")
        << QStringLiteral("\uFEFF\n{ \"b\" : 1,\r\n \"a\" : [ true , null, { } ] }\n") << "{\"a\":[true,null,{}],\"b\":1}";
    QTest::newRow("the last of equal keys") << R"({"a":1,"b":{"c":1},"a":2,"b":3})" << R"({"a":2,"b":3})";
    QTest::newRow("escapes") << R"(["\u00e9\/\u0001\b\ud800\q\ud83d\ude00\"\\"])" << QStringLiteral("[\"é/\\u0001\\b\\ud800q😀\\\"\\\\\"]");
    QTest::newRow("numbers") << "[1.0,1e2,1E+2,1e20,0.000001,-0,.5,1.,12345678901234567890,0.1,0.37,-0.5,0.0001,"
                                "0.00001,1.50,123456789012345,1234567890123456,12345.678901234567,-0.0]"
                             << "[1,100,100,1e+20,1e-06,0,0.5,1,12345678901234567000,0.1,0.37,-0.5,0.0001,"
                                "1e-05,1.5,123456789012345,1234567890123456,12345.678901234567,0]";
    QTest::newRow("deepest nesting") << QString(1024, '[') + QString(1024, ']') << QString(1024, '[') + QString(1024, ']');

    // Secrets.
    QTest::newRow("compound names at any depth")
        << R"({"db":{"userPassword":"S1","REPORT_DB_PASSWORD":2,"x-client-key":["k"],"auth\u0049d":{"a":1}},"keyboard":"us"})"
        << R"({"db":{"REPORT_DB_PASSWORD":"***","authId":"***","userPassword":"***","x-client-key":"***"},"keyboard":"us"})";
    // A key's last word is read as the free text masking reads it: after a
    // Chinese word, a blank or a colon, not after a path's "/".
    QTest::newRow("names after other words")
        << QStringLiteral("{\"ftp密码\":\"S1\",\"数据库_password\":\"S2\",\"my token\":\"S3\",\"config/passwd\":\"p\","
                          "\"token type\":\"bearer\",\"params\":[{\"name\":\"邮箱password\",\"value\":\"S4\"}]}")
        << QStringLiteral("{\"config/passwd\":\"p\",\"ftp密码\":\"***\",\"my token\":\"***\","
                          "\"params\":[{\"name\":\"邮箱password\",\"value\":\"***\"}],\"token type\":\"bearer\",\"数据库_password\":\"***\"}");
    QTest::newRow("parameters named like secrets, keys in order")
        << R"({"params":[{"name":"userPassword","value":"S1"},{"name":"x","value":{"token":"S2"}}]})"
        << R"({"params":[{"name":"userPassword","value":"***"},{"name":"x","value":{"token":"***"}}]})";
    QTest::newRow("parameter named like a secret, its value first")
        << R"({"params":[{"value":"S1","name":"userPassword"},{"value":2,"name":"region"}]})"
        << R"({"params":[{"name":"userPassword","value":"***"},{"name":"region","value":2}]})";
    QTest::newRow("request headers") << R"({"requestHeaders":{"value":7,"name":"X-Trace","list":[1,{"name":2}]}})"
                                     << R"({"requestHeaders":{"list":[1,{"name":2}],"name":"X-Trace","value":7}})";
    // QJsonDocument reads a string without escapes as UTF-8 text, which drops a
    // byte order mark at its start: the key is the secret name to every reader.
    QTest::newRow("a byte order mark before a key, a name or an address")
        << QStringLiteral("{\"\uFEFFauthId\":\"S1\",\"p\":[{\"name\":\"\uFEFFtoken\",\"value\":\"S2\"}],"
                          "\"url\":\"\uFEFFu:pw@h.test/x?k=v\"}")
        << R"({"authId":"***","p":[{"name":"token","value":"***"}],"url":"***@h.test/x?k=v"})";
    QTest::newRow("a byte order mark kept in a string with an escape")
        << QStringLiteral("{\"\uFEFFauthId\\n\":\"\uFEFF\\/\"}") << QStringLiteral("{\"\uFEFFauthId\\n\":\"\uFEFF/\"}");
    QTest::newRow("addresses in strings, keys only as keys")
        << R"({"note":"see http://u:p@h.test/x?k=v","url":"h.test/x?token=t","text":"token=t1 a/b"})"
        << R"({"note":"see http://***@h.test/x?k=v","text":"token=t1 a/b","url":"h.test/x?token=***"})";

    // A word that also names ordinary things hides only a value shaped like a
    // secret; a name that can only mean one, joined too, hides its value.
    QTest::newRow("words that also name ordinary things, joined names")
        << R"({"templateUrl":{"key":"tpl-orders","url":"http://h.test/t.vxr"},"reportRequest":{"fileKey":"r-2024.xml",)"
           R"("sessionKey":"S1"},"params":[{"name":"sortKey","value":"created_at"},{"name":"sign","value":)"
           R"("9f86d081884c7d659a2f"}],"signature":"E3B0C44298FC1C149AFB","ticket":"INC0012345","PGPASSWORD":"S2",)"
           R"("wx":{"appsecret":"S3"}})"
        << R"({"PGPASSWORD":"***","params":[{"name":"sortKey","value":"created_at"},{"name":"sign","value":"***"}],)"
           R"("reportRequest":{"fileKey":"r-2024.xml","sessionKey":"***"},"signature":"***","templateUrl":{"key":)"
           R"("tpl-orders","url":"http://h.test/t.vxr"},"ticket":"INC0012345","wx":{"appsecret":"***"}})";

    // Only the secrets: the strings of ordinary members stay as the page sent
    // them but for the secrets their addresses and logins hold; headers by
    // their names, as report parameters; the data set is report data.
    QTest::newRow("ordinary members as the page sent them")
        << QStringLiteral(R"({"title":"2026年12月 销售日报","templateUrl":{"url":"http://rpt:2026@h.test/t.vxr?sortKey=date"},)"
                          R"("params":[{"name":"amount","value":"12026.00"},{"name":"lang","value":"zh-CN"}],)"
                          R"("requestHeaders":[{"name":"Authorization","value":"Bearer eyJhbGciOiJIUzI1NiJ9.e30.c2ln"},)"
                          R"({"name":"X-Report-Name","value":"销售日报"},{"name":"Cookie","value":"JSESSIONID=C00k1eVal99; lang=zh-CN"}]})")
        << QStringLiteral(R"({"params":[{"name":"amount","value":"12026.00"},{"name":"lang","value":"zh-CN"}],)"
                          R"("requestHeaders":[{"name":"Authorization","value":"***"},{"name":"X-Report-Name","value":"销售日报"},)"
                          R"({"name":"Cookie","value":"***"}],"templateUrl":{"url":"http://***@h.test/t.vxr?sortKey=date"},)"
                          R"("title":"2026年12月 销售日报"})");
    QTest::newRow("the data set as sent")
        << R"({"dataset":{"datas":[["iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB"],{"signature":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB",)"
           R"("password":"S1"}],"fields":[{"name":"signature","type":0}]}})"
        << R"({"dataset":{"datas":[["iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB"],{"password":"S1","signature":)"
           R"("iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB"}],"fields":[{"name":"signature","type":0}]}})";
    QTest::newRow("a password inside a parameter's string")
        << R"({"params":[{"name":"conn","value":"jdbc:sqlserver://db01:1433;user=rpt;password=S50x;encrypt=true"},)"
           R"({"name":"ora","value":"rpt/S51x@//db02:1521/ORCL"}]})"
        << R"({"params":[{"name":"conn","value":"jdbc:sqlserver://db01:1433;user=rpt;password=***;encrypt=true"},)"
           R"({"name":"ora","value":"***@//db02:1521/ORCL"}]})";

    // Not JSON to QJsonDocument: hidden whole.
    for (const char* pszText : {"[1] x", "1", "\"s\"", "{\"a\":1,}", "[1,]", "{\"a\" 1}", "[\"\\u12\"]", "[1e400]",
                                "[01]", "[nul]", "[/*c*/1]", "{\"a\":1"})
        QTest::addRow("not JSON: %s", pszText) << QString::fromUtf8(pszText) << "***";
    QTest::newRow("not JSON: an escaped character beyond ASCII") << QStringLiteral("[\"\\é\"]") << "***";
    QTest::newRow("not JSON: nested too deep") << QString(1025, '[') + QString(1025, ']') << "***";
    QTest::newRow("nothing") << QString() << QString();
}

void TestSecretMask::request()
{
    QFETCH(QString, request);
    QTEST(SecretMask::Request(request), "masked");
}

void TestSecretMask::requestAsQtWritesIt_data()
{
    QTest::addColumn<QByteArray>("request");
    // QJsonDocument orders the members by the code points of their keys, but
    // two keys that both hold escapes by UTF-16 units.
    QTest::newRow("keys beyond the BMP beside full-width keys")
        << QStringLiteral("{\"😀\":1,\"（备注）\":2,\"a\":3}").toUtf8();
    QTest::newRow("an escaped key beyond the BMP beside a full-width key")
        << QStringLiteral("{\"\\ud83d\\ude00\":1,\"（\":2}").toUtf8();
    QTest::newRow("escaped keys, both") << QByteArray(R"({"\ud83d\ude00":1,"\uff08":2})");
    QTest::newRow("whole numbers between 2^53 and 2^64")
        << QByteArray("[1e18,9007199254740993,18446744073709551615,1.8e19,-1e18]");
    QTest::newRow("a repeated key") << QByteArray(R"({"a":1,"a":2})");
}

// A request without secrets comes out as QJsonDocument itself writes it compact.
void TestSecretMask::requestAsQtWritesIt()
{
    QFETCH(QByteArray, request);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(request, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(SecretMask::Request(QString::fromUtf8(request)), QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

QTEST_GUILESS_MAIN(TestSecretMask)
#include "tst_secretmask.moc"
