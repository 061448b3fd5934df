// The data set read from JSON: fields, rows, cell values, lookups and error texts.

#include "model/VXReport/VXRReport/data/CVXRDatasource.h"

#include "testsupport.h"

#include <QFile>
#include <QtTest>

namespace {

// The cells of one row as plain variants, null pointers as invalid ones.
QVariantList RowValues(const CVXRRowDatas* pRow)
{
    // The list keeps one entry per cell, so positions still match the columns when a pointer is
    // null. pRow itself must not be null.
    QVariantList values;
    for (const QVariant* pValue : pRow->m_Items)
        values.append(pValue ? *pValue : QVariant());
    return values;
}

// Same type and same value: 7.0 (double) and 7 (int) differ here.
bool SameVariant(const QVariant& actual, const QVariant& expected)
{
    // QVariant's own comparison converts between number types, so it would call 7.0 and 7 equal;
    // the type check in front prevents that.
    return actual.userType() == expected.userType() && actual == expected;
}

QString Describe(const QVariant& value)
{
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), value.toString());
}

// A file that cannot be opened gives a null string. Callers check for empty text first, because an
// empty text also makes readJson() fail and a missing fixture could pass for a broken one.
QString ReadFixture(const QString& strName)
{
    QFile file(VogTest::FixturePath(QStringLiteral("model/data/") + strName));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

class TestDatasource : public QObject
{
    Q_OBJECT

private slots:
    void readJson_data();
    void readJson();
    void emptyTextKeepsError();
    void missingNodesAreLogged_data();
    void missingNodesAreLogged();
    void fixtureWithEveryType();
    void brokenFixtures_data();
    void brokenFixtures();
    void duplicateAndEmptyNames();
    void lookupsOutsideTheData();
    void readingAgainReplaces();
    void readJson1Form();
    void readJson1Failures_data();
    void readJson1Failures();
};

void TestDatasource::readJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QVariantList>("rows");   // each a QVariantList of cells

    // The empty text stands for "no error" in the rows that succeed.
    const QString s;
    const QVariantList none;
    // Wrapping the cells in a QVariant keeps each row a single element of the "rows" column, which
    // the test unpacks again with toList().
    auto row = [](const QVariantList& cells) { return QVariant(cells); };

    // Both lists may be empty, but both must be there: the rows below fail as soon as one is
    // missing or has another shape.
    QTest::newRow("empty lists") << R"({"fields": [], "datas": []})" << true << s << QStringList() << QVector<int>() << none;
    QTest::newRow("empty object") << "{}" << false << "数据中没有找到fields节点。" << QStringList() << QVector<int>() << none;
    // An array at the top level parses, so it fails only at the search for "fields". A bare
    // number, further down, already counts as a parse error.
    QTest::newRow("top-level array") << "[1, 2]" << false << "数据中没有找到fields节点。" << QStringList() << QVector<int>() << none;
    QTest::newRow("fields an object") << R"({"fields": {}, "datas": []})" << false << "数据中没有找到fields节点。" << QStringList() << QVector<int>() << none;
    QTest::newRow("fields a string") << R"({"fields": "a", "datas": []})" << false << "数据中没有找到fields节点。" << QStringList() << QVector<int>() << none;
    // The fields are taken over before "datas" is looked at, so field A is still there after the
    // failure. A caller must not take a filled field list as a sign of success.
    QTest::newRow("datas a number, fields kept")
        << R"({"fields": [{"name": "A"}], "datas": 5})" << false << "数据中没有找到datas节点。"
        << QStringList{"A"} << QVector<int>{0} << none;
    QTest::newRow("datas missing, no fields") << R"({"fields": []})" << false << "数据中没有找到datas节点。" << QStringList() << QVector<int>() << none;
    QTest::newRow("datas an object") << R"({"fields": [], "datas": {"a": [1]}})" << false << "数据中没有找到datas节点。" << QStringList() << QVector<int>() << none;
    // A parse error is reported as a fixed prefix followed by the JSON parser's own English
    // message.
    QTest::newRow("unterminated object") << R"({"fields": [)" << false << "解析xml失败。unterminated array" << QStringList() << QVector<int>() << none;
    QTest::newRow("not JSON") << "fields" << false << "解析xml失败。illegal value" << QStringList() << QVector<int>() << none;
    QTest::newRow("bare number") << "5" << false << "解析xml失败。illegal value" << QStringList() << QVector<int>() << none;

    // Seven of the twelve elements become fields. Objects whose name is missing or no string are
    // dropped, as are elements that are no objects, while an empty name is kept. A type that is no
    // whole number, such as 1.5 or "3", becomes 0, but unknown codes such as 7 and -2 pass
    // through.
    QTest::newRow("field elements of every shape")
        << R"({"fields": [{"type": 3}, {"name": 5, "type": 1}, {"name": "A"}, {"name": "B", "type": 1.5},
                          {"name": "C", "type": "3"}, {"name": "D", "type": 3}, {"name": "E", "type": 1},
                          {"name": "", "type": 7}, "F", [1], null, {"name": "G", "type": -2, "x": 1}],
              "datas": []})"
        << true << s << QStringList{"A", "B", "C", "D", "E", "", "G"} << QVector<int>{0, 0, 0, 3, 1, 7, -2} << none;
    // Both codes lie outside the range of int, so they must end up as 0 and not as whatever a
    // plain cast would give.
    QTest::newRow("huge type code means text")
        << R"({"fields": [{"name": "A", "type": 1e300}, {"name": "B", "type": -1e20}], "datas": []})"
        << true << s << QStringList{"A", "B"} << QVector<int>{0, 0} << none;

    // Cells keep the type JSON gives them and are not converted to the field's type: 7 arrives as
    // a double although field A has type 0.
    QTest::newRow("cell types")
        << R"({"fields": [{"name": "A"}, {"name": "B"}, {"name": "C"}], "datas": [[7, true, "x"]]})"
        << true << s << QStringList{"A", "B", "C"} << QVector<int>{0, 0, 0}
        << QVariantList{row({QVariant(7.0), QVariant(true), QVariant(QString("x"))})};
    // Null, array and object cells are replaced by a value that fits the field: the int 0 for
    // types 1 and 3, an empty text for type 0. The second row [null, [1], {"a": 1}] therefore
    // reads as 0, 0, "".
    QTest::newRow("nulls padded by field type")
        << R"({"fields": [{"name": "F1", "type": 1}, {"name": "F2", "type": 3}, {"name": "F3", "type": 0}],
              "datas": [[1, null, "x"], [null, [1], {"a": 1}]]})"
        << true << s << QStringList{"F1", "F2", "F3"} << QVector<int>{1, 3, 0}
        << QVariantList{row({QVariant(1.0), QVariant(0), QVariant(QString("x"))}),
                        row({QVariant(0), QVariant(0), QVariant(QString(""))})};
    // Only the first cell has a field. The null behind it has no type to go by and becomes an
    // empty text, not 0; the further cell "z" is kept.
    QTest::newRow("cells beyond the fields")
        << R"({"fields": [{"name": "A", "type": 3}], "datas": [[1, null, "z"]]})"
        << true << s << QStringList{"A"} << QVector<int>{3}
        << QVariantList{row({QVariant(1.0), QVariant(QString("")), QVariant(QString("z"))})};
    // Skipped elements leave no gap, so row numbers are not positions in the JSON array: [1] is
    // the third element but becomes row 0. An empty array is skipped as well.
    QTest::newRow("rows of the wrong shape are skipped")
        << R"({"fields": [{"name": "A"}], "datas": [[], "text", [1], 5, null, {"A": 1}]})"
        << true << s << QStringList{"A"} << QVector<int>{0}
        << QVariantList{row({QVariant(1.0)})};
    // Padding replaces null cells but does not add missing ones. Lookups of column B in such a row
    // have to cope with a cell that is not there.
    QTest::newRow("short row stays short")
        << R"({"fields": [{"name": "A"}, {"name": "B"}], "datas": [["只有一格"]]})"
        << true << s << QStringList{"A", "B"} << QVector<int>{0, 0}
        << QVariantList{row({QVariant(QString("只有一格"))})};
    QTest::newRow("other members ignored")
        << R"({"success": true, "msg": "x", "fields": [], "datas": [], "code": 1})"
        << true << s << QStringList() << QVector<int>() << none;
}

void TestDatasource::readJson()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    QFETCH(QVector<int>, types);
    QFETCH(QVariantList, rows);

    CVXRDatasource data;
    QString strError;
    // Result and error text come first, but fields and rows are checked for failed reads too,
    // since some failures keep the fields.
    QCOMPARE(data.readJson(json, strError), ok);
    QCOMPARE(strError, error);

    const CObjectArray<CVXRField*>& fields = data.getFields()->getFields();
    QCOMPARE(fields.m_Items.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // The list can hold null pointers, so the pointer is checked before it is used.
        QVERIFY(fields.m_Items.at(i));
        QCOMPARE(fields.m_Items.at(i)->getName(), names.at(i));
        QCOMPARE(int(fields.m_Items.at(i)->getType()), types.at(i));
    }

    // The row counts must agree before the loop, because getRowDatas() returns null past the end
    // and RowValues() would dereference it.
    QCOMPARE(data.getDatas()->m_Items.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList expected = rows.at(r).toList();
        const QVariantList actual = RowValues(data.getRowDatas(r));
        QCOMPARE(actual.size(), expected.size());
        for (int c = 0; c < expected.size(); ++c) {
            // A plain QCOMPARE of the variants would let an int 0 pass for a double 0.0, so the
            // strict comparison is used and the message names both types.
            QVERIFY2(SameVariant(actual.at(c), expected.at(c)),
                     qPrintable(QStringLiteral("row %1 cell %2: %3, expected %4")
                                    .arg(r).arg(c).arg(Describe(actual.at(c)), Describe(expected.at(c)))));
        }
    }
}

// Empty text is a failure of its own kind: the earlier fields and rows are dropped, but the error
// text stays as the caller passed it. Callers that show the error must therefore set or clear it
// before the read.
void TestDatasource::emptyTextKeepsError()
{
    CVXRDatasource data;
    QString strError;
    QVERIFY(data.readJson(R"({"fields": [{"name": "A"}], "datas": [[1]]})", strError));
    // A recognisable text is put in, so that both clearing and overwriting it would be noticed.
    strError = QStringLiteral("earlier");
    QVERIFY(!data.readJson(QString(), strError));
    QCOMPARE(strError, QStringLiteral("earlier"));
    QCOMPARE(data.getFields()->getFields().m_Items.size(), 0);
    QCOMPARE(data.getDatas()->m_Items.size(), 0);
}

// The logged texts are English and separate from the Chinese error texts returned to the caller,
// so a change to one does not carry over to the other.
void TestDatasource::missingNodesAreLogged_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("logged");
    QTest::newRow("fields") << "{}" << "Can not find template data 'fields' json node.";
    QTest::newRow("datas") << R"({"fields": []})" << "Can not find template data 'datas' json node.";
    QTest::newRow("parse error") << "{" << "unterminated object";
}

void TestDatasource::missingNodesAreLogged()
{
    QFETCH(QString, json);
    QFETCH(QString, logged);
    CVXRDatasource data;
    QString strError;
    // The capture has to exist before the read, or the messages logged during it would be missed.
    VogTest::MessageCapture capture;
    QVERIFY(!data.readJson(json, strError));
    // On failure the captured messages are printed, which shows what was logged instead.
    QVERIFY2(capture.Contains(logged), qPrintable(capture.Messages().join('|')));
}

void TestDatasource::fixtureWithEveryType()
{
    const QString strJson = ReadFixture(QStringLiteral("all_types.json"));
    // Stops here if the fixture is missing, before the field checks below could fail for a
    // misleading reason.
    QVERIFY(!strJson.isEmpty());
    CVXRDatasource data;
    QString strError;
    QVERIFY2(data.readJson(strJson, strError), qPrintable(strError));

    CVXRFields* pFields = data.getFields();
    QCOMPARE(pFields->getFields().m_Items.size(), 5);
    QCOMPARE(pFields->getField(0)->getName(), QStringLiteral("编号"));
    QCOMPARE(int(pFields->getField(0)->getType()), 3);
    QCOMPARE(int(pFields->getField(1)->getType()), 1);
    // A code other than the 0, 1 and 3 used elsewhere in these tests must come through unchanged.
    QCOMPARE(int(pFields->getField(3)->getType()), 12);
    QCOMPARE(int(pFields->getField(4)->getType()), 0);
    QCOMPARE(pFields->getField(2)->getAlias(), QStringLiteral("名称"));
    QCOMPARE(pFields->getField(2)->getActualSize(), 50);
    QCOMPARE(data.getFiledIndex(QStringLiteral("备注")), 3);
    QCOMPARE(data.getFiled(4)->getName(), QStringLiteral("启用"));

    QCOMPARE(data.getDatas()->m_Items.size(), 4);
    // getData() and getDataFromFirstRow() return a pointer that is null when there is no such
    // cell, so the dereference is valid only because the fixture holds these cells.
    QCOMPARE(*data.getDataFromFirstRow(QStringLiteral("名称")), QVariant(QStringLiteral("甲公司")));
    // The padding for null is a zero even in a REAL field, so a null amount can no longer be told
    // from a real 0 after the read.
    QCOMPARE(*data.getData(QStringLiteral("金额"), 1), QVariant(0));              // null in a REAL field
    QCOMPARE(*data.getData(QStringLiteral("备注"), 1), QVariant(QString("")));    // null in a text field
    QCOMPARE(*data.getData(QStringLiteral("编号"), 2), QVariant(0));
    // The escaped quotes in the JSON text arrive as plain characters.
    QCOMPARE(*data.getData(QStringLiteral("备注"), 2), QVariant(QStringLiteral("含\"引号\"与'单引号'")));
    QCOMPARE(*data.getData(QStringLiteral("启用"), 1), QVariant(false));
    QCOMPARE(*data.getData(QStringLiteral("金额"), 3), QVariant(1000.0));
    // The last row ends before column 4. The lookup gives a null pointer there, not an empty
    // value, so callers must tell the two apart.
    QVERIFY(!data.getData(QStringLiteral("启用"), 3));                           // short row
}

// The third fixture fails only at "datas", so its two fields are expected to survive; in the other
// two the read stops before any field is taken.
void TestDatasource::brokenFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("fields");
    QTest::newRow("truncated") << "truncated.json" << "解析xml失败。unterminated string" << 0;
    QTest::newRow("no fields") << "no_fields.json" << "数据中没有找到fields节点。" << 0;
    QTest::newRow("datas an object") << "datas_wrong_shape.json" << "数据中没有找到datas节点。" << 2;
}

void TestDatasource::brokenFixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QFETCH(int, fields);
    const QString strJson = ReadFixture(file);
    QVERIFY(!strJson.isEmpty());
    CVXRDatasource data;
    QString strError;
    QVERIFY(!data.readJson(strJson, strError));
    QCOMPARE(strError, error);
    // Fields may remain after a failure, but rows must not.
    QCOMPARE(data.getFields()->getFields().m_Items.size(), fields);
    QCOMPARE(data.getDatas()->m_Items.size(), 0);
}

// Fields with the same name all stay in the list, while the name lookup knows only the last of
// them. An empty name is stored but cannot be looked up.
void TestDatasource::duplicateAndEmptyNames()
{
    CVXRDatasource data;
    QString strError;
    QVERIFY(data.readJson(R"({"fields": [{"name": "A"}, {"name": "A", "type": 3}, {"name": ""}],
                              "datas": [["first", 2, "e"]]})", strError));
    QCOMPARE(data.getFields()->getFields().m_Items.size(), 3);
    // "A" stands at positions 0 and 1, and the later one wins. getData() follows the same lookup,
    // so it gives 2.0 and not "first" further down.
    QCOMPARE(data.getFiledIndex(QStringLiteral("A")), 1);
    // Name lookup is case-sensitive.
    QCOMPARE(data.getFiledIndex(QStringLiteral("a")), -1);
    QCOMPARE(data.getFiledIndex(QString()), -1);
    QCOMPARE(*data.getData(QStringLiteral("A"), 0), QVariant(2.0));
    QVERIFY(!data.getData(QString(), 0));
    QVERIFY(!data.getDataFromFirstRow(QString()));

    // A null field is kept in the list but not indexed.
    CVXRFields fields;
    fields.addField(nullptr);
    fields.addField(new CVXRField(QStringLiteral("X"), VXFieldTypeReal));
    QCOMPARE(fields.getFields().m_Items.size(), 2);
    QVERIFY(!fields.getField(0));
    // The null entry still takes position 0, so X is found at 1. Counting only real fields would
    // shift the columns against the cells.
    QCOMPARE(fields.getFieldIndex(QStringLiteral("X")), 1);
    fields.removeAll();
    // removeAll() has to empty the name index together with the list, or the name would still lead
    // to a position that no longer exists.
    QCOMPARE(fields.getFieldIndex(QStringLiteral("X")), -1);
}

void TestDatasource::lookupsOutsideTheData()
{
    CVXRDatasource data;
    // Asked before anything was read: the first-row lookup must return null rather than reach into
    // an empty row list.
    QVERIFY(!data.getDataFromFirstRow(QStringLiteral("A")));   // no rows
    QString strError;
    QVERIFY(data.readJson(R"({"fields": [{"name": "A"}, {"name": "B"}], "datas": [[1], [2, 3]]})", strError));
    QVERIFY(!data.getData(QStringLiteral("A"), 5));
    QVERIFY(!data.getData(QStringLiteral("A"), -1));
    // The field B exists, but row 0 ends before it. Both the column and the length of the
    // particular row have to be checked.
    QVERIFY(!data.getData(QStringLiteral("B"), 0));             // row 0 holds one cell
    QVERIFY(!data.getData(QStringLiteral("C"), 1));
    QCOMPARE(*data.getData(QStringLiteral("B"), 1), QVariant(3.0));
    // With two fields the valid positions are 0 and 1, so -1 and 2 are the nearest ones outside.
    QVERIFY(!data.getFiled(-1));
    QVERIFY(!data.getFiled(2));
    QVERIFY(!data.getRowDatas(2));
    QVERIFY(!data.getRowDatas(0)->getData(1));
    QVERIFY(!data.getRowDatas(0)->getData(-1));
}

// A second read into the same object must not add to the first or leave parts of it behind:
// fields, name index and rows are all replaced.
void TestDatasource::readingAgainReplaces()
{
    CVXRDatasource data;
    QString strError;
    QVERIFY(data.readJson(R"({"fields": [{"name": "A"}, {"name": "B"}], "datas": [[1, 2], [3, 4]]})", strError));
    QVERIFY(data.readJson(R"({"fields": [{"name": "C"}], "datas": [["c"]]})", strError));
    QCOMPARE(data.getFields()->getFields().m_Items.size(), 1);
    // Guards against a name index that outlives its fields; A would otherwise still point to
    // column 0, where C now stands.
    QCOMPARE(data.getFiledIndex(QStringLiteral("A")), -1);
    QCOMPARE(data.getDatas()->m_Items.size(), 1);
    QCOMPARE(*data.getDataFromFirstRow(QStringLiteral("C")), QVariant(QStringLiteral("c")));
    // A failed read leaves nothing of the earlier data set.
    QVERIFY(!data.readJson(QStringLiteral("{"), strError));
    QCOMPARE(data.getFields()->getFields().m_Items.size(), 0);
    QCOMPARE(data.getDatas()->m_Items.size(), 0);
}

void TestDatasource::readJson1Form()
{
    QFile file(VogTest::FixturePath(QStringLiteral("model/data/readjson1.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    CVXRDatasource data;
    QString strError;
    QVERIFY2(data.readJson1(file.readAll(), strError), qPrintable(strError));

    // Cells in member-name order; the fields come from the last object.
    QCOMPARE(data.getDatas()->m_Items.size(), 2);
    // The first row has three cells but the data set only two fields, because the fields are taken
    // from the last object alone. Column positions of earlier rows need not match the fields.
    const QVariantList first = RowValues(data.getRowDatas(0));
    QCOMPARE(first.size(), 3);
    QCOMPARE(first.at(0), QVariant(QStringLiteral("x")));
    // Compared as a number, so the exact variant type of the cell is left open.
    QCOMPARE(first.at(1).toDouble(), 2.0);
    // Unlike readJson(), this form leaves a null cell null and does not pad it by field type.
    QVERIFY(first.at(2).isNull());
    const QVariantList second = RowValues(data.getRowDatas(1));
    // Nested objects and arrays are kept as map and list here, while readJson() replaces them with
    // 0 or an empty text.
    QCOMPARE(second.at(0).toMap().value(QStringLiteral("k")), QVariant(QStringLiteral("v")));
    QCOMPARE(second.at(1).toList().size(), 2);
    QCOMPARE(data.getFields()->getFields().m_Items.size(), 2);
    QCOMPARE(data.getFiled(0)->getName(), QStringLiteral("y"));
    QCOMPARE(data.getFiled(1)->getName(), QStringLiteral("z"));
    QCOMPARE(int(data.getFiled(1)->getType()), 0);
}

void TestDatasource::readJson1Failures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    // When the reply is not successful, the text in "content" becomes the error.
    QTest::newRow("not successful") << QByteArray(R"({"success": false, "content": "没有权限"})") << false << "没有权限";
    // Only a real JSON true counts as success; the number 1 is treated as a failure.
    QTest::newRow("success not a boolean") << QByteArray(R"({"success": 1, "content": "x"})") << false << "x";
    // A failure may come with an empty error text, so callers have to go by the return value.
    QTest::newRow("content not a string") << QByteArray(R"({"content": 5})") << false << "";
    // A successful reply without a list is no error.
    QTest::newRow("no list") << QByteArray(R"({"success": true, "attributes": {}})") << true << "";
    // The message carries the parser's offset into the bytes. The word "tru" starts at offset 12,
    // and the parser reports 13.
    QTest::newRow("parse error")
        << QByteArray("{\"success\": tru}") << false
        << QStringLiteral("解析数据失败！\n错误提示信息：illegal value \n错误位置：(13)");
}

void TestDatasource::readJson1Failures()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    CVXRDatasource data;
    QString strError;
    QCOMPARE(data.readJson1(json, strError), ok);
    // Compared for successful reads as well, where the error must stay empty.
    QCOMPARE(strError, error);
}

QTEST_GUILESS_MAIN(TestDatasource)
#include "tst_datasource.moc"
