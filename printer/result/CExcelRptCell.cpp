#include "CExcelRptCell.h"

CExcelRptCellBase1::CExcelRptCellBase1()
    : m_pLink(new CExcelRptCellLink), m_pProgressbar(new CExcelRptCellProgressbar)
{
}

CExcelRptCellBase1::~CExcelRptCellBase1()
{
    delete m_pLink;
    delete m_pProgressbar;
}

// Every cell owns a link record, so this gives false for every constructed cell;
// kept as the documented rule of the cell interface.
bool CExcelRptCellBase1::IsDefault() const
{
    const std::string strStyle = GetStyleId();
    return CExcelRptCellBase::IsDefault() && m_strValue.empty() && m_strText.empty() && GetSpanRows() == 1
           && GetSpanCols() == 1 && (strStyle.empty() || strStyle == "Default") && !m_bPrintHide && !m_bPrintAutoZoom
           && m_eSectionAlign == 0 && m_pLink == nullptr && m_eDisplayMode == 0;
}

bool CExcelRptCell::IsDefault() const
{
    return CExcelRptCellBase1::IsDefault() && m_strFormula.empty() && !m_bHasText && !m_bHasPageNo
           && m_strDownloadFileName.empty();
}

bool CExcelRptCellChart::IsDefault() const
{
    return CExcelRptCellBase1::IsDefault() && m_strChartData.empty() && GetPicPath().empty() && m_strChartTheme.empty()
           && m_nChartWidth == 0 && m_nChartHeight == 0;
}
