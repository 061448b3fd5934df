// The object pass of the page transformer: texts, backgrounds, outlines,
// borders and pictures of the page objects become print objects.

#include "printdatatransservice.h"

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintObjects.h"
#include "PrintObject/VarFormat.h"
#include "inlineimages.h"
#include "model/pages/VXPages.h"
#include "pagechildren.h"

#include <algorithm>
#include <string>

// Not rounded: texts, areas and lines keep fractions of a pixel.
struct PrintDataTransService::PixelRect
{
    explicit PixelRect(const VXPObject& o)
        : dLeft(o.getLeft() / TWIP), dTop(o.getTop() / TWIP), dWidth(o.getWidth() / TWIP),
          dHeight(o.getHeight() / TWIP)
    {
    }
    double Right() const { return dLeft + dWidth; }
    double Bottom() const { return dTop + dHeight; }

    double dLeft;
    double dTop;
    double dWidth;
    double dHeight;
};

namespace {

using PixelRect = PrintDataTransService::PixelRect;

// A sign, ASCII digits and optionally a point with digits, and nothing else
// (not even a trailing line feed). Checked by hand: it runs for every text.
bool IsNumber(const QString& strValue)
{
    // "-0.50" and "+7" pass; an empty text, ".5", "5." and "1e3" do not, since digits are required
    // on both sides of a point and the scan must reach the end.
    const int nSize = strValue.size();
    int i = 0;
    const auto skipDigits = [&] {
        const int nStart = i;
        while (i < nSize && strValue.at(i) >= QLatin1Char('0') && strValue.at(i) <= QLatin1Char('9'))
            ++i;
        // Tells whether at least one digit was passed, which is what makes a lone sign or a bare
        // point fail.
        return i > nStart;
    };
    if (i < nSize && (strValue.at(i) == QLatin1Char('-') || strValue.at(i) == QLatin1Char('+')))
        ++i;
    if (!skipDigits())
        return false;
    if (i < nSize && strValue.at(i) == QLatin1Char('.')) {
        ++i;
        if (!skipDigits())
            return false;
    }
    return i == nSize;
}

// The entities a template's value may carry; others (the ampersand's) stay.
QString ReplaceEntities(QString strValue)
{
    if (!strValue.contains(QLatin1Char('&')))
        return strValue;
    // No replacement yields an ampersand or any other character of an entity, so the order of
    // these four does not matter and nothing is replaced twice.
    strValue.replace(QStringLiteral("&#xA;"), QStringLiteral("\n"));
    strValue.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    strValue.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    strValue.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return strValue;
}

const unsigned int kFormatTypeExponent = 6;

QString FormatValue(const VXPObject& o, const QString& strValue)
{
    // The exponent type is tested first, so a number format on the same object is then ignored.
    if (o.getFormatType() == kFormatTypeExponent) {
        // As many digits after the point as the value has characters, less one.
        const int nDigits = std::max(0, strValue.size() - 1);
        // "1234" has four characters and becomes 1.234e+03; "12.5" becomes 1.250e+01, as its point
        // counts too. The lower bound of 0 covers an empty value, whose length less one would be
        // negative. Text that is no number converts to 0 first.
        return QString::number(strValue.toDouble(), 'e', nDigits);
    }
    if (o.getNumberFormat().isEmpty())
        return strValue;
    std::wstring out;
    VarFormat::format(strValue.toStdWString(), o.getNumberFormat().toStdWString(), &out);   // the text is used either way
    return QString::fromStdWString(out);
}

// Sets the end points only; colour, style and width are left to the caller, which takes them from
// the object or from one of its sides.
LineObject* NewLine(double dX1, double dY1, double dX2, double dY2)
{
    auto* pLine = new LineObject;
    pLine->setX1(dX1);
    pLine->setY1(dY1);
    pLine->setX2(dX2);
    pLine->setY2(dY2);
    return pLine;
}

// One edge of a rectangle object's border, in the order the edges are drawn.
struct BorderEdge
{
    short nDirectionBit;
    bool bShadow;   // the right and bottom edges carry the shadow code
    short (VXPObject::*pStyle)() const;
    long (VXPObject::*pWidth)() const;
    unsigned long (VXPObject::*pColor)() const;
};

// The first number is the side's bit in the border direction: 1 left, 2 top, 4 right, 8 bottom, so
// a direction of 5 names left and right. The member pointers let one loop read each side's own
// style, width and colour. NewEdgeLine switches on the same bits.
const BorderEdge kEdges[] = {
    {1, false, &VXPObject::getLeftBorderStyle, &VXPObject::getLeftBorderWidth, &VXPObject::getLeftBorderColor},
    {2, false, &VXPObject::getTopBorderStyle, &VXPObject::getTopBorderWidth, &VXPObject::getTopBorderColor},
    {4, true, &VXPObject::getRightBorderStyle, &VXPObject::getRightBorderWidth, &VXPObject::getRightBorderColor},
    {8, true, &VXPObject::getBottomBorderStyle, &VXPObject::getBottomBorderWidth, &VXPObject::getBottomBorderColor},
};

LineObject* NewEdgeLine(const BorderEdge& edge, const PixelRect& r)
{
    switch (edge.nDirectionBit) {
    case 1:
        return NewLine(r.dLeft, r.dTop, r.dLeft, r.Bottom());
    case 2:
        return NewLine(r.dLeft, r.dTop, r.Right(), r.dTop);
    case 4:
        return NewLine(r.Right(), r.dTop, r.Right(), r.Bottom());
    // Stands for bit 8, the bottom edge; a new entry in kEdges with another bit would land here as
    // well.
    default:
        return NewLine(r.dLeft, r.Bottom(), r.Right(), r.Bottom());
    }
}

// Rounded rectangles and ellipses take the same settings, so one template fills both; the caller
// adds the result to the page.
template <typename Outline>
Outline* NewOutline(const VXPObject& o, const PixelRect& r)
{
    auto* pOutline = new Outline;
    pOutline->setPrintHide(o.getPrintHide());
    pOutline->setBorderColor(o.getBorderColor());
    pOutline->setBorderStyle(o.getBorderStyle());
    // Cut to whole pixels, so a border thinner than one pixel becomes 0, while the borders made of
    // lines keep their fraction.
    pOutline->setBorderWidth(static_cast<qint64>(static_cast<float>(o.getBorderWidth()) / TWIP));
    pOutline->setLeft(r.dLeft);
    pOutline->setTop(r.dTop);
    pOutline->setWidth(r.dWidth);
    pOutline->setHeight(r.dHeight);
    return pOutline;
}

bool StartsWithNoCase(const QString& strText, const QString& strPrefix)
{
    // Only the text is lowered, so the prefix must be passed in lower case. A text shorter than
    // the prefix does not match.
    return strText.left(strPrefix.size()).toLower() == strPrefix;
}

}  // namespace

// Turns hexadecimal text into bytes with the second digit of each pair as the high half: "8D"
// gives 0xD8, not 0x8D. Line breaks between pairs are skipped, and an empty text gives an empty
// array.
QByteArray PrintDataTransService::Str2ImageData(const QString& strHex)
{
    QByteArray bytes;
    if (strHex.isEmpty())
        return bytes;
    const QByteArray text = strHex.toLatin1();
    // An upper bound: line breaks in the text only make the result shorter.
    bytes.reserve(text.size() / 2);
    const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    // '0' to '9' give 0 to 9 and 'A' to 'F' give 10 to 15; letters must be upper case for this.
    const auto value = [](char c) { return c <= '9' ? c - 48 : c - 55; };
    int i = 0;
    while (i < text.size()) {
        if (isBreak(text.at(i))) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            break;   // a last digit without its partner gives no byte
        const char c1 = text.at(i);
        const char c2 = text.at(i + 1);
        i += 2;
        // A line break in second place uses up the pair, so the digit before it gives no byte.
        if (isBreak(c2))
            continue;
        bytes.append(static_cast<char>((value(c2) * 16 + value(c1)) & 0xFF));
    }
    return bytes;
}

void PrintDataTransService::TransformVXPBase(Page* pPage, VXPBase* pNode)
{
    if (PageObjectAs<VXPObject>(pNode)) {
        TransformVXPObject(pPage, pNode);
        // The children follow even when the object itself is hidden, since TransformVXPObject
        // checks visibility for its own node alone.
        for (VXPBase* pChild : PageChildren(pNode)) {
            if (pChild)
                TransformVXPBase(pPage, pChild);
        }
        return;
    }
    // The flags tell the objects further down where they stand. They add up along the path: a cell
    // in a column of a table sees both the table and the column flag, a header cell in a table
    // both table and header. AddObjectText and AddObjectOutline read them.
    bool* pFlag = nullptr;
    if (PageObjectAs<VXPTable>(pNode))
        pFlag = &m_bInTable;
    else if (PageObjectAs<VXPHeader>(pNode))
        pFlag = &m_bInHeader;
    else if (PageObjectAs<VXPCol>(pNode))
        pFlag = &m_bInColumn;
    if (pFlag) {
        for (VXPBase* pChild : PageChildren(pNode)) {
            if (!pChild)
                continue;
            *pFlag = true;
            TransformVXPBase(pPage, pChild);
            *pFlag = false;
        }
        return;
    }
    // Pictures that are nodes of their own; a picture belonging to an object goes through
    // AddObjectPicture instead. A node that matches none of the types adds nothing.
    if (PageObjectAs<VXPPicture>(pNode))
        TransformPicture(pPage, pNode);
}

void PrintDataTransService::TransformPicture(Page* pPage, VXPBase* pNode)
{
    auto* pPicture = PageObjectAs<VXPPicture>(pNode);
    // The sheet background is tested first, so a picture marked as both becomes a background
    // image.
    ImageObject* pImage = nullptr;
    if (pPicture->getSheetBackImage())
        pImage = new SheetBackImageObject;
    else if (pPicture->getFloatElement())
        pImage = new FloatElementImageObject;
    else
        pImage = new ImageObject;
    // The cast comes before the division and cuts to whole twips; AddObjectPicture casts after it
    // and cuts to whole pixels.
    pImage->setLeft(static_cast<double>(static_cast<qint64>(pPicture->getLeft()) / TWIP));
    pImage->setTop(static_cast<double>(static_cast<qint64>(pPicture->getTop()) / TWIP));
    pImage->setWidth(static_cast<double>(static_cast<qint64>(pPicture->getWidth()) / TWIP));
    pImage->setHeight(static_cast<double>(static_cast<qint64>(pPicture->getHeight()) / TWIP));
    pImage->setData(Str2ImageData(pPicture->getData()));
    pImage->setImage(pPicture->getImage());
    pImage->setPicLayout(pPicture->getPicLayout());
    pImage->setHAlign(pPicture->getHAlign());
    pImage->setVAlign(pPicture->getVAlign());
    pPage->AddObject(pImage);
}

void PrintDataTransService::TransformVXPObject(Page* pPage, VXPBase* pNode)
{
    auto* pObject = PageObjectAs<VXPObject>(pNode);
    if (!pObject || !pObject->getVisible())
        return;
    const VXPObject& o = *pObject;
    const PixelRect rect(o);
    AddObjectText(pPage, o, rect);
    AddObjectBackground(pPage, o, rect);
    AddObjectOutline(pPage, o, rect);
    // AddObjectPicture dereferences the picture, so it must not be called without one.
    if (o.getPicture())
        AddObjectPicture(pPage, o);
}

void PrintDataTransService::AddObjectText(Page* pPage, const VXPObject& o, const PixelRect& r)
{
    QString strValue = o.getValue();
    // Tested on the raw value, before entities and formats change it: "0.00" and "-0" count as
    // zero, "0%" does not. An empty value is no number, so an object showing "0" through its text
    // below is kept even when zeros are hidden.
    const bool bZero = IsNumber(strValue) && strValue.toDouble() == 0;
    if (bZero && m_bHideZero)
        return;
    if (strValue.isEmpty())
        strValue = o.getText();
    // Before formatting, because the exponent format counts characters: "&lt;" must count as one,
    // not four.
    strValue = ReplaceEntities(strValue);

    // Made even when value and text are both empty, so such an object still has its text box on
    // the page.
    auto* pText = new TextObject;
    pText->setName(o.getName());
    pText->setDetailColName(o.getColName());
    pText->setText(FormatValue(o, strValue));
    pText->setLeft(r.dLeft);
    pText->setTop(r.dTop);
    pText->setWidth(r.dWidth);
    pText->setHeight(r.dHeight);
    pText->setMarginLeft(o.getMarginLeft());
    pText->setMarginRight(o.getMarginRight());
    pText->setFontName(o.getFontName());
    pText->setFontBold(o.getFontBold());
    pText->setFontSize(static_cast<qint64>(o.getFontSize()));
    pText->setFontItalic(o.getFontItalic());
    pText->setFontUnderline(o.getFontUnderline());
    pText->setFontStrikethrough(o.getFontStrikethrough());
    pText->setTextSpacing(o.getTextSpacing());
    pText->setLineSpacing(o.getLineSpacing());
    pText->setAlign(o.getAlign());
    pText->setForeColor(static_cast<qint64>(o.getForeColor()));
    pText->setMultiRow(o.getMultiRow());
    pText->setMarginTop(o.getMarginTop());
    pText->setMarginbottom(o.getMarginBottom());
    pText->setPrintHide(o.getPrintHide());
    pText->setTextAngle(o.getTextAngle());
    // Detail cells follow their column in the edit mode, so they are not moved one by one.
    if (m_bInColumn || (m_bInTable && !m_bInHeader && !o.getColName().isEmpty()))
        pText->setEnableEdit(false);
    // Both conditions are needed: a header cell without a column name is handled as plain text.
    pText->setHeaderObj(m_bInHeader && !o.getColName().isEmpty());
    pPage->AddObject(pText);
}

void PrintDataTransService::AddObjectBackground(Page* pPage, const VXPObject& o, const PixelRect& r)
{
    // All three must hold to leave the area out. Style 1 with a colour other than 0, or with a
    // colour style set, still gets one.
    if (o.getBackStyle() == 1 && o.getBackColor() == 0 && o.getBgColorStyle() == 0)
        return;
    auto* pArea = new PolygonObject;
    pArea->setLeft(r.dLeft);
    pArea->setTop(r.dTop);
    pArea->setWidth(r.dWidth);
    pArea->setHeight(r.dHeight);
    // Colours keep all their bits: the painter reads the top byte.
    pArea->setBackColor(static_cast<quint64>(static_cast<qint64>(o.getBackColor())));
    pArea->setBgColor1(o.getBgColor1());
    pArea->setBgColor2(o.getBgColor2());
    pArea->setBgDirection(o.getBgDirection());
    pArea->setBgColorStyle(o.getBgColorStyle());
    // Style 1 gets this far only with a colour or a colour style, and is passed on as 0; other
    // styles go through unchanged.
    pArea->setStyle(o.getBackStyle() == 1 ? 0 : static_cast<qint32>(o.getBackStyle()));
    pArea->setShape(static_cast<VXShapeEnum>(o.getShape()));
    pPage->AddObject(pArea);
}

void PrintDataTransService::AddObjectOutline(Page* pPage, const VXPObject& o, const PixelRect& r)
{
    switch (o.getShape()) {
    case VXShapeLine: {
        // A slant runs from the top right corner to the bottom left, otherwise from the top left
        // to the bottom right.
        LineObject* pLine = o.getLineSlant() != 0 ? NewLine(r.Right(), r.dTop, r.dLeft, r.Bottom())
                                                  : NewLine(r.dLeft, r.dTop, r.Right(), r.Bottom());
        pLine->setColor(static_cast<quint32>(o.getBorderColor()));
        pLine->setBorderStyle(o.getBorderStyle());
        pLine->setBorderWidth(static_cast<float>(o.getBorderWidth()) / TWIP);
        pLine->setPrintHide(o.getPrintHide());
        pLine->setArrowBegin(o.getLineArrowBegin());
        pLine->setArrowEnd(o.getLineArrowEnd());
        pPage->AddObject(pLine);
        return;
    }
    // Closed shapes get a single outline from the object's own border; the direction bits and the
    // side styles are not read for them.
    case VXShapeRoundRect:
        pPage->AddObject(NewOutline<RoundedRect>(o, r));
        return;
    case VXShapeEllipse:
        pPage->AddObject(NewOutline<Ellipse>(o, r));
        return;
    case VXShapeRectangle:
        break;
    default:
        return;
    }

    // Checked before either way of styling, so a direction of 0 also suppresses sides that have
    // styles of their own.
    if (o.getBorderDirection() == 0)
        return;
    // The object's own style takes precedence: once it is set, the side styles are not looked at.
    const bool bOneStyle = o.getBorderStyle() != 0;
    for (const BorderEdge& edge : kEdges) {
        LineObject* pLine = nullptr;
        if (bOneStyle) {
            // The object's own border on every edge its direction names.
            if (!(o.getBorderDirection() & edge.nDirectionBit))
                continue;
            pLine = NewEdgeLine(edge, r);
            pLine->setColor(static_cast<quint32>(o.getBorderColor()));
            pLine->setBorderStyle(o.getBorderStyle());
            pLine->setBorderWidth(static_cast<float>(o.getBorderWidth()) / TWIP);
            if (edge.bShadow)
                pLine->setShadow(o.getShadow());
        } else {
            // Each side styled on its own; side widths are halved, not converted.
            if ((o.*edge.pStyle)() == 0)
                continue;
            // Here a side's style alone decides whether it is drawn: with a direction of 1 and a
            // styled top side, the top line still appears.
            pLine = NewEdgeLine(edge, r);
            pLine->setColor(static_cast<quint32>((o.*edge.pColor)()));
            pLine->setBorderStyle((o.*edge.pStyle)());
            pLine->setBorderWidth((o.*edge.pWidth)() * 0.5);
        }
        // Set for both ways of styling, and for header cells too when their header lies inside a
        // table.
        pLine->setTableLine(m_bInTable);
        pLine->setPrintHide(o.getPrintHide());
        pPage->AddObject(pLine);
    }
}

void PrintDataTransService::AddObjectPicture(Page* pPage, const VXPObject& o)
{
    const VXPPicture& picture = *o.getPicture();
    auto* pImage = new ImageObject;
    pImage->setName(o.getName());

    // Chosen by the function that Fetch used, so an address found here is spelled like the key it
    // was stored under.
    const QString strSource = PicturesByAddress::SourceOf(picture);
    if (PicturesByAddress::IsAddress(strSource)) {
        // Only a lookup, with no download at this point; the image stays null when the fetch gave
        // none.
        pImage->setImage(m_pictures.Find(strSource));
    } else if (StartsWithNoCase(strSource, QStringLiteral("imagedata"))) {
        // "imagedata" and one separator, then Base64.
        pImage->setImage(InlineImages::FromData(QByteArray::fromBase64(strSource.mid(10).toLatin1())));
    } else {
        // Whatever is neither an address nor marked as Base64 is read as hexadecimal digits,
        // including an empty source, which yields no bytes.
        pImage->setImage(InlineImages::FromData(Str2ImageData(strSource)));
    }

    // Cut to whole pixels after the division, unlike the text and background of the same object,
    // which use the fractions in PixelRect.
    pImage->setLeft(static_cast<double>(static_cast<qint64>(o.getLeft() / TWIP)));
    pImage->setTop(static_cast<double>(static_cast<qint64>(o.getTop() / TWIP)));
    pImage->setWidth(static_cast<double>(static_cast<qint64>(o.getWidth() / TWIP)));
    pImage->setHeight(static_cast<double>(static_cast<qint64>(o.getHeight() / TWIP)));
    // An object's picture knows just these two layouts; tiling and fitting come only from picture
    // nodes, whose layout TransformPicture passes on.
    pImage->setPicLayout(o.getStretch() ? QjPicLayoutStretch : QjPicLayoutActualSize);
    pImage->setPrintHide(o.getPrintHide());
    pPage->AddObject(pImage);
}
