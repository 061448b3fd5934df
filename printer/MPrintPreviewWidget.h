#pragma once
// The preview widget of the print client: Qt's print preview over the preview
// printer; every page it shows is painted by the renderer on request. In edit
// mode it lays a label over every movable text and picture of one page, which
// the user selects, moves, resizes, and saves back into the page's objects.

#include <QPrintPreviewWidget>
#include <QRect>
#include <memory>

class Page;
class QGraphicsView;
class PrintReport;
class Selection;

class MPrintPreviewWidget : public QPrintPreviewWidget
{
    Q_OBJECT

public:
    MPrintPreviewWidget(QPrinter* pPrinter, QWidget* pParent, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MPrintPreviewWidget() override;

    // Not owned: the controller keeps the page map.
    void setPrintReport(PrintReport* pReport) { m_pPrintReport = pReport; }
    PrintReport* getPrintReport() const { return m_pPrintReport; }
    // Pixels between the page's corner and its printed area.
    void setPageLeftMargins(int nMargin) { m_nPageLeftMargin = nMargin; }
    void setPageTopMargins(int nMargin) { m_nPageTopMargin = nMargin; }
    int getPageLeftMargins() const { return m_nPageLeftMargin; }
    int getPageTopMargins() const { return m_nPageTopMargin; }

    // Enters (true) or leaves edit mode on the page; true only when entering
    // on a page the report holds.
    bool edit(bool bOn, int nPage);
    // Writes the labels back into the page's objects, sets strXml to the
    // page's edited-object layout and stores it as the template's layout.
    // False, leaving strXml, when the report holds no such page.
    bool save(int nPage, QString& strXml);
    // True when page nPage holds objects the overlay moves that have no name:
    // a stored layout finds objects by name, so their positions cannot be kept.
    bool hasUnnamedObjects(int nPage) const;
    // One step back or forward; the steps left in that direction.
    int undo();
    int redo();

    // The graphics view inside the base widget that shows the pages.
    QGraphicsView* view() const { return m_pView; }

signals:
    // After every move by keys or by a drop.
    void fireEditPosition();

public slots:
    // Keeps each label on its object when the view scrolls or changes size.
    void resizedAndMove();
    void sizeChanged(QWidget* wid, QRect old, QRect now);
    void changedSize(QWidget* wid, QRect old, QRect now);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void AddLabels(const Page& page);

    std::shared_ptr<Selection> m_pSelection;
    PrintReport* m_pPrintReport = nullptr;
    int m_nPageLeftMargin = 60;
    int m_nPageTopMargin = 45;
    float m_fScale = 1.0f;   // the widget's dots per inch over PRINT_DPI
    QGraphicsView* m_pView = nullptr;
};
