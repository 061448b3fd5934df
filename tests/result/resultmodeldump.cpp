/*
 * Turns a report model that has been read into plain text, so that two reads can be compared as
 * strings. It walks from the options through sheets, sections and rows down to cells, in the order
 * the lists hold them, so a changed order shows up as a difference just like a changed value. The
 * model is only read, and every level must exist: no pointer is checked on the way.
 */
#include "resultmodeldump.h"

namespace ResultTest {

QString DumpModel(CExcelRptMeta& meta)
{
    const CExcelReportOption* pOption = meta.GetExcelReportOption();
    QString dump = QStringLiteral("option mode %1 height %2 remark %3 page rows %4 hide zero %5\n")
                       .arg(pOption->GetMode())
                       .arg(pOption->GetDefaultRowHeight())
                       .arg(pOption->GetRemark())
                       .arg(pOption->GetPageRows())
                       .arg(pOption->GetHideZero());
    for (CExcelRptSheet* pSheet : *meta.GetCurReportResult()->GetSheets()) {
        dump += QStringLiteral("sheet %1\n").arg(QString::fromStdString(pSheet->GetName()));
        for (CExcelRptSection* pSection : *pSheet->GetSections()) {
            // The length of the row list and the section's own row count are printed side by side,
            // as the two are separate values and may differ between reads.
            dump += QStringLiteral("section %1 rows %2 count %3\n")
                        .arg(pSection->GetSectionType())
                        .arg(pSection->GetRows()->size())
                        .arg(pSection->GetRowCount());
            for (CExcelRptRow* pRow : *pSection->GetRows()) {
                // %10 is the tenth placeholder, not %1 followed by a zero: QString::arg accepts
                // two-digit numbers and replaces the lowest one left, so the calls must stay in
                // this order.
                dump += QStringLiteral("row %1 h%2/%3 hide%4 max%5 break%6 ph%7 bottom%8 adapt%9 style %10\n")
                            .arg(pRow->GetRow())
                            .arg(pRow->GetHeight())
                            .arg(pRow->GetHeightOriginal())
                            .arg(pRow->GetHide())
                            .arg(pRow->GetMaxHeight())
                            .arg(pRow->GetPageBreak())
                            .arg(pRow->GetPrintHide())
                            .arg(pRow->GetHasBottom())
                            .arg(pRow->GetAdaptiveHeight())
                            .arg(QString::fromStdString(pRow->GetStyleId()));
                for (const CExcelRptCellBase1* pCell : *pRow->GetCells()) {
                    // The four texts go into a single arg call, which replaces them in one pass.
                    // Chained one by one, a cell value containing "%8" would be taken for a
                    // placeholder and swallow the next argument.
                    dump += QStringLiteral("  cell %1 %2,%3 span %4x%5 name %6 value %7 text %8 style %9")
                                .arg(pCell->GetCellType())
                                .arg(pCell->getRow())
                                .arg(pCell->GetCol())
                                .arg(pCell->GetSpanRows())
                                .arg(pCell->GetSpanCols())
                                .arg(QString::fromStdString(pCell->GetName()), QString::fromStdString(pCell->GetValue()),
                                     QString::fromStdString(pCell->GetText()),
                                     QString::fromStdString(pCell->GetStyleId()));
                    dump += QStringLiteral(" hide%1 ph%2 bg%3 mode%4 cross%5")
                                .arg(pCell->GetHide())
                                .arg(pCell->GetPrintHide())
                                .arg(pCell->GetPrintBg())
                                .arg(pCell->GetContentDisplayMode())
                                .arg(pCell->GetEnableCrossPage());
                    // The cell kind selects the cast, and static_cast does not verify it. Plain
                    // cells add their progress bar, HTML cells add nothing, and any other kind is
                    // treated as a picture cell. A new kind that does not derive from
                    // CExcelRptCellPicBase needs its own branch here, or the cast is undefined
                    // behaviour.
                    if (pCell->GetCellType() == QjCellNormal) {
                        const auto* pPlain = static_cast<const CExcelRptCell*>(pCell);
                        dump += QStringLiteral(" bar %1 %2").arg(pPlain->getProgressbarMaxValue()).arg(pPlain->getProgressbarColor());
                    } else if (pCell->GetCellType() != QjCellHtml) {
                        const auto* pPicture = static_cast<const CExcelRptCellPicBase*>(pCell);
                        dump += QStringLiteral(" path %1").arg(QString::fromStdString(pPicture->GetPicPath()));
                    }
                    // Added last so that the extras of each kind stay on the cell's line.
                    dump += QLatin1Char('\n');
                }
            }
        }
    }
    return dump;
}

}  // namespace ResultTest
