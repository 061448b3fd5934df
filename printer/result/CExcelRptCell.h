/*
 * Keeps the data of one grid cell behind a common virtual interface, so that a row can hold mixed
 * kinds in one list. The root stores position, span, kind and display flags and answers text
 * questions with empty strings; the next layer stores name, value, text and style id, and the
 * concrete kinds add what they alone need. Code that creates a cell also has to set its kind,
 * since the class does not imply it. Asking for a link can create that record even through a const
 * getter, and the record lives only as long as its cell.
 */
#pragma once
// Cells of a result sheet's rows, in six kinds, and the records every cell owns.

#include "ExcelRptTypes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

// Link settings of a cell; made and deleted with every cell, filled by nothing here.
class CExcelRptCellLinkWriteMode
{
public:
    // Starts at enumerator value 1 while the two fields after it start at 0, so the initialiser
    // has to stay: plain value initialisation would give 0.
    QjReportExecTimeMode m_eReportMode = static_cast<QjReportExecTimeMode>(1);
    QjReportType m_eReportType = static_cast<QjReportType>(0);
    QjSubmitType m_eSubmitType = static_cast<QjSubmitType>(0);
    bool m_bAutoClose = false;
    bool m_bAutoRefresh = false;
    bool m_bSubmitCheck = false;
};

class CExcelRptCellLink
{
public:
    CExcelRptCellLink() = default;
    ~CExcelRptCellLink() { delete m_pWriteMode; }
    // Copying is off because the destructor deletes m_pWriteMode: two copies would hold one
    // pointer and delete it twice. The pointer starts null, and deleting null does nothing, so a
    // link without write settings needs no check.
    CExcelRptCellLink(const CExcelRptCellLink&) = delete;
    CExcelRptCellLink& operator=(const CExcelRptCellLink&) = delete;

    QjLinkType m_eLinkType = static_cast<QjLinkType>(1);
    QjOpenLinkType m_eOpenType = static_cast<QjOpenLinkType>(0);
    bool m_bAutoRefresh = false;
    std::string m_strFileName;
    std::string m_strFileDisplayName;
    QjFileType m_eFileType = static_cast<QjFileType>(0);
    std::string m_strSchemeName;
    std::string m_strSchemeDisplayName;
    std::string m_strCommand;
    std::string m_strVariants;
    std::string m_strDisabledParams;
    // Reads as 1024 by 768 until a size is assigned, so an unset size cannot be told from one set
    // to exactly these numbers.
    long long m_nWindowWidth = 1024;
    long long m_nWindowHeight = 768;
    CExcelRptCellLinkWriteMode* m_pWriteMode = nullptr;   // owned when present
};

// Made and deleted with every cell; the plain cell keeps its own bar settings.
class CExcelRptCellProgressbar
{
public:
    // The numbers start at 0 here, unlike the plain cell's BarSettings, whose maximum starts at
    // 100 and whose width and height start at 15. The two records are stored apart, so writing one
    // leaves the other unchanged.
    float m_fMaxValue = 0.0f;
    float m_fMinValue = 0.0f;
    float m_fUnitValue = 0.0f;
    unsigned long long m_nBgColor = 0;
    unsigned long long m_nColor = 0;
    int m_nPlaceType = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bShowLabel = true;
};

// Root of the cells: the virtual interface all kinds share. Cells are owned and
// deleted as CExcelRptCellBase1, whose destructor is the first virtual one.
class CExcelRptCellBase
{
public:
    // These defaults drop what they are given and answer with an empty string or false, so callers
    // need not know the kind first. A kind that does not override a pair loses the value without
    // an error: SetFormula() on an HTML cell stores nothing, and GetFormula() then returns an
    // empty string.
    virtual void SetName(const std::string&) {}
    virtual std::string GetName() const { return std::string(); }
    virtual void SetAlias(const std::string&) {}
    virtual std::string GetAlias() const { return std::string(); }
    virtual void SetValue(const std::string&) {}
    virtual std::string GetValue() const { return std::string(); }
    virtual void SetText(const std::string&) {}
    virtual std::string GetText() const { return std::string(); }
    virtual void SetHasText(bool) {}
    virtual bool GetHasText() const { return false; }
    virtual void SetFormula(const std::string&) {}
    virtual std::string GetFormula() const { return std::string(); }
    virtual void SetStyleId(const std::string&) {}
    // Answers "Default" rather than an empty string, the same id that CExcelRptCellBase1 holds
    // until another is set, so a style lookup treats both alike.
    virtual std::string GetStyleId() const { return std::string("Default"); }
    virtual std::string GetRealValue() const { return std::string(); }
    // Null here and for charts, so code working through the base has to test the result before
    // using it.
    virtual CExcelRptCellLink* GetCellLink() const { return nullptr; }
    virtual bool IsDefault() const { return m_eCellType == QjCellNormal; }
    virtual bool IsEmptyCell() const { return true; }

    // Changes only the stored kind, not the class of the object. The kind starts as QjCellNormal,
    // and the defaulted constructors of the HTML, picture, chart, CExcelRptCellBias and barcode
    // classes pass no other, so the creating code has to set it here. Code that casts by
    // GetCellType() relies on the two agreeing.
    void SetCellType(const QjCellType& eType) { m_eCellType = eType; }
    QjCellType GetCellType() const { return m_eCellType; }
    void SetCol(long long nCol) { m_nCol = nCol; }
    long long GetCol() const { return m_nCol; }
    void setRow(long long nRow) { m_nRow = nRow; }
    long long getRow() const { return m_nRow; }
    void SetSpanRows(long long nSpan) { m_nSpanRows = nSpan; }
    long long GetSpanRows() const { return m_nSpanRows; }
    void SetSpanCols(long long nSpan) { m_nSpanCols = nSpan; }
    long long GetSpanCols() const { return m_nSpanCols; }
    void SetHide(bool bHide) { m_bHide = bHide; }
    bool GetHide() const { return m_bHide; }
    void SetPrintBg(bool bPrintBg) { m_bPrintBg = bPrintBg; }
    bool GetPrintBg() const { return m_bPrintBg; }
    void SetIsExport(bool bExport) { m_bIsExport = bExport; }
    bool GetIsExport() const { return m_bIsExport; }
    void SetEnableCrossPage(bool bEnable) { m_bEnableCrossPage = bEnable; }
    bool GetEnableCrossPage() const { return m_bEnableCrossPage; }

protected:
    CExcelRptCellBase() = default;
    // Protected and not virtual, so deleting a cell through a CExcelRptCellBase pointer does not
    // compile; otherwise the members of the derived classes would not be destroyed.
    ~CExcelRptCellBase() = default;

private:
    QjCellType m_eCellType = QjCellNormal;
    bool m_bHide = false;
    bool m_bPrintBg = false;
    bool m_bIsExport = true;
    bool m_bEnableCrossPage = true;
    // Columns and rows count from 1, so a cell that was never placed reports column 1, row 1
    // rather than an invalid position.
    long long m_nCol = 1;
    long long m_nRow = 1;
    // Since 0 is also the starting value, a new cell counts as a filler until its spans are set;
    // an ordinary unmerged cell has 1 and 1. Passed as a count to GetCellHeight() or
    // GetCellWidth(), a span of 0 gives 0.0.
    long long m_nSpanRows = 0;   // 0: a gap filler, covered by a merged cell
    long long m_nSpanCols = 0;
};

// Texts, style id, layout settings and the owned link and progress bar records.
// A result holds millions of cells, so a cell keeps inline only what most
// cells have (value, style id, name, text); the rest lives in a block made by
// the first setter that needs it, and the link and progress bar records are
// made when first asked for. A style id given as a QByteArray is shared with
// every cell given the same array.
class CExcelRptCellBase1 : public CExcelRptCellBase
{
public:
    // Virtual so that deleting a cell through this class also runs the destructor of its actual
    // kind and frees what that kind holds, such as the Extra block of CExcelRptCell.
    virtual ~CExcelRptCellBase1();
    CExcelRptCellBase1(const CExcelRptCellBase1&) = delete;
    CExcelRptCellBase1& operator=(const CExcelRptCellBase1&) = delete;

    // Name, text and style id are kept as raw bytes: fromStdString() and toStdString() copy them
    // without changing the encoding. Each getter call builds a new string, so a loop should keep
    // the result instead of asking again.
    void SetName(const std::string& strName) override { m_name = QByteArray::fromStdString(strName); }
    std::string GetName() const override { return m_name.toStdString(); }
    void SetAlias(const std::string& strAlias) override;
    std::string GetAlias() const override { return m_pRare ? m_pRare->strAlias : std::string(); }
    void SetValue(const std::string& strValue) override { m_strValue = strValue; }
    std::string GetValue() const override { return m_strValue; }
    void SetText(const std::string& strText) override { m_text = QByteArray::fromStdString(strText); }
    std::string GetText() const override { return m_text.toStdString(); }
    void SetStyleId(const std::string& strId) override { m_styleId = QByteArray::fromStdString(strId); }
    // Copying a QByteArray only raises a reference count, so a thousand cells given the same array
    // hold one buffer between them. SetStyleId() builds a new array on each call and shares
    // nothing, which makes this the setter for bulk loading.
    void ShareStyleId(const QByteArray& styleId) { m_styleId = styleId; }
    std::string GetStyleId() const override { return m_styleId.toStdString(); }
    // The display text wins over the raw value: value "3.14159" with text "3.14" gives "3.14", and
    // with an empty text gives "3.14159". An empty text therefore cannot blank out a value.
    std::string GetRealValue() const override { return m_text.isEmpty() ? m_strValue : m_text.toStdString(); }
    CExcelRptCellLink* GetCellLink() const override;
    bool IsDefault() const override;
    // False even when value and text are both empty; the answer tells a stored cell from the bare
    // root and says nothing about its content.
    bool IsEmptyCell() const override { return false; }
    virtual CExcelRptCellProgressbar* GetCellProgressbar() const;

    void SetSectionAlignType(const QjSectionAlignType& eType) { m_eSectionAlign = eType; }
    QjSectionAlignType GetSectionAlignType() const { return m_eSectionAlign; }
    void SetPrintHide(bool bHide) { m_bPrintHide = bHide; }
    bool GetPrintHide() const { return m_bPrintHide; }
    void SetPrintAutoZoom(bool bZoom) { m_bPrintAutoZoom = bZoom; }
    bool GetPrintAutoZoom() const { return m_bPrintAutoZoom; }
    void SetContentDisplayMode(const QjCellContentDisplayMode& eMode) { m_eDisplayMode = eMode; }
    QjCellContentDisplayMode GetContentDisplayMode() const { return m_eDisplayMode; }

protected:
    CExcelRptCellBase1();

private:
    // Both records are held by unique_ptr, so they go when this block goes. A caller must neither
    // delete a link pointer it was handed nor keep it past the cell.
    struct Rare
    {
        std::string strAlias;
        std::unique_ptr<CExcelRptCellLink> pLink;
        std::unique_ptr<CExcelRptCellProgressbar> pProgressbar;
    };
    Rare& RareBlock() const;

    std::string m_strValue;
    QByteArray m_styleId;   // "Default" until set
    QByteArray m_name;
    QByteArray m_text;
    QjSectionAlignType m_eSectionAlign = static_cast<QjSectionAlignType>(0);
    QjCellContentDisplayMode m_eDisplayMode = static_cast<QjCellContentDisplayMode>(0);
    bool m_bPrintHide = false;
    bool m_bPrintAutoZoom = false;

protected:
    // Room the plain cell uses for its own flags, so that they cost no bytes.
    bool m_bHasText = false;
    bool m_bHasPageNo = false;

private:
    // Mutable because GetCellLink() is const yet creates its record on demand, by way of the const
    // RareBlock(). GetAlias() instead tests for null and returns an empty string, so reading an
    // alias costs no block.
    mutable std::unique_ptr<Rare> m_pRare;   // made when first needed
};

// Kind 0: text and value, with its own progress bar settings (display mode 2).
class CExcelRptCell : public CExcelRptCellBase1
{
public:
    CExcelRptCell();
    ~CExcelRptCell() override;

    // A flag of its own: SetText() does not raise it and GetRealValue() does not look at it, so
    // code that gives a cell a text and wants the flag has to set both.
    void SetHasText(bool bHasText) override { m_bHasText = bHasText; }
    bool GetHasText() const override { return m_bHasText; }
    void SetFormula(const std::string& strFormula) override;
    std::string GetFormula() const override { return m_pExtra ? m_pExtra->strFormula : std::string(); }
    bool IsDefault() const override;

    void SetDownloadFileName(const std::string& strName);
    std::string GetDownloadFileName() const { return m_pExtra ? m_pExtra->strDownloadFileName : std::string(); }
    void SetHasPageNo(bool bHas) { m_bHasPageNo = bHas; }
    bool GetHasPageNo() const { return m_bHasPageNo; }
    void SetPicPath(const std::string& strPath);
    std::string GetPicPath() const { return m_pExtra ? m_pExtra->strPicPath : std::string(); }

    // The progress bar setters all go through Bar(), so storing even a default such as 0.0f here
    // brings the whole Extra block into being. Leaving out a setter call whose value equals the
    // default keeps the cell small.
    void setProgressbarMaxValue(float fValue) { Bar().fMax = fValue; }
    float getProgressbarMaxValue() const { return BarOrDefault().fMax; }
    void setProgressbarMinValue(float fValue) { Bar().fMin = fValue; }
    float getProgressbarMinValue() const { return BarOrDefault().fMin; }
    void setProgressbarUnitValue(float fValue) { Bar().fUnit = fValue; }
    float getProgressbarUnitValue() const { return BarOrDefault().fUnit; }
    void setProgressbarBgColor(unsigned long long nColor) { Bar().nBgColor = nColor; }
    unsigned long long getProgressbarBgColor() const { return BarOrDefault().nBgColor; }
    void setProgressbarColor(unsigned long long nColor) { Bar().nColor = nColor; }
    unsigned long long getProgressbarColor() const { return BarOrDefault().nColor; }
    void setProgressbarPlaceType(int nType) { Bar().nPlaceType = nType; }
    int getProgressbarPlaceType() const { return BarOrDefault().nPlaceType; }
    void setProgressbarWidth(int nWidth) { Bar().nWidth = nWidth; }
    int getProgressbarWidth() const { return BarOrDefault().nWidth; }
    void setProgressbarHeight(int nHeight) { Bar().nHeight = nHeight; }
    int getProgressbarHeight() const { return BarOrDefault().nHeight; }
    void setProgressbarShowLabel(bool bShow) { Bar().bShowLabel = bShow; }
    bool getProgressbarShowLabel() const { return BarOrDefault().bShowLabel; }
    void setProgressbarFillType(int nType) { Bar().nFillType = nType; }
    int getProgressbarFillType() const { return BarOrDefault().nFillType; }
    void setProgressbarBorderRadius(int nRadius) { Bar().nRadius = nRadius; }
    int getProgressbarBorderRadius() const { return BarOrDefault().nRadius; }

private:
    struct BarSettings
    {
        float fMax = 100.0f;
        float fMin = 0.0f;
        float fUnit = 1.0f;
        // Red sits in the lowest byte: pure red is 0x000000FF and pure blue is 0x00FF0000. A
        // colour in the usual RRGGBB order needs its outer bytes swapped before it is stored.
        unsigned long long nBgColor = 0;   // 0x00BBGGRR
        unsigned long long nColor = 0;
        int nPlaceType = 0;
        int nWidth = 15;
        int nHeight = 15;
        bool bShowLabel = true;
        int nFillType = 0;
        int nRadius = 0;
    };
    // One block serves all four members, so setting only a formula also creates the bar settings.
    // Their initialisers then apply, which is why the maximum reads 100 and not 0 in a cell that
    // never had a bar.
    struct Extra
    {
        std::string strDownloadFileName;
        std::string strFormula;
        std::string strPicPath;
        BarSettings bar;
    };
    Extra& ExtraBlock();
    BarSettings& Bar() { return ExtraBlock().bar; }
    // Const, and m_pExtra is not mutable, so reading a bar setting cannot create the block; only
    // the setters can.
    const BarSettings& BarOrDefault() const;

    std::unique_ptr<Extra> m_pExtra;   // made by the first setter that needs it
};

// Kind 6: the value is an HTML fragment that the report server renders.
class CExcelRptCellHtml : public CExcelRptCellBase1
{
public:
    CExcelRptCellHtml() = default;
    void SetHtmlContentType(const QjHtmlContentType& eType) { m_eHtmlType = eType; }
    QjHtmlContentType GetHtmlContentType() const { return m_eHtmlType; }

private:
    QjHtmlContentType m_eHtmlType = static_cast<QjHtmlContentType>(0);
};

// Cells printed as an image fetched from their picture path.
class CExcelRptCellPicBase : public CExcelRptCellBase1
{
public:
    // Not virtual, and CExcelRptCell has a separate pair of the same name, so a cell has to be
    // held as CExcelRptCellPicBase or CExcelRptCell before its path can be read.
    void SetPicPath(const std::string& strPath) { m_strPicPath = strPath; }
    std::string GetPicPath() const { return m_strPicPath; }

protected:
    CExcelRptCellPicBase() = default;

private:
    std::string m_strPicPath;   // UTF-8 address
};

// Kind 1.
class CExcelRptCellPic : public CExcelRptCellPicBase
{
public:
    CExcelRptCellPic() = default;
};

// Kind 3: printed as the image at its picture path, scaled to the cell.
class CExcelRptCellChart : public CExcelRptCellPicBase
{
public:
    CExcelRptCellChart() = default;

    // Hides the inherited getter, which would create a link record on demand; a chart asked
    // through the virtual call makes none.
    CExcelRptCellLink* GetCellLink() const override { return nullptr; }
    bool IsDefault() const override;

    void SetChartData(const std::string& strData) { m_strChartData = strData; }
    std::string GetChartData() const { return m_strChartData; }
    void SetChartID(const std::string& strId) { m_strChartId = strId; }
    std::string GetChartID() const { return m_strChartId; }
    void SetChartTheme(const std::string& strTheme) { m_strChartTheme = strTheme; }
    std::string GetChartTheme() const { return m_strChartTheme; }
    void SetChartWidth(const long long& nWidth) { m_nChartWidth = nWidth; }
    long long GetChartWidth() const { return m_nChartWidth; }
    void SetChartHeight(const long long& nHeight) { m_nChartHeight = nHeight; }
    long long GetChartHeight() const { return m_nChartHeight; }

private:
    std::string m_strChartData;
    std::string m_strChartId;
    std::string m_strChartTheme;
    long long m_nChartWidth = 0;
    long long m_nChartHeight = 0;
};

// Kind 2: drawn by the print client from its bar data.
class CExcelRptCellBias : public CExcelRptCellPicBase
{
public:
    CExcelRptCellBias() = default;

    void SetItems(const std::string& strItems) { m_strItems = strItems; }
    std::string GetItems() const { return m_strItems; }
    void SetBarData(const std::string& strData) { m_strBarData = strData; }
    std::string GetBarData() const { return m_strBarData; }
    void SetDirection(int nDirection) { m_nDirection = nDirection; }
    int GetDirection() const { return m_nDirection; }   // 0 from top-left, 1 from bottom-left
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    int GetWidth() const { return m_nWidth; }
    void SetHeight(int nHeight) { m_nHeight = nHeight; }
    int GetHeight() const { return m_nHeight; }

private:
    std::string m_strItems;
    std::string m_strBarData;
    int m_nDirection = 0;
    // Width and height both start at 0, whereas the barcode's height starts at 15, so this cell
    // has no extent of its own until both are set.
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// Kind 5: printed as the image the server's barcode servlet draws for it.
class CExcelRptCellBarcode : public CExcelRptCellPicBase
{
public:
    CExcelRptCellBarcode() = default;

    // These accessors begin in lower case, unlike the matching ones of CExcelRptCellBias. The two
    // classes are siblings, so code written for one does not compile for the other.
    void setItems(const std::string& strItems) { m_strItems = strItems; }
    std::string getItems() const { return m_strItems; }
    void setBarData(const std::string& strData) { m_strBarData = strData; }
    std::string getBarData() const { return m_strBarData; }
    void setDirection(int nDirection) { m_nDirection = nDirection; }
    int getDirection() const { return m_nDirection; }
    void setWidth(int nWidth) { m_nWidth = nWidth; }
    int getWidth() const { return m_nWidth; }
    void setHeight(int nHeight) { m_nHeight = nHeight; }
    int getHeight() const { return m_nHeight; }
    void setModuleWidth(double dWidth) { m_dModuleWidth = dWidth; }
    double getModuleWidth() const { return m_dModuleWidth; }
    void setOrientation(long long nOrientation) { m_nOrientation = nOrientation; }
    long long getOrientation() const { return m_nOrientation; }
    void setErrorCorrect(const QString& strLevel) { m_strErrorCorrect = strLevel; }
    // Returns a reference to the member, not a copy: it follows later setErrorCorrect() calls and
    // ends with the cell, so copy it to keep it. getBarType() works the same way.
    const QString& getErrorCorrect() const { return m_strErrorCorrect; }
    void setSize(long long nSize) { m_nSize = nSize; }
    long long getSize() const { return m_nSize; }
    void setShowText(bool bShow) { m_bShowText = bShow; }
    bool isShowText() const { return m_bShowText; }
    void setBarType(const QString& strType) { m_strBarType = strType; }
    const QString& getBarType() const { return m_strBarType; }

private:
    std::string m_strItems;
    std::string m_strBarData;
    int m_nDirection = 0;
    int m_nWidth = 0;
    int m_nHeight = 15;
    // A double beside the int width and height, because an int would cut 0.21 down to 0.
    double m_dModuleWidth = 0.21;
    long long m_nOrientation = 0;
    QString m_strErrorCorrect;
    long long m_nSize = 100;
    bool m_bShowText = true;
    QString m_strBarType;
};
