/*
 * Renders a cell's progress bar into an image and sets it on a picture object. apply derives the
 * geometry and the ratio, then paints track, filled part and label in that order, so that each
 * covers the one before. shareKey describes a bar without a label by what it looks like, and
 * placeShared puts an existing image on another picture with the alignment apply uses for such a
 * bar. The raw image pointer goes to the picture, while ownership goes to the caller of apply.
 */
#include "CProgressBarImage.h"

#include "result/CExcelRptCell.h"
#include "GlobalData.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

struct BarGeometry
{
    bool bVertical = false;
    double dWidth = 0;    // cell width W, the scale of a horizontal bar
    double dHeight = 0;   // cell height H, the scale of a vertical bar
    int nThickness = 0;   // bar width (vertical) or bar height (horizontal)
    int nRadius = 0;
    QRectF track;
};

// Below full, the outline is rounded at the bar's start only and cut straight at the progress end;
// at full it is the whole rounded track. Vertical bars grow up from the bottom: height 100 and
// ratio 0.25 put the end at t = 75.
QPainterPath barShape(const BarGeometry& g, float fRatio)
{
    QPainterPath path;
    const double r2 = 2.0 * g.nRadius;
    if (fRatio >= 1.0f) {
        path.addRoundedRect(g.track, g.nRadius, g.nRadius);
        return path;
    }
    if (g.bVertical) {
        const double pw = g.nThickness;
        const double t = g.dHeight - fRatio * g.dHeight;
        path.moveTo(0, t);
        path.lineTo(0, g.dHeight - r2);
        path.arcTo(QRectF(0, g.dHeight - r2, r2, r2), 180, 90);
        path.lineTo(pw - r2, g.dHeight);
        path.arcTo(QRectF(pw - r2, g.dHeight - r2, r2, r2), 270, 90);
        path.lineTo(pw, t);
    } else {
        const double ph = g.nThickness;
        const double end = fRatio * g.dWidth;
        path.moveTo(r2, 0);
        // Qt counts these angles counterclockwise from three o'clock, so 90 degrees onward from 90
        // runs from the top of the corner to its left side; arcTo first draws a line to the arc's
        // start.
        path.arcTo(QRectF(0, 0, r2, r2), 90, 90);
        path.lineTo(0, ph - r2);
        path.arcTo(QRectF(0, ph - r2, r2, r2), 180, 90);
        path.lineTo(end, ph);
        path.lineTo(end, 0);
    }
    path.closeSubpath();
    return path;
}

void fillBar(QPainter& painter, const BarGeometry& g, const QPainterPath& shape, const CExcelRptCell& cell,
             float fRatio)
{
    const QColor barColor = UIntToQColor(static_cast<long>(cell.getProgressbarColor()), 255);
    if (cell.getProgressbarFillType() != 1) {
        painter.fillPath(shape, barColor);
        return;
    }
    QColor fadedColor = barColor;
    fadedColor.setAlpha(130);
    QLinearGradient gradient;
    // In both directions the colour is full at the bar's start and fades toward the progress end.
    if (g.bVertical) {
        gradient = QLinearGradient(0, g.dHeight - fRatio * g.dHeight, 0, g.dHeight);
        gradient.setColorAt(0, fadedColor);
        gradient.setColorAt(1, barColor);
    } else {
        gradient = QLinearGradient(0, 0, fRatio * g.dWidth, 0);
        gradient.setColorAt(0, barColor);
        gradient.setColorAt(1, fadedColor);
    }
    // White goes under the translucent gradient, so that the track colour does not show through
    // it.
    painter.fillPath(shape, QColor(255, 255, 255, 255));
    painter.fillPath(shape, gradient);
}

// The label's vertical alignment from the text object's Align bits, a later
// bit overriding an earlier one; 0x20 when none is set.
_QjAlign labelVAlign(unsigned int uAlign)
{
    _QjAlign eAlign = QjAlignVCenter;
    for (const _QjAlign eBit : {QjAlignTop, QjAlignVCenter, QjAlignBottom}) {
        if (uAlign & eBit)
            eAlign = eBit;
    }
    return eAlign;
}

void drawLabel(QPainter& painter, const BarGeometry& g, const CExcelRptCell& cell, const VXPObject& textObject)
{
    QFont font = painter.font();
    if (textObject.getFontSize() > 0)
        font.setPointSize(static_cast<int>(textObject.getFontSize()));
    font.setWeight(textObject.getFontBold() ? 75 : 50);
    font.setItalic(textObject.getFontItalic());
    font.setUnderline(textObject.getFontUnderline());
    font.setStrikeOut(textObject.getFontStrikethrough());
    font.setFamily(textObject.getFontName());
    painter.setFont(font);
    painter.setPen(UIntToQColor(textObject.getForeColor(), 255));
    const std::string strText = cell.GetText().empty() ? cell.GetValue() : cell.GetText();
    const QString strLabel = QString::fromStdString(strText);
    if (g.bVertical) {
        // The label's square box ends nRadius above the cell's bottom: height 100, thickness 20
        // and radius 5 put its top at 75.
        const int nTop = static_cast<int>(g.dHeight) - g.nThickness - g.nRadius;
        painter.drawText(QRect(0, nTop, g.nThickness, g.nThickness), 0xC4, strLabel);
    } else {
        painter.drawText(QRect(g.nRadius, 0, static_cast<int>(g.dWidth), g.nThickness), 0x81, strLabel);
    }
}

void placeImage(VXPPicture& picture, QImage* pImage, _QjAlign eVAlign)
{
    picture.setImage(pImage);
    picture.setPicLayout(QjPicLayoutActualSize);
    picture.setHAlign(QjAlignHCenter);
    picture.setVAlign(eVAlign);
}

} // namespace

float CProgressBarImage::ratio(const CExcelRptCell& cell)
{
    bool bNumber = false;
    // Text that is not a number counts as 0 and is still scaled: with a range of -10 to 10 it
    // fills half the bar.
    float fValue = static_cast<float>(QString::fromStdString(cell.GetValue()).toDouble(&bNumber));
    if (!bNumber || !std::isfinite(fValue))
        fValue = 0.0f;
    const float fMin = cell.getProgressbarMinValue();
    const float fMax = cell.getProgressbarMaxValue();
    // An empty or reversed range has no scale: the bar is either full or empty.
    if (!(fMax > fMin))
        return fValue > fMin ? 1.0f : 0.0f;
    // A value of 30 in a range of 20 to 60 gives 10 / 40 = 0.25; a value outside the range is held
    // at 0 or 1 below.
    const float fRatio = (fValue - fMin) / (fMax - fMin);
    // Extreme floats can overflow the subtractions; positive infinity then counts as full, NaN as
    // empty.
    if (!std::isfinite(fRatio))
        return fRatio > 0 ? 1.0f : 0.0f;
    return qBound(0.0f, fRatio, 1.0f);
}

std::unique_ptr<QImage> CProgressBarImage::apply(const CExcelRptCell& cell, double dWidth, double dHeight,
                                                 const VXPObject& textObject, VXPPicture& picture)
{
    BarGeometry g;
    g.bVertical = cell.getProgressbarPlaceType() == 1;
    g.dWidth = dWidth;
    g.dHeight = dHeight;
    g.nThickness = g.bVertical ? cell.getProgressbarWidth() : cell.getProgressbarHeight();
    g.nRadius = cell.getProgressbarBorderRadius();
    // The radius is held between 0 and half the progress bar height: 30 with a height of 20
    // becomes 10.
    if (cell.getProgressbarHeight() / 2 < g.nRadius)
        g.nRadius = cell.getProgressbarHeight() / 2;
    g.nRadius = qMax(0, g.nRadius);
    g.track = g.bVertical ? QRectF(0, 0, g.nThickness, dHeight - 2) : QRectF(0, 0, dWidth - 2, g.nThickness);

    const int nCanvasWidth = g.bVertical ? g.nThickness : static_cast<int>(dWidth - 2);
    const int nCanvasHeight = g.bVertical ? static_cast<int>(dHeight - 2) : g.nThickness;
    auto pImage = std::make_unique<QImage>();
    _QjAlign eVAlign = QjAlignVCenter;
    if (nCanvasWidth > 0 && nCanvasHeight > 0) {
        QImage canvas(nCanvasWidth, nCanvasHeight, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setPen(Qt::NoPen);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const float fRatio = ratio(cell);
        // A full bar covers the track, so none is painted then, and a background colour of 0 also
        // leaves it out.
        if (fRatio < 1.0f && cell.getProgressbarBgColor() != 0) {
            QPainterPath track;
            track.addRoundedRect(g.track, g.nRadius, g.nRadius);
            painter.fillPath(track, UIntToQColor(static_cast<long>(cell.getProgressbarBgColor()), 255));
        }
        fillBar(painter, g, barShape(g, fRatio), cell, fRatio);
        if (cell.getProgressbarShowLabel()) {
            drawLabel(painter, g, cell, textObject);
            eVAlign = labelVAlign(textObject.getAlign());
        }
        painter.end();
        *pImage = canvas;
    } else if (cell.getProgressbarShowLabel()) {
        eVAlign = labelVAlign(textObject.getAlign());
    }
    // The picture gets a raw pointer to the image that the returned unique_ptr owns, so that owner
    // has to stay alive for as long as the pointer is used.
    placeImage(picture, pImage.get(), eVAlign);
    return pImage;
}

// Holds every cell value that apply draws an unlabelled bar from, so a new one has to be added
// here too. The ratio stands in for value and range: 5 of 0 to 10 and 50 of 0 to 100 give the same
// part. A labelled bar gets a null string, as its text and font are not in the key.
QString CProgressBarImage::shareKey(const CExcelRptCell& cell, double dWidth, double dHeight)
{
    if (cell.getProgressbarShowLabel())
        return QString();
    return QString::asprintf("%d|%.3f|%.3f|%d|%d|%d|%.6f|%llx|%llx|%d", cell.getProgressbarPlaceType(), dWidth,
                             dHeight, cell.getProgressbarWidth(), cell.getProgressbarHeight(),
                             cell.getProgressbarBorderRadius(), static_cast<double>(ratio(cell)),
                             cell.getProgressbarBgColor(), cell.getProgressbarColor(),
                             cell.getProgressbarFillType());
}

void CProgressBarImage::placeShared(VXPPicture& picture, QImage* pImage)
{
    placeImage(picture, pImage, QjAlignVCenter);
}
