#pragma once
// The working state of one report run and its layout records: the run state
// CVXRJetInfo, the five band layouts, the group layouts, the detail blocks and
// the page-break marks. Every step of a run gets the run state by pointer.
//
// All sizes and positions are twips.

#include "model/CObjectArray.h"
#include "model/pages/VXPBase.h"

#include <QString>
#include <QVariant>

class CCrossField;
class CVXDb;
class CVXObject;
class CVXObjects;
class CVXRCache;
class CVXRJet;
class CVXRReport;
class CVXRScriptParser;
class CVXRSection;

// Where a template or data text comes from.
enum EM_FileSourceType {
    FileSourceUrl = 0,       // a URL fetched over HTTP
    FileSourceLocal = 1,     // a local file path
    FileSourceDataSet = 3,   // data only: the engine's inline data set
    // any other value: the text is the content itself
};

// One slice of a band, begun at a page-break mark.
struct JETPageBreak
{
    long m_lBreakTop = 0;      // template y where the slice begins; 0 for the first
    short m_nBreakKind = 0;    // PageBreak code of the mark's object: 1 before, 2 after, 3 both
};

// The template rectangle of one detail object, so that it can be moved to each
// record's row and put back.
class JETBlock
{
public:
    JETBlock() = default;
    virtual ~JETBlock() = default;

    int m_lLeft = 0;          // GetRectLogic form, y upwards
    int m_lTop = 0;
    int m_lRight = -1;
    int m_lBottom = -1;
    QVariant m_vLastValue;    // last value shown on the current page, for hidden duplicates
};

// The run-time layout of one band, answering from its bound template section.
class JETSectionLayout
{
public:
    JETSectionLayout();
    virtual ~JETSectionLayout();
    JETSectionLayout(const JETSectionLayout&) = delete;
    JETSectionLayout& operator=(const JETSectionLayout&) = delete;

    void SetSectionPtr(CVXRSection* pSection) { m_pSection = pSection; }
    bool GetVisible() const;
    bool GetEnabled() const;
    short GetBackStyle() const;
    long GetBackColor() const;
    long GetHeight() const;
    void SetHeight(long lHeight);
    void SetFinished() { m_bFinished = true; }
    short GetPageBreak() const;
    bool NeedBreakPageBeforeSection() const;
    bool NeedBreakPageAfterSection() const;
    int GetPageBreakCount() const;
    void SetPageBreakCount(int nCount);
    long GetPageBreakTop(int nIndex) const;
    void MakeColorStamp();
    bool IsDifferenctBackSet() const;
    void SaveMainProperties();
    void ResetMainProperties();
    // Copies the template objects' properties onto the working objects at the
    // same index, when both lists have the same, non-zero length.
    void CopyObjects();
    // Working copies holding only Name and Shape of each non-null template object.
    void DuplicateObjects();
    // The band lays out the template's own objects instead of copies.
    void DuplicateObjects_NoCreate();
    void CheckLinkLegend() {}

    // Section content (VXRJetSectionContent.cpp): evaluation of the band's
    // objects and their page objects.
    // Wraps the argument of every aggregate call in double quotes, so that the
    // aggregate built-ins receive the argument as text.
    static void ModifyParserText(QString& strText);
    static void ModifyParserText_Inter(QString& strText, const QString& strKeyword, bool bWholeBracket);
    short CalculateAll(CVXRScriptParser* pParser, bool bRestore, QString& strMessage, CCrossField* pCrossField);
    short TransIntoContent_Inter(CVXRScriptParser* pParser, bool bRestore, long lIndex, QString& strMessage,
                                 CCrossField* pCrossField);
    // Rebuilds m_Content from the working objects of the slice between
    // lSliceTop and lSliceBottom (template y; both 0: the whole band).
    short TransIntoContent(VXPObjectList& pageObjects, long lOffset, long lTableLimit, VXPObjectList* pExtras,
                           bool bLeadAdjust, long lSliceTop, long lSliceBottom);
    // Section scripts run elsewhere; kept as a step of the calling order.
    void EventExecute(CVXRScriptParser*, CVXRCache*, bool) {}

    CVXRSection* m_pSection = nullptr;      // not owned
    short m_nSavedVisible = 0;
    long m_lSavedBackColor = 0;
    short m_nSavedBackStyle = 0;
    long m_lSavedHeight = 0;
    short m_nSavedPageBreak = 0;
    short m_nSavedEnabled = 0;
    long m_lStampBackColor = 0;
    short m_nStampBackStyle = -1;           // negative: no stamp
    bool m_bFinished = false;
    int m_nPageBreakCount = 1;
    CVXObjects* m_pTemplateObjects = nullptr;   // not owned
    CVXObjects* m_pObjects;                 // owned while m_bOwnObjects, else the template list
    bool m_bOwnObjects = true;
    QString m_strOnFormat;
    VXPObjectList m_Content;                // owning
    CObjectArray<JETPageBreak*> m_PageBreaks;   // owning, in order

private:
    void DeleteOwnObjects();
};

// The five bands of a report, for template sections 0 to 4.
class JETPageLayout
{
public:
    JETPageLayout() = default;
    virtual ~JETPageLayout() = default;
    JETPageLayout(const JETPageLayout&) = delete;
    JETPageLayout& operator=(const JETPageLayout&) = delete;

    JETSectionLayout m_Detail;
    JETSectionLayout m_ReportHeader;
    JETSectionLayout m_ReportFooter;
    JETSectionLayout m_PageHeader;
    JETSectionLayout m_PageFooter;
    VXPObjectList m_Objects;                // owning; handed along, never read
};

// One template group at run time.
class JETGroupLayout
{
public:
    JETGroupLayout() = default;
    // m_pBatchDb is not deleted here: the pipeline deletes it after the report footer.
    virtual ~JETGroupLayout() = default;
    JETGroupLayout(const JETGroupLayout&) = delete;
    JETGroupLayout& operator=(const JETGroupLayout&) = delete;

    JETSectionLayout m_Header;
    JETSectionLayout m_Footer;
    bool m_bFooterDone = false;
    QString m_strGroupBy;
    QString m_strGroupByField;
    QString m_strGroupByAlias;
    QString m_strOrderBy;
    QString m_strOrderByField;
    QString m_strOrderByAlias;
    int m_nSort = 0;                        // 1 ascending, 2 descending, else unsorted
    bool m_bRepeat = false;
    long m_lFieldIndex = -1;
    int m_nFieldType = 0;
    QVariant m_vValue;                      // invalid before the first group
    long m_lGroupSequence = 0;
    bool m_bUseBatch = true;
    CVXDb* m_pBatchDb = nullptr;            // see the destructor
    bool m_bBatchRowValid = false;
};

// The state of one run. The engine owns it; it owns its layouts, blocks,
// page-object lists and aggregate data-access object, and borrows the rest.
class CVXRJetInfo
{
public:
    CVXRJetInfo();
    virtual ~CVXRJetInfo();
    CVXRJetInfo(const CVXRJetInfo&) = delete;
    CVXRJetInfo& operator=(const CVXRJetInfo&) = delete;

    // Prepares a remake: group layouts, blocks and band layouts start again;
    // places, page size, counters and page-object lists stay.
    void Init();
    void SetDC(const QString&, QString&) {}

    // The first failure of the layout phase that did not stop it (a query
    // that could not open, a step that failed after its error page). The run
    // then ends with this code and text instead of a success. Later notes do
    // not replace the first.
    void NoteFailure(int nCode, const QString& strText);
    void ClearFailure();
    bool HasFailure() const { return m_nFailureCode != 0; }
    int FailureCode() const { return m_nFailureCode; }
    QString FailureText() const { return m_strFailureText; }

    long long m_lFormatType = 0;
    EM_FileSourceType m_eTemplateSource = FileSourceUrl;
    QString m_strTemplateFile;
    EM_FileSourceType m_eDataSource = FileSourceUrl;
    QString m_strData;
    bool m_bTemplatePost = false;
    bool m_bDataPost = false;
    CVXRJet* m_pJet = nullptr;                  // not owned
    CVXRCache* m_pCache = nullptr;              // not owned
    CVXRReport* m_pReport = nullptr;            // not owned
    QString m_strRunId;
    CVXDb* m_pDb = nullptr;                     // not owned: the report model's
    CVXDb* m_pAggregateDb = nullptr;            // owned
    CVXRScriptParser* m_pScriptParser = nullptr;   // not owned
    int m_lPageWidth = 0;
    int m_lPageHeight = 0;
    int m_lDetailBottom = 0;
    JETPageLayout* m_pPageLayout;               // owned, never null
    long m_lRecordSequence = 0;
    long m_lGroupRecordSequence = 0;
    long m_lPageRecords = 0;
    CObjectArray<JETGroupLayout*> m_Groups;     // owning, template order
    bool m_bFirstRecord = true;
    VXPObjectList m_PendingObjects;             // owning
    VXPObjectList m_ExtraBks;                   // owning
    VXPObjectList m_DetailCols;                 // owning
    CObjectArray<JETBlock*> m_Blocks;           // owning
    long m_lColumnWidth = 0;
    short m_nColumns = 1;
    short m_nColumnsDirection = 0;
    short m_nCurrentColumn = 1;
    VXPObjectList m_ColumnObjects;              // owning
    QString m_strOnInit;
    QString m_strRemark;
    long long m_lQueryStart = 0;
    short m_nCrossTab = 0;
    CCrossField* m_pCrossField = nullptr;
    bool m_bNestSQL = true;
    long long m_lSQLOptions = -1;

private:
    int m_nFailureCode = 0;
    QString m_strFailureText;
};
