// Process-wide values of the print client: the start page number and template
// key a task asks for, and the colour conversion of result colours.

#include "GlobalData.h"
#include "Service/remotereqconf.h"

#include <QtTest>

using Params = CRemoteReqConf::NameValueList;
// QTest::addColumn and QFETCH carry the list as a metatype, so it has to be declared here, at
// namespace scope, before the first column uses it.
Q_DECLARE_METATYPE(Params)

class TestGlobals : public QObject
{
    Q_OBJECT

private slots:
    void constants();
    // QtTest finds the table by name: startPageNo_data() fills the rows, then startPageNo() runs
    // once for each. Rename one of a pair and the other no longer belongs to it.
    void startPageNo_data();
    void startPageNo();
    void templateKey_data();
    void templateKey();
    void documentTitle_data();
    void documentTitle();
    void jobName_data();
    void jobName();
    void colour_data();
    void colour();
    void colourRoundTrip();
};

// Slots run in the order they are declared, so this one sees the globals before another test here
// has called into the client. Keep it first.
void TestGlobals::constants()
{
    // The two constants belong together: an inch is 1440 twips, and 1440 / 96 = 15 twips a pixel.
    // Changing one alone breaks the conversion between them.
    QCOMPARE(PRINT_DPI, 96);
    QCOMPARE(TWIP, 15);
    QCOMPARE(StartPageNo, 1);
    QVERIFY(keyTempleta.isEmpty());
    QVERIFY(rawXml.isEmpty());
    QCOMPARE(globalData.minLogLevel, 0);
    QCOMPARE(gVXRFileType, QStringLiteral("vxr"));
    QCOMPARE(gBOKFileType, QStringLiteral("bok"));
    QCOMPARE(gRSXFileType, QStringLiteral("rsx"));
}

void TestGlobals::startPageNo_data()
{
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("expected");

    QTest::newRow("no parameter") << Params{{"other", "5"}} << 1;
    QTest::newRow("5") << Params{{"StartPageNo", "5"}} << 5;
    // The text is read as a decimal number and cut, not rounded: 2.9 gives page 2.
    QTest::newRow("2.9 truncates") << Params{{"StartPageNo", "2.9"}} << 2;
    QTest::newRow("hundred decimals") << Params{{"StartPageNo", "3." + QString(100, '0')}} << 3;
    // Pages count from 1, so zero and negative numbers end at 1, as does text that is no number.
    QTest::newRow("0") << Params{{"StartPageNo", "0"}} << 1;
    QTest::newRow("negative") << Params{{"StartPageNo", "-5"}} << 1;
    QTest::newRow("no number") << Params{{"StartPageNo", "abc"}} << 1;
    QTest::newRow("empty") << Params{{"StartPageNo", ""}} << 1;
    QTest::newRow("name differs in case") << Params{{"startpageno", "4"}} << 1;
    // Of parameters with the same name the later one wins. The next row shows that a bad later one
    // is not passed over for the good one before it.
    QTest::newRow("the last one counts") << Params{{"StartPageNo", "4"}, {"StartPageNo", "6"}} << 6;
    QTest::newRow("a bad last one gives 1") << Params{{"StartPageNo", "4"}, {"StartPageNo", "x"}} << 1;
    // 1e30 does not fit an int, and converting such a double is undefined in C++; the value has to
    // be bounded before the conversion.
    QTest::newRow("too big stops at the largest int") << Params{{"StartPageNo", "1e30"}} << std::numeric_limits<int>::max();
    // NaN compares false with every bound, so a range check alone may let it through; it must end
    // as 1 like other unusable text.
    QTest::newRow("nan") << Params{{"StartPageNo", "nan"}} << 1;
}

void TestGlobals::startPageNo()
{
    QFETCH(Params, params);
    QFETCH(int, expected);

    CRemoteReqConf conf;
    conf.params = params;
    QCOMPARE(ReadStartPageNo(conf), expected);
}

void TestGlobals::templateKey_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // The order of choice: a result takes its file name; otherwise a given key is used as it
    // stands; only without one is the URL encoded in Base64.
    QTest::newRow("template key wins") << 0 << "k1" << "http://t" << "k1";
    // "~~~" is 0x7E7E7E: the standard alphabet would end in "+".
    QTest::newRow("URL-safe alphabet") << 0 << "" << "~~~" << "fn5-";
    // One byte fills two Base64 characters and leaves two of padding. Dropping the "==" would give
    // a different key for the same template.
    QTest::newRow("padding kept") << 1 << "" << "a" << "YQ==";
    // Two characters of three bytes and one of a single byte make 7 bytes, hence 12 characters:
    // two full groups and "Pw==" for the question mark.
    QTest::newRow("UTF-8 bytes") << 0 << "" << "报表?" << "5oql6KGoPw==";
    QTest::newRow("result uses its file name") << 2 << "k1" << "http://t" << "result.rsx";
}

// The file name is set in each row, so the rows of types 0 and 1 also prove that it is not used
// for them.
void TestGlobals::templateKey()
{
    QFETCH(int, fileType);
    QFETCH(QString, key);
    QFETCH(QString, url);
    QFETCH(QString, expected);

    CRemoteReqConf conf;
    conf.fileType = static_cast<EmPrintDataSourceType>(fileType);
    conf.templateUrl.key = key;
    conf.templateUrl.url = url;
    conf.reportRequest.fileName = "result.rsx";
    QCOMPARE(MakeTemplateKey(conf), expected);
}

void TestGlobals::documentTitle_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fileName");   // of a result
    QTest::addColumn<QString>("expected");

    const QString r = QStringLiteral("result.rsx");
    QTest::newRow("the request's title") << 0 << "季度报表" << "http://h/t/orders.vxr?x=1" << r << "季度报表";
    // Query and fragment are cut off before the part after the last slash is taken.
    QTest::newRow("template: its file name") << 0 << "" << "http://h/t/orders.vxr?x=1#f" << r << "orders.vxr";
    QTest::newRow("book: its file name") << 1 << "" << "http://h/b.bok" << r << "b.bok";
    QTest::newRow("result: its file name") << 2 << "" << "http://h/t/orders.vxr" << r << "result.rsx";
    // A path ending in a slash gives an empty title: neither the folder "api" nor the result's
    // file name stands in for it.
    QTest::newRow("address without a file name") << 0 << "" << "http://h/api/" << r << "";
    // A line break would end the job's line in the queue's page log and let
    // the rest pass for a line of its own.
    QTest::newRow("line breaks") << 0 << "a\nb 2 x 5000\r\nc" << "" << r << "a b 2 x 5000  c";
    // Each control becomes one blank and runs are not merged, so U+007F and U+0085 leave two. Of
    // the escape sequence only its first character goes; "[2J" is printable and stays.
    // QStringLiteral keeps the text past the NUL, where a plain C string would end.
    QTest::newRow("other controls") << 0 << QStringLiteral("t\tx\u0000y\u001b[2Jz\u007f\u0085e") << "" << r
                                    << QStringLiteral("t x y [2Jz  e");
    // Unicode does not class these two as controls, so a check for controls alone would miss them.
    QTest::newRow("line and paragraph separators") << 0 << QStringLiteral("报\u2028表\u2029") << "" << r
                                                   << QStringLiteral("报 表 ");
    QTest::newRow("Chinese and emoji stay") << 0 << QStringLiteral("客户服务\U0001F600") << "" << r
                                            << QStringLiteral("客户服务\U0001F600");
    // %0A turns into a line feed only when the URL is decoded, so the cleaning has to come after
    // the decoding.
    QTest::newRow("template file name with a line break") << 0 << "" << "http://h/t/a%0Ab.vxr" << r << "a b.vxr";
    QTest::newRow("result file name with a line break") << 2 << "" << "" << "result\n.rsx" << "result .rsx";
}

void TestGlobals::documentTitle()
{
    QFETCH(int, fileType);
    QFETCH(QString, title);
    QFETCH(QString, url);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    CRemoteReqConf conf;
    conf.fileType = static_cast<EmPrintDataSourceType>(fileType);
    conf.title = title;
    conf.templateUrl.url = url;
    conf.reportRequest.fileName = fileName;
    QCOMPARE(DocumentTitle(conf), expected);
}

void TestGlobals::jobName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("expectedLength");   // UTF-16 units kept

    const QString strEmoji = QStringLiteral("\U0001F600");
    QTest::newRow("3 characters") << QStringLiteral("季度表") << 3;
    // The bound counts UTF-8 bytes, not characters: 300 of these are 900 bytes, far below it.
    QTest::newRow("300 Chinese characters") << QString(300, QChar(0x793A)) << 300;
    QTest::newRow("300 emoji") << strEmoji.repeated(300) << 600;
    QTest::newRow("exactly the bound") << QString(kJobNameMaxBytes, 'a') << kJobNameMaxBytes;
    QTest::newRow("one byte over") << QString(kJobNameMaxBytes + 1, 'a') << kJobNameMaxBytes;
    // 10,922 characters of three bytes are 32,766 bytes; the next would be 32,769.
    QTest::newRow("12,000 Chinese characters") << QString(12000, QChar(0x793A)) << 10922;
    // 8,191 pairs are 32,764 bytes: the next pair is left out whole.
    QTest::newRow("9,000 emoji") << strEmoji.repeated(9000) << 2 * 8191;
    // 1 + 8,191 * 4 = 32,765 bytes; the pair after them would pass the bound.
    QTest::newRow("a letter, then emoji") << QStringLiteral("a") + strEmoji.repeated(9000) << 1 + 2 * 8191;
    // 16,383 characters of two bytes are 32,766 bytes; one more would make 32,768 and pass the
    // bound.
    QTest::newRow("two-byte characters") << QString(20000, QChar(0x00E9)) << 16383;
}

void TestGlobals::jobName()
{
    QFETCH(QString, title);
    QFETCH(int, expectedLength);

    const QString strName = JobName(title);
    QCOMPARE(strName.size(), expectedLength);
    // The name may only be shortened at its end, never altered inside.
    QVERIFY(title.startsWith(strName));
    QVERIFY(strName.toUtf8().size() <= kJobNameMaxBytes);
    // A name ending in a high surrogate has lost half a character. The byte count would not show
    // it, and back() must not be called on an empty string.
    QVERIFY(strName.isEmpty() || !strName.back().isHighSurrogate());
}

void TestGlobals::colour_data()
{
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("red in the low byte") << 0x0000FFLL << 255 << QColor(255, 0, 0, 255);
    QTest::newRow("green") << 0x00FF00LL << 255 << QColor(0, 255, 0, 255);
    QTest::newRow("pure blue") << 0xFF0000LL << 255 << QColor(0, 0, 255, 255);
    // Only the low 24 bits count: here they are 0xFF0000, which is blue, since blue sits in the
    // highest of the three bytes.
    QTest::newRow("bits above 23 ignored") << 0x7FFFFFFFFFFF0000LL << 255 << QColor(0, 0, 255, 255);
    QTest::newRow("negative value") << -1LL << 255 << QColor(255, 255, 255, 255);
    QTest::newRow("alpha passed through") << 0x123456LL << 130 << QColor(0x56, 0x34, 0x12, 130);
}

void TestGlobals::colour()
{
    QFETCH(qlonglong, value);
    QFETCH(int, alpha);
    QFETCH(QColor, expected);

    // Where long has 32 bits this drops the upper half of the value; the expected colours hold all
    // the same, as they rest on the low 24 bits.
    const long nValue = static_cast<long>(value);
    const QColor actual = UIntToQColor(nValue, alpha);
    QCOMPARE(actual.rgba(), expected.rgba());
}

// The integer has no room for alpha: the 7 is lost on the way in, and a colour made from an
// integer is opaque. Only the three colour bytes survive the round trip.
void TestGlobals::colourRoundTrip()
{
    QCOMPARE(IntToQColor(0x123456).rgba(), QColor(0x56, 0x34, 0x12, 255).rgba());
    QCOMPARE(QColorToInt(QColor(0x56, 0x34, 0x12, 7)), 0x123456);
    QCOMPARE(QColorToInt(IntToQColor(0x00ABCDEF)), 0x00ABCDEF);
}

QTEST_GUILESS_MAIN(TestGlobals)
#include "tst_globals.moc"
