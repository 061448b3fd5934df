/*
 * Paints reports into PDF files and builds the reports whose text a test can foretell.
 * ExportReport takes a new renderer and printer for each run, applies the run's settings in a
 * fixed order, paints, and hands back the renderer's error. The makers of Chinese and Latin pages
 * put styled text objects into pages and pages into a report, and gather the same characters in a
 * string. CharactersDiffering can then count how far text read back from a PDF strays from that
 * string.
 */
#include "exportreports.h"

#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QPrinter>

namespace RenderTest {

bool ExportReport(const ExportRun& run, const QString& strPath, QString& strError)
{
    PrintRenderService renderer;
    SetUpRenderer(renderer, run.report(), run.nPages);
    renderer.setExportThreads(run.nThreads);
    renderer.setDocumentTitle(kExportTitle);
    // The run's own changes come after the defaults above, so a thread count or title set here
    // replaces them.
    if (run.configure)
        run.configure(renderer);
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    if (run.bSheetMargins) {
        // The printer's own margins, and the paper's that move each page.
        renderer.getPaper()->setMarginLeft(1.5f);
        renderer.getPaper()->setMarginTop(0.8f);
        // This and the next line replace the full page and zero margins that SetUpPdfPrinter has
        // just set, so they must follow it.
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(12, 9, 6, 3), QPageLayout::Millimeter);
    }
    if (run.nFrom > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(run.nFrom, run.nTo);
    }
    const bool bPainted = renderer.paint(&printer, false);
    strError = renderer.getLastError();
    if (run.pPaintingThreads)
        *run.pPaintingThreads = renderer.getPaintingThreads();
    return bPainted;
}

TextObject* Styled(TextObject* pText, const QString& strFont, float fAngle, bool bMultiRow)
{
    pText->setFontName(strFont);
    pText->setTextAngle(fAngle);
    pText->setMultiRow(bMultiRow);
    return pText;
}

std::shared_ptr<PrintReport> ChineseReport(int nPages)
{
    return ChineseText(nPages, false).pReport;
}

namespace {

const int kLinesPerPage = 30;
// Both ends of the range count, hence the 1: 40869 - 19968 + 1 = 20902.
const int kIdeographs = 0x9FA5 - 0x4E00 + 1;
const int kIdeographsPerPage = kLinesPerPage * 40;

}  // namespace

int PagesOfEveryIdeograph()
{
    // Rounds up: (20902 + 1199) / 1200 gives 18 pages, where plain division would give 17 and
    // leave out the last 502 ideographs.
    return (kIdeographs + kIdeographsPerPage - 1) / kIdeographsPerPage;
}


namespace {

const QString kChineseFamily = QStringLiteral("WenQuanYi Micro Hei");

// Lines of 40 ideographs, each with the label and style the line asks for.
struct ChineseLines
{
    bool bEveryIdeograph = false;
    QString strFamily = kChineseFamily;
    bool bLabelledAndBold = false;   // "Line n " before the ideographs, every other line bold
};

TextReport MakeChineseText(int nPages, const ChineseLines& style)
{
    TextReport text;
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 0; i < nPages; ++i) {
        QVector<VXPrintObject*> lines;
        for (int nLine = 0; nLine < kLinesPerPage; ++nLine) {
            QString strLine = style.bLabelledAndBold ? QStringLiteral("Line %1 ").arg(nLine + 1) : QString();
            for (int nChar = 0; nChar < 40; ++nChar) {
                // In turn, page 1 ends at index 1199 and page 2 starts at 1200; past the last
                // ideograph the remainder starts again at U+4E00, which fills the rest of page 18.
                // Otherwise i = 1, nLine = 1 and nChar = 2 give 37 + 41 + 6 = 84, so U+4E54.
                const int nIndex = style.bEveryIdeograph ? ((i * kLinesPerPage + nLine) * 40 + nChar) % kIdeographs
                                                         : (i * 37 + nLine * 41 + nChar * 3) % 3000;
                strLine += QChar(0x4E00 + nIndex);
            }
            text.strText += strLine;
            TextObject* pText = Styled(MakeText(strLine, QRect(40, 40 + nLine * 32, 700, 30)), style.strFamily, 0, false);
            pText->setFontBold(style.bLabelledAndBold && nLine % 2 == 1);
            lines << pText;
        }
        pages << PageOf(lines);
    }
    text.pReport = ReportOf(pages);
    return text;
}

}  // namespace

TextReport ChineseText(int nPages, bool bEveryIdeograph)
{
    ChineseLines style;
    style.bEveryIdeograph = bEveryIdeograph;
    return MakeChineseText(nPages, style);
}

std::shared_ptr<PrintReport> ChineseReportWithBold(int nPages, const QString& strFamily)
{
    ChineseLines style;
    style.strFamily = strFamily;
    style.bLabelledAndBold = true;
    return MakeChineseText(nPages, style).pReport;
}


TextReport Type1Text(int nPages, const QString& strFamily)
{
    TextReport text;
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 0; i < nPages; ++i) {
        QVector<VXPrintObject*> lines;
        for (int nLine = 0; nLine < kLinesPerPage; ++nLine) {
            // The line holds no spaces, so strText can be compared with a PDF's text once white
            // space is taken out of that.
            const QString strLine = QStringLiteral("Page%1line%2:Quick,brownfoxesjump;lazydogs(%3)!")
                                        .arg(i + 1)
                                        .arg(nLine + 1)
                                        .arg(QChar(QLatin1Char('A' + (i + nLine) % 26)));
            text.strText += strLine;
            TextObject* pText = Styled(MakeText(strLine, QRect(40, 40 + nLine * 32, 700, 30)), strFamily, 0, false);
            pText->setFontBold(nLine % 2 == 1);
            lines << pText;
        }
        pages << PageOf(lines);
    }
    text.pReport = ReportOf(pages);
    return text;
}


int CharactersDiffering(const QString& actual, const QString& expected)
{
    // Compares place by place without realigning: "abXd" against "abc" counts 1 for the length and
    // 1 for the third place, while "bcd" against "abcd" counts 1 + 3 = 4.
    int nDiffering = qAbs(actual.size() - expected.size());
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
        nDiffering += actual.at(i) != expected.at(i) ? 1 : 0;
    return nDiffering;
}

}  // namespace RenderTest
