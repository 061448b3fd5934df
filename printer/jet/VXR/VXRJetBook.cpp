// Book layout: one page per data row, from the book's first paper.

#include "jet/VXR/VXRJet.h"

#include "Service/remotereqconf.h"
#include "db/CVXField.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXBok/CVXBok.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/GlobalVariant.h"
#include "model/VXReport/VXRReport/data/CVXRDatasource.h"
#include "model/pages/CVXRCache.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPPage.h"

#include <memory>

namespace {

const QString kExprFailed = QStringLiteral("ExecExpr Failed:");

QVariant EmptyText()
{
    return QVariant(QString(QLatin1String("")));
}

// One Lua global per data field, holding the field's value in this row. A row
// without a value for a field gives an empty text, so that no global keeps
// the previous page's value.
void SetRowGlobals(CVXRScriptParser* pParser, CVXRDatasource* pDatasource, int nRow)
{
    CVXFields fields;   // owning: frees the entries
    for (CVXRField* pField : pDatasource->getFields()->getFields().m_Items) {
        if (!pField)
            continue;
        auto pEntry = std::make_unique<CVXField>();
        pEntry->setName(pField->getName());
        const QVariant* pValue = pDatasource->getData(pField->getName(), nRow);
        pEntry->Value = pValue ? *pValue : EmptyText();
        fields.m_Items.append(pEntry.release());
    }
    pParser->updateFieldValue(&fields);
}

// What a plain box shows, found by its name: a request parameter of exactly
// that name (letter case ignored), else the paper's variable of the trimmed
// name, else that field's value in the first data row, whatever the page's row.
QVariant PlainBoxValue(const QString& strName, const CBOKPaper* pPaper, const CRemoteReqConf* pRequest,
                       const CVXRDatasource* pDatasource)
{
    if (pRequest) {
        for (const auto& param : pRequest->params) {
            if (!param.first.isEmpty() && param.first.compare(strName, Qt::CaseInsensitive) == 0)
                return QVariant(param.second);
        }
    }
    const QString strTrimmed = strName.trimmed();
    if (const GlobalVariant* pVariant = pPaper->getVariant(strTrimmed))
        return pVariant->getValue();
    if (pDatasource) {
        if (const QVariant* pValue = pDatasource->getDataFromFirstRow(strTrimmed))
            return *pValue;
    }
    return EmptyText();
}

}  // namespace

bool CVXRJet::ADV_MakeBOK(CVXRJetInfo* pJetInfo, int nRow, bool /*bSilence*/, bool /*bReportErr*/,
                          QString& /*strErrText*/)
{
    if (!pJetInfo || !pJetInfo->m_pJet || !pJetInfo->m_pCache || !m_pVXBok || m_pVXBok->m_Items.isEmpty()
        || !m_pVXBok->m_Items.first())
        return false;
    CBOKPaper* pPaper = m_pVXBok->m_Items.first();
    long lCounter = 1;
    // Its status is always 0: request parameters and paper variables become globals.
    JET_Set_GlobalVariants(pJetInfo, lCounter);

    // The page goes to the cache at once; nobody reads it before its event,
    // which the pipeline sends once this call has filled it.
    auto pOwnedPage = std::make_unique<VXPPage>();
    VXPPage* pPage = pOwnedPage.get();
    if (pJetInfo->m_pCache->CachePage(pJetInfo->m_strRunId, 1, 2, pPage, 0) == 0)
        return false;   // refused (cancelled): the unique_ptr deletes the page
    pOwnedPage.release();

    if (m_pDatasource && m_pScriptParser)
        SetRowGlobals(m_pScriptParser, m_pDatasource, nRow);

    // Values are written into the book's own objects and stay there: an
    // object that gets no new value shows on this page what it showed before.
    for (CVXObject* pObject : pPaper->getObjects()->m_Items) {
        if (!pObject)
            continue;
        if (pObject->getCalculated()) {
            const QString strExpression = pObject->getText();
            if (!strExpression.isEmpty()) {
                QVariant value;
                if (m_pScriptParser && m_pScriptParser->ExecExpr(strExpression, value))
                    pObject->setValue(value);
                else
                    pObject->setValue(QVariant(kExprFailed + strExpression));   // the page is still made
            }
        } else if (static_cast<int>(pObject->getShape()) == 0 && !pObject->getName().isEmpty()) {
            pObject->setValue(PlainBoxValue(pObject->getName(), pPaper, m_pRemoteReqConf, m_pDatasource));
        }
        auto pPageObject = std::make_unique<VXPObject>();
        pObject->clone2VXPO(pPageObject.get(), true, nullptr);
        pPage->Add(pPageObject.release());
    }
    return true;
}
