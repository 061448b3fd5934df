// Measurement of a sheet before paging: adaptive column widths, the zoom that
// fits a slightly too wide sheet, row heights and fonts of auto-zoom cells.
// Texts are measured with this client's fonts at 96 dots per inch.

#include "VogColumnLookup.h"
#include "VogMetaStructPaging.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// fromStdString reads the stored value as UTF-8.
QString CellText(const CExcelRptCellBase1* cell)
{
    return QString::fromStdString(cell->GetRealValue());
}

// A style without alignment settings counts as not wrapping.
bool Wraps(const CStyle* style)
{
    return style->getAlign() && style->getAlign()->getAutoWrap();
}

// Qt accepts only point sizes above 0, hence the lower bound of 1. Weight -1 selects Qt's default
// weight, so only the font's name and size enter the measurement.
QFont StyleFontAt(const StyleFont* font, int pointSize)
{
    return QFont(QString::fromStdString(font->getName()), std::max(pointSize, 1), -1, false);
}

// The larger of the word-wrapped and the wrap-anywhere heights in a box w wide.
int WrappedHeight(const QFontMetrics& metrics, int width, int lineHeight, const QString& text)
{
    // The box height does not limit the result: boundingRect returns a taller rectangle when the
    // wrapped text needs more lines.
    const QRect box(0, 0, width, lineHeight);
    return std::max(metrics.boundingRect(box, Qt::TextWordWrap, text).height(),
                    metrics.boundingRect(box, Qt::TextWrapAnywhere, text).height());
}

}  // namespace

// Widens adaptive columns to their widest single-line text and never narrows one. It runs before
// the zoom and the row heights are calculated, as both depend on the column widths.
void VogMetaStructPaging::calcColsWidth(CExcelRptSheet* sheet)
{
    if (!sheet || !meta)
        return;
    useSheet(sheet);
    // Only columns of adaptive width change: without one, no cell need be measured.
    const CExcelRptCols* cols = sheet->GetCols();
    if (std::none_of(cols->begin(), cols->end(), [](const CExcelRptCol* col) { return col && col->GetAdaptiveWidth(); }))
        return;
    const VogColumnLookup columns(*sheet);
    for (const CExcelRptSection* section : *sheet->GetSections()) {
        for (const CExcelRptRow* row : *section->GetRows()) {
            for (const CExcelRptCellBase1* cell : *row->GetCells()) {
                // Auto-zoom cells fit their font to the column instead, and a cell merged over
                // several columns does not tell how wide any one of them must be.
                if (!cell || cell->GetPrintAutoZoom() || cell->GetSpanCols() > 1)
                    continue;
                // The column first: most columns keep their width, and then
                // the cell's style need not be looked up.
                CExcelRptCol* col = columns.At(static_cast<int>(cell->GetCol()));
                if (!col || !col->GetAdaptiveWidth())
                    continue;
                const CStyle* style = meta->getCellStyle(cell->GetStyleId());
                if (!style || !style->getFont() || Wraps(style))
                    continue;
                const QFontMetrics metrics(StyleFontAt(style->getFont(), static_cast<int>(style->getFont()->getSize())));
                const int width = metrics.boundingRect(CellText(cell)).width();
                const long long maxWidth = col->GetMaxWidth();
                const double current = col->GetWidth();
                // Below a maximum the column takes texts narrower than it; a
                // text at the maximum or wider leaves the column as it is.
                if (maxWidth > current) {
                    if (current < width && width < maxWidth)
                        col->SetWidth(width);
                } else if (width > current) {
                    col->SetWidth(width);
                }
            }
        }
    }
}

// Finds the zoom at which a slightly too wide sheet fits the paper, and keeps it in the sheet's
// metrics. It needs the final column widths from calcColsWidth.
void VogMetaStructPaging::calcSheetWidthZoom(CExcelRptSheet* sheet)
{
    if (!sheet)
        return;
    useSheet(sheet);
    // Horizontal paging spreads the width over column bands, so the sheet is not shrunk as well.
    if (horizontalPaging)
        return;
    double sheetWidth = 0.0;
    for (const CExcelRptCol* col : *sheet->GetCols())
        sheetWidth += col ? col->GetWidth() : 0.0;
    const double available = static_cast<double>(availableWidth);
    SheetMetrics& metrics = sheetMetrics(sheet);
    // Only a sheet at most 1/0.7 times too wide is shrunk; a wider one is cut.
    if (available >= 0.7 * sheetWidth && sheetWidth > available)
        metrics.zoom = available / sheetWidth;
    // Keeps the stored zoom at 0.7 or above, whatever value it held before.
    if (metrics.zoom < 0.7)
        metrics.zoom = 1.0;
    // useSheet loaded the zoom before this calculation, so the current value has to be refreshed.
    zoom = metrics.zoom;
}

// Sets each row to its style's height and lets adaptive rows grow to their tallest text. The zoom
// must be known by now, because text is measured at its zoomed size.
void VogMetaStructPaging::calcRowsHeight(CExcelRptSheet* sheet)
{
    if (!sheet || !meta)
        return;
    useSheet(sheet);
    for (const CExcelRptSection* section : *sheet->GetSections()) {
        for (CExcelRptRow* row : *section->GetRows()) {
            // Starting again from the style's height keeps a repeated measurement from building on
            // the previous result.
            if (const RowStyle* rowStyle = meta->getRowStyle(row->GetStyleId()))
                row->SetHeight(rowStyle->getHeight());
            if (!row->GetAdaptiveHeight())
                continue;
            for (const CExcelRptCellBase1* cell : *row->GetCells()) {
                // Auto-zoom cells adapt their font to the row, so they must not stretch it.
                if (!cell || cell->GetPrintAutoZoom() || cell->GetHide())
                    continue;
                const CStyle* style = meta->getCellStyle(cell->GetStyleId());
                if (!style || !style->getFont())
                    continue;
                const int textSpacing = style->getMargin() ? static_cast<int>(style->getMargin()->getTextSpacing()) : 0;
                const int lineSpacing = style->getMargin() ? static_cast<int>(style->getMargin()->getLineSpacing()) : 0;
                QFont font = StyleFontAt(style->getFont(), 1);
                // Row heights are not zoomed when cells are emitted, so the zoom has to enter here
                // through font and width. The size is rounded up: 11 points at zoom 0.8 give 8.8
                // and are measured as 9.
                font.setPointSize(std::max(1, static_cast<int>(std::ceil(style->getFont()->getSize() * zoom))));
                font.setLetterSpacing(QFont::AbsoluteSpacing, textSpacing);
                const QFontMetrics metrics(font);
                const QString text = CellText(cell);
                const int width =
                    static_cast<int>(sheet->GetCellWidth(cell->GetCol(), cell->GetSpanCols()) * zoom);
                int height = WrappedHeight(metrics, width, metrics.lineSpacing(), text);
                // A maximum height of 0 means that the row has no limit.
                if (row->GetMaxHeight() > 0 && height > row->GetMaxHeight())
                    height = static_cast<int>(row->GetMaxHeight());
                if (lineSpacing > 0) {
                    const QRect wrapped =
                        metrics.boundingRect(QRect(0, 0, width, metrics.lineSpacing()), Qt::TextWordWrap, text);
                    // The bounding rectangle gives a height but no line count, so a text layout
                    // counts the lines. Three lines with a line spacing of 4 add 12 to the height.
                    QTextLayout layout(text, font);
                    layout.setCacheEnabled(true);
                    layout.beginLayout();
                    int lines = 0;
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        // Each line needs its width before the next is created, since the width
                        // decides where the following line begins.
                        line.setLineWidth(wrapped.width());
                        ++lines;
                    }
                    layout.endLayout();
                    height += lineSpacing * lines;
                }
                qDebug() << "row height of" << text << "at" << font.pointSize() << "pt:" << height;
                // A row only grows here, so the tallest cell decides and the style's height
                // remains the minimum.
                if (row->GetHeight() < height)
                    row->SetHeight(height);
            }
        }
    }
}

// Shrinks the font of each auto-zoom cell until its text fits. It comes last in the measurement
// because it compares with the final column widths and row heights.
void VogMetaStructPaging::calcCellAutoZoom(CExcelRptSheet* sheet)
{
    if (!sheet || !meta)
        return;
    useSheet(sheet);
    for (const CExcelRptSection* section : *sheet->GetSections()) {
        const CExcelRptRows* rows = section->GetRows();
        for (int r = 0; r < rows->size(); ++r) {
            const CExcelRptRow* row = rows->at(r);
            for (CExcelRptCellBase1* cell : *row->GetCells()) {
                if (!cell || !cell->GetPrintAutoZoom())
                    continue;
                const CStyle* style = meta->getCellStyle(cell->GetStyleId());
                if (!style)
                    continue;
                const std::string newId = cell->GetStyleId() + QUuid::createUuid().toString().toStdString();
                // Cells share styles by id, so the font size is changed in a clone under a new
                // unique id; otherwise every cell with the same style would shrink too.
                CStyle* own = style->clone();
                own->setID(newId);
                cell->SetStyleId(newId);
                meta->getCellStyles()->append(own);

                const long long colIndex = cell->GetCol();
                StyleFont* font = own->getFont();
                const CExcelRptCol* atPosition = colIndex >= 1 && colIndex <= sheet->GetCols()->size()
                                                     ? sheet->GetCols()->at(static_cast<int>(colIndex - 1))
                                                     : nullptr;
                const CExcelRptCol* byIndex = sheet->GetCol(static_cast<int>(colIndex));
                // When the font or the column is not found, the cell keeps its cloned style at the
                // original size.
                if (!font || !atPosition || !byIndex)
                    continue;
                // A merged cell has its whole region to fill, not its first column and row.
                const long long spanCols = std::max(cell->GetSpanCols(), 1LL);
                const long long spanRows = std::max(cell->GetSpanRows(), 1LL);
                const double boxWidth = spanCols > 1 ? sheet->GetCellWidth(colIndex, spanCols) : atPosition->GetWidth();
                const double fitWidth = spanCols > 1 ? boxWidth : byIndex->GetWidth();
                // GetCellHeight is given a row number counted from 1, while r counts from 0.
                const double fitHeight = spanRows > 1 ? rows->GetCellHeight(r + 1, spanRows) : row->GetHeight();
                const QString text = CellText(cell);
                long long size = font->getSize();
                bool fits = false;
                do {
                    // The size is stored before it is tested, so the font ends with the last size
                    // tried. If a text first fits at 9 points, starting from 12, the font stays at
                    // 9 although size has already dropped to 8.
                    font->setSize(size);
                    const QFontMetrics metrics(StyleFontAt(font, static_cast<int>(size)));
                    const QRect box(0, 0, static_cast<int>(boxWidth), metrics.height());
                    // A wrapping text is judged by its height alone, a single-line text by its
                    // width alone.
                    if (Wraps(own))
                        fits = WrappedHeight(metrics, box.width(), box.height(), text) <= fitHeight;
                    else
                        fits = metrics.boundingRect(box, Qt::TextSingleLine, text).width() <= fitWidth;
                    --size;
                } while (!fits && size >= 5);
            }
        }
    }
}
