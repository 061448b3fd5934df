/*
 * Holds the state of a report run and lets each band answer layout questions from its bound
 * template section. A band reads and writes that section directly, so changed properties stay
 * changed until SaveMainProperties and ResetMainProperties are used as a pair around them. Its
 * object list is either its own working copies, made by DuplicateObjects and refreshed by
 * CopyObjects, or the template's list itself. The run state owns the band layouts, replaces them
 * for a remake and keeps the first failure noted.
 */
#include "jet/VXR/VXRJetInfo.h"

#include "db/CVXDb.h"
#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/CVXRSection.h"

// ---------------------------------------------------------------- JETSectionLayout

JETSectionLayout::JETSectionLayout() : m_pObjects(new CVXObjects) {}

JETSectionLayout::~JETSectionLayout()
{
    DeleteOwnObjects();
    m_PageBreaks.removeAll();
}

void JETSectionLayout::DeleteOwnObjects()
{
    // Without the flag test a borrowed template list would be deleted here.
    if (m_bOwnObjects && m_pObjects)
        delete m_pObjects;   // the working copies go with their list
    m_pObjects = nullptr;
}

bool JETSectionLayout::GetVisible() const
{
    return m_pSection && m_pSection->getVisible();
}

bool JETSectionLayout::GetEnabled() const
{
    // A finished band counts as disabled whatever its section says, which also brings its height
    // and page-break count to 0.
    return m_pSection && !m_bFinished && m_pSection->getEnabled();
}

short JETSectionLayout::GetBackStyle() const
{
    return m_pSection ? m_pSection->getBackStyle() : 0;
}

long JETSectionLayout::GetBackColor() const
{
    return m_pSection ? static_cast<long>(m_pSection->getBackColor()) : 0;
}

long JETSectionLayout::GetHeight() const
{
    if (m_pSection && GetEnabled() && GetVisible())
        return m_pSection->getHeight();
    return 0;
}

void JETSectionLayout::SetHeight(long lHeight)
{
    if (m_pSection)
        m_pSection->setHeight(lHeight);
}

// The break is reported even for a hidden, disabled or finished band; callers have to test those
// states themselves.
short JETSectionLayout::GetPageBreak() const
{
    return m_pSection ? static_cast<short>(m_pSection->getPageBreak()) : 0;
}

bool JETSectionLayout::NeedBreakPageBeforeSection() const
{
    const short nBreak = GetPageBreak();
    return nBreak == VXRPageBreakBefore || nBreak == VXRPageBreakBoth;
}

bool JETSectionLayout::NeedBreakPageAfterSection() const
{
    const short nBreak = GetPageBreak();
    return nBreak == VXRPageBreakAfter || nBreak == VXRPageBreakBoth;
}

int JETSectionLayout::GetPageBreakCount() const
{
    if (!m_pSection || !GetEnabled())
        return 0;
    // An enabled band without height, such as a hidden one, still counts as one slice, whatever
    // count was set.
    if (GetHeight() <= 0)
        return 1;
    return m_nPageBreakCount;
}

void JETSectionLayout::SetPageBreakCount(int nCount)
{
    if (m_pSection)
        m_nPageBreakCount = nCount;
}

long JETSectionLayout::GetPageBreakTop(int nIndex) const
{
    // An index out of range gives 0, the same value as the top of the first slice.
    if (nIndex < 0 || nIndex >= m_PageBreaks.m_Items.size())
        return 0;
    const JETPageBreak* pBreak = m_PageBreaks.m_Items.at(nIndex);
    return pBreak ? pBreak->m_lBreakTop : 0;
}

void JETSectionLayout::MakeColorStamp()
{
    m_nStampBackStyle = GetBackStyle();
    m_lStampBackColor = GetBackColor();
}

bool JETSectionLayout::IsDifferenctBackSet() const
{
    // Until the first stamp is made the background counts as different.
    if (m_nStampBackStyle < 0)
        return true;
    if (GetBackColor() != m_lStampBackColor)
        return true;
    return GetBackStyle() != m_nStampBackStyle;
}

void JETSectionLayout::SaveMainProperties()
{
    if (!m_pSection)
        return;
    // Read from the section, not through GetEnabled or GetHeight, which would store 0 for a
    // finished or hidden band.
    m_nSavedVisible = m_pSection->getVisible() ? 1 : 0;
    m_nSavedBackStyle = m_pSection->getBackStyle();
    m_lSavedBackColor = static_cast<long>(m_pSection->getBackColor());
    m_lSavedHeight = m_pSection->getHeight();
    m_nSavedPageBreak = static_cast<short>(m_pSection->getPageBreak());
    m_nSavedEnabled = m_pSection->getEnabled() ? 1 : 0;
}

// Needs an earlier SaveMainProperties: the initial saved values are zeros and would leave the
// section hidden, disabled and without height.
void JETSectionLayout::ResetMainProperties()
{
    if (!m_pSection)
        return;
    m_pSection->setVisible(m_nSavedVisible != 0);
    m_pSection->setBackStyle(m_nSavedBackStyle);
    m_pSection->setBackColor(static_cast<unsigned long>(m_lSavedBackColor));
    m_pSection->setHeight(m_lSavedHeight);
    m_pSection->setPageBreak(static_cast<VXRPageBreakEnum>(m_nSavedPageBreak));
    m_pSection->setEnabled(m_nSavedEnabled != 0);
}

void JETSectionLayout::CopyObjects()
{
    if (!GetEnabled() || !m_pTemplateObjects || !m_pObjects)
        return;
    const int nCount = m_pTemplateObjects->m_Items.size();
    // A null template object leaves the working list shorter; the indexes
    // would then pair the wrong objects.
    if (nCount <= 0 || nCount != m_pObjects->m_Items.size())
        return;
    for (int i = 0; i < nCount; ++i) {
        CVXObject* pTemplate = m_pTemplateObjects->m_Items.at(i);
        if (pTemplate)
            pTemplate->Copy(m_pObjects->m_Items.at(i));
    }
}

void JETSectionLayout::DuplicateObjects()
{
    // An owned list is kept and appended to: a second call with 3 template objects leaves 6, and
    // CopyObjects then copies nothing.
    if (!m_pObjects || !m_bOwnObjects)
        m_pObjects = new CVXObjects;   // the template list is not ours to append to
    if (m_pTemplateObjects) {
        for (CVXObject* pTemplate : m_pTemplateObjects->m_Items) {
            if (!pTemplate)
                continue;
            auto* pCopy = new CVXObject;
            pCopy->setName(pTemplate->getName());
            pCopy->setShape(pTemplate->getShape());
            m_pObjects->m_Items.append(pCopy);
        }
    }
    m_bOwnObjects = true;
}

void JETSectionLayout::DuplicateObjects_NoCreate()
{
    // Must run before the flag is cleared, or the working copies would leak.
    DeleteOwnObjects();
    m_bOwnObjects = false;
    m_pObjects = m_pTemplateObjects;
}

// ---------------------------------------------------------------- CVXRJetInfo

CVXRJetInfo::CVXRJetInfo() : m_pPageLayout(new JETPageLayout) {}

CVXRJetInfo::~CVXRJetInfo()
{
    m_Groups.removeAll();
    m_Blocks.removeAll();
    delete m_pAggregateDb;
    delete m_pPageLayout;
    m_PendingObjects.removeAll();
    m_ExtraBks.removeAll();
    m_DetailCols.removeAll();
    m_ColumnObjects.removeAll();
}

void CVXRJetInfo::Init()
{
    m_Groups.removeAll();
    m_Blocks.removeAll();
    // Pointers to the old bands are invalid from here on.
    delete m_pPageLayout;
    m_pPageLayout = new JETPageLayout;
    m_bFirstRecord = true;
    // Needed because NoteFailure keeps an earlier failure, which would otherwise be reported for
    // the remake too.
    ClearFailure();
}

void CVXRJetInfo::ClearFailure()
{
    m_nFailureCode = 0;
    m_strFailureText.clear();
}

void CVXRJetInfo::NoteFailure(int nCode, const QString& strText)
{
    // Code 0 means no failure and is ignored. After notes with codes 5 and 7, code 5 and its text
    // remain.
    if (m_nFailureCode != 0 || nCode == 0)
        return;
    m_nFailureCode = nCode;
    m_strFailureText = strText;
}
