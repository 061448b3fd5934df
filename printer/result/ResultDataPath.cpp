#include "ResultDataPath.h"

#include <QString>

#include <cstring>

bool ResultTagName::Is(const char* pszName) const
{
    const auto nNameLength = static_cast<int>(std::strlen(pszName));
    return !bLonger && !bPrefixed && nLength == nNameLength && std::memcmp(pBytes, pszName, nNameLength) == 0;
}

ResultDataPath::Start ResultDataPath::StartTag(const ResultTagName& name, bool bSelfClosing)
{
    // A "Data" element the reader does not read as a section's rows may hold
    // anything it reads (sheets, options): the text is left to the reader whole.
    if (m_nSkipDepth > 0)
        return name.Is("Data") ? Start::NotUnderstood : Skip(bSelfClosing);
    // The reader compares names without their prefix.
    if (name.bPrefixed)
        return Start::NotUnderstood;
    return StartInPlace(name, bSelfClosing);
}

ResultDataPath::Start ResultDataPath::StartInPlace(const ResultTagName& name, bool bSelfClosing)
{
    Place& place = m_places.back();
    switch (place) {
    case Place::BeforeRoot:
        if (name.Is("Data"))
            return Start::NotUnderstood;
        // Any other root fails the read at once.
        place = name.Is("MetaStruct") && !bSelfClosing ? Place::Top : Place::AfterRoot;
        m_nTopDepth = 1;
        return Start::Other;
    case Place::Top:
        if (name.Is("Data"))
            return Start::NotUnderstood;
        if (name.Is("DesignerVersion") || name.Is("FileVersion") || name.Is("Option") || name.Is("Styles"))
            return Skip(bSelfClosing);
        if (name.Is("Sheets"))
            return Enter(Place::Sheets, bSelfClosing);
        // The reader enters every other element, looking for those above.
        m_nTopDepth += bSelfClosing ? 0 : 1;
        return Start::Other;
    case Place::Sheets:
        if (name.Is("Sheet"))
            return Enter(Place::Sheet, bSelfClosing);
        return name.Is("Data") ? Start::NotUnderstood : Skip(bSelfClosing);
    case Place::Sheet:
        if (name.Is("ReportHeader") || name.Is("PageHeader") || name.Is("PageFooter") || name.Is("ReportFooter"))
            return EnterSection(bSelfClosing);
        if (name.Is("Body"))
            return Enter(Place::Body, bSelfClosing);
        return name.Is("Data") ? Start::NotUnderstood : Skip(bSelfClosing);
    case Place::Body:
        // Every element in a body is a section, whatever its name.
        return EnterSection(bSelfClosing);
    case Place::Section:
        if (name.Is("RowCount")) {
            m_nRowCount = 0;
            if (bSelfClosing)
                return Start::Other;
            m_places.push_back(Place::Count);
            return Start::CountText;
        }
        if (name.Is("Data")) {
            MakeRows();
            return bSelfClosing ? Start::Other : Start::SectionData;
        }
        return Skip(bSelfClosing);
    case Place::Count:
        // The reader fails on an element in a row count.
        return Start::NotUnderstood;
    case Place::AfterRoot:
        break;
    }
    return name.Is("Data") ? Start::NotUnderstood : Start::Other;
}

void ResultDataPath::EndTag()
{
    if (m_nSkipDepth > 0) {
        --m_nSkipDepth;
        return;
    }
    switch (m_places.back()) {
    case Place::BeforeRoot:
    case Place::AfterRoot:
        return;
    case Place::Top:
        // The reader stops at the root's end tag.
        if (--m_nTopDepth == 0)
            m_places.back() = Place::AfterRoot;
        return;
    default:
        m_places.pop_back();
        return;
    }
}

bool ResultDataPath::CountText(const char* pText, int nLength)
{
    // A reference would be resolved by the reader first.
    if (std::memchr(pText, '&', static_cast<size_t>(nLength)))
        return false;
    m_nRowCount = QString::fromUtf8(pText, nLength).toLongLong();
    return true;
}

ResultDataPath::Start ResultDataPath::Enter(Place place, bool bSelfClosing)
{
    if (!bSelfClosing)
        m_places.push_back(place);
    return Start::Other;
}

ResultDataPath::Start ResultDataPath::Skip(bool bSelfClosing)
{
    m_nSkipDepth += bSelfClosing ? 0 : 1;
    return Start::Other;
}

ResultDataPath::Start ResultDataPath::EnterSection(bool bSelfClosing)
{
    ++m_nSection;
    m_nRowCount = 0;
    m_nSectionRows = 0;
    return Enter(Place::Section, bSelfClosing);
}

void ResultDataPath::MakeRows()
{
    // As ReadXml::CheckRowBudget: past the limit the reader stops reading.
    if (!m_bOverLimit && m_nRowCount > 0) {
        if (m_nRowCount > m_nMaxRows - m_nRowsMade) {
            m_bOverLimit = true;
        } else {
            m_nRowsMade += m_nRowCount;
            m_nSectionRows += m_nRowCount;
        }
    }
    m_nLastRow = m_bOverLimit ? 0 : m_nSectionRows;
}
