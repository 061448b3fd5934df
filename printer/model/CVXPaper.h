#pragma once
// Paper settings of templates, result sheets and the page cache.

#include <QString>

class QDomElement;
class QDomNode;
class QXmlStreamReader;

// Stored as read, with a fixed 32-bit storage so that any code is a valid value.

// Order of pages cut into column ranges (results only).
enum QjPrintOrderType : int {
    QjPrintOrderPageThenColumns = 0,   // each page is followed by its column parts
    QjPrintOrderColumnsThenPages = 1   // all pages once per column range, range after range
};

// How the rows of a result are cut into pages.
enum QjPagingType : int {
    QjPagingByServer = 0,   // pages as the report server cut them (by row count)
    QjPagingByHeight = 1    // the client cuts pages by the paper's height
};

class CVXPaper
{
public:
    CVXPaper();

    // Template paper element ("VXPaper", attributes). A node that is not an
    // element leaves the paper unchanged. Paging options are not read.
    void readXML(QDomNode& node);
    // Result sheet paper element ("Paper", child elements), from a stream
    // positioned on the element's start; returns after the element's end.
    void readXML_vogPlugin(QXmlStreamReader& reader);
    // The same child elements from a DOM element, read in their fixed order.
    void readXML_vogPlugin(const QDomElement& element);
    // Defaults of a result sheet, set before its paper element is read.
    void initMetaStruct();
    // Writes size, orientation, dimensions, margins, Arbitrary, centring and
    // the two printer names into target; its paging options stay.
    void copy(CVXPaper& target) const;

    short getOrientation() const { return m_nOrientation; }
    void setOrientation(short nOrientation) { m_nOrientation = nOrientation; }
    short getPaperSize() const { return m_nPaperSize; }
    void setPaperSize(short nPaperSize) { m_nPaperSize = nPaperSize; }
    float getPaperWidth() const { return m_fPaperWidth; }
    void setPaperWidth(float fPaperWidth) { m_fPaperWidth = fPaperWidth; }
    float getPaperHeight() const { return m_fPaperHeight; }
    void setPaperHeight(float fPaperHeight) { m_fPaperHeight = fPaperHeight; }
    float getMarginLeft() const { return m_fMarginLeft; }
    void setMarginLeft(float fMargin) { m_fMarginLeft = fMargin; }
    float getMarginRight() const { return m_fMarginRight; }
    void setMarginRight(float fMargin) { m_fMarginRight = fMargin; }
    float getMarginTop() const { return m_fMarginTop; }
    void setMarginTop(float fMargin) { m_fMarginTop = fMargin; }
    float getMarginBottom() const { return m_fMarginBottom; }
    void setMarginBottom(float fMargin) { m_fMarginBottom = fMargin; }
    bool getArbitrary() const { return m_bArbitrary; }
    void setArbitrary(bool bArbitrary) { m_bArbitrary = bArbitrary; }
    bool getHCenter() const { return m_bHCenter; }
    void setHCenter(bool bHCenter) { m_bHCenter = bHCenter; }
    bool getVCenter() const { return m_bVCenter; }
    void setVCenter(bool bVCenter) { m_bVCenter = bVCenter; }
    QString getDriverName() const { return m_strDriverName; }
    void setDriverName(const QString& strName) { m_strDriverName = strName; }
    QString getPrinterName() const { return m_strPrinterName; }
    void setPrinterName(const QString& strName) { m_strPrinterName = strName; }
    bool getHPaging() const { return m_bHPaging; }
    void setHPaging(const bool& bHPaging) { m_bHPaging = bHPaging; }
    QjPrintOrderType getPrintOrderType() const { return m_ePrintOrderType; }
    void setPrintOrderType(const QjPrintOrderType& eType) { m_ePrintOrderType = eType; }
    QjPagingType getPagingType() const { return m_ePagingType; }
    void setPagingType(const QjPagingType& eType) { m_ePagingType = eType; }
    bool getColRptEnabled() const { return m_bColRptEnabled; }
    void setColRptEnabled(const bool& bEnabled) { m_bColRptEnabled = bEnabled; }

private:
    // A column report is paged by the server and never cut into column ranges.
    void applyColumnReportRule();

    short m_nOrientation;       // 1 portrait, 2 landscape
    short m_nPaperSize;         // Windows paper-size code; unknown codes mean custom size
    float m_fPaperWidth;        // cm, for custom sizes
    float m_fPaperHeight;       // cm, for custom sizes
    float m_fMarginLeft;        // cm
    float m_fMarginRight;       // cm
    float m_fMarginTop;         // cm
    float m_fMarginBottom;      // cm
    bool m_bArbitrary;          // the paper is chosen per task before layout
    bool m_bHCenter;
    bool m_bVCenter;
    QString m_strDriverName;    // printer to print on
    QString m_strPrinterName;   // carried and copied, never consulted
    bool m_bHPaging;            // results: cut wide sheets into column ranges
    QjPrintOrderType m_ePrintOrderType;
    QjPagingType m_ePagingType;
    bool m_bColRptEnabled;      // results: column report
};
