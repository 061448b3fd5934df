/*
 * Builds the result as one string from the top down: GenerateResult writes the styles and the
 * sheets, Sheet the columns, header, body and footer, and BodyRow picks what stands in each cell.
 * Nothing is random and no state is kept, so the same shape gives the same text. Covered and
 * RegionOrigin derive the merged regions from row and column alone, and must agree on where a
 * region starts and when it is left out.
 */
#include "resultgenerator.h"

#include <QStringList>

namespace ResultBench {

namespace {

// Regions take columns 5 to 8, clear of the picture in column 1 and the progress bar in column 2,
// which BodyRow decides on first.
const int kMergeRows = 3;
const int kMergeCols = 4;
const int kMergeFirstCol = 5;

// Whether the cell at (row, col) lies inside a region but is not its origin.
bool Covered(const ResultShape& shape, int row, int col)
{
    // A sheet of fewer than 8 columns gets no region. The test of mergeEvery also keeps the next
    // line from dividing by zero.
    if (shape.mergeEvery <= 0 || shape.columns < kMergeFirstCol + kMergeCols - 1)
        return false;
    // With mergeEvery 7, row 9 gives (8 / 7) * 7 + 1 = 8, so its region takes rows 8 to 10. A
    // region that would pass the last row is dropped whole: in a sheet of 9 rows, rows 8 and 9
    // hold plain texts. A mergeEvery below 3 would start a region before the last one ends.
    const int origin = ((row - 1) / shape.mergeEvery) * shape.mergeEvery + 1;
    const bool inRows = row >= origin && row < origin + kMergeRows && origin + kMergeRows - 1 <= shape.rows;
    const bool inCols = col >= kMergeFirstCol && col < kMergeFirstCol + kMergeCols;
    return inRows && inCols && !(row == origin && col == kMergeFirstCol);
}

bool RegionOrigin(const ResultShape& shape, int row, int col)
{
    return shape.mergeEvery > 0 && shape.columns >= kMergeFirstCol + kMergeCols - 1 && col == kMergeFirstCol &&
           (row - 1) % shape.mergeEvery == 0 && row + kMergeRows - 1 <= shape.rows;
}

QString BodyRow(const ResultShape& shape, const QString& sheet, int row)
{
    QString xml = QStringLiteral("<Row Index=\"%1\"><StyleId>r</StyleId>").arg(row);
    for (int col = 1; col <= shape.columns; ++col) {
        if (col == 1 && shape.imageEvery > 0 && row % shape.imageEvery == 0) {
            xml += QStringLiteral("<Pict Index=\"1\"><Path>%1</Path></Pict>").arg(shape.imagePath);
        } else if (col == 2) {
            // The value runs through 0 to 100, the bar's whole range: row 100 gives 100, row 101
            // gives 0 again.
            xml += QStringLiteral("<Cell Index=\"2\"><Value>%1</Value><ContentDisplayMode>2</ContentDisplayMode>"
                                  "<Progressbar><MaxValue>100</MaxValue><Color>65280</Color><ShowLabel>0</ShowLabel>"
                                  "</Progressbar></Cell>")
                       .arg(row % 101);
        } else if (Covered(shape, row, col)) {
            xml += QStringLiteral("<Cell Index=\"%1\"><SpanRows>0</SpanRows><SpanCols>0</SpanCols></Cell>").arg(col);
        } else if (RegionOrigin(shape, row, col)) {
            xml += QStringLiteral("<Cell Index=\"%1\"><Value>region %2</Value><SpanRows>%3</SpanRows>"
                                  "<SpanCols>%4</SpanCols><StyleId>t</StyleId></Cell>")
                       .arg(col)
                       .arg(row)
                       .arg(kMergeRows)
                       .arg(kMergeCols);
        } else {
            // Six digits whatever the size: texts are then as long in a small
            // result as in a large one, and two sizes differ in pages alone.
            xml += QStringLiteral("<Cell Index=\"%1\"><Value>%2-%3.%4</Value><StyleId>t</StyleId></Cell>")
                       .arg(col)
                       .arg(sheet)
                       .arg(row, 6, 10, QLatin1Char('0'))
                       .arg(col);
        }
    }
    return xml + QStringLiteral("</Row>\n");
}

QString Sheet(const ResultShape& shape, const QString& name)
{
    QString xml = QStringLiteral("<Sheet Name=\"%1\"><Option><ExpandedColumnCount>%2</ExpandedColumnCount></Option>\n")
                      .arg(name)
                      .arg(shape.columns);
    for (int col = 1; col <= shape.columns; ++col)
        xml += QStringLiteral("<Column Index=\"%1\"><Width>60</Width></Column>").arg(col);
    xml += QStringLiteral("\n<PageHeader><RowCount>1</RowCount><Data><Row Index=\"1\"><StyleId>h</StyleId>"
                          "<Bias Index=\"1\"><BarData>No|Item</BarData></Bias>");
    for (int col = 2; col <= shape.columns; ++col)
        xml += QStringLiteral("<Cell Index=\"%1\"><Value>head %1</Value><StyleId>t</StyleId></Cell>").arg(col);
    xml += QStringLiteral("</Row></Data></PageHeader>\n<Body><Detail><RowCount>%1</RowCount><Data>\n").arg(shape.rows);
    for (int row = 1; row <= shape.rows; ++row)
        xml += BodyRow(shape, name, row);
    xml += QStringLiteral("</Data></Detail></Body>\n<PageFooter><RowCount>1</RowCount><Data><Row Index=\"1\">"
                          "<StyleId>r</StyleId><Cell Index=\"1\"><Value>footer of %1</Value></Cell></Row></Data>"
                          "</PageFooter></Sheet>\n")
               .arg(name);
    return xml;
}

}  // namespace

QString GenerateResult(const ResultShape& shape)
{
    // The IDs r, h and t are the ones Sheet and BodyRow name in their StyleId elements, so both
    // places must change together.
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaStruct><Option><DefaultRowHeight>20</DefaultRowHeight>"
        "</Option><Styles><RowStyle ID=\"r\"><Height>20</Height></RowStyle>"
        "<RowStyle ID=\"h\"><Height>40</Height><MaxHeight>40</MaxHeight></RowStyle>"
        "<CellStyle ID=\"t\"><Font><Name>DejaVu Sans</Name><Size>8</Size></Font><Borders><Border><Position>1"
        "</Position><Style>1</Style><Size>1</Size></Border><Border><Position>8</Position><Style>1</Style><Size>1"
        "</Size></Border></Borders></CellStyle></Styles><Sheets>\n");
    for (int sheet = 1; sheet <= shape.sheets; ++sheet) {
        ResultShape sheetShape = shape;
        // Integer division: 10000 rows become 1000, while 5 would become 0 and are raised to 1.
        // Only the copy is changed, so each further sheet is a tenth of the first, and its regions
        // end by its own row count.
        if (sheet > 1)
            sheetShape.rows = qMax(1, shape.rows / 10);
        xml += Sheet(sheetShape, QStringLiteral("S%1").arg(sheet));
    }
    return xml + QStringLiteral("</Sheets></MetaStruct>\n");
}

}  // namespace ResultBench
