#pragma once
// The preview widget of the print client: Qt's print preview over the preview
// printer; every page it shows is painted by the renderer on request.

#include <QPrintPreviewWidget>

class PrintReport;

class MPrintPreviewWidget : public QPrintPreviewWidget
{
    Q_OBJECT

public:
    MPrintPreviewWidget(QPrinter* pPrinter, QWidget* pParent, Qt::WindowFlags flags = Qt::WindowFlags());

    // Not owned: the controller keeps the page map.
    void setPrintReport(PrintReport* pReport) { m_pPrintReport = pReport; }
    PrintReport* getPrintReport() const { return m_pPrintReport; }

private:
    PrintReport* m_pPrintReport = nullptr;
};
