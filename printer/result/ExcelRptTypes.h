#pragma once
// Enumerations of the finished-result model. Values are stored as read from the
// result, with fixed 32-bit storage so that any code from the server is kept.

enum QjCellType : int {
    QjCellNormal = 0,    // "Cell"
    QjCellPicture = 1,   // "Pict"
    QjCellBias = 2,      // "Bias": diagonal header
    QjCellChart = 3,     // "Chart"
    QjCellBarcode = 5,   // "Barcode"
    QjCellHtml = 6       // "Html"
};

enum QjSectionType : int {
    QjSectionReportHeader = 0,
    QjSectionPageHeader = 1,
    QjSectionPageFooter = 2,
    QjSectionReportFooter = 3,
    QjSectionDetailHeader = 4,
    QjSectionDetailFooter = 5,
    QjSectionBody = 99
};

enum QjRegionType : int {
    QjRegionReportHeader = 0,
    QjRegionPageHeader = 1,
    QjRegionDetail = 2,
    QjRegionPageFooter = 3,
    QjRegionReportFooter = 4
};

// Which sheets of the result are printed.
enum QjContentRangeType : int {
    QjContentActiveSheet = 0,
    QjContentActiveAndMaster = 1,
    QjContentWorkbook = 2,
    QjContentSheetRange = 3,
    QjContentMasterOnly = 4
};

enum QjPageBreak : int { QjPageBreakNone = 0, QjPageBreakBefore = 1, QjPageBreakAfter = 2 };

// 40 is a combined report, assembled from parts of several sheets.
enum QjReportMode : int { QjReportModeCombined = 40 };

enum QjWebLayout : int {};
enum QjTabHeaderPosition : int {};
enum QjSheetType : int {};
enum QjSectionAlignType : int {};
// 0 normal; 1 HTML rendered by the server; 2 progress bar; 99 picture printed as its text.
enum QjCellContentDisplayMode : int {};
enum QjHtmlContentType : int {};
enum QjLinkType : int {};
enum QjOpenLinkType : int {};
enum QjFileType : int {};
enum QjReportExecTimeMode : int {};
enum QjReportType : int {};
enum QjSubmitType : int {};
