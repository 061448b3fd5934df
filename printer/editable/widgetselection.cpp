/*
 * Keeps eight resize handles placed around one label and turns their drags into new label
 * geometry. Handle signals arrive at changedsize for each drag step and at mouse_button_release
 * for its end, and both pass the rectangles on as signals. In the other direction, an event filter
 * on the label and its ancestors moves or raises the handles again when the label shifts.
 */
#include "editable/widgetselection.h"

#include "editable/widgethandle.h"

#include <QEvent>
#include <QWidget>

WidgetSelection::WidgetSelection(QWidget* pHost, bool bHeader) : m_pHost(pHost), m_bHeader(bHeader)
{
    // The index doubles as the handle's Type, so i = 3 makes the Right handle that show() later
    // picks by name.
    for (int i = 0; i < int(m_handles.size()); ++i) {
        auto* pHandle = new WidgetHandle(pHost, static_cast<WidgetHandle::Type>(i));
        connect(pHandle, &WidgetHandle::sizeChanged, this, &WidgetSelection::changedsize);
        connect(pHandle, &WidgetHandle::mouse_button_release, this, &WidgetSelection::mouse_button_release);
        m_handles[i] = pHandle;
    }
    // An explicit hide keeps the handles out of sight even when the host is shown later.
    hide();
}

void WidgetSelection::FilterChain(QWidget* pWidget, bool bInstall)
{
    for (QWidget* pLink = pWidget; pLink && pLink != m_pHost; pLink = pLink->parentWidget()) {
        if (bInstall)
            pLink->installEventFilter(this);
        else
            pLink->removeEventFilter(this);
    }
}

void WidgetSelection::setWidget(QWidget* pWidget)
{
    // Walks the old label's parents, so it must run before that label is replaced or deleted.
    if (m_pWidget)
        FilterChain(m_pWidget, false);
    if (pWidget) {
        m_pWidget = pWidget;
        for (WidgetHandle* pHandle : m_handles)
            pHandle->setWidget(pWidget);
        FilterChain(pWidget, true);
        updateGeometry();
        show();
        return;
    }
    hide();
    delete m_pWidget;
    m_pWidget = nullptr;
    for (WidgetHandle* pHandle : m_handles)
        pHandle->setWidget(nullptr);
}

void WidgetSelection::updateGeometry()
{
    if (!m_pWidget || !m_pWidget->parentWidget())
        return;
    // The label may sit several parents below the host, while the handles are direct children of
    // the host; going through global coordinates bridges the levels.
    const QPoint labelPos = m_pHost->mapFromGlobal(m_pWidget->mapToGlobal(QPoint(0, 0)));
    for (int i = 0; i < int(m_handles.size()); ++i)
        m_handles[i]->move(WidgetHandle::Place(static_cast<WidgetHandle::Type>(i), labelPos, m_pWidget->size()));
}

void WidgetSelection::show()
{
    if (m_bHeader) {
        m_handles[WidgetHandle::Right]->show();
        m_handles[WidgetHandle::Right]->raise();
    } else {
        for (WidgetHandle* pHandle : m_handles) {
            pHandle->show();
            pHandle->raise();
        }
    }
    m_bSelected = true;
}

void WidgetSelection::hide()
{
    for (WidgetHandle* pHandle : m_handles)
        pHandle->hide();
    m_bSelected = false;
}

void WidgetSelection::update()
{
    for (WidgetHandle* pHandle : m_handles)
        pHandle->update();
}

void WidgetSelection::setCurrent(bool bCurrent)
{
    for (WidgetHandle* pHandle : m_handles)
        pHandle->setCurrent(bCurrent);
    if (m_pWidget)
        m_origGeom = m_pWidget->geometry();
}

void WidgetSelection::changedsize(int x, int y, int width, int height, QRect old, QRect now)
{
    m_origGeom = old;
    m_currentGeom = now;
    if (!m_pWidget)
        return;
    m_pWidget->setGeometry(x, y, width, height);
    // Qt holds back move and resize events of a hidden widget, so the filter alone would not place
    // the handles then.
    updateGeometry();
    emit changedSize(m_pWidget, old, now);
}

void WidgetSelection::mouse_button_release(QRect old, QRect now)
{
    m_origGeom = now;
    m_currentGeom = now;
    emit sizeChanged(m_pWidget, old, now);
}

bool WidgetSelection::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (m_pWidget && pWatched->isWidgetType()) {
        switch (pEvent->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            updateGeometry();
            break;
        // A raised label would cover its handles; show() lifts them above it again.
        case QEvent::ZOrderChange:
            show();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(pWatched, pEvent);
}
