/*
 * Draws one of the small squares around a label and turns dragging it into a new label geometry. A
 * press stores the pointer and the label's geometry, each move derives a size from that start and
 * passes it through trySetGeometry or tryResize, and the release reports the start and the size
 * asked for. The handle does not resize the label itself: it emits the geometry, and the next move
 * reads whatever the label has by then.
 */
#include "editable/widgethandle.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

const int kHandleSize = 6;
// Smallest label a handle leaves: edges at the top or left stop earlier than
// edges at the right or bottom.
const int kMinMovingOrigin = 20;
const int kMinFixedOrigin = 16;

Qt::CursorShape CursorOf(WidgetHandle::Type type)
{
    // Opposite corners lie on the same diagonal and share a cursor.
    switch (type) {
    case WidgetHandle::LeftTop:
    case WidgetHandle::RightBottom:
        return Qt::SizeFDiagCursor;
    case WidgetHandle::RightTop:
    case WidgetHandle::LeftBottom:
        return Qt::SizeBDiagCursor;
    case WidgetHandle::Top:
    case WidgetHandle::Bottom:
        return Qt::SizeVerCursor;
    case WidgetHandle::Left:
    case WidgetHandle::Right:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

}  // namespace

WidgetHandle::WidgetHandle(QWidget* pParent, Type type) : QWidget(pParent), m_type(type)
{
    setAttribute(Qt::WA_NoChildEventsForParent);
    setFixedSize(kHandleSize, kHandleSize);
    setBackgroundRole(QPalette::Text);
    setAutoFillBackground(true);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    setCursor(CursorOf(type));
}

// Centres the handle on its corner or edge middle, with integer halves. For a label at (100,50) of
// size 80 by 41, Top gives (137,47), Right gives (177,67) and RightBottom gives (177,88).
QPoint WidgetHandle::Place(Type type, const QPoint& labelPos, const QSize& labelSize)
{
    const int nHalf = kHandleSize / 2;
    const int nW = labelSize.width();
    const int nH = labelSize.height();
    const int nX = labelPos.x();
    const int nY = labelPos.y();
    switch (type) {
    case LeftTop: return {nX - nHalf, nY - nHalf};
    case Top: return {nX + nW / 2 - nHalf, nY - nHalf};
    case RightTop: return {nX + nW - nHalf, nY - nHalf};
    case Right: return {nX + nW - nHalf, nY + nH / 2 - nHalf};
    case RightBottom: return {nX + nW - nHalf, nY + nH - nHalf};
    case Bottom: return {nX + nW / 2 - nHalf, nY + nH - nHalf};
    case LeftBottom: return {nX - nHalf, nY + nH - nHalf};
    case Left: return {nX - nHalf, nY + nH / 2 - nHalf};
    }
    return labelPos;
}

void WidgetHandle::setCurrent(bool bCurrent)
{
    m_bCurrent = bCurrent;
    update();
}

void WidgetHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::blue);
    painter.setBrush(Qt::darkBlue);
    // A one pixel pen draws the outline one pixel beyond the given size, so 5 by 5 fills the 6 by
    // 6 handle.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

QPoint WidgetHandle::PointerInParent(const QMouseEvent* pEvent) const
{
    // Measured in the label's parent because the handle moves along with the edge during a drag,
    // which would shift its own coordinates under the pointer. Callers check the label and its
    // parent first.
    return m_pWidget->parentWidget()->mapFromGlobal(pEvent->globalPos());
}

void WidgetHandle::mousePressEvent(QMouseEvent* pEvent)
{
    // Accepted before the checks, so presses of other buttons do not pass on to the parent either.
    pEvent->accept();
    if (!m_pWidget || !m_pWidget->parentWidget() || pEvent->button() != Qt::LeftButton)
        return;
    m_pressPos = PointerInParent(pEvent);
    m_origGeom = m_pWidget->geometry();
    // A release without a move then reports two equal rectangles, meaning no size change.
    m_askedGeom = m_origGeom;
}

void WidgetHandle::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (!m_pWidget || !m_pWidget->parentWidget() || !(pEvent->buttons() & Qt::LeftButton))
        return;
    pEvent->accept();

    const QPoint pointer = PointerInParent(pEvent);
    // The distance counts from the press, not from the last event, so steps that were stopped at a
    // limit do not add up to an offset between pointer and edge.
    const QPoint d = pointer - m_pressPos;
    const int nParentW = m_pWidget->parentWidget()->width();
    const int nParentH = m_pWidget->parentWidget()->height();
    // The pointer may not come within two handles of the parent's edge that
    // lies opposite a moving edge.
    const bool bNearRight = pointer.x() > nParentW - 2 * width();
    const bool bNearBottom = pointer.y() > nParentH - 2 * height();
    const bool bNearLeft = pointer.x() < 2 * width();
    const bool bNearTop = pointer.y() < 2 * height();
    const QRect g = m_pWidget->geometry();
    // Pulling a left or top edge outward gives a negative distance but a larger label, hence the
    // changed sign: from width 100, moving the left edge by -10 asks for 110.
    const int nWidth = m_origGeom.width() + (m_type == LeftTop || m_type == LeftBottom || m_type == Left ? -d.x() : d.x());
    const int nHeight = m_origGeom.height() + (m_type == LeftTop || m_type == Top || m_type == RightTop ? -d.y() : d.y());

    switch (m_type) {
    case LeftTop:
        if (bNearRight || bNearBottom)
            return;
        // m_askedGeom takes the size before any minimum is applied and keeps the position of the
        // press. The return above leaves it at the last step that was let through.
        m_askedGeom.setSize({nWidth, nHeight});
        // The far edges stay put because the new origin is counted back from them: with x 50 and
        // width 100, asking for 110 gives x 40, and the right edge remains at 150.
        trySetGeometry(g.x() + g.width() - nWidth, g.y() + g.height() - nHeight, nWidth, nHeight);
        break;
    case Top:
        if (bNearBottom)
            return;
        m_askedGeom.setHeight(nHeight);
        trySetGeometry(g.x(), g.y() + g.height() - nHeight, g.width(), nHeight);
        break;
    case RightTop:
        if (bNearLeft || bNearBottom)
            return;
        m_askedGeom.setSize({nWidth, nHeight});
        trySetGeometry(g.x(), g.y() + g.height() - nHeight, nWidth, nHeight);
        break;
    case Right:
        if (bNearLeft)
            return;
        m_askedGeom.setWidth(nWidth);
        // Right and bottom edges leave the origin alone, so only the size is passed on.
        tryResize(nWidth, g.height());
        break;
    case RightBottom:
        if (bNearLeft || bNearTop)
            return;
        m_askedGeom.setSize({nWidth, nHeight});
        tryResize(nWidth, nHeight);
        break;
    case Bottom:
        if (bNearTop)
            return;
        m_askedGeom.setHeight(nHeight);
        tryResize(g.width(), nHeight);
        break;
    case LeftBottom:
        if (bNearRight || bNearTop)
            return;
        m_askedGeom.setSize({nWidth, nHeight});
        trySetGeometry(g.x() + g.width() - nWidth, g.y(), nWidth, nHeight);
        break;
    case Left:
        if (bNearRight)
            return;
        m_askedGeom.setWidth(nWidth);
        trySetGeometry(g.x() + g.width() - nWidth, g.y(), nWidth, g.height());
        break;
    }
}

void WidgetHandle::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::LeftButton)
        return;
    pEvent->accept();
    emit mouse_button_release(m_origGeom, m_askedGeom);
}

void WidgetHandle::trySetGeometry(int nX, int nY, int nWidth, int nHeight)
{
    const int nMinW = std::max(m_pWidget->minimumWidth(), kMinMovingOrigin);
    const int nMinH = std::max(m_pWidget->minimumHeight(), kMinMovingOrigin);
    // Beyond the label's maximum in either direction the whole step is dropped, and the label
    // keeps its last geometry.
    if (std::max(nWidth, nMinW) > m_pWidget->maximumWidth() || std::max(nHeight, nMinH) > m_pWidget->maximumHeight())
        return;
    // Below the minimum the moving edge stops, and the opposite edge stays put.
    if (nWidth < nMinW && nX != m_pWidget->x())
        nX = nX + nWidth - nMinW;
    // An origin equal to the label's own means that this edge is not being dragged, so it is left
    // alone. Otherwise, with y 50, height 100 and an asked height of 5, the caller's y of 145
    // becomes 130 and the height 20, which keeps the bottom at 150.
    if (nHeight < nMinH && nY != m_pWidget->y())
        nY = nY + nHeight - nMinH;
    emit sizeChanged(nX, nY, std::max(nWidth, nMinW), std::max(nHeight, nMinH), m_origGeom, m_askedGeom);
}

void WidgetHandle::tryResize(int nWidth, int nHeight)
{
    const int nMinW = std::max(m_pWidget->minimumWidth(), kMinFixedOrigin);
    const int nMinH = std::max(m_pWidget->minimumHeight(), kMinFixedOrigin);
    // Sends the label's present position along, so the receiver handles both kinds of resize
    // through one signal. An asked width of 5 becomes 16 unless the label's own minimum is larger.
    emit sizeChanged(m_pWidget->x(), m_pWidget->y(), std::max(nWidth, nMinW), std::max(nHeight, nMinH), m_origGeom,
                     m_askedGeom);
}
