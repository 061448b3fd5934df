// Section content: a band's template objects are evaluated through the script
// parser and turned into page objects, kept in the band's content list until
// the page steps clone them into a page.

#include "jet/VXR/VXRJetInfo.h"

#include "GlobalData.h"
#include "globalString.h"
#include "jet/VXR/script/VXRScriptParser.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/pages/VXPMarks.h"
#include "model/pages/VXPObject.h"
#include "model/pages/VXPTable.h"

#include <QtDebug>

#include <exception>
#include <memory>

namespace {

// Marks a failed expression in the output: the object's value becomes this text followed by the
// expression. Such a failure is a value and not an error code, so the evaluation of the band goes
// on.
const QString kExecFailed = QStringLiteral("ExecExpr Failed:");

// The keywords whose argument reaches the aggregate as text: the plain calls
// take the whole bracket, the underscore forms only their first argument.
const char* const kWholeBracketKeywords[] = {"COUNT(", "SUM(", "AVG(", "MAX(", "MIN("};
// The underscore stands before the bracket, so "SUM(" does not match inside "SUM_(" and no call is
// treated by both lists.
const char* const kFirstArgumentKeywords[] = {"COUNT_(", "SUM_(", "AVG_(", "MAX_(", "MIN_("};

// A missing list, an index out of range and a null entry all give null, so callers need just one
// test.
CVXObject* ObjectAt(const CVXObjects* pList, long lIndex)
{
    if (!pList || lIndex < 0 || lIndex >= pList->m_Items.size())
        return nullptr;
    return pList->m_Items.at(static_cast<int>(lIndex));
}

}  // namespace

// Puts quotes around aggregate arguments so that the script receives the expression's text and not
// its current value. SUM(Price) becomes SUM("Price"). Each keyword is searched in the text the
// previous keywords have already changed.
void JETSectionLayout::ModifyParserText(QString& strText)
{
    // Every keyword ends in "(": most expressions (plain field names) have none.
    if (!strText.contains(QLatin1Char('(')))
        return;
    for (const char* szKeyword : kWholeBracketKeywords)
        ModifyParserText_Inter(strText, QLatin1String(szKeyword), true);
    for (const char* szKeyword : kFirstArgumentKeywords)
        ModifyParserText_Inter(strText, QLatin1String(szKeyword), false);
}

void JETSectionLayout::ModifyParserText_Inter(QString& strText, const QString& strKeyword, bool bWholeBracket)
{
    // No word boundary is asked for: a keyword inside a longer name is a hit too.
    int nHit = strText.indexOf(strKeyword, 0, Qt::CaseInsensitive);
    while (nHit >= 0) {
        // The keyword itself ends in the bracket, so this finds the bracket of the call just hit
        // and not a later one.
        const int nOpen = strText.indexOf(QLatin1Char('('), nHit);
        if (nOpen < 0)
            return;
        const int nEnd = bWholeBracket ? LookforRightBracket(nOpen, strText)
                                       : Instr(static_cast<unsigned>(nOpen + 1), strText, QStringLiteral(","), true);
        // No end found (the bracket tool answers 0 when no bracket follows at
        // all): the rest stays as written and Lua will say what is wrong.
        if (nEnd <= nOpen)
            return;
        // For SUM(Price) nOpen is 3 and nEnd is 9: the text up to the bracket, a quote, the five
        // characters between, a quote, and the rest from the closing bracket on.
        strText = strText.left(nOpen + 1) + QLatin1Char('"') + strText.mid(nOpen + 1, nEnd - nOpen - 1) +
                  QLatin1Char('"') + strText.mid(nEnd);
        // The new quotes moved the text, so nEnd now lies just before the closing quote. That is
        // still past the keyword handled, so the same call is not hit again and the loop moves
        // forward.
        nHit = strText.indexOf(strKeyword, nEnd, Qt::CaseInsensitive);
    }
}

// Evaluates the band's objects in template order and stops at the first one that returns 9. A band
// without a template list returns 0. TransIntoContent reads the results later, so this has to run
// before it.
short JETSectionLayout::CalculateAll(CVXRScriptParser* pParser, bool bRestore, QString& strMessage,
                                     CCrossField* pCrossField)
{
    try {
        const long lCount = m_pTemplateObjects ? m_pTemplateObjects->m_Items.size() : 0;
        for (long i = 0; i < lCount; ++i) {
            if (!ObjectAt(m_pTemplateObjects, i)) {
                qDebug().noquote() << "\r\npVXObject Is NULL.\r\n";
                continue;
            }
            if (TransIntoContent_Inter(pParser, bRestore, i, strMessage, pCrossField) == 9)
                return 9;
        }
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJETSectionLayout::CalculateAll:" << e.what();
        return 9;
    } catch (...) {
        qCritical().noquote() << "\r\nJETSectionLayout::CalculateAll: unknown exception";
        return 9;
    }
}

// Evaluates one object: pick the working object, reset it, make it the script's current object,
// then set its value and that of its picture. Returns 9 only when an exception was caught; an
// expression that fails still returns 0.
short JETSectionLayout::TransIntoContent_Inter(CVXRScriptParser* pParser, bool bRestore, long lIndex,
                                               QString& strMessage, CCrossField*)
{
    try {
        CVXObject* pTemplate = ObjectAt(m_pTemplateObjects, lIndex);
        if (!pTemplate)
            return 0;
        // True only when the band owns a separate list. The test against m_pTemplateObjects keeps
        // the restore below from copying an object onto itself.
        const bool bCopies = m_bOwnObjects && m_pObjects && m_pObjects != m_pTemplateObjects;
        CVXObject* pObject = bCopies ? ObjectAt(m_pObjects, lIndex) : pTemplate;
        if (!pObject)
            return 0;   // a null template entry made the working list shorter
        if (bRestore && bCopies)
            pTemplate->Copy(pObject);   // every evaluation starts from the template's properties

        // Must come before the ExecExpr calls, so that the text and picture expressions both run
        // with this object as the current one.
        if (pParser)
            pParser->setThisVXObject(pObject);

        if (pObject->getCalculated()) {
            // A local copy: the added quotes do not get back into the object's text, so a later
            // evaluation does not quote the argument twice.
            QString strExpression = pObject->getText();
            ModifyParserText(strExpression);
            // An empty expression is not run and leaves the object's value untouched.
            if (!strExpression.isEmpty()) {
                strMessage.clear();
                QVariant value;
                if (pParser && pParser->ExecExpr(strExpression, value))
                    pObject->setValue(value);
                else
                    pObject->setValue(kExecFailed + strExpression);
            }
        } else {
            pObject->setValue(pObject->getText());
        }

        // The picture is evaluated apart from the text, by its own calculated flag, so an object
        // can have a calculated text and a fixed picture or the reverse.
        const std::shared_ptr<VXPicture>& pPicture = pObject->getPicture();
        if (pPicture) {
            if (!pPicture->getCalculated()) {
                pPicture->setValue(pPicture->getData());
            } else {
                QString strExpression = pPicture->getData();
                ModifyParserText(strExpression);
                if (!strExpression.isEmpty()) {
                    QVariant value;
                    if (pParser && pParser->ExecExpr(strExpression, value)) {
                        // Only the first four characters count, in any case, so "HTTPS:" is also
                        // taken as a link. A link keeps the script's value as it is; other results
                        // are stored as text behind the prefix.
                        const QString strResult = value.toString();
                        // A link stays a link; anything else is image data.
                        if (strResult.left(4).toLower() == QLatin1String("http"))
                            pPicture->setValue(value);
                        else
                            pPicture->setValue(QStringLiteral("imagedata:") + strResult);
                    } else {
                        pPicture->setValue(kExecFailed + strExpression);
                    }
                }
            }
        }
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJETSectionLayout::TransIntoContent_Inter:" << e.what();
        return 9;
    } catch (...) {
        qCritical().noquote() << "\r\nJETSectionLayout::TransIntoContent_Inter: unknown exception";
        return 9;
    }
}

// Rebuilds m_Content from the working objects in a fixed order: the optional adjust entry, the
// objects outside the table, the table, then the background. The first parameter is not used; the
// result is left in the member.
short JETSectionLayout::TransIntoContent(VXPObjectList&, long lOffset, long lTableLimit, VXPObjectList* pExtras,
                                         bool bLeadAdjust, long lSliceTop, long lSliceBottom)
{
    try {
        const long lHeight = GetHeight();
        if (lHeight == 0)
            lOffset = 0;
        if (!m_pTemplateObjects)
            return 0;

        auto pTable = std::make_unique<VXPTable>();
        VXPObjectList made;   // owning until each object finds its place
        // Both bounds at 0 mean the whole band; one of them set is enough to switch the filter on.
        const bool bFilter = lSliceTop != 0 || lSliceBottom != 0;
        const int nCount = m_pObjects ? m_pObjects->m_Items.size() : 0;
        for (int i = 0; i < nCount; ++i) {
            CVXObject* pObject = m_pObjects->m_Items.at(i);
            if (!pObject)
                continue;
            if (bFilter) {
                int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
                pObject->GetRectLogic(nLeft, nTop, nRight, nBottom);
                // An object belongs to the slice if its top is at or below lSliceTop and above
                // lSliceBottom, with heights counting downward as falling numbers. For the bounds
                // -100 and -300 a top of -100 is kept and -300 is left to the next slice, which
                // starts there. A bottom of 0 leaves the slice open at its end.
                if (nTop > lSliceTop || (lSliceBottom != 0 && nTop <= lSliceBottom))
                    continue;
            }
            auto* pPageObject = new VXPObject;
            // Appended before the clone call, so the list already holds the object if cloning
            // throws.
            made.m_Items.append(pPageObject);
            pObject->clone2VXPO(pPageObject, true, nullptr);
        }

        if (pExtras && lTableLimit != 0)
            appendObjects(*pExtras, *pTable->getObjects());

        // The old content is dropped only after the new objects exist, so an exception while
        // cloning leaves the previous content in place.
        m_Content.removeAll();
        if (bLeadAdjust) {
            // Goes in first, ahead of all objects. With lOffset 50 and lSliceTop -300 its y is
            // -250; for a band of height 0 the offset was set to 0 above.
            auto* pAdjust = new VXPAdjust;
            pAdjust->setX(0);
            pAdjust->setY(static_cast<int>(lOffset + lSliceTop));
            m_Content.m_Items.append(pAdjust);
        }
        for (VXPBase* pBase : made.m_Items) {
            auto* pPageObject = static_cast<VXPObject*>(pBase);
            // The limit is exclusive: with lTableLimit 200 an object with top 150 goes into the
            // table and one with top 200 stays in the content list.
            if (pPageObject->getTop() < static_cast<double>(lTableLimit))
                pTable->Add(pPageObject);
            else
                m_Content.m_Items.append(pPageObject);
        }
        made.m_Items.clear();   // every object now belongs to the table or the content list

        // release() hands the table over to the content list. With a limit of 0 the table is not
        // needed and the unique_ptr deletes it on return.
        if (lTableLimit != 0)
            m_Content.m_Items.append(pTable.release());

        if (lHeight > 0) {
            // Comes last in the list, at y 0 of the band, and only for a band that has a height.
            auto* pBk = new VXPBk;
            pBk->setY(0);
            pBk->setStyle(GetBackStyle());
            pBk->setColor(static_cast<unsigned long>(TemplateFillColor(GetBackColor(), GetBackStyle())));
            m_Content.m_Items.append(pBk);
        }
        return 0;
    } catch (const std::exception& e) {
        qCritical().noquote() << "\r\nJETSectionLayout::TransIntoContent:" << e.what();
        return 9;
    } catch (...) {
        qCritical().noquote() << "\r\nJETSectionLayout::TransIntoContent: unknown exception";
        return 9;
    }
}
