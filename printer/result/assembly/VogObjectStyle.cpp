/*
 * Copies the border and font settings of a style onto a page object through its setters, changing
 * nothing else on it. Borders are applied in list order, so of two that name the same side, such
 * as positions 1 and 16 for the left, the later one wins. The font part scales the size by the
 * zoom.
 */
#include "VogObjectStyle.h"

#include "model/pages/VXPObject.h"
#include "result/CStyle.h"

void applyStyleBorders(VXPObject& object, const StyleBorders& borders, bool bSetDirection)
{
    for (const StyleBorder* border : borders) {
        if (bSetDirection)
            object.setBorderDirection(1);
        // A border without a line leaves its side as it was, though the direction above is set by
        // then.
        const StyleLine* line = border->getLine();
        if (!line)
            continue;
        const short nStyle = static_cast<short>(line->getStyle());
        const unsigned long nColor = static_cast<unsigned long>(line->getColor());
        const long nWidth = static_cast<short>(line->getSize());
        switch (static_cast<int>(border->getBorderPos())) {
        case 1:
        case 16:
            object.setLeftBorderStyle(nStyle);
            object.setLeftBorderColor(nColor);
            object.setLeftBorderWidth(nWidth);
            break;
        case 2:
        case 32:
            object.setRightBorderStyle(nStyle);
            object.setRightBorderColor(nColor);
            object.setRightBorderWidth(nWidth);
            break;
        case 4:
            object.setTopBorderStyle(nStyle);
            object.setTopBorderColor(nColor);
            object.setTopBorderWidth(nWidth);
            break;
        case 8:
            object.setBottomBorderStyle(nStyle);
            object.setBottomBorderColor(nColor);
            object.setBottomBorderWidth(nWidth);
            break;
        default:
            break;
        }
    }
}

void applyStyleFont(VXPObject& object, const StyleFont& font, double dZoom)
{
    object.setFontName(QString::fromStdString(font.getName()));
    object.setFontBold(font.getBold());
    // The cast cuts the fraction off: size 9 at zoom 1.25 gives 11.25, set as 11.
    object.setFontSize(static_cast<long>(font.getSize() * dZoom));
    object.setFontItalic(font.getItalic());
    object.setFontUnderline(static_cast<int>(font.getQjUnderline()) != 0);
    object.setFontStrikethrough(font.getStrikethrough());
}
