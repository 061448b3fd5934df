// The plain data-set reader against Qt's JSON reader: what it accepts reads
// to the same fields and cells, and what it refuses (escapes, nesting, values
// the readers might disagree on, broken text) still reads through Qt's reader.

#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/VXReport/VXRReport/data/DataSetText.h"

#include <QtTest>

#include <cmath>

namespace {

// Renders a variant as type name, null mark and value, so two reads that differ in cell type or
// nullness differ in text even where their values look alike. The number 2.5 gives "double 2.5+".
QString Describe(const QVariant& value)
{
    QString strValue = value.toString();
    // Seventeen significant digits tell apart two doubles that differ only in the last bit. The
    // trailing mark comes from the sign bit, so -0.0 and 0.0 differ although they compare equal.
    if (value.userType() == QMetaType::Double)
        strValue = QString::number(value.toDouble(), 'g', 17) + (std::signbit(value.toDouble()) ? "-" : "+");
    // The three texts go in through one arg() call, so a cell that itself contains "%1" is not
    // substituted again.
    return QStringLiteral("%1%2 %3")
        .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"),
             value.isNull() ? QStringLiteral(" null") : QString(), strValue);
}

// Fields and rows as text, for comparing two reads.
QStringList Contents(CVXRDatasource& data)
{
    // Fields come first and rows after, both in stored order, so a swapped field or row shows up
    // as a difference. The pointers are dereferenced unchecked: the data passed in must hold no
    // null field, row or cell.
    QStringList lines;
    for (const CVXRField* pField : data.getFields()->getFields().m_Items)
        lines << QStringLiteral("field %1 %2").arg(pField->getName()).arg(pField->getType());
    for (const CVXRRowDatas* pRow : data.getDatas()->m_Items) {
        QStringList cells;
        for (const QVariant* pValue : pRow->m_Items)
            cells << Describe(*pValue);
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

}  // namespace

class TestDataSetText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the _data function first, then runs the test of the same name once for each
    // row it added.
    void sameAsTheJsonReader_data();
    void sameAsTheJsonReader();
};

void TestDataSetText::sameAsTheJsonReader_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("plain");   // the plain reader takes it

    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so both readers
    // have to treat it alike. The field "c" has no type.
    QTest::newRow("texts, numbers, truth values, nulls")
        << QByteArray(R"({"fields": [{"name": "a", "type": 3}, {"name": "b", "type": 1}, {"name": "c"}],
                          "datas": [[1, 2.5, "x"], [-7, 1e-300, "北京"], [true, false, null],
                                    [9007199254740993, 1E5, ""], [0.1, -0.5e+2, "a b"]]})")
        << true;
    // Here "datas" stands before "fields" and "type" before "name", so the reader may not depend
    // on member order. With two fields, the rows hold one, none and three cells.
    QTest::newRow("short, long and empty rows")
        << QByteArray("{\"datas\":[[1],[],[2,\"y\",\"beyond\"]],\"fields\":[{\"type\":3,\"name\":\"a\"},{\"name\":\"b\"}]}")
        << true;
    QTest::newRow("every kind of space") << QByteArray(" \r\n{\t\"fields\" : [ ] ,\n\"datas\" : [ [ 1 , \"t\" ] ] }\n ")
                                         << true;
    // Neither 1.5 nor 1e12 is a whole number in the range of int, yet the plain reader must still
    // take such a text and not refuse it.
    QTest::newRow("field types that mean text")
        << QByteArray(R"({"fields": [{"name": "a", "type": 1.5}, {"name": "b", "type": 1e12}], "datas": []})")
        << true;
    QTest::newRow("negative zero") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[-0], [-0.0]]})")
                                   << false;
    // In the raw string literal the backslashes reach the reader as they stand, so it sees a real
    // JSON escape and not the decoded character.
    QTest::newRow("escape") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [["say \"hi\""], ["\u4e2d"]]})")
                            << false;
    QTest::newRow("nested cell") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[1, [2]], [{"k": 1}]]})")
                                 << false;
    QTest::newRow("row that is no array") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [7, [1]]})")
                                          << false;
    QTest::newRow("text type") << QByteArray(R"({"fields": [{"name": "a", "type": "3"}], "datas": [[1]]})")
                               << false;
    QTest::newRow("field without a name") << QByteArray(R"({"fields": [{"type": 3}, {"name": "a"}], "datas": [[1]]})")
                                          << false;
    QTest::newRow("another member") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[1]], "total": 1})")
                                    << false;
    // An ordinary literal is needed here, since a raw one would not turn \xEF\xBF\xBF into bytes.
    // They are the UTF-8 form of U+FFFF.
    QTest::newRow("noncharacter") << QByteArray("{\"fields\": [{\"name\": \"a\"}], \"datas\": [[\"\xEF\xBF\xBF\"]]}")
                                  << false;
    // The least subnormal double is about 4.94e-324. 2.4703282292062328e-324 lies just above half
    // of it and rounds up, while the row further down, ending in 7, lies just below half and would
    // round to zero. 1.7976931348623157e308 is the largest finite double.
    QTest::newRow("numbers at the edges of double")
        << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[4.9e-324, 2.4703282292062328e-324, 1e-320],
                          [2.2250738585072011e-308, 1.7976931348623157e308, 123456789012345678901234567890],
                          [0.1000000000000000055511151231257827, 0.30000000000000004, -2.5e-3]]})")
        << true;
    QTest::newRow("number out of range") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[1e400]]})")
                                         << false;
    QTest::newRow("number below the least subnormal")
        << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[2.4703282292062327e-324]]})") << false;
    QTest::newRow("broken text") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[1)") << false;
    QTest::newRow("leading zero") << QByteArray(R"({"fields": [{"name": "a"}], "datas": [[01]]})") << false;
}

void TestDataSetText::sameAsTheJsonReader()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, plain);

    QVector<CDataSetText::Field> fields;
    CDataSetText text;
    // Only whether the plain reader takes the text is checked here; what was read is compared
    // below through the data source.
    QCOMPARE(text.Read(json, fields), plain);

    // Another member leaves the text to Qt's reader and changes nothing else.
    QByteArray viaJsonReader = json;
    // The member goes right behind the first brace, so {"fields"... becomes {"other": 0,
    // "fields"... . The added comma needs a member after it: a row holding just {} would turn into
    // broken JSON.
    const int nBrace = viaJsonReader.indexOf('{');
    QVERIFY(nBrace >= 0);
    viaJsonReader.insert(nBrace + 1, "\"other\": 0, ");
    // Makes sure the reference text is refused by the plain reader; otherwise the comparison below
    // would set that reader against itself.
    QVERIFY(!text.Read(viaJsonReader, fields));

    CVXRDatasource direct;
    CVXRDatasource reference;
    QString strError;
    QString strReferenceError;
    const bool bRead = direct.readJsonUtf8(json, strError);
    // Both reads must succeed or fail together. The two error texts are not compared.
    QCOMPARE(bRead, reference.readJsonUtf8(viaJsonReader, strReferenceError));
    if (!bRead)
        return;
    // The rows loaded into a table and the converted row list agree too.
    QCOMPARE(direct.rowCount(), reference.rowCount());
    // No row in the table above has more than three cells, so four columns also cover a cell
    // beyond the row, where the return values of both sides must agree.
    for (int r = 0; r < direct.rowCount(); ++r) {
        for (int f = 0; f < 4; ++f) {
            QVariant directValue;
            QVariant referenceValue;
            QCOMPARE(direct.cellValue(r, f, directValue), reference.cellValue(r, f, referenceValue));
            QCOMPARE(Describe(directValue), Describe(referenceValue));
        }
    }
    QCOMPARE(Contents(direct), Contents(reference));
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below
// it. The GUI-less main runs the tests with a QCoreApplication.
QTEST_GUILESS_MAIN(TestDataSetText)
#include "tst_datasettext.moc"
