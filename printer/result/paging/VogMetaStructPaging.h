#pragma once
// Pager of a finished result: measures the printed sheets against the task's
// paper and cuts them into sheet pages (vertical, combined and horizontal
// paging, merged cells cut by page limits). One pager serves one paging run;
// the run fills the members below and the steps share them.

#include "model/CObjectArray.h"
#include "model/CVXPaper.h"
#include "model/pages/VXPObject.h"
#include "result/CExcelRptMeta.h"
#include "result/assembly/VogBarLook.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

class CVXRCache;
class Paper;
class VXPBase;
class VXPObject;
class VXPPage;
class VXPPicture;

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
    ~VogMetaStructPaging() override;

    // One whole paging run of the model into the page cache for the paper,
    // reported through VxEvents. bComplete (export): the run ends with a
    // progress of 100 instead of FirstPageComplete.
    void reportPaging(CExcelRptMeta* model, CVXRCache* pageCache, Paper* paper, bool bComplete);
    void sheetsPaging(CExcelRptSheets* sheets);
    // An empty list prints every sheet; otherwise only the names it holds.
    static bool IsPrintRequired(const QString& sheetName, const QVector<QString>& names);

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

    // Page assembly: every sheet page of the current page list becomes one
    // page in the cache. The background pair is owned by the pager.
    void addPages(CExcelRptSheets* sheets, VXPPicture* colorBackground, VXPPicture* pictureBackground);
    void createNewPage(VXPPicture* unusedColor, VXPPicture* unusedPicture);
    void addSheetBG(CExcelRptSheet* sheet, VXPPicture*& colorBackground, VXPPicture*& pictureBackground);
    void addRow(int first, int last, int& y, CExcelRptSheet* sheet, const CExcelRptSection* section,
                CExcelRptSheetPageSection* pageSection);
    void addSectionAlignCell(CExcelRptCellBase1* cell, double height);
    void addFloatElement(CExcelRptSheet* sheet);
    static VXPObject* getVXObject(CObjectArray<VXPBase*>* objects, const QByteArray& cellName);

    // Keeps an image drawn for a picture of the current page with that page,
    // so it is freed with the page; null when no page is being assembled.
    QImage* keepImage(std::unique_ptr<QImage> image);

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
    // The page being assembled; it keeps the images this run draws or scales
    // for its pictures (diagonal headers, progress bars, charts, colour
    // backgrounds), so re-paging frees them with the old pages.
    VXPPage* page = nullptr;   // owned by the cache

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

    void addBarImage(const CExcelRptCell& cell, double width, double height, const VXPObject& text,
                     VXPPicture& bar);
    // A new text object with the cell style's borders, background (when the
    // cell prints it) and text settings at the current zoom.
    VXPObject* newStyledText(const CStyle& style, bool printBg);
    // Assembly helpers.
    QVector<QString> printedSheetNames() const;
    void measureAndPage(const QVector<QString>& printed);
    void addSectionRows(CExcelRptSheet* sheet, CExcelRptSheetPage* sheetPage, QjSectionType type);
    bool endsSheet(const CExcelRptSheet* sheet, const CExcelRptSheetPageSection* pageSection) const;
    bool holdsSheetEndFooter(const CExcelRptSheet* sheet, CExcelRptSheetPage* sheetPage) const;

    QHash<const CExcelRptSheet*, SheetMetrics> m_sheetMetrics;
    // The background pair of the latest addPages and a page the cache refused
    // (after a cancel): ours to free.
    std::vector<std::unique_ptr<VXPPicture>> m_backgrounds;
    std::unique_ptr<VXPPage> m_refusedPage;
    std::shared_ptr<QImage> m_colorImage;   // of the colour background; pages showing it share it
    QHash<QString, std::shared_ptr<QImage>> m_barImages;   // by CProgressBarImage::shareKey
    // The same images by the bars' own values, looked up first.
    std::unordered_map<VogBarLook, std::shared_ptr<QImage>, VogBarLookHash> m_barLooks;
    // Text objects styled once per style, background switch and zoom of a
    // run; a cell's text object is a copy, sharing their property blocks.
    std::map<std::tuple<const CStyle*, bool, double>, std::unique_ptr<VXPObject>> m_styledTexts;
};
