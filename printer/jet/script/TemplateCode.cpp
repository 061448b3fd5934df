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

// The length of the long bracket "[[", "[=[", .. at nAt (its "="s and both
// "["), or 0 when none opens there.
int LongBracketAt(const QString& strText, int nAt)
{
    if (nAt >= strText.size() || strText.at(nAt) != QLatin1Char('['))
        return 0;
    int i = nAt + 1;
    while (i < strText.size() && strText.at(i) == QLatin1Char('='))
        ++i;
    return i < strText.size() && strText.at(i) == QLatin1Char('[') ? i + 1 - nAt : 0;
}

// Past the end of the long string or comment whose opening bracket of
// nOpening characters ends just before nFrom.
int PastLongBracket(const QString& strText, int nFrom, int nOpening)
{
    const QString strClose = QLatin1Char(']') + QString(nOpening - 2, QLatin1Char('=')) + QLatin1Char(']');
    const int nClose = strText.indexOf(strClose, nFrom);
    return nClose < 0 ? strText.size() : nClose + strClose.size();
}

// Whether the text holds an assignment: an "=" outside strings and comments
// that is no part of "==", "~=", "<=" or ">=". Strings and comments are
// skipped as Lua reads them; one that does not end ends the text, as Lua would
// not compile it.
bool HasAssignment(const QString& strText)
{
    const int nLength = strText.size();
    for (int i = 0; i < nLength; ++i) {
        const QChar c = strText.at(i);
        const QChar next = i + 1 < nLength ? strText.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const int nOpening = LongBracketAt(strText, i + 2);
            if (nOpening > 0) {
                i = PastLongBracket(strText, i + 2 + nOpening, nOpening) - 1;
            } else {
                const int nLineEnd = strText.indexOf(QLatin1Char('\n'), i);
                i = nLineEnd < 0 ? nLength : nLineEnd;
            }
        } else if (const int nOpening = LongBracketAt(strText, i)) {
            i = PastLongBracket(strText, i + nOpening, nOpening) - 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < nLength && strText.at(j) != c)
                j += strText.at(j) == QLatin1Char('\\') ? 2 : 1;   // an escaped character is no end
            i = j;
        } else if (c == QLatin1Char('=')) {
            if (next == QLatin1Char('=')) {
                ++i;   // "=="
                continue;
            }
            const QChar before = i > 0 ? strText.at(i - 1) : QChar();
            if (before != QLatin1Char('~') && before != QLatin1Char('<') && before != QLatin1Char('>'))
                return true;
        }
    }
    return false;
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
    // An expression that assigns a global (a statement after the value, as
    // in "x; total = 0") changes globals between evaluations as an event
    // script does, and so does one that declares a function (below).
    if (bScript ? !strText.trimmed().isEmpty() : HasAssignment(strText))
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
            const QString strWord = strText.mid(nStart, i - nStart);
            if (strWord == QLatin1String("function"))
                m_bScripts = true;
            m_CodeWords.insert(strWord);
            nStart = -1;
        }
    }
}
