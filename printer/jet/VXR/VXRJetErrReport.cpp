// The error report page: a page with the heading "错 误 报 告" and the failure
// text, cached like any other page so that it can be previewed and printed.

#include "jet/VXR/VXRJet.h"

#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"

#include <memory>

namespace {

const long kRed = 255;                 // colours are 0x00BBGGRR
const long kLightGrey = 12632256;      // C0C0C0
const unsigned int kAlignCentred = 34; // horizontal and vertical centre
const unsigned int kAlignJustify = 8;  // justified; the text wraps

VXPObject* MakeHeading()
{
    auto* pHeading = new VXPObject;
    pHeading->setValue(QStringLiteral("错 误 报 告"));
    pHeading->setLeft(2010);
    pHeading->setTop(395);
    pHeading->setWidth(4000);
    pHeading->setHeight(700);
    pHeading->setFontSize(24);
    pHeading->setFontBold(true);
    pHeading->setAlign(kAlignCentred);
    pHeading->setForeColor(kRed);
    return pHeading;
}

VXPObject* MakeMessage(const QString& strMessage)
{
    // The box spans the default page width whatever the run's page size.
    auto* pMessage = new VXPObject;
    pMessage->setValue(strMessage);
    pMessage->setLeft(0);
    pMessage->setTop(3000);
    pMessage->setWidth(11520);
    pMessage->setHeight(5500);
    pMessage->setAlign(kAlignJustify);
    pMessage->setMarginLeft(500);
    pMessage->setMarginTop(500);
    pMessage->setBorder3D(1);
    pMessage->setBackColor(kLightGrey);
    pMessage->setBackStyle(0);
    pMessage->setMultiRow(true);
    return pMessage;
}

}  // namespace

void CVXRJet::ErrReport(CVXRJetInfo* pJetInfo, long& lPage, const QString& strMessage)
{
    if (!pJetInfo || !pJetInfo->m_pJet || !pJetInfo->m_pCache)
        return;
    VXPObjectList objects;   // owning: deletes the two originals on every path
    objects.m_Items.append(MakeHeading());
    objects.m_Items.append(MakeMessage(strMessage));

    ++lPage;
    auto pPage = std::make_unique<VXPPage>();
    cloneObjects(objects, *pPage->getObjects());
    // A refused page (cancelled cache) is deleted there; the run goes on as the
    // calling step decides.
    CacheReportPage(pJetInfo, lPage, pPage.release());
}
