#pragma once
// Page settings of the current print task and their XML form ("paper").

#include "model/CVXPaper.h"

#include <QPageSize>
#include <QString>

// One per print task, shared by the controller, the dialogs, the renderer and
// the result pager. Sizes and margins in centimetres; pixel sizes at
// PRINT_DPI. No lock: the GUI thread changes it only while no paging runs.
class Paper
{
public:
    // Windows paper-size code (9 is A4) to Qt page size; unknown codes give
    // QPageSize::Custom.
    static QPageSize::PageSizeId ConvertPaperSize(int nPaperCode);

    // Takes the paper of a template or result sheet; rawXml becomes its XML.
    void setVXPaper(CVXPaper& vxPaper);
    // Sets strXml to the paper XML of this paper (printer names only with
    // bWithPrinter). An empty size name becomes "A4" first. Always true.
    bool Write(QString& strXml, bool bWithPrinter);
    // Reads paper XML; every field gets its attribute or its default (the
    // printer names only with bWithPrinter). False, changing nothing, when
    // the text is no XML.
    bool Read(const QString& strXml, bool bWithPrinter);
    // Paper XML of the latest paper taken by setVXPaper.
    const QString& getRawXml() const { return m_strRawXml; }

    float getPaperWidthPixel() const;
    float getPaperHeightPixel() const;
    float getMarginLeftWidthPixel() const;
    float getMarginTopWidthPixel() const;
    // Printable size in pixels: the paper less its margins; a centred
    // direction counts no margins.
    float availableWidth() const;
    float availableHeight() const;

    short getOrientation() const { return m_nOrientation; }
    void setOrientation(short nOrientation) { m_nOrientation = nOrientation; }
    QPageSize::PageSizeId getPaperSize() const { return m_ePaperSize; }
    void setPaperSize(QPageSize::PageSizeId ePaperSize) { m_ePaperSize = ePaperSize; }
    QString getPaperSizeName() const { return m_strPaperSizeName; }
    void setPaperSizeName(const QString& strName) { m_strPaperSizeName = strName; }
    float getPaperWidth() const { return m_fPaperWidth; }
    void setPaperWidth(float fWidth) { m_fPaperWidth = fWidth; }
    float getPaperHeight() const { return m_fPaperHeight; }
    void setPaperHeight(float fHeight) { m_fPaperHeight = fHeight; }
    float getMarginLeft() const { return m_fMarginLeft; }
    void setMarginLeft(float fMargin) { m_fMarginLeft = fMargin; }
    float getMarginRight() const { return m_fMarginRight; }
    void setMarginRight(float fMargin) { m_fMarginRight = fMargin; }
    float getMarginTop() const { return m_fMarginTop; }
    void setMarginTop(float fMargin) { m_fMarginTop = fMargin; }
    float getMarginBottom() const { return m_fMarginBottom; }
    void setMarginBottom(float fMargin) { m_fMarginBottom = fMargin; }
    float getPrintMarginLeft() const { return m_fPrintMarginLeft; }
    void setPrintMarginLeft(float fMargin) { m_fPrintMarginLeft = fMargin; }
    float getPrintMarginRight() const { return m_fPrintMarginRight; }
    void setPrintMarginRight(float fMargin) { m_fPrintMarginRight = fMargin; }
    float getPrintMarginTop() const { return m_fPrintMarginTop; }
    void setPrintMarginTop(float fMargin) { m_fPrintMarginTop = fMargin; }
    float getPrintMarginBottom() const { return m_fPrintMarginBottom; }
    void setPrintMarginBottom(float fMargin) { m_fPrintMarginBottom = fMargin; }
    bool getArbitrary() const { return m_bArbitrary; }
    void setArbitrary(bool bArbitrary) { m_bArbitrary = bArbitrary; }
    bool getHCenter() const { return m_bHCenter; }
    void setHCenter(bool bHCenter) { m_bHCenter = bHCenter; }
    bool getVCenter() const { return m_bVCenter; }
    void setVCenter(bool bVCenter) { m_bVCenter = bVCenter; }
    QString getPrinterName() const { return m_strPrinterName; }
    void setPrinterName(const QString& strName) { m_strPrinterName = strName; }
    QString getDisplayPrinterName() const { return m_strDisplayPrinterName; }
    void setDisplayPrinterName(const QString& strName) { m_strDisplayPrinterName = strName; }
    bool getHPaging() const { return m_bHPaging; }
    void setHPaging(bool bHPaging) { m_bHPaging = bHPaging; }
    QjPrintOrderType getPrintOrderType() const { return m_ePrintOrderType; }
    void setPrintOrderType(QjPrintOrderType eType) { m_ePrintOrderType = eType; }
    QjPagingType getPagingType() const { return m_ePagingType; }
    void setPagingType(QjPagingType eType) { m_ePagingType = eType; }

private:
    // The paper's width (bAcross) or height in pixels, as oriented.
    float paperPixels(bool bAcross) const;

    short m_nOrientation = 1;   // 1 portrait, anything else landscape
    // Custom: paperWidth and paperHeight give the size.
    QPageSize::PageSizeId m_ePaperSize = QPageSize::A4;
    QString m_strPaperSizeName;   // Qt's page size key, or the custom size's name
    float m_fPaperWidth = 0;      // cm, as oriented
    float m_fPaperHeight = 0;
    float m_fMarginLeft = 0;      // cm
    float m_fMarginRight = 0;
    float m_fMarginTop = 0;
    float m_fMarginBottom = 0;
    float m_fPrintMarginLeft = 0;     // cm; read only through the pixel getters
    float m_fPrintMarginRight = 0;
    float m_fPrintMarginTop = 0;
    float m_fPrintMarginBottom = 0;
    bool m_bArbitrary = false;    // carried through the XML only
    bool m_bHCenter = false;      // centred: the side margins do not count
    bool m_bVCenter = false;
    QString m_strPrinterName;     // the printer to print on
    QString m_strDisplayPrinterName;
    bool m_bHPaging = false;      // results: cut wide sheets into column ranges
    QjPrintOrderType m_ePrintOrderType = QjPrintOrderPageThenColumns;
    QjPagingType m_ePagingType = QjPagingByHeight;
    QString m_strRawXml;          // XML of the latest template or sheet paper
};
