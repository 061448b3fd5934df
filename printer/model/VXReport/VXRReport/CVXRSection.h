/*
 * Describes one section of a template, with its look, its script and the printed objects it owns,
 * and one group level, which owns a header and a footer section. Both are plain holders that their
 * readXML methods fill from an element; afterwards the values are read through getters. Codes for
 * page breaks are stored as int and cast when read. Neither type can be copied, because the
 * objects and sections they hold have exactly one owner.
 */
#pragma once
// One section of a report template and one group level.

#include "model/VXReport/VXRReport/CVXObject.h"
#include "model/VXReport/VXRReport/VXREnums.h"

#include <QString>

// Only references to the element are used here, so the full XML header is left to the source file.
class QDomElement;

// Row default of a section's cell grid; never read.
class CVXRCellRows
{
public:
    long getDefaultHeight() const { return m_nDefaultHeight; }
    void setDefaultHeight(int nHeight) { m_nDefaultHeight = nHeight; }

private:
    int m_nDefaultHeight = 0;
};

class CVXRSection
{
public:
    CVXRSection() = default;
    // Objects holds owned pointers, so a copied section would end up deleting the same objects
    // twice.
    CVXRSection(const CVXRSection&) = delete;
    CVXRSection& operator=(const CVXRSection&) = delete;

    // Section attributes, then the objects of every "Os" child.
    void readXML(QDomElement& element);
    // The element children of an "Os" element, appended to Objects.
    void readXMLVXObjects(QDomElement& element);

    unsigned long getBackColor() const { return m_nBackColor; }
    void setBackColor(unsigned long nColor) { m_nBackColor = nColor; }
    short getBackStyle() const { return m_nBackStyle; }
    void setBackStyle(short nStyle) { m_nBackStyle = nStyle; }
    int getDesignAlign() const { return m_nDesignAlign; }
    void setDesignAlign(int n) { m_nDesignAlign = n; }
    bool getEnabled() const { return m_bEnabled; }
    void setEnabled(bool b) { m_bEnabled = b; }
    bool getFontBold() const { return m_bFontBold; }
    void setFontBold(bool b) { m_bFontBold = b; }
    bool getFontItalic() const { return m_bFontItalic; }
    void setFontItalic(bool b) { m_bFontItalic = b; }
    QString getFontName() const { return m_strFontName; }
    void setFontName(const QString& str) { m_strFontName = str; }
    long getFontSize() const { return m_nFontSize; }
    // The parameter is long but the field is int, so a larger value is cut down by the cast.
    void setFontSize(long n) { m_nFontSize = static_cast<int>(n); }
    bool getFontStrikethrough() const { return m_bFontStrikethrough; }
    void setFontStrikethrough(bool b) { m_bFontStrikethrough = b; }
    bool getFontUnderline() const { return m_bFontUnderline; }
    void setFontUnderline(bool b) { m_bFontUnderline = b; }
    long getHeight() const { return m_nHeight; }
    void setHeight(long n) { m_nHeight = n; }
    // The result is best tested by bits: 3 has both 1 and 2 set, so it breaks before and after the
    // section. The code is not checked and may be another number.
    VXRPageBreakEnum getPageBreak() const { return static_cast<VXRPageBreakEnum>(m_nPageBreak); }
    void setPageBreak(VXRPageBreakEnum e) { m_nPageBreak = e; }
    bool getVisible() const { return m_bVisible; }
    void setVisible(bool b) { m_bVisible = b; }
    // Returns a reference to the member itself, so a change made through it alters this section.
    CVXRCellRows& getCellRows() { return m_CellRows; }
    QString getName() const { return m_strName; }
    void setName(const QString& str) { m_strName = str; }
    QString getOnFormat() const { return m_strOnFormat; }
    void setOnFormat(const QString& str) { m_strOnFormat = str; }
    // There is no setter; the value changes only when readXML runs.
    int getType() const { return m_nType; }

    CVXObjects Objects;   // owning, in document order

private:
    // Blue is the highest of the three bytes: 0x0000FF00 is green and 0 is black.
    unsigned long m_nBackColor = 0;   // 0x00BBGGRR
    short m_nBackStyle = 0;
    int m_nDesignAlign = 0;
    // Starts false, while readXML falls back to true. A section built in code therefore stays
    // disabled until setEnabled(true) is called.
    bool m_bEnabled = false;
    bool m_bFontBold = false;
    bool m_bFontItalic = false;
    QString m_strFontName;
    int m_nFontSize = 9;              // points
    bool m_bFontStrikethrough = false;
    bool m_bFontUnderline = false;
    long m_nHeight = 0;               // twips
    int m_nPageBreak = VXRPageBreakNone;
    bool m_bVisible = true;
    CVXRCellRows m_CellRows;
    QString m_strName = QStringLiteral("Section");
    QString m_strOnFormat;            // event script
    int m_nType = 9;                  // not the role: the role is the list position
};

class CVXRGroup
{
public:
    CVXRGroup() = default;
    // Deletes both sections, so a pointer taken from the getters is no longer valid afterwards.
    ~CVXRGroup();
    CVXRGroup(const CVXRGroup&) = delete;
    CVXRGroup& operator=(const CVXRGroup&) = delete;

    // Group attributes, then its "SectionHeader" and "SectionFooter" children.
    void readXML(QDomElement& element);

    // Null until the reader meets a "SectionFooter" child or a setter supplies one, so callers
    // must test it. The same goes for the header.
    CVXRSection* getSectionFooter() const { return m_pSectionFooter; }
    // Only stores the pointer; the group owns it from then on.
    void setSectionFooter(CVXRSection* pSection) { m_pSectionFooter = pSection; }
    CVXRSection* getSectionHeader() const { return m_pSectionHeader; }
    // Takes ownership like the footer setter: pass a section made with new that nothing else will
    // delete.
    void setSectionHeader(CVXRSection* pSection) { m_pSectionHeader = pSection; }
    bool getEnabled() const { return m_bEnabled; }
    void setEnabled(bool b) { m_bEnabled = b; }
    QString getGroupBy() const { return m_strGroupBy; }
    void setGroupBy(const QString& str) { m_strGroupBy = str; }
    QString getOrderBy() const { return m_strOrderBy; }
    void setOrderBy(const QString& str) { m_strOrderBy = str; }
    bool getRepeat() const { return m_bRepeat; }
    void setRepeat(bool b) { m_bRepeat = b; }
    int getSort() const { return m_nSort; }
    void setSort(int n) { m_nSort = n; }

private:
    CVXRSection* m_pSectionFooter = nullptr;   // owned
    CVXRSection* m_pSectionHeader = nullptr;   // owned
    bool m_bEnabled = true;
    QString m_strGroupBy;                      // grouping expression
    QString m_strOrderBy;
    bool m_bRepeat = false;                    // repeat the header section
    // Any code is kept as read; 0 or 3, for example, means unsorted.
    int m_nSort = 1;                           // 1 ascending, 2 descending, else unsorted
};
