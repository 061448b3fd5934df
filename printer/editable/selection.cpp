/*
 * Manages the frames around the overlay's labels and moves the selected labels. A frame comes from
 * a pool and is tied to its label in m_usedFrames; being selected is a state of the frame, apart
 * from the single current one. Presses extend the selection, Move shifts the selected labels and
 * records where they stood, and Replay swaps such records between the undo and redo stacks.
 */
#include "editable/selection.h"

#include "editable/mlabel.h"
#include "editable/widgetselection.h"

#include <QApplication>
#include <QGraphicsView>
#include <QPainter>
#include <cmath>
#include <memory>

QPoint RoundedScenePoint(QGraphicsView* pView, const QPoint& widgetPos)
{
    const QPointF scene = pView->mapToScene(widgetPos);
    // Adding a half and taking the floor sends 2.5 to 3 and -2.5 to -2, so halves go the same way
    // on both sides of zero.
    return {int(std::floor(scene.x() + 0.5)), int(std::floor(scene.y() + 0.5))};
}

Selection::Selection(QWidget* pHost) : m_pHost(pHost)
{
}

Selection::~Selection()
{
    clearSelectionPool();
}

bool Selection::IsHeader(QWidget* pLabel)
{
    const auto* pMLabel = qobject_cast<MLabel*>(pLabel);
    return pMLabel && pMLabel->getHeaderObj();
}

WidgetSelection* Selection::addWidget(QWidget* pLabel, const QPoint& scenePoint)
{
    if (WidgetSelection* pFrame = widgetSelection(pLabel)) {
        pFrame->show();
        return pFrame;
    }
    WidgetSelection* pFrame = nullptr;
    for (WidgetSelection* pFree : qAsConst(m_pool)) {
        if (!pFree->isUsed()) {
            pFrame = pFree;
            break;
        }
    }
    if (pFrame) {
        // A reused frame may have served the other kind of label, so its header state is set
        // again.
        pFrame->setHeaderObj(IsHeader(pLabel));
    } else {
        pFrame = new WidgetSelection(m_pHost, IsHeader(pLabel));
        // Connected only when a frame is made: frames keep these connections while they wait in
        // the pool, and connecting again on reuse would forward each signal twice.
        connect(pFrame, &WidgetSelection::sizeChanged, this, &Selection::sizeChanged);
        connect(pFrame, &WidgetSelection::changedSize, this, &Selection::changedSize);
        m_pool.append(pFrame);
    }
    m_usedFrames.insert(pLabel, pFrame);
    pFrame->setWidget(pLabel);
    pFrame->setPosition(scenePoint);
    if (auto* pMLabel = qobject_cast<MLabel*>(pLabel))
        connect(pMLabel, &MLabel::mLabelMousPressEvent, this, &Selection::selectionMousePressEvent);
    return pFrame;
}

MLabel* Selection::current() const
{
    return m_pCurrent ? qobject_cast<MLabel*>(m_pCurrent->widget()) : nullptr;
}

// A label without a frame, or null, leaves no current label. Being current does not select a
// label; callers use show for that.
void Selection::setCurrent(QWidget* pLabel)
{
    WidgetSelection* pFrame = widgetSelection(pLabel);
    if (pFrame == m_pCurrent)
        return;
    if (m_pCurrent)
        m_pCurrent->setCurrent(false);
    m_pCurrent = pFrame;
    if (m_pCurrent)
        m_pCurrent->setCurrent(true);
}

void Selection::show(QWidget* pLabel)
{
    if (WidgetSelection* pFrame = widgetSelection(pLabel))
        pFrame->show();
}

void Selection::hide(QWidget* pLabel)
{
    if (WidgetSelection* pFrame = widgetSelection(pLabel))
        pFrame->hide();
}

// A press on a plain label leaves the other frames selected, because it may begin a drag of all of
// them. Narrowing the selection to one label is left to clickMouse.
void Selection::selectionMousePressEvent(QWidget* w, bool)
{
    if (IsHeader(w)) {
        for (WidgetSelection* pFrame : qAsConst(m_usedFrames))
            pFrame->hide();
        for (auto it = m_usedFrames.cbegin(); it != m_usedFrames.cend(); ++it) {
            if (IsHeader(it.key())) {
                setCurrent(it.key());
                show(it.key());
            }
        }
    }
    // Repeated after the header loop, which makes each header label current in turn in the hash's
    // arbitrary order; the pressed one has to end up current.
    setCurrent(w);
    show(w);
}

void Selection::clickMouse()
{
    MLabel* pCurrent = current();
    if (!pCurrent || pCurrent->getHeaderObj() || QApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    for (auto it = m_usedFrames.cbegin(); it != m_usedFrames.cend(); ++it) {
        if (it.key() != pCurrent)
            it.value()->hide();
    }
}

void Selection::showAll()
{
    // The hash has no fixed order, so which label is current afterwards is arbitrary.
    for (auto it = m_usedFrames.cbegin(); it != m_usedFrames.cend(); ++it) {
        setCurrent(it.key());
        show(it.key());
    }
}

void Selection::clear()
{
    // Goes through the frames and not the keys, as a label may be gone once its frame has let go
    // of it.
    for (WidgetSelection* pFrame : qAsConst(m_usedFrames))
        pFrame->setWidget(nullptr);
    m_usedFrames.clear();
    // The current frame is free now; a later label given to it is not current.
    if (m_pCurrent)
        m_pCurrent->setCurrent(false);
    m_pCurrent = nullptr;
}

void Selection::clearSelectionPool()
{
    // Must come before the deletion, because m_usedFrames and m_pCurrent point to frames of the
    // pool.
    clear();
    qDeleteAll(m_pool);
    m_pool.clear();
}

QPixmap Selection::selectedPixMap(QGraphicsView* pView, double dRatio) const
{
    const QSize size = pView->viewport()->size();
    QPixmap pixmap(size * dRatio);
    // The painter then works in widget coordinates whatever the ratio: a viewport of 800 by 600 at
    // 1.5 gives 1200 by 900 pixels, and a label is still drawn at its own pos().
    pixmap.setDevicePixelRatio(dRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (auto it = m_usedFrames.cbegin(); it != m_usedFrames.cend(); ++it) {
        if (it.value()->selected())
            it.key()->render(&painter, it.key()->pos(), QRegion(),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return pixmap;
}

// Works in widget pixels; only the frame needs the matching scene point. The old position is
// recorded before the label moves, and one entry covers all labels of the step.
void Selection::Move(QGraphicsView* pView, const QPoint& delta)
{
    auto pEntry = std::make_shared<PositionStatus>();
    for (auto it = m_usedFrames.cbegin(); it != m_usedFrames.cend(); ++it) {
        WidgetSelection* pFrame = it.value();
        auto* pLabel = qobject_cast<MLabel*>(pFrame->widget());
        if (!pLabel || !pFrame->selected())
            continue;
        const QPoint from = pLabel->pos();
        pEntry->AddPos(pLabel->getUuid(), from);
        pLabel->setEdit(true);
        pLabel->move(from + delta);
        pFrame->setPosition(RoundedScenePoint(pView, from + delta));
    }
    // Adding an entry clears the redo stack, so a move with nothing selected must not add one.
    if (!pEntry->GetPositions().empty())
        m_history.addCommand(pEntry);
}

// Labels are found by identifier and not by pointer, so an entry still works after clear when
// labels with the same identifiers are added again; identifiers without a label are skipped. For
// example, a label moved from (10,10) to (15,10) left (10,10) in the entry. Undo puts it back
// there and stores (15,10) for redo. The edit flag set by Move stays set.
int Selection::Replay(QGraphicsView* pView, PositionCommand::Stack& from, PositionCommand::Stack& to)
{
    if (from.empty())
        return 0;
    const std::shared_ptr<PositionStatus> pEntry = from.back();
    auto pInverse = std::make_shared<PositionStatus>();
    for (const auto& [uuid, point] : pEntry->GetPositions()) {
        for (WidgetSelection* pFrame : qAsConst(m_usedFrames)) {
            auto* pLabel = qobject_cast<MLabel*>(pFrame->widget());
            if (!pLabel || pLabel->getUuid() != uuid)
                continue;
            pInverse->AddPos(uuid, pLabel->pos());
            pLabel->move(point);
            pFrame->setPosition(RoundedScenePoint(pView, point));
        }
    }
    to.push_back(pInverse);
    from.pop_back();
    return int(from.size());
}

int Selection::undo(QGraphicsView* pView)
{
    return Replay(pView, m_history.getUnStack(), m_history.getReStack());
}

int Selection::redo(QGraphicsView* pView)
{
    // Straight onto the undo stack: a redo keeps the other redo steps.
    return Replay(pView, m_history.getReStack(), m_history.getUnStack());
}
