/*
 * Paints a renderer's pages into a PDF file and reports the time, the file size and the number of
 * fonts. The clock covers the paint alone; the fonts are counted afterwards by the external
 * pdffonts tool.
 */
#include "pdfexport.h"

#include "render/service/PrintRenderService.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>

namespace BenchExport {

bool ExportPdf(PrintRenderService& renderer, int nThreads, const QString& strPath, Figures& figures,
               QString& strError)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(strPath);
    PrintRenderService::PreparePrinter(printer);
    printer.setPrintRange(QPrinter::AllPages);
    renderer.setExportThreads(nThreads);
    renderer.setPrintMode(true);
    QElapsedTimer timer;
    timer.start();
    const bool bPainted = renderer.paint(&printer, false);
    figures.dSeconds = timer.nsecsElapsed() / 1e9;
    // Reset before the result is checked, so a failed paint does not leave the renderer in print
    // mode.
    renderer.setPrintMode(false);
    if (!bPainted) {
        strError = renderer.getLastError();
        return false;
    }
    figures.nBytes = QFileInfo(strPath).size();
    figures.nFonts = PdfFontCount(strPath);
    return true;
}

int PdfFontCount(const QString& strPath)
{
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {strPath});
    // A missing tool, a crash and an error exit all give -1, which FontsText puts into words; 0
    // stays a real count.
    if (!pdffonts.waitForFinished(-1) || pdffonts.exitStatus() != QProcess::NormalExit || pdffonts.exitCode() != 0)
        return -1;
    // A heading line and a line of dashes, then one line per font.
    const QList<QByteArray> lines = pdffonts.readAllStandardOutput().split('\n');
    int nFonts = 0;
    // The text after the last line break is an empty piece, which must not count as a font.
    for (int i = 2; i < lines.size(); ++i)
        nFonts += lines.at(i).trimmed().isEmpty() ? 0 : 1;
    return nFonts;
}

QString FontsText(int nFonts)
{
    if (nFonts < 0)
        return QStringLiteral("pdffonts unavailable");
    return QStringLiteral("%1 font%2").arg(nFonts).arg(nFonts == 1 ? "" : "s");
}

}  // namespace BenchExport
