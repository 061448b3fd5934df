#pragma once

// Reports the export tests paint, and one export of them as a test asks it.

#include <QString>

#include <functional>
#include <memory>

class PrintRenderService;
class PrintReport;
class TextObject;

namespace RenderTest {

// One export: the report (made anew for each export, the renderer keeps it),
// its page count, the threads asked, the printer's sheet margins, a range.
struct ExportRun
{
    std::function<std::shared_ptr<PrintReport>()> report;
    int nPages = 12;
    int nThreads = 1;
    bool bSheetMargins = false;
    int nFrom = 0;   // with nTo: a page range; 0: every page
    int nTo = 0;
    std::function<void(PrintRenderService&)> configure;
    int* pPaintingThreads = nullptr;   // given: set to the threads that painted
};
// The document title every export run gives its renderer.
const QString kExportTitle = QStringLiteral("发票 threads");
// Paints the run's report into the PDF `strPath`; false with the renderer's
// error otherwise.
bool ExportReport(const ExportRun& run, const QString& strPath, QString& strError);

TextObject* Styled(TextObject* pText, const QString& strFont, float fAngle, bool bMultiRow);

// Pages as the reports users print most: 30 lines of 40 Chinese characters,
// each page drawing on characters of its own besides common ones.
std::shared_ptr<PrintReport> ChineseReport(int nPages);
// The same lines after a Latin label ("Line 7 "), in the font family given,
// every other line bold: a face the engine emboldens itself (WenQuanYi Micro
// Hei has no bold), or one with a bold of its own whose Chinese characters
// fall back to such a face (DejaVu Sans).
std::shared_ptr<PrintReport> ChineseReportWithBold(int nPages, const QString& strFamily);

// Pages of lines of text, and the text they hold without white space.
struct TextReport
{
    std::shared_ptr<PrintReport> pReport;
    QString strText;
};
// The pages that hold every ideograph once.
int PagesOfEveryIdeograph();
// Lines of 40 ideographs in WenQuanYi Micro Hei; every ideograph in turn
// (U+4E00 to U+9FA5, each page going on where the page before stopped), or
// characters in no order from the 3,000 first.
TextReport ChineseText(int nPages, bool bEveryIdeograph);
// Latin lines in a Type 1 face (no font tables) of the family, regular and
// bold in turn.
TextReport Type1Text(int nPages, const QString& strFamily);

// How many characters of `actual` differ from `expected`, a missing or
// extra one counting as one.
int CharactersDiffering(const QString& actual, const QString& expected);

}  // namespace RenderTest
