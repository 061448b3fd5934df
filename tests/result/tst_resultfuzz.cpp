// Truncated and mutated result documents from a fixed seed: the reader must
// never crash, and every refusal carries its error text. The sanitizer build
// runs the same cases for memory faults.

#include "GlobalData.h"
#include "resulttestutil.h"

#include "testsupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A fixed number brings a failing mutation back on the next run. Each data row of mutatedFixtures
// starts its own generator from it, so a row run alone sees the same documents as in a full run.
const quint32 kSeed = 20261214;
const int kMutationsPerFixture = 700;

const QList<QByteArray>& Tokens()
{
    // Pieces for MutateBytes to work with: loose and unbalanced tags, numbers past 32 and 64 bits,
    // and the byte 0xff, which no valid UTF-8 text contains and QString::fromUtf8 turns into a
    // replacement character.
    static const QList<QByteArray> tokens{
        "<", ">", "</", "/>", "\"", "&amp;", "&#0;", "<![CDATA[", "]]>", "<!--", "-->", "-1", "0", "1e308", "2147483648",
        "99999999999999999999", "12.5", "中", "\xff", "\x00", "<Row Index=\"1\">", "</Row>", "<Cell Index=\"3\">",
        "</Cell>", "<Data>", "</Data>", "<RowCount>4</RowCount>", "<ExpandedColumnCount>3</ExpandedColumnCount>",
        "<Option>", "</Option>", "<Sheet Name=\"x\">", "</Sheet>", "<Body>", "<Barcode Index=\"2\">", "<Pict Index=\"0\">",
        "<Page>", "<Source RowIndex=\"-5\"/>", "<SheetPageNO>1</SheetPageNO>", "<Styles>", "<CellStyle ID=\"a\">"};
    return tokens;
}

QByteArray ReadFixtureBytes(const QString& strName)
{
    QFile file(VogTest::FixturePath(QStringLiteral("result/") + strName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Touches everything the readers made, so that a dangling pointer shows.
int WalkModel(CExcelRptMeta& meta)
{
    int nItems = 0;
    for (CExcelRptSheet* pSheet : *meta.GetCurReportResult()->GetSheets()) {
        nItems += pSheet->GetCols()->size() + int(pSheet->GetCellWidth(1, pSheet->GetCols()->size()) > 0.0);
        for (CExcelRptSection* pSection : *pSheet->GetSections()) {
            nItems += int(pSection->GetRows()->GetCellHeight(1, pSection->GetRows()->size()) > 0.0);
            for (CExcelRptRow* pRow : *pSection->GetRows()) {
                for (CExcelRptCellBase1* pCell : *pRow->GetCells())
                    nItems += int(!pCell->GetRealValue().empty()) + int(meta.getCellStyle(pCell->GetStyleId()) != nullptr);
            }
        }
        for (CExcelRptSheetPage* pPage : *pSheet->GetSheetPages()) {
            for (CExcelRptSheetPageSection* pSection : *pPage->GetSheetPageSections())
                nItems += int(pSection->GetSpanCellArray().size());
        }
        for (CExcelRptCombinedPage* pPage : *pSheet->GetExcelRptCombinedPages())
            nItems += int(pPage->GetDetail() != nullptr);
        nItems += pSheet->GetFloatElements()->size();
    }
    for (CStyle* pStyle : *meta.getCellStyles())
        nItems += pStyle->GetCssStyle().size() > 0 ? 1 : 0;
    return nItems;
}

}  // namespace

// The cases share no model, as a new CExcelRptMeta is filled for each read. They do share what
// initTestCase sets, the silent handler and the lowered limits, so the expected errors hold only
// after it has run.
class TestResultFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mutatedFixtures_data();
    void mutatedFixtures();
    void everyTruncation();
    void hostileCounts_data();
    void hostileCounts();
    void deeplyNested();

private:
    QtMessageHandler m_previousHandler = nullptr;
};

namespace {
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

void TestResultFuzz::initTestCase()
{
    m_previousHandler = qInstallMessageHandler(Silent);
    globalData.minLogLevel = QtWarningMsg;
    // Small limits keep thousands of reads quick; the limits themselves are under test too.
    globalData.resultMaxRows = 5000;
    // hostileCounts_data quotes 5000 and 500 in its expected error texts, so a limit changed here
    // must be changed there too.
    globalData.resultMaxCols = 500;
}

void TestResultFuzz::cleanupTestCase()
{
    qInstallMessageHandler(m_previousHandler);
}

void TestResultFuzz::mutatedFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char* pszName : {"options.xml", "styles.xml", "sheet.xml", "cells.xml", "pages.xml", "workbook.xml"})
        QTest::newRow(pszName) << QString::fromLatin1(pszName);
}

void TestResultFuzz::mutatedFixtures()
{
    QFETCH(QString, fixture);
    const QByteArray original = ReadFixtureBytes(fixture);
    QVERIFY(!original.isEmpty());
    QRandomGenerator random(kSeed);
    int nRead = 0;
    for (int i = 0; i < kMutationsPerFixture; ++i) {
        // Each round damages the untouched original, so changes don't pile up until nothing is
        // readable, and the final check on nRead keeps its meaning.
        const QByteArray mutated = VogTest::MutateBytes(original, random, Tokens());
        CExcelRptMeta meta;
        meta.SetHostPath(ResultTest::HostPath());
        QString strError;
        if (ResultTest::ReadText(QString::fromUtf8(mutated), &meta, strError))
            ++nRead;
        else
            QVERIFY2(!strError.isEmpty(), mutated.constData());
        WalkModel(meta);   // also after a failure: what was read stays in the model
    }
    QVERIFY(nRead > 0);   // some mutations keep the document readable
}

// Cuts the document at lengths 0, 7, 14 and so on, staying below the full size, so each read must
// be refused with a text. A cut inside a multi-byte character reaches the reader as a replacement
// character.
void TestResultFuzz::everyTruncation()
{
    const QByteArray original = ReadFixtureBytes(QStringLiteral("workbook.xml"));
    for (int nLength = 0; nLength < original.size(); nLength += 7) {
        CExcelRptMeta meta;
        QString strError;
        QVERIFY(!ResultTest::ReadText(QString::fromUtf8(original.left(nLength)), &meta, strError));
        QVERIFY(!strError.isEmpty());
        WalkModel(meta);
    }
}

// An empty error means the read must succeed; otherwise it must be refused with that text.
// hostileCounts places each body inside a Sheet element.
void TestResultFuzz::hostileCounts_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");

    QTest::newRow("row count beyond 64 bits") << QStringLiteral("<Body><B><RowCount>99999999999999999999</RowCount><Data/></B></Body>")
                                              << QString();   // does not convert: 0 rows
    // 9000000000000000000 still fits a signed 64-bit number, so unlike the row above it converts
    // and has to be stopped by the limit.
    QTest::newRow("huge row count") << QStringLiteral("<Body><B><RowCount>9000000000000000000</RowCount><Data/></B></Body>")
                                    << QStringLiteral("结果的行数超过上限 5000");
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and pass, so the refusal shows that
    // the limit is compared with the full value.
    QTest::newRow("huge column count")
        << QStringLiteral("<Option><ExpandedColumnCount>4294967297</ExpandedColumnCount></Option>")
        << QStringLiteral("结果的列数超过上限 500");
    QTest::newRow("negative column count")
        << QStringLiteral("<Option><ExpandedColumnCount>-7</ExpandedColumnCount></Option>"
                          "<Body><B><RowCount>1</RowCount><Data><Row Index=\"1\"><Cell Index=\"2\"/></Row></Data></B></Body>")
        << QString();
    // The lowest 32-bit number stands before index 3. Filling the gap between them would take over
    // two billion cells; hostileCounts checks that the row stays at 4 or fewer.
    QTest::newRow("negative cell index before a cell")
        << QStringLiteral("<Body><B><RowCount>1</RowCount><Data><Row Index=\"1\"><Cell Index=\"-2147483648\"/>"
                          "<Cell Index=\"3\"/></Row></Data></B></Body>")
        << QString();
    // 1e300 is beyond float and 64-bit integers, -1e400 beyond double as well. Such sizes must not
    // make the read fail.
    QTest::newRow("huge real sizes")
        << QStringLiteral("<Body><B><RowCount>1</RowCount><Data><Row Index=\"1\"><Bias Index=\"1\"><Width>1e300</Width>"
                          "</Bias><Barcode Index=\"2\"><Height>-1e400</Height></Barcode><Cell Index=\"3\"><Progressbar>"
                          "<Color>1e38</Color></Progressbar></Cell></Row></Data></B></Body>")
        << QString();
}

void TestResultFuzz::hostileCounts()
{
    QFETCH(QString, body);
    QFETCH(QString, error);
    CExcelRptMeta meta;
    QString strError;
    const bool bOk = ResultTest::ReadText(QStringLiteral("<MetaStruct><Sheets><Sheet>%1</Sheet></Sheets></MetaStruct>").arg(body),
                                          &meta, strError);
    if (error.isEmpty()) {
        QVERIFY2(bOk, qPrintable(strError));
    } else {
        QVERIFY(!bOk);
        QVERIFY2(strError.startsWith(QStringLiteral("Error:") + error + QStringLiteral("  Line:")), qPrintable(strError));
    }
    WalkModel(meta);
    // Runs after a refusal too, so it counts on the first sheet being in the model even then. The
    // section may be missing, as in the row that holds only an Option.
    const CExcelRptSection* pSection = ResultTest::SheetAt(meta, 0)->GetSection(QjSectionBody);
    if (bOk && pSection && pSection->GetRow(1))
        QVERIFY(pSection->GetRow(1)->GetCells()->size() <= 4);   // no run of gap cells from far below
}

void TestResultFuzz::deeplyNested()
{
    // A reader that called itself for each open element would need 200000 nested calls here and
    // would likely overflow the stack.
    const int nDepth = 200000;
    QString strText = QStringLiteral("<MetaStruct>");
    strText += QStringLiteral("<a>").repeated(nDepth);
    // The option sits below all the unknown elements and must still be found; its mode 40 is
    // checked after the read.
    strText += QStringLiteral("<Option><Mode>40</Mode></Option>");
    strText += QStringLiteral("</a>").repeated(nDepth);
    // The same depth again inside a page row, where the wrapped cell must keep its index 2 as its
    // column. Both arguments go into one arg call, which replaces %1 and %2 together.
    strText += QStringLiteral("<Sheets><Sheet><Pages><Page><Body><Row Index=\"1\">%1<Cell Index=\"2\"/>%2</Row></Body>"
                              "</Page></Pages></Sheet></Sheets></MetaStruct>")
                   .arg(QStringLiteral("<w>").repeated(nDepth), QStringLiteral("</w>").repeated(nDepth));
    CExcelRptMeta meta;
    QString strError;
    QVERIFY2(ResultTest::ReadText(strText, &meta, strError), qPrintable(strError));
    QCOMPARE(static_cast<int>(meta.GetExcelReportOption()->GetMode()), 40);
    const CExcelRptSheetPageSection* pBody =
        ResultTest::SheetAt(meta, 0)->GetSheetPages()->at(0)->GetSheetPageSection(QjSectionBody);
    QCOMPARE(pBody->GetSpanCellArray().at(0)->cells.at(0)->col, 2LL);
}

QTEST_GUILESS_MAIN(TestResultFuzz)
#include "tst_resultfuzz.moc"
