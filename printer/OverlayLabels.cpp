/*
 * Converts between print objects and the labels that stand for them in the edit overlay. The two
 * Make functions set only a label's look; LabelRect says where it belongs, and StoreLabelRect
 * carries its final place back into the object. Those last two share the allowances and must
 * change together, or an object would shift each time it is stored. The frame scale applies to
 * width and height only, while positions and margins are used as they are.
 */
#include "OverlayLabels.h"

#include "GlobalData.h"
#include "PrintObject/ImageObject.h"
#include "PrintObject/TextObject.h"
#include "editable/mlabel.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

namespace OverlayLabels {

namespace {

// Extra width of a label over the object's inner area, so its dashed frame
// does not hide the first and last characters.
double WidthAllowance(Kind kind)
{
    // With the left allowance of 4, an image label ends exactly at the inner area's right edge,
    // while a text label reaches 8 beyond it.
    return kind == Kind::Image ? 4.0 : 12.0;
}

// Label offset to the left of the object's inner area.
const double kLeftAllowance = 4.0;

// Each bit adds its flags to the others, so 0x11 gives left and top. Bit 0x02 centres in both
// directions, 0x20 only vertically. A value of 0 sets no flag.
Qt::Alignment AlignmentOf(quint32 nAlign)
{
    Qt::Alignment alignment;
    if (nAlign & 0x01)
        alignment |= Qt::AlignLeft;
    if (nAlign & 0x02)
        alignment |= Qt::AlignHCenter | Qt::AlignVCenter;
    if (nAlign & 0x04)
        alignment |= Qt::AlignRight;
    if (nAlign & 0x08)
        alignment |= Qt::AlignJustify;
    if (nAlign & 0x10)
        alignment |= Qt::AlignTop;
    if (nAlign & 0x20)
        alignment |= Qt::AlignVCenter;
    if (nAlign & 0x40)
        alignment |= Qt::AlignBottom;
    if (nAlign & 0x80)
        alignment |= Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter | Qt::AlignBaseline;
    return alignment;
}

}  // namespace

MLabel* MakeTextLabel(const TextObject& object, QWidget* pParent)
{
    MLabel* pLabel = createDragLabel(object.getText(), pParent);
    // Starts from the application font, so properties not set below keep the application's values.
    QFont font = QApplication::font();
    font.setPointSizeF(double(object.getFontSize()));
    font.setWeight(object.getFontBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(object.getFontItalic());
    font.setUnderline(object.getFontUnderline());
    font.setStrikeOut(object.getFontStrikethrough());
    font.setFamily(object.getFontName());
    pLabel->setFont(font);
    // Edits a copy of the label's own palette, so only the text colour changes, and it changes for
    // the active, inactive and disabled states alike.
    QPalette palette = pLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, IntToQColor(int(object.getForeColor())));
    pLabel->setPalette(palette);
    pLabel->setAlignment(AlignmentOf(object.getAlign()));
    pLabel->setWordWrap(object.getMultiRow());
    return pLabel;
}

MLabel* MakeImageLabel(const ImageObject& object, QWidget* pParent, float fScale)
{
    MLabel* pLabel = createDragLabel(QString(), pParent);
    // Without a usable image the label is still returned, just with no pixmap.
    if (const QImage* pImage = object.getImage(); pImage && !pImage->isNull()) {
        // Truncated to whole pixels: 101 by 51 at scale 1.5 gives a box of 151 by 76. The picture
        // is fitted into that box with its proportions kept. The label gets a pixmap of its own,
        // so it does not depend on the borrowed image.
        const int nWidth = int(float(pImage->width()) * fScale);
        const int nHeight = int(float(pImage->height()) * fScale);
        pLabel->setPixmap(
            QPixmap::fromImage(pImage->scaled(nWidth, nHeight, Qt::KeepAspectRatio, Qt::FastTransformation)));
    }
    pLabel->setScaledContents(object.getPicLayout() == QjPicLayoutStretch);
    return pLabel;
}

QRectF LabelRect(const VXPrintObject& object, Kind kind, const Frame& frame)
{
    const double dScale = frame.fScale;
    if (kind == Kind::Header)
        return {frame.nPageLeft + object.getLeft(), frame.nPageTop + object.getTop(), dScale * object.getWidth(),
                dScale * object.getHeight()};
    const double dMl = double(object.getMarginLeft());
    const double dMr = double(object.getMarginRight());
    const double dMt = double(object.getMarginTop());
    const double dMb = double(object.getMarginbottom());
    // With page left 60, object left 100 and a left margin of 5, the label starts at 60 + 100 + 5
    // - 4 = 161. A text of width 200 at scale 1.5 with margins of 5 gets 300 - 5 - 5 + 12 = 302.
    return {frame.nPageLeft + object.getLeft() + dMl - kLeftAllowance, frame.nPageTop + object.getTop() + dMt,
            dScale * object.getWidth() - dMl - dMr + WidthAllowance(kind), dScale * object.getHeight() - dMt - dMb};
}

// Needs the same kind and frame that placed the label, and a scale other than 0, since it divides
// by it.
void StoreLabelRect(VXPrintObject& object, Kind kind, const Frame& frame, const QPointF& scenePos, const QSize& size)
{
    const double dScale = frame.fScale;
    if (kind == Kind::Header) {
        object.setLeft(scenePos.x() - frame.nPageLeft);
        object.setTop(scenePos.y() - frame.nPageTop);
        object.setWidth(size.width() / dScale);
        object.setHeight(size.height() / dScale);
        return;
    }
    const double dMl = double(object.getMarginLeft());
    const double dMr = double(object.getMarginRight());
    const double dMt = double(object.getMarginTop());
    const double dMb = double(object.getMarginbottom());
    // Undoes the sum in LabelRect: 161 - 5 + 4 - 60 = 100 for the left, and (302 + 5 + 5 - 12) /
    // 1.5 = 200 for the width. The label's size is in whole pixels, so fractions of the scaled
    // size do not survive the round trip.
    object.setLeft(scenePos.x() - dMl + kLeftAllowance - frame.nPageLeft);
    object.setTop(scenePos.y() - dMt - frame.nPageTop);
    object.setWidth((size.width() + dMl + dMr - WidthAllowance(kind)) / dScale);
    object.setHeight((size.height() + dMt + dMb) / dScale);
}

}  // namespace OverlayLabels
