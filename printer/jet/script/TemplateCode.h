#pragma once
// Which field globals a template's Lua code can reach.

#include <QSet>
#include <QString>

class QDomElement;

// Read from the template document: every attribute value and text that is
// more than one bare name may be Lua code (an expression, an event script, a
// picture expression), and its words are the globals that code can read.
// A value that is only a name is an expression the host answers itself.
//
// Code that reaches globals by computed names (_G, _ENV, load, raw access,
// metatables, debug) could read any field: then every field is needed. So
// is a template never read here (the default). Between two evaluations only
// event scripts (an "On..." attribute, or element text) run Lua code that
// may assign globals: with any of them the host answers nothing itself.
class CTemplateCode
{
public:
    CTemplateCode() = default;
    explicit CTemplateCode(const QDomElement& root);

    // Lua code of the template may read the global strName. A name that is
    // a whole expression counts only while the host may not answer it
    // itself (see KeepsGlobals).
    bool NeedsGlobal(const QString& strName) const;
    // Some value or code of the template names strName, or code may reach
    // any name: a field of that name is read.
    bool Mentions(const QString& strName) const;
    // No code of the template can have changed a global since the host set
    // it, so an expression that only names one has the value the host gave.
    bool KeepsGlobals() const { return m_bRead && !m_bComputedNames && !m_bScripts; }

private:
    void Read(const QDomElement& element);
    void AddText(const QString& strText, bool bScript);

    bool m_bRead = false;
    bool m_bComputedNames = false;
    bool m_bScripts = false;
    QSet<QString> m_CodeWords;     // words of every value that may be code
    QSet<QString> m_BareNames;     // values that are one name only
};
