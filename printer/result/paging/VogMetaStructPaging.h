#pragma once
// Pager of a finished result: measures the printed sheets against the task's
// paper and cuts them into sheet pages (vertical, combined and horizontal
// paging, merged cells cut by page limits). One pager serves one paging run;
// the run fills the members below and the steps share them.

#include "model/CObjectArray.h"
#include "model/CVXPaper.h"
#include "result/CExcelRptMeta.h"

#include <QHash>
#include <QImage>
#include <QObject>

#include <memory>
#include <vector>

class CVXRCache;
class VXPBase;

class VogMetaStructPaging : public QObject
{
public:
    // What measurement found for one sheet. Kept per sheet so that every sheet
    // is paged and assembled with its own zoom, frozen panes and background switch.
    struct SheetMetrics
    {
        double zoom = 1.0;
        int lockCol = 0;
        int lockRow = 0;
        bool printBackground = true;
    };
    using Band = std::pair<long long, long long>;   // first and last sheet column

    explicit VogMetaStructPaging(QObject* parent = nullptr);
    ~VogMetaStructPaging() override = default;

    // Measurement of one printed sheet, in this order.
    void calcColsWidth(CExcelRptSheet* sheet);
    void calcSheetWidthZoom(CExcelRptSheet* sheet);
    void calcRowsHeight(CExcelRptSheet* sheet);
    void calcCellAutoZoom(CExcelRptSheet* sheet);

    // Vertical and combined paging.
    void calcVPageing(CExcelRptSheet* sheet, int& height);
    void calcSectionPageing(CExcelRptSheet* sheet, CExcelRptSheetPages* pages, const CExcelRptSection* section,
                            int& height);
    void calcCombinedVPageing();
    void CombinedSheetPaging(CExcelRptSheet* sheet, CExcelRptCombinedPageSection* slot);

    // Horizontal paging and merged cells cut by page limits.
    void calcHPageing(CExcelRptSheet* sheet);
    std::vector<Band> calcColumnBands(const CExcelRptSheet* sheet) const;
    void clacCrossPageCell(CExcelRptSheet* sheet);

    // Makes the sheet's measured values current (zoom, lockCol, lockRow,
    // sheetPrintBackground); every step calls it for the sheet it works on,
    // and page assembly calls it for the sheet of each page section.
    void useSheet(const CExcelRptSheet* sheet);

    // Cell emission: the page objects of one cell at yCursor, appended to
    // pageObjects. Left and width are zoomed pixels, height is not.
    void addCell(CExcelRptCellBase1* cell, double left, double width, double height);
    SheetMetrics& sheetMetrics(const CExcelRptSheet* sheet);

    CExcelRptMeta* meta = nullptr;   // not owned
    CVXRCache* cache = nullptr;      // not owned
    long long availableWidth = 0;    // pixels
    long long availableHeight = 0;
    long long paperWidth = 0;
    long long paperHeight = 0;
    bool hideZero = false;
    bool printBackground = true;
    bool sheetPrintBackground = true;   // of the current sheet
    bool pageFooterAfterReportFooter = false;
    bool batchPrint = false;
    int yCursor = 10;   // pixels; top of the next row on the page being assembled
    int pageCount = 0;
    CObjectArray<VXPBase*>* pageObjects = nullptr;   // not owned
    double zoom = 1.0;                               // of the current sheet
    bool horizontalPaging = false;
    int printOrderType = QjPrintOrderPageThenColumns;
    int lockCol = 0;   // of the current sheet
    int lockRow = 0;
    int pagingType = QjPagingByHeight;
    CExcelRptResult* result = nullptr;                 // not owned
    CExcelRptSheetPage* currentSheetPage = nullptr;   // owned by its page list
    int mode = 0;
    // Images this run drew or scaled (diagonal headers, progress bars, charts):
    // pictures only point at them, so they live and die with the pager.
    std::vector<std::unique_ptr<QImage>> runImages;

private:
    CExcelRptSheetPages* pagesOfType() const;
    CExcelRptSheetPage* newSheetPage(CExcelRptSheetPages* pages);
    CExcelRptSheetPageSection* appendSection(CExcelRptSheet* sheet, CExcelRptSheetPage* page, QjSectionType type,
                                             long long startRow, long long endRow) const;
    void addPageHeaderFooterMarkers(CExcelRptSheet* sheet, CExcelRptSheetPages* pages);
    void addWholeSheetPage(CExcelRptSheet* sheet, CExcelRptSheetPages* pages);
    void restoreColumns(CExcelRptSheet* sheet, CExcelRptSheetPages* pages);
    void clacCrossPageOneCell(class VogCellIndex& index, CExcelRptSheetPageSection* pageSection,
                              const CExcelRptSection* section, int a, int b, int c, int d, int i, int j);

    QHash<const CExcelRptSheet*, SheetMetrics> m_sheetMetrics;
};
