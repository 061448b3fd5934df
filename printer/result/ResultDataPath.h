#pragma once
// Where the in-order reader (ReadXml) reads a section's rows: told the tags
// of a result's text one by one, it says which "Data" element holds a
// section's rows and which row numbers the reader keeps from it.

#include <vector>

// The name of a tag as the scan saw it: its first bytes, and whether it is
// longer or has a prefix.
struct ResultTagName
{
    const char* pBytes = nullptr;
    int nLength = 0;
    bool bLonger = false;     // more bytes than pBytes holds
    bool bPrefixed = false;   // "x:Name": the reader compares only "Name"

    bool Is(const char* pszName) const;
};

// Follows the reader's walk: the root "MetaStruct" and the elements it enters,
// "Sheets", "Sheet", its sections and "Body", and a section's "RowCount" and
// "Data"; everything the reader passes over as a whole is skipped. The row
// numbers kept are those of the rows the reader made for the section so far,
// within the result's row limit, as ReadXml::ReadSheetData makes them.
class ResultDataPath
{
public:
    enum class Start {
        Other,          // nothing to do for the scan
        SectionData,    // the content holds a section's rows: LastRow, Section
        CountText,      // the text up to the end tag is a section's row count: CountText
        NotUnderstood,  // the in-order reader must read the text
    };

    explicit ResultDataPath(long long nMaxRows) : m_nMaxRows(nMaxRows) {}

    Start StartTag(const ResultTagName& name, bool bSelfClosing);
    void EndTag();
    // The text of the row count just started, without markup in it; false
    // where the reader would read it otherwise.
    bool CountText(const char* pText, int nLength);

    // Of the section data just started: rows 1 to LastRow are kept (none past
    // the row limit), and the number of its section, counted over the text.
    long long LastRow() const { return m_nLastRow; }
    int Section() const { return m_nSection; }

private:
    enum class Place { BeforeRoot, Top, Sheets, Sheet, Body, Section, Count, AfterRoot };

    Start StartInPlace(const ResultTagName& name, bool bSelfClosing);
    Start Enter(Place place, bool bSelfClosing);
    Start Skip(bool bSelfClosing);
    Start EnterSection(bool bSelfClosing);
    // The reader makes the section's rows for its row count at each "Data".
    void MakeRows();

    long long m_nMaxRows;
    std::vector<Place> m_places{Place::BeforeRoot};   // at most one of each, in this order
    long long m_nTopDepth = 0;    // elements open at the top, the root included
    long long m_nSkipDepth = 0;   // elements open inside one passed over
    int m_nSection = -1;
    long long m_nRowCount = 0;    // of the current section, as last read
    long long m_nSectionRows = 0; // rows made for the current section
    long long m_nRowsMade = 0;    // rows made for the result
    bool m_bOverLimit = false;    // the reader stopped at the row limit
    long long m_nLastRow = 0;
};
