#pragma once
// The labels of the preview's edit overlay: their frames, which of them are
// selected, moving the selected ones, and the move history.

#include "editable/positioncommand.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class MLabel;
class QGraphicsView;
class QWidget;
class WidgetSelection;

// One per preview widget, for the widget's whole life. Every label of the
// overlay has a frame here, selected or not. Positions in the history are
// label positions inside the preview widget; the view turns them into scene
// points.
class Selection : public QObject
{
    Q_OBJECT

public:
    // host: the preview widget, parent of every label and handle.
    explicit Selection(QWidget* pHost);
    ~Selection() override;

    // Gives the label a frame at the scene point (a label that has one is only shown).
    WidgetSelection* addWidget(QWidget* pLabel, const QPoint& scenePoint);
    WidgetSelection* widgetSelection(QWidget* pLabel) const { return m_usedFrames.value(pLabel, nullptr); }
    // Every label of the overlay, selected or not.
    QList<QWidget*> selectedWidgets() const { return m_usedFrames.keys(); }
    MLabel* current() const;

    void setCurrent(QWidget* pLabel);
    void show(QWidget* pLabel);
    void hide(QWidget* pLabel);
    // A drag that ended where it began: the clicked label alone stays
    // selected, unless Ctrl is held or it is a header label.
    void clickMouse();
    void showAll();
    // Deletes every label and frees its frame; the history stays.
    void clear();
    void clearSelectionPool();

    // The selected labels drawn where they stand, for the drag's picture.
    QPixmap selectedPixMap(QGraphicsView* pView, double dRatio) const;

    void moveLeft(QGraphicsView* pView, int nDistance) { Move(pView, QPoint(-nDistance, 0)); }
    void moveRight(QGraphicsView* pView, int nDistance) { Move(pView, QPoint(nDistance, 0)); }
    void moveUp(QGraphicsView* pView, int nDistance) { Move(pView, QPoint(0, -nDistance)); }
    void moveDown(QGraphicsView* pView, int nDistance) { Move(pView, QPoint(0, nDistance)); }
    void moveMouse(QGraphicsView* pView, const QPoint& delta) { Move(pView, delta); }

    // One step back or forward; the number of steps left in that direction.
    int undo(QGraphicsView* pView);
    int redo(QGraphicsView* pView);

signals:
    void sizeChanged(QWidget* wid, QRect old, QRect now);
    void changedSize(QWidget* wid, QRect old, QRect now);

public slots:
    // A press on a label adds it to the selection; a header label brings
    // every header label with it.
    void selectionMousePressEvent(QWidget* w, bool ctrl);

private:
    void Move(QGraphicsView* pView, const QPoint& delta);
    // Puts the labels of the entry on top of from back, records where they
    // stood onto to, and pops from.
    int Replay(QGraphicsView* pView, PositionCommand::Stack& from, PositionCommand::Stack& to);
    static bool IsHeader(QWidget* pLabel);

    QList<WidgetSelection*> m_pool;                    // owned
    QHash<QWidget*, WidgetSelection*> m_usedFrames;    // label to frame
    WidgetSelection* m_pCurrent = nullptr;
    QWidget* m_pHost = nullptr;
    PositionCommand m_history;
};

// The scene point of a position in widget space, both coordinates rounded to
// the nearest integer, halves upward.
QPoint RoundedScenePoint(QGraphicsView* pView, const QPoint& widgetPos);
