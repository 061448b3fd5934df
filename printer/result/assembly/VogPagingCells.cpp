// Cell emission of the pager: one result cell becomes its text object and,
// by kind and display mode, a picture (background, download, HTML rendering,
// diagonal header or progress bar) on the current page.

#include "result/paging/VogMetaStructPaging.h"

#include "GlobalData.h"
#include "Manager/CMetaStructResMgr.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"
#include "model/pages/VXPPicture.h"
#include "result/CExcelRptCell.h"
#include "result/CStyle.h"
#include "result/assembly/VogObjectStyle.h"
#include "result/assembly/VogPictureShowType.h"
#include "result/painter/CBiasPainter.h"
#include "result/painter/CProgressBarImage.h"

#include <QPainter>

namespace {

// Display modes of a cell's content.
const int kModeHtml = 1;
// A normal cell in this mode keeps its text object and gets a bar picture besides; the other cell
// kinds do not test for it.
const int kModeProgressBar = 2;
// Tested for picture cells alone, which then set a text and download nothing.
const int kModeTextOnly = 99;

// True also tells the caller that the style is not null, so it may be dereferenced right after the
// test.
bool styleSetsPictures(const CStyle* style)
{
    return style && style->getID() != "Default";
}

// The value as hide-zero reads it: a text that is no number reads 0, so a
// number-formatted cell holding "-" or "N/A" prints nothing either.
bool readsAsZero(const std::string& strValue)
{
    // The unrounded value is compared: "0.00" reads as zero, but "0.001" does not, even if its
    // number format would show it as 0.00.
    return QString::fromStdString(strValue).toDouble() == 0.0;
}

// The formatted text goes first; a cell flagged as having text but holding an empty one falls back
// to its raw value.
QString printedValue(const CExcelRptCellBase1* cell)
{
    const std::string& strShown = cell->GetHasText() && !cell->GetText().empty() ? cell->GetText() : cell->GetValue();
    // An empty value shares Qt's one empty string instead of allocating its own.
    return strShown.empty() ? QString::fromLatin1("", 0) : QString::fromStdString(strShown);
}

// The zoom reaches the font alone; margins and spacings are copied unscaled. Because of that font
// size, newStyledText has to keep one object per zoom.
void applyTextStyle(VXPObject& object, const CStyle& style, double dZoom)
{
    const StyleFont* font = style.getFont();
    const StyleAlign* align = style.getAlign();
    const StyleMargin* margin = style.getMargin();
    object.setForeColor(static_cast<long>(font->getDwColor()));
    // Both alignments travel in one number. The sum can be taken apart again only while horizontal
    // and vertical values share no bit.
    object.setAlign(static_cast<unsigned int>(align->getHAlign()) + static_cast<unsigned int>(align->getVAlign()));
    object.setMultiRow(align->getAutoWrap());
    object.setMarginTop(static_cast<long>(margin->getTop()));
    object.setMarginLeft(static_cast<long>(margin->getLeft()));
    object.setMarginRight(static_cast<long>(margin->getRight()));
    object.setMarginBottom(static_cast<long>(margin->getBottom()));
    object.setTextSpacing(static_cast<int>(margin->getTextSpacing()));
    object.setLineSpacing(static_cast<int>(margin->getLineSpacing()));
    applyStyleFont(object, *font, dZoom);
    object.setTextAngle(align->getTextAngle());
}

// The diagonal header drawn on a white (or style-coloured) canvas.
QImage drawDiagonalHeader(const CExcelRptCellBias& cell, const CStyle* style, int nWidth, int nHeight)
{
    // A cell without area gives a null image, on which a QPainter could not be opened; addCell
    // still wraps it in a picture.
    if (nWidth <= 0 || nHeight <= 0)
        return QImage();
    QImage canvas(nWidth, nHeight, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the fill has to come before anything is drawn.
    canvas.fill(Qt::white);
    QFont font;
    QColor lineColor(Qt::black);
    QColor textColor(Qt::black);
    if (styleSetsPictures(style)) {
        const long long nBack = style->getBg()->getDwColor();
        // Colour 0 counts as no background and leaves the canvas white.
        if (nBack != 0)
            canvas.fill(UIntToQColor(static_cast<long>(nBack), 255));
        const StyleFont* styleFont = style->getFont();
        font.setWeight(styleFont->getBold() ? 75 : 50);
        font.setItalic(styleFont->getItalic());
        font.setUnderline(static_cast<int>(styleFont->getQjUnderline()) != 0);
        // Qt accepts only point sizes above 0; otherwise the default size of the font stays.
        if (styleFont->getSize() > 0)
            font.setPointSize(static_cast<int>(styleFont->getSize()));
        font.setFamily(QString::fromStdString(styleFont->getName()));
        textColor = UIntToQColor(static_cast<long>(styleFont->getDwColor()), 255);
        const StyleBorders* borders = style->getBorders();
        // The line colour comes from the third border entry, so the list needs at least three and
        // that entry needs a line; failing either, the lines stay black.
        if (borders->size() > 2 && (*borders)[2]->getLine())
            lineColor = UIntToQColor(static_cast<long>((*borders)[2]->getLine()->getColor()), 255);
    }
    int nDirection = cell.GetDirection();
    // Empty parts are kept so that each label holds its position: "a||b" gives three items, the
    // middle one empty.
    const QStringList parts = QString::fromStdString(cell.GetBarData()).split('|', Qt::KeepEmptyParts);
    std::vector<QString> items(parts.begin(), parts.end());
    // The direction and the items are handed over by address. They are declared before the painter
    // and so are destroyed after it.
    std::unique_ptr<CBiasPainter> pPainter = makeBiasPainter(&nDirection, &items);
    if (pPainter) {
        // The inner block ends the QPainter before the canvas is returned; an image should not be
        // handed on while a painter is still active on it.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(lineColor);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        pPainter->paint(painter, QRect(0, 0, nWidth, nHeight), textColor);
    }
    return canvas;
}

} // namespace

// Builds the styled object once per style, background flag and zoom, then hands out clones. The
// key holds the address of the style, so a style must stay alive and unchanged as long as the
// cached objects are used.
VXPObject* VogMetaStructPaging::newStyledText(const CStyle& style, bool printBg)
{
    std::unique_ptr<VXPObject>& styled = m_styledTexts[std::make_tuple(&style, printBg, zoom)];
    if (!styled) {
        styled = std::make_unique<VXPObject>();
        applyStyleBorders(*styled, *style.getBorders(), true);
        // Without background printing the fields below keep the defaults of a new object, which is
        // why the flag is part of the key.
        if (printBg) {
            const StyleBg* bg = style.getBg();
            styled->setBackColor(static_cast<long>(bg->getDwColor()));
            styled->setBgColor1(static_cast<unsigned long>(bg->getColor1()));
            styled->setBgColor2(static_cast<unsigned long>(bg->getColor2()));
            styled->setBgDirection(bg->getDirection());
            styled->setBgColorStyle(bg->getBgColorStyle());
        }
        applyTextStyle(*styled, style, zoom);
    }
    // The caller gets its own copy because addCell goes on to set name, position and value, which
    // must not leak into the next cell of this style.
    return styled->clone();
}

// Bars without label that look alike share one image: a result with a bar in
// every row draws each distinct bar once a run instead of once a cell.
void VogMetaStructPaging::addBarImage(const CExcelRptCell& cell, double width, double height, const VXPObject& text,
                                      VXPPicture& bar)
{
    // A bar with a label gets an image of its own, and so does a bar drawn while there is no page
    // that could hold a shared one.
    if (cell.getProgressbarShowLabel() || !page) {
        bar.setImage(keepImage(CProgressBarImage::apply(cell, width, height, text, bar)));
        return;
    }
    // Two caches work in steps: the look is tried first, and shareKey is computed only for a look
    // not met before. Different looks that yield the same key still end up with one image.
    // Whatever changes the drawn bar must be part of both, or a cell would show the bar of
    // another.
    std::shared_ptr<QImage>& shared = m_barLooks[VogBarLook::of(cell, width, height)];
    if (!shared) {
        std::shared_ptr<QImage>& byKey = m_barImages[CProgressBarImage::shareKey(cell, width, height)];
        if (!byKey)
            byKey = CProgressBarImage::apply(cell, width, height, text, bar);
        shared = byKey;
    }
    // On a cache hit apply has not run for this picture, so placeShared has to run for every cell,
    // not just for the one that drew the image.
    CProgressBarImage::placeShared(bar, page->keepImage(shared));
}

// Appends the background picture first, then the picture of the cell's kind, and the text object
// last. Position and size are multiplied by TWIP for the page objects, while rendering and scaling
// take width and height as they come.
void VogMetaStructPaging::addCell(CExcelRptCellBase1* cell, double left, double width, double height)
{
    // The host path and the authorisation are read only for the few cells
    // that fetch or render something: most cells are plain text.
    CMetaStructResMgr* resMgr = meta->GetMetaStructSrcMgr();
    auto download = [&](const std::string& strPath, const QString& strAuth) -> QImage* {
        return resMgr ? resMgr->GetResByURL(strPath, EmMetaResourcePicture, CMetaStructResMgr::kPictureContentType,
                                            strAuth)
                      : nullptr;
    };
    auto renderHtml = [&](const QString& strCss) -> QImage* {
        return resMgr ? resMgr->GetHTMLRes(QString::fromStdString(meta->GetHostPath()),
                                           QString::fromStdString(cell->GetValue()), static_cast<long>(width),
                                           static_cast<long>(height), 0, 0, 0, 0, strCss, meta->GetAuthId())
                      : nullptr;
    };
    // Scaled positions are cut toward zero: a product of 1500.7 becomes 1500. The image may be
    // null, as for a bar whose image addBarImage sets later.
    auto newPicture = [&](QImage* pImage) {
        auto* picture = new VXPPicture;
        picture->setTop(static_cast<long>(yCursor * TWIP));
        picture->setLeft(static_cast<long>(TWIP * left));
        picture->setWidth(static_cast<long>(TWIP * width));
        picture->setHeight(static_cast<long>(TWIP * height));
        picture->setImage(pImage);
        return picture;
    };

    const CStyle* style = meta->getCellStyle(cell->GetStyleId());
    // Created before any picture because the progress bar reads it, but appended only at the end.
    // Without a style it is a plain object with default looks.
    VXPObject* text = style ? newStyledText(*style, cell->GetPrintBg()) : new VXPObject;
    // Most result cells have no name; an empty name leaves the shared default.
    const std::string strName = cell->GetName();
    if (!strName.empty())
        text->setCellName(QString::fromStdString(strName));
    text->setTop(static_cast<double>(yCursor * TWIP));
    text->setLeft(TWIP * left);
    text->setWidth(TWIP * width);
    text->setHeight(TWIP * height);

    // Stays 0 for a cell without style, so hide-zero does not touch such a cell.
    int nFormatType = 0;
    if (style) {
        const StyleBg* bg = style->getBg();
        if (cell->GetPrintBg() && bg->getPicture()) {
            // The background is requested with an empty authorisation, unlike the pictures of the
            // cell kinds below, and is appended even if no image comes back.
            VXPPicture* background = newPicture(download(bg->getPicture()->getPath(), QString()));
            applyPictureShowType(*background, static_cast<int>(bg->getQjPictureShowType()));
            pageObjects->m_Items.append(background);
        }
        nFormatType = static_cast<int>(style->getNumberFormat()->getType());
    }

    const int nMode = static_cast<int>(cell->GetContentDisplayMode());
    // The casts below are unchecked and rely on the cell type matching the class of the object. A
    // type without a case here adds just the text object, with no value set.
    switch (cell->GetCellType()) {
    case QjCellNormal:
        // In this mode the value is rendered as a picture and the text object stays without value.
        if (nMode == kModeHtml) {
            if (!cell->GetHide())
                pageObjects->m_Items.append(newPicture(renderHtml(QString())));
        } else if (!cell->GetHide()) {
            // The raw value decides, not the shown text: value "0" shown as "0.00" is hidden,
            // while value "0.4" shown as "0" still prints.
            const bool bHiddenZero = hideZero && (nFormatType == 1 || nFormatType == 4) && readsAsZero(cell->GetValue());
            if (!bHiddenZero)
                text->setValue(printedValue(cell));
        }
        // Stands outside the tests above, so the bar is drawn even when the cell is hidden or its
        // zero is suppressed.
        if (nMode == kModeProgressBar) {
            VXPPicture* bar = newPicture(nullptr);
            addBarImage(*static_cast<CExcelRptCell*>(cell), width, height, *text, *bar);
            pageObjects->m_Items.append(bar);
        }
        break;
    case QjCellPicture:
        if (nMode == kModeTextOnly) {
            // Under hide-zero such a cell prints nothing, whatever its text.
            if (!hideZero)
                text->setValue(printedValue(cell));
        } else if (QImage* pImage = download(static_cast<CExcelRptCellPicBase*>(cell)->GetPicPath(), meta->GetAuthId())) {
            VXPPicture* picture = newPicture(pImage);
            // Layout and alignment are taken over from a style other than "Default"; without one
            // the picture keeps its own defaults.
            if (styleSetsPictures(style)) {
                picture->setPicLayout(style->getAlign()->getPicLayout());
                picture->setHAlign(style->getAlign()->getHAlign());
                picture->setVAlign(style->getAlign()->getVAlign());
            }
            pageObjects->m_Items.append(picture);
        }
        break;
    case QjCellChart: {
        const std::string strPath = static_cast<CExcelRptCellPicBase*>(cell)->GetPicPath();
        // The size is forced to that of the cell without keeping proportions: a 200 x 100 chart in
        // a 50 x 50 cell becomes 50 x 50.
        if (QImage* pImage = download(strPath, meta->GetAuthId())) {
            // A scaled copy of our own: the cached image is shared by every
            // cell with this address, whatever its size.
            QImage* pScaled = keepImage(std::make_unique<QImage>(pImage->scaled(
                static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            VXPPicture* picture = newPicture(pScaled);
            picture->setPath(QString::fromStdString(strPath));
            pageObjects->m_Items.append(picture);
        }
        break;
    }
    case QjCellBarcode:
        if (QImage* pImage = download(static_cast<CExcelRptCellPicBase*>(cell)->GetPicPath(), meta->GetAuthId()))
            pageObjects->m_Items.append(newPicture(pImage));
        break;
    case QjCellHtml:
        // An HTML cell passes the CSS of its style to the renderer, whereas a normal cell in HTML
        // mode passes an empty one.
        if (QImage* pImage = renderHtml(styleSetsPictures(style) ? style->GetCssStyle() : QString()))
            pageObjects->m_Items.append(newPicture(pImage));
        break;
    case QjCellBias: {
        const auto* bias = static_cast<const CExcelRptCellBias*>(cell);
        // The image is drawn for this cell alone, so it is handed to keepImage and the picture
        // gets the pointer that comes back.
        QImage* pImage = keepImage(std::make_unique<QImage>(
            drawDiagonalHeader(*bias, style, static_cast<int>(width), static_cast<int>(height))));
        pageObjects->m_Items.append(newPicture(pImage));
        break;
    }
    }
    // Each case leaves by break, so every cell adds exactly one text object, even one without
    // value.
    pageObjects->m_Items.append(text);
}
