/*
 * Keeps cells small by moving some of their values into side blocks that are allocated on first
 * need. The string setters skip the allocation for an empty text while no block exists, whereas
 * the link and progress bar getters create their record on the first request. The IsDefault
 * methods build on each other, each class adding its own fields to the base's test.
 */
#include "CExcelRptCell.h"

namespace {

// The style id of a cell that was given none.
const QByteArray& DefaultStyleId()
{
    static const QByteArray id = QByteArrayLiteral("Default");
    return id;
}

}  // namespace

CExcelRptCellBase1::CExcelRptCellBase1() : m_styleId(DefaultStyleId()) {}

CExcelRptCellBase1::~CExcelRptCellBase1() = default;

CExcelRptCellBase1::Rare& CExcelRptCellBase1::RareBlock() const
{
    // The method is const yet may allocate, so even a getter that comes through here can change
    // the cell; two threads must not do so on one cell at once.
    if (!m_pRare)
        m_pRare = std::make_unique<Rare>();
    return *m_pRare;
}

void CExcelRptCellBase1::SetAlias(const std::string& strAlias)
{
    // An empty alias must still be stored once a block exists, or an earlier alias would stay.
    if (m_pRare || !strAlias.empty())
        RareBlock().strAlias = strAlias;
}

CExcelRptCellLink* CExcelRptCellBase1::GetCellLink() const
{
    Rare& rare = RareBlock();
    if (!rare.pLink)
        rare.pLink = std::make_unique<CExcelRptCellLink>();
    // The cell owns the record, so callers must not delete it; the pointer is not null.
    return rare.pLink.get();
}

CExcelRptCellProgressbar* CExcelRptCellBase1::GetCellProgressbar() const
{
    Rare& rare = RareBlock();
    if (!rare.pProgressbar)
        rare.pProgressbar = std::make_unique<CExcelRptCellProgressbar>();
    return rare.pProgressbar.get();
}

// Every cell has a link record (made when first asked for), so this gives
// false for every constructed cell; kept as the documented rule of the cell
// interface.
bool CExcelRptCellBase1::IsDefault() const
{
    const bool bHasLinkRecord = true;
    const std::string strStyle = GetStyleId();
    return CExcelRptCellBase::IsDefault() && m_strValue.empty() && m_text.isEmpty() && GetSpanRows() == 1
           && GetSpanCols() == 1 && (strStyle.empty() || strStyle == "Default") && !m_bPrintHide && !m_bPrintAutoZoom
           && m_eSectionAlign == 0 && !bHasLinkRecord && m_eDisplayMode == 0;
}

CExcelRptCell::CExcelRptCell() = default;

CExcelRptCell::~CExcelRptCell() = default;

CExcelRptCell::Extra& CExcelRptCell::ExtraBlock()
{
    if (!m_pExtra)
        m_pExtra = std::make_unique<Extra>();
    return *m_pExtra;
}

const CExcelRptCell::BarSettings& CExcelRptCell::BarOrDefault() const
{
    // Reading allocates nothing: cells without a block share these defaults. A reference taken
    // before the block exists does not follow later settings.
    static const BarSettings defaults;
    return m_pExtra ? m_pExtra->bar : defaults;
}

void CExcelRptCell::SetFormula(const std::string& strFormula)
{
    if (m_pExtra || !strFormula.empty())
        ExtraBlock().strFormula = strFormula;
}

void CExcelRptCell::SetDownloadFileName(const std::string& strName)
{
    if (m_pExtra || !strName.empty())
        ExtraBlock().strDownloadFileName = strName;
}

void CExcelRptCell::SetPicPath(const std::string& strPath)
{
    if (m_pExtra || !strPath.empty())
        ExtraBlock().strPicPath = strPath;
}

bool CExcelRptCell::IsDefault() const
{
    // The base test gives false for a constructed cell, which already decides this result.
    return CExcelRptCellBase1::IsDefault() && GetFormula().empty() && !m_bHasText && !m_bHasPageNo
           && GetDownloadFileName().empty();
}

bool CExcelRptCellChart::IsDefault() const
{
    return CExcelRptCellBase1::IsDefault() && m_strChartData.empty() && GetPicPath().empty() && m_strChartTheme.empty()
           && m_nChartWidth == 0 && m_nChartHeight == 0;
}
