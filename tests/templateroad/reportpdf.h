#pragma once
// A template and its data run end to end without the print client's windows:
// the report engine lays the report out (choosing the template's paper first
// when the template asks for it, as the print client does), page 1 is
// transformed as soon as it arrives, and the renderer paints every page into a
// PDF file. Shared by the template road tests and the end-to-end benchmark.

#include <QString>
#include <QtGlobal>

namespace ReportPdf {

struct Figures
{
    double dFirstPageSeconds = 0;   // from the start of the run to page 1 transformed
    double dTotalSeconds = 0;       // from the start of the run to the PDF file closed
    double dExportSeconds = 0;      // the renderer's paint into the PDF file
    int nPages = 0;
    qint64 nPdfBytes = 0;
};

// Template and data are local files. Needs a GUI application and a task store
// under HOME (the renderer reads the template's stored layout). nExportThreads
// as PrintRenderService::setExportThreads takes it: 0 lets the renderer choose,
// as the print client's export does. False with the reason when the run fails
// or the PDF cannot be written.
bool Run(const QString& strTemplate, const QString& strData, const QString& strPdf, Figures& figures,
         QString& strError, int nExportThreads = 0);

}  // namespace ReportPdf
