/*
 * Gives the DrawPicture template one set of names for pixmaps and images, and works out where an
 * aligned picture sits in its box.
 */
#include "render/service/picturedrawing.h"

namespace picturedrawing {

void AlignSide(int nAlign, int nCentre, int nFar, int nBox, int nPicture, int& nPosition, int& nSource)
{
    nSource = 0;
    if (nAlign != nCentre && nAlign != nFar)
        return;
    // Centred, a picture of 60 in a box of 100 moves the position by 20; one of 160 starts 30 into
    // the source instead. Far alignment uses the whole difference.
    const int nSpare = qAbs(nBox - nPicture) / (nAlign == nCentre ? 2 : 1);
    if (nBox < nPicture)
        nSource = nSpare;
    else
        nPosition += nSpare;
}

void DrawTiled(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    painter.drawTiledPixmap(rect, pixmap);
}

void DrawTiled(QPainter& painter, const QRect& rect, const QImage& image)
{
    // A brush pattern starts at the painter's origin, so the caller moves the origin to the box
    // first.
    painter.fillRect(rect, QBrush(image));
}

void DrawInto(QPainter& painter, const QRect& rect, const QPixmap& pixmap)
{
    painter.drawPixmap(rect, pixmap);
}

void DrawInto(QPainter& painter, const QRect& rect, const QImage& image)
{
    painter.drawImage(rect, image);
}

void DrawPart(QPainter& painter, const QPoint& at, const QPixmap& pixmap, const QRect& part)
{
    painter.drawPixmap(at.x(), at.y(), pixmap, part.x(), part.y(), part.width(), part.height());
}

void DrawPart(QPainter& painter, const QPoint& at, const QImage& image, const QRect& part)
{
    painter.drawImage(at.x(), at.y(), image, part.x(), part.y(), part.width(), part.height());
}

}  // namespace picturedrawing
