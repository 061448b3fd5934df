/*
 * Holds two independent groups of plain values: the options of a report, and the settings for
 * events around printing. Neither class computes, checks or links its values: a setter stores what
 * it is given and the matching getter hands it back. An option that is not set keeps the
 * initializer beside its field, so those defaults decide what a reader sees for an absent setting.
 * There is no locking, so an object shared between threads must be filled before it is shared.
 */
#pragma once
// Report options of a finished result, read from its "Option" element.

#include "ExcelRptTypes.h"

#include <QString>
#include <QVector>

class CExcelReportOption
{
public:
    bool GetHideZero() const { return m_bHideZero; }
    void SetHideZero(bool b) { m_bHideZero = b; }
    bool GetFixedPageFooter() const { return m_bFixedPageFooter; }
    void SetFixedPageFooter(bool b) { m_bFixedPageFooter = b; }
    long long GetTablePagination() const { return m_nTablePagination; }
    void SetTablePagination(long long n) { m_nTablePagination = n; }
    // Returned by value: the copy shares its text data with the member and stays as it was when
    // SetRemark is called later.
    QString GetRemark() const { return m_strRemark; }
    void SetRemark(const QString& str) { m_strRemark = str; }
    QjReportMode GetMode() const { return m_eMode; }   // 40: combined report
    void SetMode(const QjReportMode& e) { m_eMode = e; }
    bool GetHideInfinity() const { return m_bHideInfinity; }
    void SetHideInfinity(bool b) { m_bHideInfinity = b; }
    QjWebLayout GetWebLayout() const { return m_eWebLayout; }
    void SetWebLayout(const QjWebLayout& e) { m_eWebLayout = e; }
    QjTabHeaderPosition GetTabHeaderPosition() const { return m_eTabHeaderPosition; }
    void SetTabHeaderPosition(const QjTabHeaderPosition& e) { m_eTabHeaderPosition = e; }
    long long GetPrimaryTableHeight() const { return m_nPrimaryTableHeight; }
    void SetPrimaryTableHeight(long long n) { m_nPrimaryTableHeight = n; }
    long long GetTabHeight() const { return m_nTabHeight; }
    void SetTabHeight(long long n) { m_nTabHeight = n; }
    long long GetTabSpace() const { return m_nTabSpace; }
    void SetTabSpace(long long n) { m_nTabSpace = n; }
    double GetDefaultColumnWidth() const { return m_dDefaultColumnWidth; }
    void SetDefaultColumnWidth(double d) { m_dDefaultColumnWidth = d; }
    double GetDefaultRowHeight() const { return m_dDefaultRowHeight; }
    void SetDefaultRowHeight(double d) { m_dDefaultRowHeight = d; }
    bool GetBatchPrint() const { return m_bBatchPrint; }
    void SetBatchPrint(bool b) { m_bBatchPrint = b; }
    QString GetServerURL() const { return m_strServerUrl; }
    void SetServerURL(const QString& str) { m_strServerUrl = str; }
    bool GetExcelFormula() const { return m_bExcelFormula; }
    void SetExcelFormula(bool b) { m_bExcelFormula = b; }
    QString GetRptParams() const { return m_strRptParams; }
    void SetRptParams(const QString& str) { m_strRptParams = str; }
    bool GetPrintBg() const { return m_bPrintBg; }
    void SetPrintBg(bool b) { m_bPrintBg = b; }
    bool GetColRptEnabled() const { return m_bColRptEnabled; }
    void SetColRptEnabled(bool b) { m_bColRptEnabled = b; }
    bool GetPageFooterAfterReportFooter() const { return m_bPageFooterAfterReportFooter; }
    void SetPageFooterAfterReportFooter(bool b) { m_bPageFooterAfterReportFooter = b; }
    QString GetStyleTemplate() const { return m_strStyleTemplate; }
    void SetStyleTemplate(const QString& str) { m_strStyleTemplate = str; }
    long long GetPageRows() const { return m_nPageRows; }
    // No range check: a zero or negative number is stored as it is, so a reader that divides by it
    // must test it first.
    void SetPageRows(long long n) { m_nPageRows = n; }
    long long GetPageCount() const { return m_nPageCount; }
    void SetPageCount(long long n) { m_nPageCount = n; }

private:
    bool m_bHideZero = false;
    bool m_bFixedPageFooter = false;
    long long m_nTablePagination = 0;
    QString m_strRemark;
    // The zero comes from a cast, so this default names no enumerator; the same holds for the two
    // other enums below.
    QjReportMode m_eMode = static_cast<QjReportMode>(0);
    // Starts true, unlike m_bHideZero, so a reader gets true until SetHideInfinity(false) is
    // called.
    bool m_bHideInfinity = true;
    QjWebLayout m_eWebLayout = static_cast<QjWebLayout>(0);
    QjTabHeaderPosition m_eTabHeaderPosition = static_cast<QjTabHeaderPosition>(0);
    long long m_nPrimaryTableHeight = 0;
    long long m_nTabHeight = 0;
    // Not zero like the two heights above: 5 applies until a value is set, and an explicit 0 is
    // kept as 0.
    long long m_nTabSpace = 5;
    double m_dDefaultColumnWidth = 65.0;
    double m_dDefaultRowHeight = 19.0;
    bool m_bBatchPrint = false;
    QString m_strServerUrl;
    bool m_bExcelFormula = false;
    QString m_strRptParams;
    // The other flag of this class that starts true; the remaining ones start false.
    bool m_bPrintBg = true;
    bool m_bColRptEnabled = false;
    bool m_bPageFooterAfterReportFooter = false;
    QString m_strStyleTemplate;
    // An explicit SetPageRows(0) stores the same value, so unset and zero cannot be told apart,
    // here or in the page count.
    long long m_nPageRows = 0;
    long long m_nPageCount = 0;
};

// Print event settings of a task, copied into the result root by the controller.
class TimeOfExecution
{
public:
    // The string getters of this class return references into the object: they must not outlive
    // it, and a later set call shows through them. Copy the string to keep an old value.
    const QString& getPrePrintEventUrl() const { return m_strPrePrintEventUrl; }
    void setPrePrintEventUrl(const QString& str) { m_strPrePrintEventUrl = str; }
    const QString& getPostPrintEventUrl() const { return m_strPostPrintEventUrl; }
    void setPostPrintEventUrl(const QString& str) { m_strPostPrintEventUrl = str; }
    const QString& getCellPrintEventUrl() const { return m_strCellPrintEventUrl; }
    void setCellPrintEventUrl(const QString& str) { m_strCellPrintEventUrl = str; }
    const QString& getCellPrePrintEventParam() const { return m_strCellPrePrintEventParam; }
    void setCellPrePrintEventParam(const QString& str) { m_strCellPrePrintEventParam = str; }
    const QString& getCellPostPrintEventParam() const { return m_strCellPostPrintEventParam; }
    void setCellPostPrintEventParam(const QString& str) { m_strCellPostPrintEventParam = str; }
    int getPrintEventType() const { return m_nPrintEventType; }   // 1 report-level, 2 cell events
    void setPrintEventType(int n) { m_nPrintEventType = n; }
    const QVector<QString>& getPrintSheets() const { return m_printSheets; }
    // Replaces the whole list. The vector shares its data with the caller's until either is
    // changed, so passing a long list is cheap.
    void setPrintSheets(const QVector<QString>& sheets) { m_printSheets = sheets; }
    const QString& getCurSheetName() const { return m_strCurSheetName; }
    void setCurSheetName(const QString& str) { m_strCurSheetName = str; }

private:
    QString m_strPrePrintEventUrl;
    QString m_strPostPrintEventUrl;
    QString m_strCellPrintEventUrl;
    QString m_strCellPrePrintEventParam;
    QString m_strCellPostPrintEventParam;
    // Starts at 1, so an object on which nothing was set already counts as report-level, though
    // its URLs are empty.
    int m_nPrintEventType = 1;
    QVector<QString> m_printSheets;
    // Nothing here ties this name to an entry of m_printSheets; the two are set separately.
    QString m_strCurSheetName;   // the active sheet of the request
};
