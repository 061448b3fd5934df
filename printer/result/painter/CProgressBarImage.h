#pragma once
// The progress bar of a plain cell in display mode 2: a bar with a curved end,
// an optional track, a solid or gradient fill and an optional label, drawn
// into an image the cell's picture shows.

#include <QImage>
#include <QString>

#include <memory>

class CExcelRptCell;
class VXPObject;
class VXPPicture;

class CProgressBarImage
{
public:
    // Fills the bar for the cell of dWidth x dHeight pixels and gives the
    // picture its image, layout and alignment. The picture holds the image
    // without owning it: the caller keeps the returned image as long as the
    // page shows it.
    static std::unique_ptr<QImage> apply(const CExcelRptCell& cell, double dWidth, double dHeight,
                                         const VXPObject& textObject, VXPPicture& picture);

    // Share of the bar that is filled, always within [0, 1]: a value that is
    // not a number reads 0, and a range whose maximum is not above its
    // minimum is full when the value lies above the minimum, else empty.
    static float ratio(const CExcelRptCell& cell);

    // Bars of equal key have equal images, so one image may serve them all;
    // empty when the image holds the cell's own label and cannot be shared.
    static QString shareKey(const CExcelRptCell& cell, double dWidth, double dHeight);
    // Shows a shared image of a bar without label in the picture.
    static void placeShared(VXPPicture& picture, QImage* pImage);
};
