// The paging run: pages in the cache with the events the controller waits
// for, which sheets print, and the forced server paging.

#include "PrintObject/Paper.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "pagingfixture.h"

#include <QtTest>

using namespace PagingTest;

namespace {

// Every VxEvents event of the run, as "pace <percent> <text>", "new <pages>"
// and "first <code> <reason>".
class EventLog
{
public:
    // Listens to the shared VxEvents object and writes one line per signal, in the order they are
    // emitted. Create it before the run, or earlier events are missed. The lambdas capture this,
    // so the object must stay in place while connected.
    EventLog()
    {
        VxEvents* events = VxEvents::get();
        m_connections << QObject::connect(events, &VxEvents::CompletePace,
                                          [this](const QString& text, int percent, int) {
                                              // Trimming removes the blank left by an empty text,
                                              // so the final event reads "pace 100".
                                              lines << QStringLiteral("pace %1 %2").arg(percent).arg(text).trimmed();
                                          });
        m_connections << QObject::connect(events, &VxEvents::NewPageComplete,
                                          [this](void*, int pages) { lines << QStringLiteral("new %1").arg(pages); });
        m_connections << QObject::connect(events, &VxEvents::FirstPageComplete,
                                          [this](void*, int code, const QString& info) {
                                              lines << QStringLiteral("first %1 %2").arg(code).arg(info).trimmed();
                                          });
    }
    // The lambdas have no context object, so Qt would not drop them when the log dies; without
    // this, a later test's events would call into a destroyed log.
    ~EventLog()
    {
        for (const QMetaObject::Connection& connection : m_connections)
            QObject::disconnect(connection);
    }
    QStringList lines;

private:
    QList<QMetaObject::Connection> m_connections;
};

// A sheet of rows of 30 pixels, its cells naming sheet, row and column.
CExcelRptSheet* AddNamedSheet(CExcelRptMeta& meta, const std::string& name, int rows = 60)
{
    // With three columns and the default of 60 rows a sheet holds 180 values. The name in each
    // value, as in "A-r1c1", shows which sheet a cached text came from.
    CExcelRptSheet* sheet = AddSheet(meta, name, Repeat(100, 3));
    CExcelRptSection* body = AddSection(sheet, QjSectionBody, Repeat(30, rows));
    for (CExcelRptRow* row : *body->GetRows()) {
        for (CExcelRptCellBase1* cell : *row->GetCells())
            static_cast<CExcelRptCell*>(cell)->SetValue(
                QStringLiteral("%1-r%2c%3").arg(QString::fromStdString(name)).arg(row->GetRow()).arg(cell->GetCol())
                    .toStdString());
    }
    return sheet;
}

// The values of every text object on every cached page.
QStringList CachedValues(CVXRCache& cache)
{
    QStringList values;
    // The loop normally ends at the first number without a page. The bound, set well above the
    // cache's own page number, only keeps it from running on for ever.
    for (long n = 1; n <= cache.GetGuessPageNumbers() + 100; ++n) {
        VXPPage* page = cache.GetCachePage(n)->CurPage;
        if (!page)
            break;
        for (VXPBase* object : page->getObjects()->m_Items) {
            if (auto* text = dynamic_cast<VXPObject*>(object))
                values << text->getValue();
        }
    }
    return values;
}

long CachedPages(CVXRCache& cache)
{
    long n = 0;
    while (cache.GetCachePage(n + 1)->CurPage)
        ++n;
    return n;
}

}  // namespace

// The tests here go through reportPaging, which chooses the sheets, splits them into pages and
// sends the events, and then read the cache. Model, cache, paper and pager are local to each test;
// only the VxEvents object is shared.
class TestReportPaging : public QObject
{
    Q_OBJECT

private slots:
    void missingModelOrCache_data();
    void missingModelOrCache();
    void completionEvents_data();
    void completionEvents();
    void printedSheets_data();
    void printedSheets();
    void detailHeadersForceServerPages();
    void rePagingStartsAfresh();
    void batchPrint_data();
    void batchPrint();
    void cancelledCacheKeepsNothing();
    void combinedReport();
};

void TestReportPaging::missingModelOrCache_data()
{
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<bool>("withCache");
    QTest::addColumn<QString>("last");
    QTest::newRow("no cache") << true << false << "first 8 no page cache to page the result into";
    QTest::newRow("no model") << false << true << "first 8 no result to page";
}

void TestReportPaging::missingModelOrCache()
{
    QFETCH(bool, withModel);
    QFETCH(bool, withCache);
    QFETCH(QString, last);
    CExcelRptMeta meta;
    AddNamedSheet(meta, "A");
    CVXRCache cache;
    Paper paper;
    EventLog log;
    VogMetaStructPaging pager;
    // The model has a full sheet in both data rows, so the null argument alone makes the run fail.
    // The progress event still comes first, then the first-page event with code 8 and the reason,
    // so a waiting listener gets an answer.
    pager.reportPaging(withModel ? &meta : nullptr, withCache ? &cache : nullptr, &paper, false);
    QCOMPARE(log.lines, (QStringList{QStringLiteral("pace 80 数据分页中，请稍候..."), last}));
    QCOMPARE(CachedPages(cache), 0L);
}

// The last argument of reportPaging picks the closing event: false ends with the first-page event
// and code 0, true with progress 100 in its place.
void TestReportPaging::completionEvents_data()
{
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("last");
    QTest::newRow("preview and print") << false << "first 0";
    QTest::newRow("export") << true << "pace 100";
}

void TestReportPaging::completionEvents()
{
    QFETCH(bool, complete);
    QFETCH(QString, last);
    CExcelRptMeta meta;
    AddNamedSheet(meta, "A");
    CVXRCache cache;
    Paper paper;   // A4 without margins: 1123 pixels high, 37 rows of 30 a page
    EventLog log;
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, complete);

    // 37 rows of 30 take 1110 of the 1123 pixels and a 38th would not fit, so 60 rows split into
    // 37 and 23. The page event is sent once, with the total.
    QCOMPARE(CachedPages(cache), 2L);
    QCOMPARE(log.lines, (QStringList{QStringLiteral("pace 80 数据分页中，请稍候..."), "new 2", last}));
    const QStringList values = CachedValues(cache);
    QCOMPARE(values.size(), 180);
    QCOMPARE(values.first(), QStringLiteral("A-r1c1"));
    QCOMPARE(values.last(), QStringLiteral("A-r60c3"));
}

// Shows how range type, current sheet and web layout together choose the sheets. Type 4 prints A
// alone and type 0 the current sheet, but web layout 2 or an empty current sheet name brings in
// both. The sheets keep their workbook order, so A comes before B even when B is the active one.
void TestReportPaging::printedSheets_data()
{
    QTest::addColumn<int>("rangeType");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("webLayout");
    QTest::addColumn<QStringList>("firstValues");
    QTest::newRow("master only") << 4 << "B" << 0 << QStringList{"A-r1c1"};
    QTest::newRow("active sheet") << 0 << "B" << 0 << QStringList{"B-r1c1"};
    QTest::newRow("active sheet, web layout 2") << 0 << "B" << 2 << QStringList{"A-r1c1", "B-r1c1"};
    QTest::newRow("active and master") << 1 << "B" << 0 << QStringList{"A-r1c1", "B-r1c1"};
    QTest::newRow("no current sheet") << 4 << "" << 0 << QStringList{"A-r1c1", "B-r1c1"};
    QTest::newRow("whole workbook") << 2 << "B" << 0 << QStringList{"A-r1c1", "B-r1c1"};
}

void TestReportPaging::printedSheets()
{
    QFETCH(int, rangeType);
    QFETCH(QString, current);
    QFETCH(int, webLayout);
    QFETCH(QStringList, firstValues);
    CExcelRptMeta meta;
    AddNamedSheet(meta, "A");
    AddNamedSheet(meta, "B");
    meta.SetContentRangeType(static_cast<QjContentRangeType>(rangeType));
    TimeOfExecution record;
    record.setCurSheetName(current);
    meta.setTimeOfExecution(record);
    QVERIFY(meta.GetExcelReportOption());
    meta.GetExcelReportOption()->SetWebLayout(static_cast<QjWebLayout>(webLayout));
    CVXRCache cache;
    Paper paper;
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, false);

    QStringList firsts;
    // A sheet has one cell ending in "-r1c1", so these values name the printed sheets in page
    // order. The hyphen keeps row 11, "-r11c1", from matching.
    for (const QString& value : CachedValues(cache)) {
        if (value.endsWith(QStringLiteral("-r1c1")))
            firsts << value;
    }
    QCOMPARE(firsts, firstValues);
    QCOMPARE(CachedPages(cache), 2L * firstValues.size());
}

// When the result has detail headers or footers, the pages already in its by-server list are used
// instead of paging by height. The one page made here holds 10 rows of 3 cells, so 30 values are
// expected; paging by height would give two pages and 180.
void TestReportPaging::detailHeadersForceServerPages()
{
    CExcelRptMeta meta;
    CExcelRptSheet* sheet = AddNamedSheet(meta, "A");
    meta.GetCurReportResult()->SetHaveDetailHeaderFooter(true);
    // One server page with rows 1 to 10.
    auto* serverPage = new CExcelRptSheetPage;
    auto* section = new CExcelRptSheetPageSection;
    section->SetSectionType(QjSectionBody);
    section->SetStartRow(1);
    section->SetEndRow(10);
    section->SetStartCol(1);
    section->SetEndCol(3);
    section->SetSheetName(sheet->GetName());
    serverPage->GetSheetPageSections()->append(section);
    meta.GetCurReportResult()->GetSheetPages(QjPagingByServer)->append(serverPage);
    CVXRCache cache;
    Paper paper;
    // Starts from another paging type so that the check below can see the run change the caller's
    // paper.
    paper.setPagingType(QjPagingByHeight);
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, false);

    QCOMPARE(paper.getPagingType(), QjPagingByServer);
    QCOMPARE(CachedPages(cache), 1L);
    QCOMPARE(CachedValues(cache).size(), 30);
}

void TestReportPaging::rePagingStartsAfresh()
{
    // The preview pages the same model again after emptying the cache.
    CExcelRptMeta meta;
    AddNamedSheet(meta, "A");
    CVXRCache cache;
    Paper paper;
    // The model keeps its page lists between runs, so each run has to clear what the last one
    // left; otherwise the second round would find four pages instead of two. Each round takes a
    // new pager, so nothing can be carried over in the pager itself.
    for (int run = 0; run < 3; ++run) {
        cache.UnRegister();
        VogMetaStructPaging pager;
        pager.reportPaging(&meta, &cache, &paper, false);
        QCOMPARE(CachedPages(cache), 2L);
        QCOMPARE(CachedValues(cache).size(), 180);
    }
}

// Without batch printing each sheet starts a new page. With it the three sheets, 3 * 10 * 30 = 900
// pixels high, share one page of 1123.
void TestReportPaging::batchPrint_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("firstOnPage");
    QTest::newRow("a page per sheet") << false << QStringList{"A-r1c1", "B-r1c1", "C-r1c1"};
    QTest::newRow("sheets run on") << true << QStringList{"A-r1c1"};
}

void TestReportPaging::batchPrint()
{
    QFETCH(bool, batch);
    QFETCH(QStringList, firstOnPage);
    CExcelRptMeta meta;
    // Ten rows a sheet: three sheets fit on one page.
    for (const std::string name : {"A", "B", "C"})
        AddNamedSheet(meta, name, 10);
    meta.GetExcelReportOption()->SetBatchPrint(batch);
    CVXRCache cache;
    Paper paper;
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, false);

    QCOMPARE(CachedPages(cache), static_cast<long>(firstOnPage.size()));
    QStringList firsts;
    for (long n = 1; n <= CachedPages(cache); ++n) {
        auto* text = dynamic_cast<VXPObject*>(cache.GetCachePage(n)->CurPage->getObjects()->m_Items.first());
        firsts << (text ? text->getValue() : QString());
    }
    QCOMPARE(firsts, firstOnPage);
    // Run on, B's first row lies right below A's last one.
    QStringList tops;
    for (VXPBase* object : cache.GetCachePage(1)->CurPage->getObjects()->m_Items) {
        auto* text = dynamic_cast<VXPObject*>(object);
        if (text && text->getValue().endsWith(QStringLiteral("c1")))
            tops << QStringLiteral("%1@%2").arg(text->getValue()).arg(text->getTop() / 15);
    }
    // Each sheet adds ten first-column cells, so index 10 is B's first row. It lies at 10 + 10 *
    // 30 = 310 pixels, the stored tops being 15 to a pixel. Without batch printing page 1 holds
    // only A, and value(10) gives an empty string instead of failing.
    QCOMPARE(tops.value(10), batch ? QStringLiteral("B-r1c1@310") : QString());
}

void TestReportPaging::cancelledCacheKeepsNothing()
{
    // A cancelled cache refuses every page; the run still ends and tells so.
    CExcelRptMeta meta;
    AddNamedSheet(meta, "A");
    CVXRCache cache;
    // Has to come before the run. The events still report two pages and code 0, so the count they
    // carry is that of the pages made, not of those the cache accepted.
    cache.Cancel();
    Paper paper;
    EventLog log;
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, false);
    QCOMPARE(CachedPages(cache), 0L);
    QCOMPARE(log.lines, (QStringList{QStringLiteral("pace 80 数据分页中，请稍候..."), "new 2", "first 0"}));
}

void TestReportPaging::combinedReport()
{
    // A master sheet whose regions show one section of five other sheets.
    CExcelRptMeta meta;
    CExcelRptSheet* master = AddSheet(meta, "M", {100});
    // Indexed by region type in the loop below, so the entries must stay in the order of the enum,
    // starting at its first value.
    const QVector<QPair<const char*, QjSectionType>> parts{{"R", QjSectionReportHeader}, {"H", QjSectionReportHeader},
                                                           {"D", QjSectionBody}, {"F", QjSectionReportFooter},
                                                           {"E", QjSectionReportFooter}};
    for (int type = QjRegionReportHeader; type <= QjRegionReportFooter; ++type) {
        const char* name = parts[type].first;
        // The detail sheet gets two rows and the others one, which shows that a region brings in
        // its whole section: "D1" and "D2" both appear.
        CExcelRptSection* section = AddSection(AddSheet(meta, name, {100}), parts[type].second,
                                               Repeat(10, type == QjRegionDetail ? 2 : 1));
        for (CExcelRptRow* row : *section->GetRows())
            row->GetCell(1)->SetValue(QStringLiteral("%1%2").arg(name).arg(row->GetRow()).toStdString());
        auto* region = new CExcelRptCombinedRegion;
        region->SetRegionType(static_cast<QjRegionType>(type));
        // A region points to its sheet by name, so this must match the name given to AddSheet.
        region->SetSheetName(name);
        master->GetExcelRptCombinedRegions()->append(region);
    }
    AddCombinedPage(master);
    // Selects the combined path, where the master's regions are printed in place of the sheets one
    // after another. The master has no section of its own, so the six texts come from the regions,
    // and six rows of 10 fit on one page.
    meta.GetExcelReportOption()->SetMode(QjReportModeCombined);
    CVXRCache cache;
    Paper paper;
    paper.setHPaging(true);
    VogMetaStructPaging pager;
    pager.reportPaging(&meta, &cache, &paper, false);

    QCOMPARE(CachedPages(cache), 1L);
    QCOMPARE(CachedValues(cache), (QStringList{"R1", "H1", "D1", "D2", "F1", "E1"}));
}

// Generates main, which sets up the application object and runs the private slots. The class is
// declared in this source file, so moc's output has to be included after it.
QTEST_MAIN(TestReportPaging)
#include "tst_reportpaging.moc"
