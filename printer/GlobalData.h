#pragma once
// Process-wide values of the print client.

#include "VogConstants.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>

class CRemoteReqConf;

// Process-wide settings and font lists; plain fields, no behaviour.
class GlobalData
{
public:
    GlobalData();

    QStringList fontFamilies;   // system families, then one per loaded application font file
    QSet<QString> missingFonts;   // font names the renderer did not find
    int minLogLevel;            // lowest QtMsgType the day log writes
    QString positionXml;        // edited-object layout ("objects") of the customised configuration
};

extern const int PRINT_DPI;   // pixels per inch of print objects
extern const int TWIP;        // twips per pixel: 1440 / PRINT_DPI
extern int StartPageNo;       // number of the first printed page
extern QString keyTempleta;   // key of the current template's local data
extern QString rawXml;        // layout of the first page as first transformed
extern GlobalData globalData;

// Colours are 0x00BBGGRR: red in the low byte. Bits above 23 are ignored.
QColor UIntToQColor(const long& nColor, int nAlpha);
QColor IntToQColor(int nColor);
int QColorToInt(const QColor& color);

// The first printed page number a task asks for: the last parameter named
// exactly "StartPageNo", read as a number and truncated; below 1, or no number, is 1.
int ReadStartPageNo(const CRemoteReqConf& conf);

// Key of the task's row in the local data: a result's file name; for a template
// its key, else its URL as URL-safe Base64 with padding, so the same URL always
// finds the same row.
QString MakeTemplateKey(const CRemoteReqConf& conf);
