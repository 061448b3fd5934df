/*
 * Holds one report template in memory: sections, groups, variables and functions in lists, the
 * other settings as plain values behind getters and setters. readXML is the entry point, and the
 * readers declared further down each take one child element of the root and fill the matching
 * part. The lists are public and shared with the engine, so their order and ownership are part of
 * the contract. Position in Sections carries meaning, and entries must be appended in document
 * order. Enumerated settings are kept as int and cast on the way out, so a code without an
 * enumerator survives unchanged.
 */
#pragma once
// The report template model (.vxr): report-wide settings, sections by role,
// groups, variables, functions, paper and data-access object.

#include "model/CObjectArray.h"
#include "model/VXReport/VXRReport/CVXRSection.h"
#include "model/VXReport/VXRReport/GlobalVariant.h"
#include "model/VXReport/VXRReport/VXREnums.h"

#include <QString>

// Forward declarations are enough because these types appear here only as pointers and references.
// Code that follows such a pointer must include the full header itself.
class CVXDb;
class CVXPaper;
class QDomDocument;
class QDomElement;
class QDomNode;

// Column default of the report's cell grid; stored by the reader, never read.
class CVXRCellCols
{
public:
    long getDefaultWidth() const { return m_nDefaultWidth; }
    void setDefaultWidth(long nWidth) { m_nDefaultWidth = nWidth; }

private:
    long m_nDefaultWidth = 0;
};

// Cross-table settings: never filled and never read, so no fields are kept.
class CVXRCrosstab
{
public:
    // The argument is not looked at, so a null node is accepted as well.
    void readXML(QDomNode*) {}
};

// Two kinds of state live side by side: public pointers and lists, and private settings. The
// setters store what they get without a range check, so code that reads a count or width must cope
// with zero and negative values itself.
class CVXRReport
{
public:
    // Section roles by list position in Sections; the section's own Type
    // does not decide its role, and positions from 5 on play no part.
    enum SectionRole {
        // These values are indexes into Sections. A template with three sections has roles 0 to 2
        // only, so the list size must be checked before index 3 or 4 is used. Renumbering them
        // would give the sections of existing templates other roles.
        SectionDetail = 0,
        SectionReportHeader = 1,
        SectionReportFooter = 2,
        SectionPageHeader = 3,
        SectionPageFooter = 4
    };

    CVXRReport();
    ~CVXRReport();
    // The report owns raw pointers. A member-wise copy would leave two reports deleting the same
    // paper and data-access object, so copying is ruled out at compile time.
    CVXRReport(const CVXRReport&) = delete;
    CVXRReport& operator=(const CVXRReport&) = delete;

    // Fills the report from a template document whose root is "Report". False
    // when the root is missing or named otherwise (nothing read), or when
    // reading stopped early; lists are appended to, never cleared.
    bool readXML(QDomDocument& doc);

    // The report keeps ownership: callers must not delete the paper or hold the pointer after the
    // report is gone.
    CVXPaper* getVXPaper() const { return VXPaper; }
    // First non-null variable whose name equals strName ignoring case, or null.
    GlobalVariant* getVariant(const QString& strName) const;

    QString getComment() const { return m_strComment; }
    void setComment(const QString& str) { m_strComment = str; }
    int getContainerWidth() const { return m_nContainerWidth; }
    void setContainerWidth(int n) { m_nContainerWidth = n; }
    // The cast does not check the code. A stored 7 comes back as 7, which matches no enumerator,
    // so a switch over the result needs a default branch.
    VXRPageHFDisplay getDisplayPageFooter() const { return static_cast<VXRPageHFDisplay>(m_nDisplayPageFooter); }
    void setDisplayPageFooter(VXRPageHFDisplay e) { m_nDisplayPageFooter = e; }
    VXRPageHFDisplay getDisplayPageHeader() const { return static_cast<VXRPageHFDisplay>(m_nDisplayPageHeader); }
    void setDisplayPageHeader(VXRPageHFDisplay e) { m_nDisplayPageHeader = e; }
    bool getFixedPageFooter() const { return m_bFixedPageFooter; }
    void setFixedPageFooter(bool b) { m_bFixedPageFooter = b; }
    int getFormulaPagesSubtract() const { return m_nFormulaPagesSubtract; }
    void setFormulaPagesSubtract(int n) { m_nFormulaPagesSubtract = n; }
    int getGroupMaxRecords() const { return m_nGroupMaxRecords; }
    void setGroupMaxRecords(int n) { m_nGroupMaxRecords = n; }
    int getGroupMinRecords() const { return m_nGroupMinRecords; }
    void setGroupMinRecords(int n) { m_nGroupMinRecords = n; }
    bool getHideZero() const { return m_bHideZero; }
    void setHideZero(bool b) { m_bHideZero = b; }
    bool getIsCell() const { return m_bIsCell; }
    void setIsCell(bool b) { m_bIsCell = b; }
    int getLayoutWidth() const { return m_nLayoutWidth; }
    void setLayoutWidth(int n) { m_nLayoutWidth = n; }
    int getMaxRecords() const { return m_nMaxRecords; }
    void setMaxRecords(int n) { m_nMaxRecords = n; }
    int getMinDetailHeight() const { return m_nMinDetailHeight; }
    void setMinDetailHeight(int n) { m_nMinDetailHeight = n; }
    int getMinRecords() const { return m_nMinRecords; }
    void setMinRecords(int n) { m_nMinRecords = n; }
    bool getNestSQL() const { return m_bNestSQL; }
    void setNestSQL(bool b) { m_bNestSQL = b; }
    QString getNodeBDS() const { return m_strNodeBDS; }
    void setNodeBDS(const QString& str) { m_strNodeBDS = str; }
    QString getOnBeforeInit() const { return m_strOnBeforeInit; }
    void setOnBeforeInit(const QString& str) { m_strOnBeforeInit = str; }
    QString getOnInit() const { return m_strOnInit; }
    void setOnInit(const QString& str) { m_strOnInit = str; }
    int getPageMaxRecords() const { return m_nPageMaxRecords; }
    void setPageMaxRecords(int n) { m_nPageMaxRecords = n; }
    int getPageMinRecords() const { return m_nPageMinRecords; }
    void setPageMinRecords(int n) { m_nPageMinRecords = n; }
    int getPageStart() const { return m_nPageStart; }
    void setPageStart(int n) { m_nPageStart = n; }
    int getReportGridExtent() const { return m_nReportGridExtent; }
    void setReportGridExtent(int n) { m_nReportGridExtent = n; }
    int getScriptLanguage() const { return m_nScriptLanguage; }
    void setScriptLanguage(int n) { m_nScriptLanguage = n; }
    int getSQLOption() const { return m_nSQLOption; }
    // Leaves getSQLOptionDefault unchanged; the two values are independent.
    void setSQLOption(int n) { m_nSQLOption = n; }
    int getSQLOptionDefault() const { return m_nSQLOptionDefault; }
    void setSQLOptionDefault(int n) { m_nSQLOptionDefault = n; }
    bool getTable3D() const { return m_bTable3D; }
    void setTable3D(bool b) { m_bTable3D = b; }
    int getTableFieldSep() const { return m_nTableFieldSep; }
    void setTableFieldSep(int n) { m_nTableFieldSep = n; }
    int getTableFixedCols() const { return m_nTableFixedCols; }
    void setTableFixedCols(int n) { m_nTableFixedCols = n; }
    int getTableFooterHeight() const { return m_nTableFooterHeight; }
    void setTableFooterHeight(int n) { m_nTableFooterHeight = n; }
    unsigned long getTableGridColor() const { return m_nTableGridColor; }
    // The colour is copied, so the caller's variable need not outlive the call.
    void setTableGridColor(const unsigned long& nColor) { m_nTableGridColor = nColor; }
    bool getTableGridLine() const { return m_bTableGridLine; }
    void setTableGridLine(bool b) { m_bTableGridLine = b; }
    int getTableGridWidth() const { return m_nTableGridWidth; }
    void setTableGridWidth(int n) { m_nTableGridWidth = n; }
    QString getTableHeaderCustom() const { return m_strTableHeaderCustom; }
    void setTableHeaderCustom(const QString& str) { m_strTableHeaderCustom = str; }
    // This height is text, unlike the footer heights, which are int. Callers that calculate with
    // it must convert it first and handle text that is not a number.
    QString getTableHeaderHeight() const { return m_strTableHeaderHeight; }
    void setTableHeaderHeight(const QString& str) { m_strTableHeaderHeight = str; }
    // An unchecked cast too: only 0 has an enumerator, so test for values above 0 rather than for
    // a name.
    VXRPaginationEnum getTablePagination() const { return static_cast<VXRPaginationEnum>(m_nTablePagination); }
    void setTablePagination(VXRPaginationEnum e) { m_nTablePagination = e; }
    int getTableReportFooterHeight() const { return m_nTableReportFooterHeight; }
    void setTableReportFooterHeight(int n) { m_nTableReportFooterHeight = n; }
    QString getVariantDateFormat() const { return m_strVariantDateFormat; }
    void setVariantDateFormat(const QString& str) { m_strVariantDateFormat = str; }
    QString getWrapBok() const { return m_strWrapBok; }
    void setWrapBok(const QString& str) { m_strWrapBok = str; }
    short getColumns() const { return m_nColumns; }
    // The parameter is a short, so an int outside -32768 to 32767 is narrowed before it is stored.
    void setColumns(short n) { m_nColumns = n; }
    short getColumnsDirection() const { return m_nColumnsDirection; }
    void setColumnsDirection(short n) { m_nColumnsDirection = n; }
    // There is no setter for Guid or CreateDate; whoever fills them writes the public fields
    // directly.
    QString getGuid() const { return Guid; }
    QString getCreateDate() const { return CreateDate; }

    // Readers of the root's children; each does nothing for a null element.
    void readXMLCellCols(QDomElement& element);
    // The order in which sections are appended fixes their roles, so a skipped or reordered entry
    // would change the meaning of the ones after it.
    void readXMLSections(QDomElement& element);
    // Besides readXMLObjects, the only child reader with a result. The void readers have no return
    // value through which to tell the caller that something stopped early.
    bool readXMLGroups(QDomElement& element);
    void readXMLBdsDataSocket(QDomElement& element);
    void readXMLFileProperty(QDomElement& element);
    void readXMLVariants(QDomElement& element);
    void readXMLFunctions(QDomElement& element);
    void readXMLConvertObjects(QDomElement& element);
    void readXMLCreators(QDomElement& element);
    bool readXMLObjects(QDomElement& element);
    // Works on one variable that the caller already has, not on the Variants list.
    void readXMLVariantLinkers(QDomElement& element, GlobalVariant& variant);

    // Reached directly by the report engine.
    CVXDb* Db;                              // owned; configured by the engine, not the template
    // The same pointer that getVXPaper returns. Code that replaces it must delete the old paper
    // and may not leave null behind, since users rely on a paper being there.
    CVXPaper* VXPaper;                      // owned; never null while the report lives
    CVXRCrosstab* Crosstab;                 // owned; never filled
    CVXRCellCols CellCols;
    // Removing an entry moves all later roles down by one: without index 1, the report footer at
    // index 2 would become the report header.
    CObjectArray<CVXRSection*> Sections;    // owning; role = position (SectionRole)
    CObjectArray<CVXRGroup*> Groups;        // owning, document order
    // Lookup by name stops at the first match, so a variable read from the template wins over one
    // of the same name that is appended later.
    CObjectArray<GlobalVariant*> Variants;  // owning; the engine appends its own
    CObjectArray<GlobalFunction*> Functions;
    QString Guid;
    QString CreateDate;

private:
    void readReportAttributes(const QDomElement& root);

    QString m_strComment;
    int m_nContainerWidth = 32000;
    // Stored as int, not as the enumeration, so any code found in a template can be kept. The
    // starting value 0 shows the footer on every page.
    int m_nDisplayPageFooter = VXRPageHFAll;
    int m_nDisplayPageHeader = VXRPageHFAll;
    bool m_bFixedPageFooter = false;
    int m_nFormulaPagesSubtract = 0;
    int m_nGroupMaxRecords = 0;
    int m_nGroupMinRecords = 0;
    bool m_bHideZero = false;
    bool m_bIsCell = false;
    int m_nLayoutWidth = 10000;                 // twips
    int m_nMaxRecords = 0;
    int m_nMinDetailHeight = 0;
    int m_nMinRecords = 0;
    bool m_bNestSQL = true;
    QString m_strNodeBDS;
    QString m_strOnBeforeInit;
    QString m_strOnInit;                        // the report's start script
    int m_nPageMaxRecords = 0;
    int m_nPageMinRecords = 0;
    int m_nPageStart = 1;                       // number of the first page
    int m_nReportGridExtent = 0;
    int m_nScriptLanguage = 0;
    // Starts at -1, so a stored 0 can be told apart from the starting state.
    int m_nSQLOption = -1;
    int m_nSQLOptionDefault = -1;               // only the constructor sets it
    bool m_bTable3D = false;
    int m_nTableFieldSep = 0;
    int m_nTableFixedCols = 0;
    int m_nTableFooterHeight = 0;
    // Red sits in the lowest byte: 0x000000FF is pure red, 0x00FF0000 is pure blue and the
    // starting value 0 is black.
    unsigned long m_nTableGridColor = 0;        // 0x00BBGGRR
    bool m_bTableGridLine = true;
    int m_nTableGridWidth = 10;
    QString m_strTableHeaderCustom;
    // Kept as text, hence the quoted number.
    QString m_strTableHeaderHeight = QStringLiteral("500");
    int m_nTablePagination = VXRPaginationNone;
    int m_nTableReportFooterHeight = 0;
    QString m_strVariantDateFormat;
    QString m_strWrapBok;
    short m_nColumns = 0;
    short m_nColumnsDirection = 0;
};
