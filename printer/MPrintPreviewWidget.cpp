/*
 * Lays movable labels over the print preview so that a page's images and editable texts can be
 * rearranged by mouse and keyboard. edit() creates a label per such object and ties the two
 * together by a shared id; save() uses that id to write positions, sizes and edit marks back into
 * the page before producing its XML. The selection keeps a frame for a label with its position in
 * scene coordinates, and the label's place in the widget is worked out again from it whenever the
 * view scrolls or resizes. edit() has to run before save(), since it sets the scale and the ids
 * that save() relies on.
 */
#include "MPrintPreviewWidget.h"

#include "GlobalData.h"
#include "LayoutStore.h"
#include "OverlayLabels.h"
#include "PrintObject/ImageObject.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintReport.h"
#include "PrintObject/TextObject.h"
#include "editable/mlabel.h"
#include "editable/selection.h"
#include "editable/widgetselection.h"

#include <QDrag>
#include <QDropEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QUuid>
#include <QtDebug>
#include <cmath>
#include <typeinfo>

namespace {

// Holds the press point as two decimal numbers with a space between, for example "120 45", in this
// widget's coordinates.
const QString kHotSpotFormat = QStringLiteral("application/x-hotspot");

// The label kind of a print object the overlay represents; false for every
// other object. Exact classes only, as the layout XML counts them.
bool KindOf(VXPrintObject* pObject, OverlayLabels::Kind& kind)
{
    // The null test has to come before typeid, which throws when given a dereferenced null pointer
    // of a polymorphic class. kind is written only when the result is true, so callers must not
    // read it otherwise.
    VXPrintObject* pExact = pObject ? pObject->GetClassType() : nullptr;
    if (!pExact)
        return false;
    if (typeid(*pExact) == typeid(ImageObject)) {
        kind = OverlayLabels::Kind::Image;
        return true;
    }
    if (typeid(*pExact) == typeid(TextObject)) {
        const auto* pText = static_cast<const TextObject*>(pExact);
        if (!pText->getEnableEdit())
            return false;
        kind = pText->getHeaderObj() ? OverlayLabels::Kind::Header : OverlayLabels::Kind::Text;
        return true;
    }
    return false;
}

QString NameOf(VXPrintObject* pObject)
{
    // Call this only for an object KindOf accepted: there is no null test, and whatever is not an
    // ImageObject is cast to TextObject unchecked. UuidOf has the same precondition.
    VXPrintObject* pExact = pObject->GetClassType();
    if (typeid(*pExact) == typeid(ImageObject))
        return static_cast<ImageObject*>(pExact)->getName();
    return static_cast<TextObject*>(pExact)->getName();
}

QString UuidOf(VXPrintObject* pObject)
{
    VXPrintObject* pExact = pObject->GetClassType();
    if (typeid(*pExact) == typeid(ImageObject))
        return static_cast<ImageObject*>(pExact)->getUuid();
    return static_cast<TextObject*>(pExact)->getUuid();
}

// The press position this widget put into its own drag; false for a drag
// from anywhere else.
bool ReadHotSpot(const QMimeData* pData, QPoint& hotSpot)
{
    if (!pData || !pData->hasText() || !pData->hasFormat(kHotSpotFormat))
        return false;
    const QStringList parts = QString::fromLatin1(pData->data(kHotSpotFormat)).split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    // toInt gives 0 for text that is no number, which would pass for a real coordinate; the two
    // flags tell the cases apart.
    bool bX = false;
    bool bY = false;
    hotSpot = QPoint(parts.at(0).toInt(&bX), parts.at(1).toInt(&bY));
    return bX && bY;
}

int RoundHalfUp(double dValue)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
    // give -3. Labels scrolled past the left or top edge have negative coordinates, and their
    // edges round the same way as those in sight.
    return int(std::floor(dValue + 0.5));
}

}  // namespace

MPrintPreviewWidget::MPrintPreviewWidget(QPrinter* pPrinter, QWidget* pParent, Qt::WindowFlags flags)
    : QPrintPreviewWidget(pPrinter, pParent, flags)
{
    m_pSelection = std::make_shared<Selection>(this);
    // The base widget builds one graphics view for the pages and does not
    // publish it; it is its only one.
    m_pView = findChild<QGraphicsView*>();
    // The labels are children of this widget and not items of the scene, so scrolling does not
    // carry them along; each scroll bar change has to place them again.
    if (m_pView) {
        connect(m_pView->verticalScrollBar(), &QScrollBar::valueChanged, this, &MPrintPreviewWidget::resizedAndMove);
        connect(m_pView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &MPrintPreviewWidget::resizedAndMove);
        m_pView->installEventFilter(this);
    } else {
        qCritical() << "the print preview has no graphics view: edit mode cannot place labels";
    }
    connect(m_pSelection.get(), &Selection::sizeChanged, this, &MPrintPreviewWidget::sizeChanged);
    connect(m_pSelection.get(), &Selection::changedSize, this, &MPrintPreviewWidget::changedSize);
    setAcceptDrops(true);
}

MPrintPreviewWidget::~MPrintPreviewWidget()
{
    // The selection deletes the labels, which are still children of this widget here.
    m_pSelection.reset();
}

bool MPrintPreviewWidget::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // After the view has handled its new size: it may scroll or centre the page.
    if (pWatched == m_pView && pEvent->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MPrintPreviewWidget::resizedAndMove, Qt::QueuedConnection);
    // The filter only observes the resize; the base class still decides whether the event goes on
    // to the view.
    return QPrintPreviewWidget::eventFilter(pWatched, pEvent);
}

// True means that edit mode is now on. False covers both a requested switch-off and a missing
// report, view or page.
bool MPrintPreviewWidget::edit(bool bOn, int nPage)
{
    if (!m_pPrintReport || !m_pView)
        return false;
    const std::shared_ptr<Page> pPage = m_pPrintReport->getPage(nPage);
    if (!pPage)
        return false;
    setFocus(Qt::OtherFocusReason);
    // Screen pixels per print-object pixel: at 120 logical dpi this is 120 / 96 = 1.25. save()
    // converts back with the same member, so it must not change while labels are shown.
    m_fScale = float(logicalDpiX()) / float(PRINT_DPI);
    if (!bOn) {
        m_pSelection->clear();
        return false;
    }
    AddLabels(*pPage);
    m_pView->verticalScrollBar()->raise();
    m_pView->horizontalScrollBar()->raise();
    return true;
}

void MPrintPreviewWidget::AddLabels(const Page& page)
{
    const OverlayLabels::Frame frame{m_nPageLeftMargin, m_nPageTopMargin, m_fScale};
    for (VXPrintObject* pObject : page.getPrintObjects()) {
        OverlayLabels::Kind kind;
        if (!KindOf(pObject, kind))
            continue;
        // New on every entry: history entries of an earlier entry move nothing.
        const QString strUuid = QUuid::createUuid().toString(QUuid::Id128);
        MLabel* pLabel = nullptr;
        if (kind == OverlayLabels::Kind::Image) {
            auto* pImage = static_cast<ImageObject*>(pObject->GetClassType());
            pLabel = OverlayLabels::MakeImageLabel(*pImage, this, m_fScale);
            // The object and its label get the same id, the only link by which save() finds the
            // label of an object.
            pImage->setUuid(strUuid);
            pLabel->setEdit(pImage->getEdit());
        } else {
            auto* pText = static_cast<TextObject*>(pObject->GetClassType());
            pLabel = OverlayLabels::MakeTextLabel(*pText, this);
            pText->setUuid(strUuid);
            pLabel->setHeaderObj(pText->getHeaderObj());
            pLabel->setEdit(pText->getEdit());
            pLabel->setSelectionObj(m_pSelection.get());
        }
        pLabel->setUuid(strUuid);

        // The rectangle is in scene coordinates. Its corner is cut to whole numbers first, and
        // this same point goes to both the view mapping and the selection, so the label and its
        // frame start from one position.
        const QRectF rect = OverlayLabels::LabelRect(*pObject, kind, frame);
        const QPoint scenePoint(int(rect.x()), int(rect.y()));
        const QPoint p = m_pView->mapFromScene(scenePoint);
        // QRect takes its bottom right corner as inclusive, hence the -1. With p.x() at 10 and a
        // width of 50.4, the right edge is 60 - 1 = 59 and the label is 50 pixels wide.
        pLabel->setGeometry(QRect(p, QPoint(RoundHalfUp(p.x() + rect.width()) - 1,
                                            RoundHalfUp(p.y() + rect.height()) - 1)));
        pLabel->show();
        pLabel->setAttribute(Qt::WA_DeleteOnClose);
        // The frame remembers the scene point because scrolling leaves it unchanged, unlike the
        // label's position in the widget.
        m_pSelection->addWidget(pLabel, scenePoint);
        // Edit mode starts with nothing selected.
        m_pSelection->hide(pLabel);
    }
}

bool MPrintPreviewWidget::save(int nPage, QString& strXml)
{
    // False is returned only when there is no report or no such page; a failed store further down
    // still gives true.
    const std::shared_ptr<Page> pPage = m_pPrintReport ? m_pPrintReport->getPage(nPage) : nullptr;
    if (!pPage)
        return false;
    const OverlayLabels::Frame frame{m_nPageLeftMargin, m_nPageTopMargin, m_fScale};
    const QList<QWidget*> labels = m_pSelection->selectedWidgets();
    for (VXPrintObject* pObject : pPage->getPrintObjects()) {
        OverlayLabels::Kind kind;
        if (!KindOf(pObject, kind))
            continue;
        const QString strUuid = UuidOf(pObject);
        for (QWidget* pWidget : labels) {
            auto* pLabel = qobject_cast<MLabel*>(pWidget);
            WidgetSelection* pFrame = m_pSelection->widgetSelection(pWidget);
            if (!pLabel || !pFrame || pLabel->getUuid() != strUuid)
                continue;
            // The position comes from the frame, in scene coordinates, so the scroll state at the
            // time of saving does not matter; the size comes from the label itself. An object
            // without a matching label keeps its old values.
            OverlayLabels::StoreLabelRect(*pObject, kind, frame, pFrame->position(), pLabel->size());
            if (kind == OverlayLabels::Kind::Image)
                static_cast<ImageObject*>(pObject->GetClassType())->setEdit(pLabel->getEdit());
            else
                static_cast<TextObject*>(pObject->GetClassType())->setEdit(pLabel->getEdit());
        }
    }
    // Must follow the loop above, which brings the page objects up to date with the labels.
    strXml = pPage->GetObjectXml(false);
    qInfo().noquote() << strXml;
    if (!LayoutStore::SaveColumn(QStringLiteral("printObjInfo"), strXml))
        qWarning() << "the edited layout was not stored";   // the caller still has it
    return true;
}

bool MPrintPreviewWidget::hasUnnamedObjects(int nPage) const
{
    const std::shared_ptr<Page> pPage = m_pPrintReport ? m_pPrintReport->getPage(nPage) : nullptr;
    if (!pPage)
        return false;
    OverlayLabels::Kind kind;
    for (VXPrintObject* pObject : pPage->getPrintObjects()) {
        // KindOf has to stay on the left: NameOf may only be called for objects it accepts.
        if (KindOf(pObject, kind) && NameOf(pObject).isEmpty())
            return true;
    }
    return false;
}

int MPrintPreviewWidget::undo()
{
    return m_pSelection->undo(m_pView);
}

int MPrintPreviewWidget::redo()
{
    return m_pSelection->redo(m_pView);
}

void MPrintPreviewWidget::resizedAndMove()
{
    if (!m_pView)
        return;
    for (QWidget* pLabel : m_pSelection->selectedWidgets()) {
        // Working from the stored scene point, not from the label's last place, keeps rounding
        // errors from adding up over many scroll steps.
        if (WidgetSelection* pFrame = m_pSelection->widgetSelection(pLabel))
            pLabel->move(m_pView->mapFromScene(pFrame->position()));
    }
}

void MPrintPreviewWidget::changedSize(QWidget* wid, QRect old, QRect now)
{
    auto* pResized = qobject_cast<MLabel*>(wid);
    if (!pResized || !pResized->getHeaderObj())
        return;
    // A header label's width pushes or pulls every header label to its right.
    for (QWidget* pWidget : m_pSelection->selectedWidgets()) {
        auto* pLabel = qobject_cast<MLabel*>(pWidget);
        WidgetSelection* pFrame = m_pSelection->widgetSelection(pWidget);
        // The comparison with wid->x() leaves out the resized label itself as well as those to its
        // left.
        if (!pLabel || !pFrame || !pLabel->getHeaderObj() || pLabel->x() <= wid->x())
            continue;
        // The shift is added to the original geometry, not to the current position, so repeated
        // calls do not add up. With an old width of 80 and a label that began at x 200, a new
        // width of 100 puts it at 220 and a following 110 puts it at 230.
        const QRect start = pFrame->getOrigGeom();
        pLabel->move(start.x() + now.width() - old.width(), start.y());
        pLabel->setEdit(true);
        // Without the new scene position, the next scroll or resize would put the label back where
        // it was.
        pFrame->setPosition(RoundedScenePoint(m_pView, pLabel->pos()));
    }
}

void MPrintPreviewWidget::sizeChanged(QWidget* wid, QRect, QRect)
{
    auto* pResized = qobject_cast<MLabel*>(wid);
    WidgetSelection* pResizedFrame = m_pSelection->widgetSelection(wid);
    if (!pResized || !pResizedFrame)
        return;
    // Stored again because a resize can also move the label's top left corner.
    pResizedFrame->setPosition(RoundedScenePoint(m_pView, wid->pos()));
    pResized->setEdit(true);
    if (!pResized->getHeaderObj())
        return;
    // The next drag shifts the header labels on the right from where they stand now.
    for (QWidget* pWidget : m_pSelection->selectedWidgets()) {
        auto* pLabel = qobject_cast<MLabel*>(pWidget);
        // A label pushed from 200 to 220 now counts from 220; with the old start, the next resize
        // would make it jump back first.
        if (pLabel && pLabel->getHeaderObj() && pLabel->x() > wid->x())
            m_pSelection->widgetSelection(pWidget)->setOrigGeom(pLabel->geometry());
    }
}

void MPrintPreviewWidget::mousePressEvent(QMouseEvent* pEvent)
{
    const QPoint pressPos = pEvent->pos();
    // childAt gives null on empty ground and may give some other child such as the view; the cast
    // turns both into null, and the press is ignored.
    auto* pLabel = qobject_cast<MLabel*>(childAt(pressPos));
    // Header labels are resized, never dragged.
    if (!pLabel || pLabel->getHeaderObj())
        return;
    if (pEvent->button() != Qt::LeftButton || !pLabel->geometry().contains(pressPos))
        return;
    auto* pData = new QMimeData;
    pData->setText(pLabel->text());
    pData->setData(kHotSpotFormat, QByteArray::number(pressPos.x()) + ' ' + QByteArray::number(pressPos.y()));
    auto* pDrag = new QDrag(this);   // deleted by Qt when the drag ends
    // The drag takes ownership of the mime data, so it is not deleted here.
    pDrag->setMimeData(pData);
    pDrag->setPixmap(m_pSelection->selectedPixMap(m_pView, devicePixelRatioF()));
    // A hot spot counts from the pixmap's own corner. Using the press point in widget coordinates
    // only fits a pixmap whose origin is that of the widget.
    pDrag->setHotSpot(pressPos);
    // Blocks until the drag ends, so a drop on this widget runs dropEvent before this call
    // returns.
    pDrag->exec(Qt::MoveAction);
}

void MPrintPreviewWidget::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->matches(QKeySequence::SelectAll)) {
        m_pSelection->showAll();
        return;
    }
    switch (pEvent->key()) {
    case Qt::Key_Left:
        m_pSelection->moveLeft(m_pView, 1);
        break;
    case Qt::Key_Up:
        m_pSelection->moveUp(m_pView, 1);
        break;
    case Qt::Key_Right:
        m_pSelection->moveRight(m_pView, 1);
        break;
    case Qt::Key_Down:
        m_pSelection->moveDown(m_pView, 1);
        break;
    default:
        return;
    }
    // Reached only by the four arrow keys; select-all and other keys have returned before, as they
    // move nothing.
    emit fireEditPosition();
}

void MPrintPreviewWidget::dragEnterEvent(QDragEnterEvent* pEvent)
{
    QPoint hotSpot;
    if (!ReadHotSpot(pEvent->mimeData(), hotSpot)) {
        pEvent->ignore();
        return;
    }
    // A drag of this widget's own offers only the move action, so that action is set explicitly;
    // for another source the proposed one is taken.
    if (pEvent->source() == this) {
        pEvent->setDropAction(Qt::MoveAction);
        pEvent->accept();
    } else {
        pEvent->acceptProposedAction();
    }
}

void MPrintPreviewWidget::dropEvent(QDropEvent* pEvent)
{
    QPoint hotSpot;
    // Text dragged in from elsewhere has no press position to move by.
    if (!ReadHotSpot(pEvent->mimeData(), hotSpot)) {
        pEvent->ignore();
        return;
    }
    // Pressed at (120, 45) and dropped at (150, 40), the selection moves by (30, -5).
    const QPoint delta = pEvent->pos() - hotSpot;
    if (!delta.isNull()) {
        m_pSelection->moveMouse(m_pView, delta);
        emit fireEditPosition();
    } else {
        // A drop on the very point of the press counts as a click: nothing moves, and no position
        // change is signalled.
        m_pSelection->clickMouse();
    }
    if (pEvent->source() == this) {
        pEvent->setDropAction(Qt::MoveAction);
        pEvent->accept();
    } else {
        pEvent->acceptProposedAction();
    }
}
