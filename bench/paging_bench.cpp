// Paging of one large sheet (20 columns, a merged region every 7 rows) by
// height, into column bands, with merged pieces cut at every page limit.
// Prints the time per row count: it should grow about linearly.

#include "pagingfixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

namespace {

qint64 PageRows(int rows)
{
    CExcelRptMeta meta;
    CExcelRptSection* body = PagingTest::AddSection(PagingTest::AddSheet(meta, "S", PagingTest::Repeat(60, 20)),
                                                    QjSectionBody, PagingTest::Repeat(20, rows));
    for (int r = 1; r + 3 <= rows; r += 7)
        PagingTest::Merge(body, r, 5, 3, 4);
    VogMetaStructPaging pager;
    PagingTest::Prepare(pager, meta, 700, 1000);
    pager.horizontalPaging = true;
    QElapsedTimer timer;
    timer.start();
    PagingTest::PageSheets(pager);
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (int rows : {10000, 20000, 40000, 80000})
        std::printf("%6d rows x 20 columns: %5lld ms\n", rows, static_cast<long long>(PageRows(rows)));
    return 0;
}
