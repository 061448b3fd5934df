/*
 * Holds the tree from which a sheet is measured and cut into pages: a sheet owns sections, a
 * section owns rows and a row owns cells. Columns are kept once per sheet beside the sections, so
 * a width is asked of the sheet but a height of one section's row list. Pointers to the meta
 * object run the other way and are borrowed, and a section has to be given its own before heights
 * can follow the paging type. The owning classes forbid copying, since their destructors delete
 * through raw pointers.
 */
#pragma once
// Sheets of a result: columns, sections of rows, floating images, paper and the
// page lists the pager fills. Widths and heights are pixels at PRINT_DPI.

#include "CExcelRptCell.h"
#include "CExcelRptSheetPage.h"
#include "CFloatElement.h"
#include "ExcelRptTypes.h"
#include "OwnedList.h"

#include <string>

// Declared, not included, because CExcelRptMeta.h includes this header and the two would otherwise
// include each other. Pointers need no more than the name; the destructor that deletes the paper
// sits in the .cpp file, where the full type is known.
class CExcelRptMeta;
class CVXPaper;

// The cells of a row, in document order; owned.
class CExcelRptCells : public OwnedList<CExcelRptCellBase1>
{
};

class CExcelRptRow
{
public:
    // Both lists exist from the start, so GetCells() is not null and GetCell() can walk the list
    // without a test.
    CExcelRptRow() : m_pCells(new CExcelRptCells), m_pSpanCells(new CExcelRptCells) {}
    virtual ~CExcelRptRow();
    CExcelRptRow(const CExcelRptRow&) = delete;
    CExcelRptRow& operator=(const CExcelRptRow&) = delete;

    // The first cell of the row at that column, or null.
    CExcelRptCellBase1* GetCell(long long nCol) const;
    // The row keeps ownership of the list and of the cells in it.
    CExcelRptCells* GetCells() const { return m_pCells; }

    // Leaves the original height alone: after SetHeightOriginal(20) and SetHeight(35), GetHeight()
    // gives 35 and GetHeightOriginal() gives 20. The order matters, as a later SetHeightOriginal()
    // overwrites the adjusted height too.
    void SetHeight(double dHeight) { m_dHeight = dHeight; }
    double GetHeight() const { return m_dHeight; }
    // Sets the height as well.
    void SetHeightOriginal(double dHeight) { m_dHeight = m_dHeightOriginal = dHeight; }
    double GetHeightOriginal() const { return m_dHeightOriginal; }
    // Only stored: SetHeight() does not apply the limit, so code that grows a row has to compare
    // with it first.
    void SetMaxHeight(long long nHeight) { m_nMaxHeight = nHeight; }
    long long GetMaxHeight() const { return m_nMaxHeight; }   // 0: no limit
    void SetPageBreak(const QjPageBreak& eBreak) { m_ePageBreak = eBreak; }
    QjPageBreak GetPageBreak() const { return m_ePageBreak; }
    void SetHide(bool bHide) { m_bHide = bHide; }
    bool GetHide() const { return m_bHide; }
    void SetStyleId(const std::string& strId) { m_strStyleId = strId; }
    std::string GetStyleId() const { return m_strStyleId; }
    void SetHasBottom(bool bHas) { m_bHasBottom = bHas; }
    bool GetHasBottom() const { return m_bHasBottom; }
    // A number kept with the row, 0 until set. CExcelRptSection::GetRow() goes by list position
    // and does not consult it.
    void SetRow(long long nRow) { m_nRow = nRow; }
    long long GetRow() const { return m_nRow; }
    void SetPrintHide(bool bHide) { m_bPrintHide = bHide; }
    bool GetPrintHide() const { return m_bPrintHide; }
    void SetAdaptiveHeight(bool bAdaptive) { m_bAdaptiveHeight = bAdaptive; }
    bool GetAdaptiveHeight() const { return m_bAdaptiveHeight; }

private:
    double m_dHeight = 0.0;
    double m_dHeightOriginal = 0.0;
    long long m_nMaxHeight = 0;
    QjPageBreak m_ePageBreak = QjPageBreakNone;
    bool m_bHide = false;
    CExcelRptCells* m_pCells;   // owned
    std::string m_strStyleId;
    bool m_bHasBottom = false;
    long long m_nRow = 0;
    CExcelRptCells* m_pSpanCells;   // owned; nothing fills it
    bool m_bPrintHide = false;
    bool m_bAdaptiveHeight = false;
};

class CExcelRptRows : public OwnedList<CExcelRptRow>
{
public:
    // Hands the row over to the list, which deletes it later, so the same row must not be added to
    // a second list.
    virtual void Add(CExcelRptRow* pRow) { append(pRow); }

    // Height of a cell spanning nCount rows from row nFirst (1-based), without
    // hidden rows, and without print-hidden ones when the client cuts the pages.
    double GetCellHeight(long long nFirst, long long nCount) const;

    void SetExcelRptMeta(CExcelRptMeta* pMeta) { m_pMeta = pMeta; }

private:
    // While this is null, GetCellHeight() cannot learn the paging type and counts print-hidden
    // rows as visible ones.
    CExcelRptMeta* m_pMeta = nullptr;   // not owned
};

class CExcelRptSection
{
public:
    CExcelRptSection() : m_pRows(new CExcelRptRows) {}
    virtual ~CExcelRptSection() { delete m_pRows; }
    virtual QjSectionType GetLongTag() const { return m_eSectionType; }
    CExcelRptSection(const CExcelRptSection&) = delete;
    CExcelRptSection& operator=(const CExcelRptSection&) = delete;

    void SetSectionType(const QjSectionType& eType) { m_eSectionType = eType; }
    QjSectionType GetSectionType() const { return m_eSectionType; }
    // Independent of the number of rows actually held. With a count of 5 and 3 rows in the list,
    // GetRow(4) returns null, so a loop up to this count has to test each row.
    void SetRowCount(long long nCount) { m_nRowCount = nCount; }
    long long GetRowCount() const { return m_nRowCount; }
    CExcelRptRows* GetRows() const { return m_pRows; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool GetVisible() const { return m_bVisible; }
    void SetExcelRptMeta(CExcelRptMeta* pMeta);

    CExcelRptRow* GetRow(long long nRow) const;   // 1-based; null outside the list
    double GetRowHeight(long long nRow) const;

private:
    // A section whose type was never set passes for the report header, and GetSection() would
    // return it if it came first.
    QjSectionType m_eSectionType = QjSectionReportHeader;
    long long m_nRowCount = 0;   // declared in the result
    CExcelRptRows* m_pRows;      // owned
    bool m_bVisible = true;
    CExcelRptMeta* m_pMeta = nullptr;   // not owned
};

class CExcelRptSections : public OwnedList<CExcelRptSection>
{
public:
    // Returns the first section of the type, or null if there is none; a second one of the same
    // type can be reached only by walking the list.
    CExcelRptSection* GetSection(const QjSectionType& eType) const;
};

class CExcelRptCol
{
public:
    CExcelRptCol() = default;
    virtual ~CExcelRptCol() = default;

    void SetIndex(long long nIndex) { m_nIndex = nIndex; }
    long long GetIndex() const { return m_nIndex; }
    void SetWidth(double dWidth) { m_dWidth = dWidth; }
    double GetWidth() const { return m_dWidth; }
    // Neither limit acts on SetWidth(), which stores its argument unchanged; code that adapts a
    // width has to apply them itself.
    void SetMinWidth(long long nWidth) { m_nMinWidth = nWidth; }
    long long GetMinWidth() const { return m_nMinWidth; }
    void SetMaxWidth(long long nWidth) { m_nMaxWidth = nWidth; }
    long long GetMaxWidth() const { return m_nMaxWidth; }
    void SetHide(bool bHide) { m_bHide = bHide; }
    bool GetHide() const { return m_bHide; }
    void SetAdaptiveWidth(bool bAdaptive) { m_bAdaptiveWidth = bAdaptive; }
    bool GetAdaptiveWidth() const { return m_bAdaptiveWidth; }
    // Does not affect GetCellWidth(), which leaves out only columns with the hide flag. A column
    // hidden just for print still adds its width there.
    void SetPrintHide(bool bHide) { m_bPrintHide = bHide; }
    bool GetPrintHide() const { return m_bPrintHide; }
    void SetIsExport(bool bExport) { m_bIsExport = bExport; }
    bool GetIsExport() const { return m_bIsExport; }

private:
    long long m_nIndex = 0;
    // Counts for a column that never gets a width: three such visible columns make GetCellWidth(1,
    // 3) return 195.0.
    double m_dWidth = 65.0;
    long long m_nMinWidth = 0;
    long long m_nMaxWidth = 0;
    bool m_bHide = false;
    bool m_bAdaptiveWidth = false;
    bool m_bPrintHide = false;
    bool m_bIsExport = true;
};

class CExcelRptCols : public OwnedList<CExcelRptCol>
{
};

// The older page list that results and sheets make and delete; nothing fills it.
class CExcelRptPages
{
public:
    explicit CExcelRptPages(CExcelRptMeta* pMeta) : m_pMeta(pMeta) {}

private:
    CExcelRptMeta* m_pMeta;   // not owned
    long long m_nPageRows = 0;
    double m_dPaperHeight = 0.0;
    double m_dPaperWidth = 0.0;
    int m_nPrintOrderType = 0;
    bool m_bHPaging = false;
    long long m_nHPageCount = 1;
    bool m_bRePaging = false;
};

class CExcelRptSheet
{
public:
    explicit CExcelRptSheet(CExcelRptMeta* pMeta);
    virtual ~CExcelRptSheet();
    virtual std::string GetBSTRTag1() const { return m_strName; }
    virtual long long GetLongTag() const { return m_nIndex; }
    CExcelRptSheet(const CExcelRptSheet&) = delete;
    CExcelRptSheet& operator=(const CExcelRptSheet&) = delete;

    CExcelRptSections* GetSections() const { return m_pSections; }
    // Passes on the null of a missing section, so test the result before asking it for rows.
    CExcelRptSection* GetSection(const QjSectionType& eType) const { return m_pSections->GetSection(eType); }
    CExcelRptCols* GetCols() const { return m_pCols; }
    CExcelRptCol* GetCol(int nIndex) const;
    // Width of a cell spanning nCount columns from column nFirst (1-based); 0.0
    // when the range leaves the column list. Hidden columns do not count.
    double GetCellWidth(long long nFirst, long long nCount) const;
    CFloatElements* GetFloatElements() const { return m_pFloatElements; }
    // Made by the constructor and deleted with the sheet. Callers need model/CVXPaper.h to use it,
    // because this header only declares the type.
    CVXPaper* GetVXPaper() const { return m_pPaper; }
    // Not const, because the first call creates the list and hands it the sheet's meta pointer;
    // later calls return the same list.
    CExcelRptSheetPages* GetSheetPages();
    CExcelRptCombinedPages* GetExcelRptCombinedPages();
    CExcelRptCombinedRegions* GetExcelRptCombinedRegions();

    // Takes the string by value and moves it in, so a temporary is stored without another copy of
    // its characters.
    void SetName(std::string strName) { m_strName = std::move(strName); }
    std::string GetName() const { return m_strName; }
    void SetType(const QjSheetType& eType) { m_eType = eType; }
    QjSheetType GetType() const { return m_eType; }
    void SetMaxCols(long long nCols) { m_nMaxCols = nCols; }
    long long GetMaxCols() const { return m_nMaxCols; }
    void SetLockCol(long long nCols) { m_nLockCol = nCols; }
    long long GetLockCol() const { return m_nLockCol; }
    void SetLockRow(long long nRows) { m_nLockRow = nRows; }
    long long GetLockRow() const { return m_nLockRow; }
    void SetHide(bool bHide) { m_bHide = bHide; }
    bool GetHide() const { return m_bHide; }
    void SetWirteable(bool bWriteable) { m_bWriteable = bWriteable; }
    bool GetWirteable() const { return m_bWriteable; }
    void SetShowColRowHeader(bool bShow) { m_bShowColRowHeader = bShow; }
    bool GetShowColRowHeader() const { return m_bShowColRowHeader; }
    void SetExportBg(bool bExport) { m_bExportBg = bExport; }
    bool GetExportBg() const { return m_bExportBg; }
    void SetPrintBg(bool bPrint) { m_bPrintBg = bPrint; }
    bool GetPrintBg() const { return m_bPrintBg; }
    void SetRuned(bool bRuned) { m_bRuned = bRuned; }
    bool GetRuned() const { return m_bRuned; }
    void SetStyleId(std::string strId) { m_strStyleId = std::move(strId); }
    std::string GetStyleId() const { return m_strStyleId; }
    void SetTabStyleId(std::string strId) { m_strTabStyleId = std::move(strId); }
    std::string GetTabStyleId() const { return m_strTabStyleId; }

private:
    // Null until its getter runs. The destructor deletes it either way, since deleting null does
    // nothing.
    CExcelRptSheetPages* m_pSheetPages = nullptr;   // owned, made on first use
    CExcelRptSections* m_pSections;                 // owned
    CExcelRptCols* m_pCols;                         // owned
    CFloatElements* m_pFloatElements;               // owned
    std::string m_strName;
    QjSheetType m_eType = static_cast<QjSheetType>(0);
    // Kept apart from the column list: GetCellWidth() checks its range against the size of the
    // list, not against this number.
    long long m_nMaxCols = 0;   // expanded column count
    long long m_nIndex = 0;
    long long m_nLockCol = 0;
    long long m_nLockRow = 0;
    bool m_bHide = false;
    bool m_bWriteable = false;
    bool m_bShowColRowHeader = false;
    bool m_bExportBg = true;
    bool m_bPrintBg = true;
    bool m_bRuned = true;
    CExcelRptCombinedPages* m_pCombinedPages = nullptr;       // owned, made on first use
    CExcelRptCombinedRegions* m_pCombinedRegions = nullptr;   // owned, made on first use
    CExcelRptPages* m_pOldPages;                              // owned
    // Given once to the constructor and used again when the page list is made, so the meta object
    // has to outlive the sheet.
    CExcelRptMeta* m_pMeta;                                   // not owned
    CVXPaper* m_pPaper;                                       // owned
    std::string m_strStyleId;
    std::string m_strTabStyleId;
};

// Names need not be unique in this list: CExcelRptResult::GetSheet() returns the first match,
// which leaves a later sheet of the same name reachable only by walking the list.
class CExcelRptSheets : public OwnedList<CExcelRptSheet>
{
};
