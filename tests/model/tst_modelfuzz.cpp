// Truncated and mutated copies of the fixtures fed to every reader of outside
// input: none may crash, hang or report a failure without its error text.
// The generator has a fixed seed, so a failure repeats.

#include "model/CVXPaper.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXRReport.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "xmlUtils.h"

#include "testsupport.h"

#include <QDomDocument>
#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const quint32 kSeed = 20240305;
const int kMutationsPerFixture = 1500;

QByteArray ReadFixture(const QString& strName)
{
    QFile file(VogTest::FixturePath(strName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pieces that steer parsers into their rarer paths.
const QList<QByteArray>& Tokens()
{
    static const QList<QByteArray> tokens{
        "<", ">", "</", "/>", "\"", "'", "&", "&amp;", "&#0;", "&#x110000;", "<![CDATA[", "]]>", "<!--", "-->",
        "<?x?>", "<!DOCTYPE r [<!ENTITY e \"ee\">]>", "&e;", "=", "{", "}", "[", "]", ",", ":", "null", "true",
        "-1", "99999999999999999999", "1e308", "-1e400", "0.5", "\\u0000", "\\ud800", "\\", "中", "\xff", "\x00",
        "Picture", "Os", "O", "Paper", "Variants", "=;", "fields", "datas", "type", "name"};
    return tokens;
}

}  // namespace

class TestModelFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void templateReaders_data();
    void templateReaders();
    void sheetPaperReader();
    void dataSetReaders_data();
    void dataSetReaders();
    void hostileDocuments();

private:
    // Template readers log a line per element; thousands of runs need none of them.
    QtMessageHandler m_previousHandler = nullptr;
};

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void TestModelFuzz::initTestCase()
{
    m_previousHandler = qInstallMessageHandler(Silent);
}

void TestModelFuzz::cleanupTestCase()
{
    qInstallMessageHandler(m_previousHandler);
}

void TestModelFuzz::templateReaders_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("report") << "model/templates/full.vxr";
    QTest::newRow("book") << "model/templates/book.bok";
}

void TestModelFuzz::templateReaders()
{
    QFETCH(QString, fixture);
    const QByteArray original = ReadFixture(fixture);
    QVERIFY(!original.isEmpty());
    QRandomGenerator random(kSeed);
    int nParsed = 0;
    for (int i = 0; i < kMutationsPerFixture; ++i) {
        const QByteArray mutated = VogTest::MutateBytes(original, random, Tokens());
        QDomDocument doc;
        QString strError;
        if (!CXmlUtils::ParseDocument(QString::fromUtf8(mutated), doc, strError)) {
            QVERIFY2(!strError.isEmpty(), mutated.constData());
            continue;
        }
        ++nParsed;
        // Both readers on every document: each must refuse the other's root cleanly.
        CVXRReport report;
        report.readXML(doc);   // true or false both fine; only the walk is under test
        for (CVXRSection* pSection : report.Sections.m_Items)
            QVERIFY(pSection);
        CVXBok book;
        const bool bBook = book.readXML(doc);
        QCOMPARE(bBook, !book.m_Items.isEmpty());
    }
    // Enough mutations stay well-formed for the readers to be exercised.
    QVERIFY2(nParsed > kMutationsPerFixture / 50, qPrintable(QString::number(nParsed)));
}

void TestModelFuzz::sheetPaperReader()
{
    const QByteArray original = ReadFixture(QStringLiteral("model/templates/sheetpaper.xml"));
    QVERIFY(!original.isEmpty());
    QRandomGenerator random(kSeed);
    int nRead = 0;
    for (int i = 0; i < kMutationsPerFixture; ++i) {
        const QByteArray mutated = VogTest::MutateBytes(original, random, Tokens());
        QXmlStreamReader reader(mutated);
        // As the result reader does: a paper element wherever it starts.
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("Paper")) {
                CVXPaper paper;
                paper.readXML_vogPlugin(reader);
                ++nRead;
            }
        }
        QDomDocument doc;
        QString strError;
        if (CXmlUtils::ParseDocument(QString::fromUtf8(mutated), doc, strError)) {
            CVXPaper paper;
            paper.readXML_vogPlugin(doc.documentElement().firstChildElement(QStringLiteral("Paper")));
        }
    }
    QVERIFY(nRead > 0);
}

void TestModelFuzz::dataSetReaders_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("data set") << "model/data/all_types.json";
    QTest::newRow("second form") << "model/data/readjson1.json";
}

void TestModelFuzz::dataSetReaders()
{
    QFETCH(QString, fixture);
    const QByteArray original = ReadFixture(fixture);
    QVERIFY(!original.isEmpty());
    QRandomGenerator random(kSeed);
    int nRead = 0;
    for (int i = 0; i < kMutationsPerFixture; ++i) {
        const QByteArray mutated = VogTest::MutateBytes(original, random, Tokens());
        CVXRDatasource data;
        QString strError;
        const QString strText = QString::fromUtf8(mutated);
        if (data.readJson(strText, strError)) {
            ++nRead;
            // Every row is reachable through the lookups without a crash.
            const int nFields = data.getFields()->getFields().m_Items.size();
            for (int r = 0; r < data.getDatas()->m_Items.size(); ++r) {
                for (int f = 0; f < nFields; ++f) {
                    if (const CVXRField* pField = data.getFiled(f))
                        data.getData(pField->getName(), r);
                }
            }
        } else {
            QVERIFY2(!strError.isEmpty() || strText.isEmpty(), mutated.constData());
        }
        QString strError1;
        if (!data.readJson1(mutated, strError1))
            QVERIFY(data.getDatas()->m_Items.isEmpty());
    }
    QVERIFY(nRead > 0 || fixture.contains(QStringLiteral("readjson1")));
}

void TestModelFuzz::hostileDocuments()
{
    // Far deeper than any template: refused before Qt's recursive DOM parser sees it.
    QDomDocument doc;
    QString strError;
    const QString strDeep = QStringLiteral("<Report>") + QString("<Sections>").repeated(100000);
    QVERIFY(!CXmlUtils::ParseDocument(strDeep, doc, strError));
    QVERIFY(strError.startsWith(QStringLiteral("XML nested deeper")));

    // Counts and sizes in attributes are only numbers: nothing is allocated by them.
    QVERIFY(CXmlUtils::ParseDocument(QStringLiteral(
        "<Report LayoutWidth='2147483647' MaxRecords='99999999999'><CellCols>99999999999999</CellCols>"
        "<Sections><S Height='9223372036854775807' FontSize='-2147483648'><Os>"
        "<O Left='32767' Top='-32768' Width='32767' Height='-32768' BackColor='-9223372036854775808'/>"
        "</Os></S></Sections></Report>"), doc, strError));
    CVXRReport report;
    QVERIFY(report.readXML(doc));
    QCOMPARE(report.getMaxRecords(), 0);
    QCOMPARE(report.CellCols.getDefaultWidth(), 0L);

    // Deeply nested JSON is refused by the parser with its own description.
    CVXRDatasource data;
    QVERIFY(!data.readJson(QString("[").repeated(100000), strError));
    QVERIFY(strError.startsWith(QStringLiteral("解析xml失败。")));
    QVERIFY(!data.readJson(QStringLiteral("{\"fields\": [], \"datas\": [") + QString("[").repeated(100000) + "]}", strError));
    QVERIFY(strError.startsWith(QStringLiteral("解析xml失败。")));

    // Many empty cells: one value per cell, nothing more.
    const QString strWide = QStringLiteral("{\"fields\": [{\"name\": \"A\", \"type\": 3}], \"datas\": [[")
                            + QStringLiteral("null,").repeated(50000) + QStringLiteral("null]]}");
    QVERIFY(data.readJson(strWide, strError));
    QCOMPARE(data.getRowDatas(0)->m_Items.size(), 50001);
}

QTEST_GUILESS_MAIN(TestModelFuzz)
#include "tst_modelfuzz.moc"
