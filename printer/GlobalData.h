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
    // Limits on what the counts of a result file may make the reader allocate:
    // rows of all sections together, and columns of a sheet.
    long long resultMaxRows;
    long long resultMaxCols;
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

// Template colours carry no presence byte, and the painter fills an area only
// when its colour's top byte is set (result colours have it). A template
// background that asks to be opaque (BackStyle not 0) gets the byte on its way
// into the page objects; a transparent one (BackStyle 0) stays undrawn.
qint64 TemplateFillColor(qint64 nColor, long nBackStyle);

// The first printed page number a task asks for: the last parameter named
// exactly "StartPageNo", read as a number and truncated; below 1, or no number, is 1.
int ReadStartPageNo(const CRemoteReqConf& conf);

// Key of the task's row in the local data: a result's file name; for a template
// its key, else its URL as URL-safe Base64 with padding, so the same URL always
// finds the same row.
QString MakeTemplateKey(const CRemoteReqConf& conf);

// The longest job name, in UTF-8 bytes: the largest value an IPP request holds
// (a two-byte length; libcups's IPP_MAX_LENGTH), which the scheduler keeps
// whole. Past it libcups cannot send the request at all: it waits for the
// scheduler's answer until its own time-out and the job is refused.
constexpr int kJobNameMaxBytes = 32767;

// The name of a print job for a document title: the title up to
// kJobNameMaxBytes bytes of UTF-8, cut before the first character that does
// not fit whole (never inside a character or a surrogate pair). The PDF's
// Title keeps the whole title: a PDF string has no such limit.
QString JobName(const QString& strTitle);
