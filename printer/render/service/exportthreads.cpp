#include "render/service/exportthreads.h"

#include "render/service/pdfwritersettings.h"

#include <QPrinter>
#include <QtGlobal>

int ExportThreads::For(const QPrinter& printer, int nPages, bool bPageOnScreen, int nAsked, int nCores)
{
    // Grey-scale output and fonts left out (which only the printer's engine
    // writes), another PDF version (PDF/A among them) and a real printer are
    // painted on the GUI thread as a whole.
    if (printer.outputFormat() != QPrinter::PdfFormat || !PdfWriterSettings::WriterWritesAs(printer)
        || printer.pdfVersion() != QPagedPaintDevice::PdfVersion_1_4 || !bPageOnScreen
        || printer.printRange() == QPrinter::CurrentPage || nPages < 2)
        return 1;
    if (nAsked > 0)
        return qMin(nAsked, nPages);
    return qBound(1, qMin(nCores, nPages / kPagesPerWorker), kMax);
}
