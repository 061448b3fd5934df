#pragma once
// What a progress bar without label looks like, from the cell's own values:
// bars of equal look have equal images. Comparing these values is much
// cheaper than formatting the bar's share key, which the pager does only for
// a look it has not met before in the run.

#include "result/CExcelRptCell.h"

#include <QtGlobal>

#include <functional>
#include <string>

struct VogBarLook
{
    double dWidth = 0;   // pixels
    double dHeight = 0;
    std::string strValue;   // the value the filled share is read from
    float fMin = 0;
    float fMax = 0;
    unsigned long long nBgColor = 0;
    unsigned long long nColor = 0;
    int nPlaceType = 0;
    int nBarWidth = 0;
    int nBarHeight = 0;
    int nRadius = 0;
    int nFillType = 0;

    static VogBarLook of(const CExcelRptCell& cell, double dWidth, double dHeight)
    {
        VogBarLook look;
        look.dWidth = dWidth;
        look.dHeight = dHeight;
        look.strValue = cell.GetValue();
        look.fMin = cell.getProgressbarMinValue();
        look.fMax = cell.getProgressbarMaxValue();
        look.nBgColor = cell.getProgressbarBgColor();
        look.nColor = cell.getProgressbarColor();
        look.nPlaceType = cell.getProgressbarPlaceType();
        look.nBarWidth = cell.getProgressbarWidth();
        look.nBarHeight = cell.getProgressbarHeight();
        look.nRadius = cell.getProgressbarBorderRadius();
        look.nFillType = cell.getProgressbarFillType();
        return look;
    }

    bool operator==(const VogBarLook& o) const
    {
        return dWidth == o.dWidth && dHeight == o.dHeight && strValue == o.strValue && fMin == o.fMin &&
               fMax == o.fMax && nBgColor == o.nBgColor && nColor == o.nColor && nPlaceType == o.nPlaceType &&
               nBarWidth == o.nBarWidth && nBarHeight == o.nBarHeight && nRadius == o.nRadius &&
               nFillType == o.nFillType;
    }
};

struct VogBarLookHash
{
    size_t operator()(const VogBarLook& look) const
    {
        size_t seed = std::hash<std::string>()(look.strValue);
        auto mix = [&seed](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
        mix(std::hash<double>()(look.dWidth));
        mix(std::hash<double>()(look.dHeight));
        mix(std::hash<float>()(look.fMin));
        mix(std::hash<float>()(look.fMax));
        mix(static_cast<size_t>(look.nBgColor));
        mix(static_cast<size_t>(look.nColor));
        mix(static_cast<size_t>(look.nPlaceType) << 32 ^ static_cast<size_t>(look.nFillType));
        mix(static_cast<size_t>(look.nBarWidth) << 32 ^ static_cast<size_t>(look.nBarHeight));
        mix(static_cast<size_t>(look.nRadius));
        return seed;
    }
};
