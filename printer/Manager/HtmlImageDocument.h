#pragma once
// The HTML document the report server renders an HTML cell from.

#include <QString>

// A fixed page head that resets the browser's default styles, then a one-cell
// table nHeight pixels high whose cell carries the cell style and holds the
// fragment in a box nWidth wide and at most nMaxHeight high. The style text is
// escaped for its attribute, so it cannot end the attribute or open a tag.
QString HtmlImageDocument(long nHeight, long nWidth, long nMaxHeight, const QString& strCellStyle,
                          const QString& strHtml);
