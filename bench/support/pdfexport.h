#pragma once
// The PDF export as the print client's export dialog runs it (QExportDlg::exportPdf):
// a screen-resolution PDF printer set up by PrintRenderService::PreparePrinter,
// every page, the renderer in print mode; on the number of threads chosen.
// Also what pdffonts lists of the file written.

#include <QString>
#include <QtGlobal>

class PrintRenderService;

namespace BenchExport {

struct Figures
{
    double dSeconds = 0;   // the renderer's paint, file closed
    qint64 nBytes = 0;
    int nFonts = -1;       // the lines of pdffonts' table; -1 where pdffonts does not run
};

// nThreads as PrintRenderService::setExportThreads takes it: 1 paints on this
// thread only, 0 leaves the choice to the renderer, as the client does. The
// renderer is given its paper, pages and current page by the caller. False
// with the renderer's reason when the export fails.
bool ExportPdf(PrintRenderService& renderer, int nThreads, const QString& strPath, Figures& figures,
               QString& strError);

// The fonts pdffonts lists for the file; -1 where it does not run.
int PdfFontCount(const QString& strPath);
// "1 font", "N fonts", or "pdffonts unavailable".
QString FontsText(int nFonts);

}  // namespace BenchExport
