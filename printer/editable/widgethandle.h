#pragma once
// One of the eight small squares around a selected label; dragging it asks
// for a new rectangle of the label.

#include <QPoint>
#include <QRect>
#include <QWidget>

class WidgetHandle : public QWidget
{
    Q_OBJECT

public:
    // Corners and edge middles, clockwise from the top-left corner.
    enum Type { LeftTop, Top, RightTop, Right, RightBottom, Bottom, LeftBottom, Left };

    WidgetHandle(QWidget* pParent, Type type);

    // The label this handle resizes (not owned).
    void setWidget(QWidget* pWidget) { m_pWidget = pWidget; }
    void setCurrent(bool bCurrent);

    // Where the handle stands for a label at P of size W x H: its top-left corner.
    static QPoint Place(Type type, const QPoint& labelPos, const QSize& labelSize);

signals:
    // The label should take (x, y, width, height); old is its rectangle when
    // the drag began, now the rectangle the pointer asked for.
    void sizeChanged(int x, int y, int width, int height, QRect old, QRect now);
    void mouse_button_release(QRect old, QRect now);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    // Moves an edge at the top or the left: the label's place changes too.
    void trySetGeometry(int nX, int nY, int nWidth, int nHeight);
    // Moves only edges at the right or the bottom.
    void tryResize(int nWidth, int nHeight);
    QPoint PointerInParent(const QMouseEvent* pEvent) const;

    Type m_type;
    QWidget* m_pWidget = nullptr;
    bool m_bCurrent = false;
    QPoint m_pressPos;     // in the label's parent
    QRect m_askedGeom;     // keeps the press-time top-left; only its size follows the pointer
    QRect m_origGeom;      // the label's rectangle at the press
};
