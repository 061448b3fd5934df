/*
 * Turns a show type number into a layout and two alignments by indexing a fixed table.
 */
#include "VogPictureShowType.h"

#include "model/pages/VXPPicture.h"

void applyPictureShowType(VXPPicture& picture, int nShowType)
{
    struct Setting
    {
        _QjPicLayoutType eLayout;
        _QjAlign eHAlign;
        _QjAlign eVAlign;
    };
    // The position of a row is its show type, so the order must not change: type 2 means actual
    // size in the top left corner.
    static const Setting kSettings[] = {
        {QjPicLayoutActualSize, QjAlignHCenter, QjAlignVCenter},
        {QjPicLayoutTile, QjAlignHCenter, QjAlignVCenter},
        {QjPicLayoutActualSize, QjAlignLeft, QjAlignTop},
        {QjPicLayoutStretch, QjAlignHCenter, QjAlignVCenter},
        {QjPicLayoutZoom, QjAlignHCenter, QjAlignVCenter},
    };
    if (nShowType < 0 || nShowType >= static_cast<int>(sizeof(kSettings) / sizeof(kSettings[0])))
        return;
    picture.setPicLayout(kSettings[nShowType].eLayout);
    picture.setHAlign(kSettings[nShowType].eHAlign);
    picture.setVAlign(kSettings[nShowType].eVAlign);
}
