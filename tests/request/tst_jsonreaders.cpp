// The typed JSON member readers: one table of (reader, member, default, expected).

#include "jsonUtils.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Calls the named reader on member `name` of the object; the result keeps the
// reader's own type so the comparison checks the type as well.
QVariant Read(const QString& strReader, const QJsonObject& obj, const std::string& strName,
              const QVariant& defaultValue)
{
    // Each branch turns the default into the reader's own argument type, so a default must be
    // given in a type that converts to it without loss.
    if (strReader == "QString")
        return ReadJsonQString(obj, strName, defaultValue.toString());
    if (strReader == "qint32")
        return ReadJsonqint32(obj, strName, defaultValue.toInt());
    if (strReader == "quint32")
        return ReadJsonquint32(obj, strName, defaultValue.toUInt());
    // The explicit type makes the QVariant hold a qlonglong, the type the expected values of these
    // rows are written in.
    if (strReader == "qint64")
        return qlonglong(ReadJsonqint64(obj, strName, defaultValue.toLongLong()));
    if (strReader == "quint64")
        return qulonglong(ReadJsonquint64(obj, strName, defaultValue.toULongLong()));
    if (strReader == "bool")
        return ReadJsonbool(obj, strName, defaultValue.toBool());
    if (strReader == "double")
        return ReadJsondouble(obj, strName, defaultValue.toDouble());
    // A misspelt reader name ends here. An invalid QVariant matches the type of no expected value
    // in the table, so the row fails instead of passing unnoticed.
    return QVariant();
}

}  // namespace

// The rules the table pins down: a missing member, a member of a type the reader does not take,
// and text that does not parse all give the default. A JSON number that an integer reader cannot
// represent gives 0 instead, so callers cannot tell it from a real 0.
class TestJsonReaders : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
};

void TestJsonReaders::reads_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QByteArray>("name");
    // Default and expected value are QVariants so that one table can serve readers of different
    // types; their stored type matters, since reads() compares it too.
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    // The default is 7 and not 0, so that a fallback to the default can be told from the 0 of an
    // unfit number.
    const QVariant i7(7);
    // The object does have a member with the empty name, holding 5; the default still comes back.
    QTest::newRow("empty name is not looked up") << "qint32" << QByteArray(R"({"": 5})") << QByteArray("") << i7 << i7;
    QTest::newRow("missing member") << "qint32" << QByteArray(R"({"n": 5})") << QByteArray("m") << i7 << i7;
    QTest::newRow("names match with case") << "qint32" << QByteArray(R"({"N": 5})") << QByteArray("n") << i7 << i7;

    QTest::newRow("qint32 number") << "qint32" << QByteArray(R"({"n": -12})") << QByteArray("n") << i7 << QVariant(-12);
    QTest::newRow("qint32 text") << "qint32" << QByteArray(R"({"n": "2"})") << QByteArray("n") << QVariant(0) << QVariant(2);
    QTest::newRow("qint32 signed text") << "qint32" << QByteArray(R"({"n": "+2"})") << QByteArray("n") << i7 << QVariant(2);
    QTest::newRow("qint32 text x") << "qint32" << QByteArray(R"({"n": "x"})") << QByteArray("n") << i7 << i7;
    // The text must be a number from end to end: blanks are not trimmed, and in the next row "2.0"
    // is refused although its value is whole.
    QTest::newRow("qint32 text with blank") << "qint32" << QByteArray(R"({"n": " 2"})") << QByteArray("n") << i7 << i7;
    QTest::newRow("qint32 text fraction") << "qint32" << QByteArray(R"({"n": "2.0"})") << QByteArray("n") << i7 << i7;
    // One above the largest qint32, 2147483647. As text it gives the default 7; the same value as
    // a JSON number, two rows below, gives 0.
    QTest::newRow("qint32 text out of range") << "qint32" << QByteArray(R"({"n": "2147483648"})") << QByteArray("n") << i7 << i7;
    // A fraction is neither cut to 2 nor replaced by the default.
    QTest::newRow("qint32 number 2.5") << "qint32" << QByteArray(R"({"n": 2.5})") << QByteArray("n") << i7 << QVariant(0);
    QTest::newRow("qint32 number out of range") << "qint32" << QByteArray(R"({"n": 2147483648})") << QByteArray("n") << i7 << QVariant(0);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and the
    // minus sign would be applied only after the literal.
    QTest::newRow("qint32 smallest") << "qint32" << QByteArray(R"({"n": -2147483648})") << QByteArray("n") << i7 << QVariant(int(-2147483647 - 1));
    QTest::newRow("qint32 true") << "qint32" << QByteArray(R"({"n": true})") << QByteArray("n") << i7 << i7;
    QTest::newRow("qint32 null") << "qint32" << QByteArray(R"({"n": null})") << QByteArray("n") << i7 << i7;
    QTest::newRow("qint32 array") << "qint32" << QByteArray(R"({"n": [1]})") << QByteArray("n") << i7 << i7;

    const QVariant u7(7u);
    QTest::newRow("quint32 3000000000") << "quint32" << QByteArray(R"({"n": 3000000000})") << QByteArray("n") << u7 << QVariant(3000000000u);
    // The number -1 is unfit and gives 0, while the text "-1" fails to parse and gives the
    // default. A minus sign alone is no error: "-0" is read as 0.
    QTest::newRow("quint32 number -1") << "quint32" << QByteArray(R"({"n": -1})") << QByteArray("n") << u7 << QVariant(0u);
    QTest::newRow("quint32 text -1") << "quint32" << QByteArray(R"({"n": "-1"})") << QByteArray("n") << u7 << u7;
    QTest::newRow("quint32 text -0") << "quint32" << QByteArray(R"({"n": "-0"})") << QByteArray("n") << u7 << QVariant(0u);
    QTest::newRow("quint32 text max") << "quint32" << QByteArray(R"({"n": "4294967295"})") << QByteArray("n") << u7 << QVariant(4294967295u);
    QTest::newRow("quint32 text too big") << "quint32" << QByteArray(R"({"n": "4294967296"})") << QByteArray("n") << u7 << u7;

    const QVariant l7(qlonglong(7));
    QTest::newRow("qint64 beyond 32 bits") << "qint64" << QByteArray(R"({"n": 1099511627776})") << QByteArray("n") << l7 << QVariant(qlonglong(1099511627776LL));
    QTest::newRow("qint64 text") << "qint64" << QByteArray(R"({"n": "-9223372036854775808"})") << QByteArray("n") << l7 << QVariant(qlonglong(-9223372036854775807LL - 1));
    // 1e19 lies above the largest qint64, about 9.22e18, so it gives 0; the same number fits
    // quint64, whose limit is about 1.84e19, and is read there.
    QTest::newRow("qint64 number too big") << "qint64" << QByteArray(R"({"n": 1e19})") << QByteArray("n") << l7 << QVariant(qlonglong(0));
    QTest::newRow("qint64 string") << "qint64" << QByteArray(R"({"n": "1e3"})") << QByteArray("n") << l7 << l7;

    const QVariant ul7(qulonglong(7));
    QTest::newRow("quint64 1e19") << "quint64" << QByteArray(R"({"n": 1e19})") << QByteArray("n") << ul7 << QVariant(qulonglong(10000000000000000000ULL));
    // 2^64 is one above the largest quint64.
    QTest::newRow("quint64 2^64") << "quint64" << QByteArray(R"({"n": 18446744073709551616})") << QByteArray("n") << ul7 << QVariant(qulonglong(0));
    // This value has no exact double; the nearest is 2^64, which is out of range. Text must
    // therefore be parsed as an integer and not by way of a double.
    QTest::newRow("quint64 text max") << "quint64" << QByteArray(R"({"n": "18446744073709551615"})") << QByteArray("n") << ul7 << QVariant(qulonglong(18446744073709551615ULL));
    QTest::newRow("quint64 text negative") << "quint64" << QByteArray(R"({"n": "-3"})") << QByteArray("n") << ul7 << ul7;

    // In rows where the text is read, the default is the opposite of the expected value, so a
    // reader that merely returned its default would fail.
    const QVariant bDefault(true);
    QTest::newRow("bool false") << "bool" << QByteArray(R"({"b": false})") << QByteArray("b") << bDefault << QVariant(false);
    QTest::newRow("bool text FALSE") << "bool" << QByteArray(R"({"b": "FALSE"})") << QByteArray("b") << bDefault << QVariant(false);
    QTest::newRow("bool text True") << "bool" << QByteArray(R"({"b": "True"})") << QByteArray("b") << QVariant(false) << QVariant(true);
    // Text holding a whole number counts as true unless it is 0. JSON numbers are not taken at
    // all, as the rows for 1 and 0 show.
    QTest::newRow("bool text 7") << "bool" << QByteArray(R"({"b": "7"})") << QByteArray("b") << QVariant(false) << QVariant(true);
    QTest::newRow("bool text 0") << "bool" << QByteArray(R"({"b": "0"})") << QByteArray("b") << bDefault << QVariant(false);
    QTest::newRow("bool text yes") << "bool" << QByteArray(R"({"b": "yes"})") << QByteArray("b") << bDefault << bDefault;
    QTest::newRow("bool text with blank") << "bool" << QByteArray(R"({"b": " true"})") << QByteArray("b") << QVariant(false) << QVariant(false);
    QTest::newRow("bool number 1") << "bool" << QByteArray(R"({"b": 1})") << QByteArray("b") << QVariant(false) << QVariant(false);
    QTest::newRow("bool number 0") << "bool" << QByteArray(R"({"b": 0})") << QByteArray("b") << bDefault << bDefault;

    const QVariant sDefault(QStringLiteral("d"));
    QTest::newRow("QString text unchanged") << "QString" << QByteArray(R"({"s": " a "})") << QByteArray("s") << sDefault << QVariant(QStringLiteral(" a "));
    // The name reaches the reader as UTF-8 bytes and has to be decoded as such to match the key.
    QTest::newRow("QString UTF-8 name") << "QString" << QByteArray(R"({"标题": "x"})") << QByteArray("标题") << sDefault << QVariant(QStringLiteral("x"));
    QTest::newRow("QString number 12") << "QString" << QByteArray(R"({"s": 12})") << QByteArray("s") << sDefault << sDefault;
    QTest::newRow("QString object") << "QString" << QByteArray(R"({"s": {}})") << QByteArray("s") << sDefault << sDefault;

    const QVariant dDefault(-1.0);
    QTest::newRow("double number 2") << "double" << QByteArray(R"({"d": 2})") << QByteArray("d") << dDefault << QVariant(2.0);
    QTest::newRow("double number 2.5") << "double" << QByteArray(R"({"d": 2.5})") << QByteArray("d") << dDefault << QVariant(2.5);
    // Unlike the integer readers, this one takes no text, not even a plain number.
    QTest::newRow("double text 2") << "double" << QByteArray(R"({"d": "2"})") << QByteArray("d") << dDefault << dDefault;
    QTest::newRow("double bool") << "double" << QByteArray(R"({"d": true})") << QByteArray("d") << dDefault << dDefault;
}

void TestJsonReaders::reads()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, object);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(object, &parseError);
    // Without this check a typing error in a row's JSON would yield an empty object, and the rows
    // that expect the default would pass for the wrong reason.
    QVERIFY2(doc.isObject(), qPrintable(parseError.errorString()));

    const QVariant actual = Read(reader, doc.object(), name.toStdString(), defaultValue);
    // The type is compared first because QVariant may treat equal numbers of different types as
    // equal: an int 2 would pass for a quint32 2.
    QCOMPARE(actual.userType(), expected.userType());
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_jsonreaders.moc"
