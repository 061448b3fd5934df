#include "jet/script/TemplateCode.h"

#include <QDomElement>
#include <QDomNamedNodeMap>

namespace {

// The ways Lua code reaches a global by a computed name.
const char* const kComputedNameWords[] = {"_G", "_ENV", "load", "loadstring", "dofile", "loadfile", "require",
                                          "rawget", "rawset", "getmetatable", "setmetatable", "debug"};

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool IsBareName(const QString& strText)
{
    if (strText.isEmpty() || strText.at(0).isDigit())
        return false;
    for (QChar c : strText) {
        if (!IsWordChar(c))
            return false;
    }
    return true;
}

}  // namespace

CTemplateCode::CTemplateCode(const QDomElement& root) : m_bRead(true)
{
    Read(root);
    for (const char* szWord : kComputedNameWords) {
        if (m_CodeWords.contains(QLatin1String(szWord)))
            m_bComputedNames = true;
    }
}

bool CTemplateCode::NeedsGlobal(const QString& strName) const
{
    return !m_bRead || m_bComputedNames || m_CodeWords.contains(strName) ||
           (!KeepsGlobals() && m_BareNames.contains(strName));
}

bool CTemplateCode::Mentions(const QString& strName) const
{
    return !m_bRead || m_bComputedNames || m_CodeWords.contains(strName) || m_BareNames.contains(strName);
}

void CTemplateCode::Read(const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        AddText(attribute.value(), attribute.name().startsWith(QLatin1String("On")));
    }
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            Read(child.toElement());
        else if (child.isCharacterData() && !child.nodeValue().trimmed().isEmpty())
            AddText(child.nodeValue(), true);   // text may hold a script: counted as one
    }
}

void CTemplateCode::AddText(const QString& strText, bool bScript)
{
    if (bScript && !strText.trimmed().isEmpty())
        m_bScripts = true;
    if (!bScript && IsBareName(strText)) {
        m_BareNames.insert(strText);
        return;
    }
    const int nLength = strText.size();
    int nStart = -1;
    for (int i = 0; i <= nLength; ++i) {
        const bool bWord = i < nLength && IsWordChar(strText.at(i));
        if (bWord && nStart < 0) {
            nStart = i;
        } else if (!bWord && nStart >= 0) {
            m_CodeWords.insert(strText.mid(nStart, i - nStart));
            nStart = -1;
        }
    }
}
