#include "GlobalData.h"

GlobalData::GlobalData()
    : minLogLevel(0)
{
}

const int PRINT_DPI = 96;
const int TWIP = 1440 / PRINT_DPI;
int StartPageNo = 1;
QString keyTempleta;
QString rawXml;
GlobalData globalData;

QColor UIntToQColor(const long& nColor, int nAlpha)
{
    return QColor(nColor & 0xFF, (nColor >> 8) & 0xFF, (nColor >> 16) & 0xFF, nAlpha);
}

QColor IntToQColor(int nColor)
{
    return UIntToQColor(nColor, 255);
}

int QColorToInt(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
