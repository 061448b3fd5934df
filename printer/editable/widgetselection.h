#pragma once
// The selection frame of one label: eight handles that follow the label,
// show that it is selected and resize it.

#include <QObject>
#include <QPointF>
#include <QRect>
#include <array>

class QWidget;
class WidgetHandle;

// Made by the selection and reused after its label is gone. The handles are
// children of the host widget and die with it.
class WidgetSelection : public QObject
{
    Q_OBJECT

public:
    // A header frame shows only the handle in the middle of the right edge.
    WidgetSelection(QWidget* pHost, bool bHeader);

    // Gives the frame a label and shows its handles; null hides them and
    // deletes the previous label, so the frame is free again.
    void setWidget(QWidget* pWidget);
    QWidget* widget() const { return m_pWidget; }
    bool isUsed() const { return m_pWidget != nullptr; }

    void show();
    void hide();
    void update();
    // Places the handles around the label where it stands now.
    void updateGeometry();
    // Also keeps the label's present rectangle as the start of the next resize.
    void setCurrent(bool bCurrent);

    // The label's top-left corner in the scene of the preview's graphics view.
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position) { m_position = position; }
    bool getHeaderObj() const { return m_bHeader; }
    void setHeaderObj(bool bHeader) { m_bHeader = bHeader; }
    QRect getOrigGeom() const { return m_origGeom; }
    void setOrigGeom(const QRect& geom) { m_origGeom = geom; }
    bool selected() const { return m_bSelected; }
    void setSelected(bool bSelected) { m_bSelected = bSelected; }

signals:
    // A resize has ended.
    void sizeChanged(QWidget* wid, QRect old, QRect now);
    // One step of a resize was applied to the label.
    void changedSize(QWidget* wid, QRect old, QRect now);

public slots:
    void changedsize(int x, int y, int width, int height, QRect old, QRect now);
    void mouse_button_release(QRect old, QRect now);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // The label and its ancestors below the host: whatever moves them moves the label.
    void FilterChain(QWidget* pWidget, bool bInstall);

    std::array<WidgetHandle*, 8> m_handles{};
    QWidget* m_pWidget = nullptr;
    QWidget* m_pHost = nullptr;
    QPointF m_position;
    bool m_bHeader = false;
    QRect m_currentGeom;
    QRect m_origGeom;
    bool m_bSelected = false;
};
