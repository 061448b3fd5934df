// Book layout: one page per data row, from the book's first paper.

#include "jet/VXR/VXRJet.h"

#include "model/VXReport/VXBok/CVXBok.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPPage.h"

#include <memory>

bool CVXRJet::ADV_MakeBOK(CVXRJetInfo* pJetInfo, int /*nRow*/, bool /*bSilence*/, bool /*bReportErr*/,
                          QString& /*strErrText*/)
{
    if (!pJetInfo || !pJetInfo->m_pJet || !pJetInfo->m_pCache || !m_pVXBok || m_pVXBok->m_Items.isEmpty()
        || !m_pVXBok->m_Items.first())
        return false;
    long lCounter = 1;
    JET_Set_GlobalVariants(pJetInfo, lCounter);

    // The page goes to the cache at once; nobody reads it before its event.
    auto pPage = std::make_unique<VXPPage>();
    if (pJetInfo->m_pCache->CachePage(pJetInfo->m_strRunId, 1, 2, pPage.get(), 0) == 0)
        return false;   // refused: the unique_ptr deletes the page
    pPage.release();    // the cache owns it now
    return true;
}
