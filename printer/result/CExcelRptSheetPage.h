#pragma once
// Printed pages of a result before assembly: server pages, client pages and
// the regions and pages of a combined report.

#include "ExcelRptTypes.h"
#include "OwnedList.h"

#include <string>
#include <vector>

// One piece of a merged cell on one page section.
struct _SpanCell
{
    long long col = 0;         // column at which the piece is placed
    long long sourceCol = 0;   // column of the region's origin cell
    long long sourceRow = 0;   // row of the origin cell in the section
    long long rowSpan = 0;     // rows covered on this page section
    long long colSpan = 0;     // columns covered on this page section
    long long reserved = 0;
    bool isOrigin = false;     // false: continuation of a region that starts off the page section
    bool reservedFlag = false;
    int fromServer = 0;        // 1 read from the result, 0 computed by the pager
};

// The pieces of one row of a page section; owns them.
struct _SpanCellsRow
{
    _SpanCellsRow() = default;
    ~_SpanCellsRow();
    _SpanCellsRow(const _SpanCellsRow&) = delete;
    _SpanCellsRow& operator=(const _SpanCellsRow&) = delete;

    std::vector<_SpanCell*> cells;
    long long row = 0;
    void* reserved = nullptr;
};

class CExcelRptSheetPageSection
{
public:
    CExcelRptSheetPageSection() = default;
    virtual QjSectionType GetLongTag() const { return m_eSectionType; }
    virtual ~CExcelRptSheetPageSection();
    CExcelRptSheetPageSection(const CExcelRptSheetPageSection&) = delete;
    CExcelRptSheetPageSection& operator=(const CExcelRptSheetPageSection&) = delete;

    // Takes the source's names and ranges and deep copies of its pieces.
    void Copy(const CExcelRptSheetPageSection& source);

    void SetSectionType(const QjSectionType& eType) { m_eSectionType = eType; }
    QjSectionType GetSectionType() const { return m_eSectionType; }
    void SetStartRow(long long nRow) { m_nStartRow = nRow; }
    long long GetStartRow() const { return m_nStartRow; }
    void SetEndRow(long long nRow) { m_nEndRow = nRow; }
    long long GetEndRow() const { return m_nEndRow; }
    void SetStartCol(long long nCol) { m_nStartCol = nCol; }
    long long GetStartCol() const { return m_nStartCol; }
    void SetEndCol(long long nCol) { m_nEndCol = nCol; }
    long long GetEndCol() const { return m_nEndCol; }
    void SetSheetName(const std::string& strName) { m_strSheetName = strName; }
    std::string GetSheetName() const { return m_strSheetName; }
    std::vector<_SpanCellsRow*>& GetSpanCellArray() { return m_spanCells; }
    const std::vector<_SpanCellsRow*>& GetSpanCellArray() const { return m_spanCells; }

    // The piece at row and column, appended (zeroed) when there is none yet.
    _SpanCell* FindOrAddSpanCell(long long nRow, long long nCol);

private:
    void DeleteSpanCells();

    QjSectionType m_eSectionType = QjSectionReportHeader;
    long long m_nStartRow = 0;   // inclusive; end before start is an empty range
    long long m_nEndRow = 0;
    long long m_nStartCol = 0;
    long long m_nEndCol = 0;
    std::string m_strSheetName;
    std::vector<_SpanCellsRow*> m_spanCells;   // owned; one entry per row number
};

class CExcelRptSheetPageSections : public OwnedList<CExcelRptSheetPageSection>
{
};

class CExcelRptSheetPage
{
public:
    CExcelRptSheetPage() : m_pSections(new CExcelRptSheetPageSections) {}
    virtual ~CExcelRptSheetPage() { delete m_pSections; }
    // ppPage: a page to copy into, or a null page pointer to fill with a new page.
    virtual void CloneTo(void** ppPage) const;
    CExcelRptSheetPage(const CExcelRptSheetPage&) = delete;
    CExcelRptSheetPage& operator=(const CExcelRptSheetPage&) = delete;

    CExcelRptSheetPageSections* GetSheetPageSections();
    CExcelRptSheetPageSection* GetSheetPageSection(const QjSectionType& eType) const;
    // Whether a section of the sheet of that name lies on the page.
    bool HoldsSheet(const std::string& strName);
    // Replaces the sections by deep copies of the source's; isBandCopy stays.
    void Copy(const CExcelRptSheetPage& source);

    bool isBandCopy = false;   // a copy for the second or a later column band

private:
    CExcelRptSheetPageSections* m_pSections;   // owned
};

class CExcelRptMeta;

class CExcelRptSheetPages : public OwnedList<CExcelRptSheetPage>
{
public:
    explicit CExcelRptSheetPages(CExcelRptMeta* pMeta = nullptr) : m_pMeta(pMeta) {}
    void RemoveAll() { DeleteAll(); }

private:
    CExcelRptMeta* m_pMeta;   // not owned
};

class CExcelRptCombinedPageSection
{
public:
    CExcelRptCombinedPageSection() = default;
    virtual ~CExcelRptCombinedPageSection() = default;
    virtual QjSectionType GetLongTag() const { return m_eSectionType; }

    void SetSectionType(const QjSectionType& eType) { m_eSectionType = eType; }
    QjSectionType GetSectionType() const { return m_eSectionType; }
    void SetSheetPageNO(long long nPage) { m_nSheetPageNo = nPage; }
    long long GetSheetPageNO() const { return m_nSheetPageNo; }   // 1-based server page of the sheet
    void SetSheetName(const std::string& strName) { m_strSheetName = strName; }
    std::string GetSheetName() const { return m_strSheetName; }

private:
    QjSectionType m_eSectionType = QjSectionReportHeader;
    long long m_nSheetPageNo = 0;
    std::string m_strSheetName;
};

class CExcelRptCombinedPage
{
public:
    CExcelRptCombinedPage() = default;
    virtual ~CExcelRptCombinedPage();
    CExcelRptCombinedPage(const CExcelRptCombinedPage&) = delete;
    CExcelRptCombinedPage& operator=(const CExcelRptCombinedPage&) = delete;

    // The setters take ownership and delete the slot held before.
    CExcelRptCombinedPageSection* GetReportHeader() const { return m_pReportHeader; }
    void SetReportHeader(CExcelRptCombinedPageSection* p) { Replace(m_pReportHeader, p); }
    CExcelRptCombinedPageSection* GetPageHeader() const { return m_pPageHeader; }
    void SetPageHeader(CExcelRptCombinedPageSection* p) { Replace(m_pPageHeader, p); }
    CExcelRptCombinedPageSection* GetDetail() const { return m_pDetail; }
    void SetDetail(CExcelRptCombinedPageSection* p) { Replace(m_pDetail, p); }
    CExcelRptCombinedPageSection* GetPageFooter() const { return m_pPageFooter; }
    void SetPageFooter(CExcelRptCombinedPageSection* p) { Replace(m_pPageFooter, p); }
    CExcelRptCombinedPageSection* GetReportFooter() const { return m_pReportFooter; }
    void SetReportFooter(CExcelRptCombinedPageSection* p) { Replace(m_pReportFooter, p); }
    bool GetLastPageWithDetailArea() const { return m_bLastPageWithDetailArea; }
    void SetLastPageWithDetailArea(bool bLast) { m_bLastPageWithDetailArea = bLast; }

private:
    static void Replace(CExcelRptCombinedPageSection*& pSlot, CExcelRptCombinedPageSection* pNew);

    CExcelRptCombinedPageSection* m_pReportHeader = nullptr;
    CExcelRptCombinedPageSection* m_pPageHeader = nullptr;
    CExcelRptCombinedPageSection* m_pDetail = nullptr;
    CExcelRptCombinedPageSection* m_pPageFooter = nullptr;
    CExcelRptCombinedPageSection* m_pReportFooter = nullptr;
    bool m_bLastPageWithDetailArea = false;   // the page footer may follow the report footer
};

class CExcelRptCombinedPages : public OwnedList<CExcelRptCombinedPage>
{
};

class CExcelRptCombinedRegion
{
public:
    CExcelRptCombinedRegion() = default;
    virtual ~CExcelRptCombinedRegion() = default;
    virtual QjRegionType GetLongTag() const { return m_eRegionType; }

    void SetRegionType(const QjRegionType& eType) { m_eRegionType = eType; }
    QjRegionType GetRegionType() const { return m_eRegionType; }
    void SetSheetName(const std::string& strName) { m_strSheetName = strName; }
    std::string GetSheetName() const { return m_strSheetName; }

private:
    QjRegionType m_eRegionType = QjRegionReportHeader;
    std::string m_strSheetName;
};

class CExcelRptCombinedRegions : public OwnedList<CExcelRptCombinedRegion>
{
public:
    CExcelRptCombinedRegion* GetRegion(const QjRegionType& eType) const;
};
