// resultdump: reads a finished result from a local file, pages it for a
// margin-free A4 sheet and exports every page to a PDF file, the road the
// preview's export takes. Pictures are fetched from the result's own folder
// through the fixture server, so results with pictures print them too.
//   resultdump RESULT.xml OUT.pdf
// Exit status: 0 exported, 1 a step failed (the reason on stderr), 2 usage.

#include "FixtureServer.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "VogDB.h"
#include "VxEvents.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPrinter>

#include <cstdio>

namespace {

int Fail(const QString& strWhat)
{
    std::fprintf(stderr, "resultdump: %s\n", qPrintable(strWhat));
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication::setAttribute(Qt::AA_Use96Dpi);
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: resultdump RESULT.xml OUT.pdf\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const QString strResult = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString strPdf = QString::fromLocal8Bit(argv[2]);
    // The renderer reads the task store under HOME.
    VogDB db;
    if (!db.Open() || !db.InitRequestInfoTable() || !db.InitLocalDataTable())
        return Fail(QStringLiteral("the task store under HOME cannot be made"));
    db.Close();
    VogTest::FixtureServer server(QFileInfo(strResult).absolutePath());
    QString strError;
    if (!server.Start(strError))
        return Fail(QStringLiteral("the fixture server cannot start: ") + strError);

    CExcelRptMeta meta;
    meta.SetHostPath(server.Url(QString()).toStdString());
    ReadXml reader;
    if (!reader.ReadXmlFromLocal(&meta, strResult))
        return Fail(QStringLiteral("read failed: ") + reader.GetLastError());

    int nPages = 0;
    QObject::connect(VxEvents::get(), &VxEvents::NewPageComplete, [&nPages](void*, int n) { nPages = n; });
    CVXRCache cache;
    const std::shared_ptr<Paper> paper = RenderTest::A4Paper();
    {
        VogMetaStructPaging pager;
        pager.reportPaging(&meta, &cache, paper.get(), false);
    }
    if (nPages <= 0)
        return Fail(QStringLiteral("paging gave no pages"));

    PrintRenderService renderer;
    RenderTest::SetUpRenderer(renderer, std::make_shared<PrintReport>(), nPages);
    renderer.setPaper(paper);
    renderer.setVXRCache(&cache);
    QPrinter printer;
    RenderTest::SetUpPdfPrinter(printer, strPdf);
    if (!renderer.paint(&printer, false))
        return Fail(QStringLiteral("export failed: ") + renderer.getLastError());
    std::printf("%d pages\n", nPages);
    return 0;
}
