/*
 * Implements ownership, deep copying and CSS output for the styles. The setters pass through
 * ReplacePart, which frees the old part and stores the new one, and CStyle::clone uses them to
 * swap the default parts of a fresh style for clones. GetCssStyle reads the alignment, margin and
 * background and returns one string of declarations; font, borders and number format are not in
 * it.
 */
#include "CStyle.h"

namespace {

// Takes the pointer by reference so that the owner's member itself changes. Setting the part
// already held keeps it alive, and null leaves the member empty.
template <typename T>
void ReplacePart(T*& pPart, T* pNew)
{
    if (pPart != pNew)
        delete pPart;
    pPart = pNew;
}

}  // namespace

StyleBg* StyleBg::clone() const
{
    auto* pCopy = new StyleBg;
    pCopy->m_eStyle = m_eStyle;
    pCopy->m_nColor = m_nColor;
    pCopy->m_nTransparency = m_nTransparency;
    // Assigned directly because a new StyleBg holds no picture that would need deleting. The
    // picture is cloned since both backgrounds delete their own.
    pCopy->m_pPicture = m_pPicture ? m_pPicture->clone() : nullptr;
    pCopy->m_eShowType = m_eShowType;
    pCopy->m_nColor1 = m_nColor1;
    pCopy->m_nColor2 = m_nColor2;
    pCopy->m_nDirection = m_nDirection;
    pCopy->m_nColorStyle = m_nColorStyle;
    return pCopy;
}

void StyleBg::setPicture(StylePicture* p)
{
    ReplacePart(m_pPicture, p);
}

StyleBorder* StyleBorder::clone() const
{
    auto* pCopy = new StyleBorder;
    pCopy->m_ePos = m_ePos;
    pCopy->m_pLine = m_pLine ? m_pLine->clone() : nullptr;
    pCopy->m_bThreeD = m_bThreeD;
    pCopy->m_bShadow = m_bShadow;
    return pCopy;
}

void StyleBorder::setLine(StyleLine* p)
{
    ReplacePart(m_pLine, p);
}

StyleBorders::~StyleBorders()
{
    for (StyleBorder* p : *this)
        delete p;
}

StyleBorders* StyleBorders::clone() const
{
    auto* pCopy = new StyleBorders;
    // Null entries are kept as null, so each border has the same index in the copy as in the
    // source.
    for (const StyleBorder* p : *this)
        pCopy->push_back(p ? p->clone() : nullptr);
    return pCopy;
}

CStyle::CStyle()
    : m_pFont(new StyleFont),
      m_pBg(new StyleBg),
      m_pBorders(new StyleBorders),
      m_pAlign(new StyleAlign),
      m_pNumberFormat(new StyleNumberFormat),
      m_pMargin(new StyleMargin)
{
}

CStyle::~CStyle()
{
    delete m_pFont;
    delete m_pBg;
    delete m_pBorders;
    delete m_pAlign;
    delete m_pNumberFormat;
    delete m_pMargin;
}

// Calls clone on the six parts without a null check, so none of them may have been set to null. A
// new field must be added here by hand, as the copy constructor is deleted.
CStyle* CStyle::clone() const
{
    auto* pCopy = new CStyle;
    pCopy->setID(getID());
    pCopy->setStyleClass(getStyleClass());
    pCopy->m_strName = m_strName;
    pCopy->m_strDescription = m_strDescription;
    pCopy->m_eType = m_eType;
    pCopy->m_bModify = m_bModify;
    pCopy->m_eAttach = m_eAttach;
    pCopy->m_strCssClass = m_strCssClass;
    pCopy->m_nFileVersion = m_nFileVersion;
    pCopy->m_nServerVersion = m_nServerVersion;
    // The constructor already gave the copy default parts; going through the setters frees them.
    pCopy->setFont(m_pFont->clone());
    pCopy->setBg(m_pBg->clone());
    pCopy->setBorders(m_pBorders->clone());
    pCopy->setAlign(m_pAlign->clone());
    pCopy->setNumberFormat(m_pNumberFormat->clone());
    pCopy->setMargin(m_pMargin->clone());
    return pCopy;
}

void CStyle::setFont(StyleFont* p)
{
    ReplacePart(m_pFont, p);
}

void CStyle::setBg(StyleBg* p)
{
    ReplacePart(m_pBg, p);
}

void CStyle::setBorders(StyleBorders* p)
{
    ReplacePart(m_pBorders, p);
}

void CStyle::setAlign(StyleAlign* p)
{
    ReplacePart(m_pAlign, p);
}

void CStyle::setNumberFormat(StyleNumberFormat* p)
{
    ReplacePart(m_pNumberFormat, p);
}

void CStyle::setMargin(StyleMargin* p)
{
    ReplacePart(m_pMargin, p);
}

QString CStyle::GetCssStyle() const
{
    QString strCss;
    // Unlisted values fall to the default, so a new StyleAlign, with 1 across and 32 down, yields
    // left and middle.
    switch (m_pAlign->getHAlign()) {
    case 2:
        strCss += QStringLiteral("text-align:center;");
        break;
    case 4:
        strCss += QStringLiteral("text-align:right;");
        break;
    default:
        strCss += QStringLiteral("text-align:left;");
    }
    switch (m_pAlign->getVAlign()) {
    case 16:
        strCss += QStringLiteral("vertical-align:top;");
        break;
    case 64:
        strCss += QStringLiteral("vertical-align:bottom;");
        break;
    default:
        strCss += QStringLiteral("vertical-align:middle;");
    }
    strCss += m_pAlign->getAutoWrap()
                  ? QStringLiteral("white-space:normal;word-break: break-all;overflow: hidden;")
                  : QStringLiteral("white-space: nowrap;word-break: keep-all;text-overflow:ellipsis;overflow: hidden;");
    // CSS reads four padding values as top, right, bottom, left, so the order of the arguments
    // matters. Margins 1, 2, 3, 4 in that order give "padding:1px 2px 3px 4px;".
    strCss += QStringLiteral("padding:%1px %2px %3px %4px;")
                  .arg(m_pMargin->getTop())
                  .arg(m_pMargin->getRight())
                  .arg(m_pMargin->getBottom())
                  .arg(m_pMargin->getLeft());
    const long long nColor = m_pBg->getDwColor();
    // A zero top byte means no background colour is written, so 0x000000FF adds nothing. Red sits
    // in the lowest byte: the low 24 bits 0x3366CC give red 204, green 102, blue 51.
    if ((nColor >> 24) & 0xFF) {
        strCss += QStringLiteral("background-color:rgba(%1,%2,%3,%4);")
                      .arg(nColor & 0xFF)
                      .arg((nColor >> 8) & 0xFF)
                      .arg((nColor >> 16) & 0xFF)
                      .arg((nColor >> 24) & 0xFF);
    }
    const StylePicture* pPicture = m_pBg->getPicture();
    // A picture counts only by its path; one that has data or an image id but an empty path adds
    // nothing.
    if (pPicture && !pPicture->getPath().empty()) {
        strCss += QStringLiteral("background-image:url(") + QString::fromStdString(pPicture->getPath())
                  + QStringLiteral(");");
        // Show types without a case, 0 among them, are centred and not repeated.
        switch (m_pBg->getQjPictureShowType()) {
        case 2:
            strCss += QStringLiteral("background-repeat:no-repeat;");
            break;
        case 3:
            strCss += QStringLiteral("background-repeat:no-repeat;background-size:100% 100%;");
            break;
        case 1:
            strCss += QStringLiteral("background-repeat:repeat;");
            break;
        default:
            strCss += QStringLiteral("background-repeat:no-repeat;background-position:center;");
        }
    }
    return strCss;
}
