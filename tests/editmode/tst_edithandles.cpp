// Selection frames: what a drag on each of the eight handles does to a label,
// the minimum sizes, the bands near the host's edges where a step is refused,
// and which handles a frame shows.

#include "editable/widgethandle.h"
#include "editable/widgetselection.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestEditHandles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drag_data();
    void drag();
    void headerFrameShowsRightHandleOnly();
    void handlesFollowAMovedLabel();

private:
    QList<WidgetHandle*> Handles() const { return m_pHost->findChildren<WidgetHandle*>(); }
    // Presses the handle in its middle, moves the pointer by delta with the
    // button held, and releases it there.
    static void DragHandle(WidgetHandle* pHandle, const QPoint& delta, Qt::MouseButton button);

    std::unique_ptr<QWidget> m_pHost;
    QLabel* m_pLabel = nullptr;
    std::unique_ptr<WidgetSelection> m_pFrame;
};

void TestEditHandles::init()
{
    m_pHost = std::make_unique<QWidget>();
    m_pHost->resize(400, 300);
    m_pLabel = new QLabel(QStringLiteral("label"), m_pHost.get());
    m_pLabel->setGeometry(100, 100, 80, 40);
    m_pFrame = std::make_unique<WidgetSelection>(m_pHost.get(), false);
    m_pFrame->setWidget(m_pLabel);
    m_pHost->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pHost.get()));
}

void TestEditHandles::cleanup()
{
    m_pFrame.reset();
    m_pHost.reset();
}

void TestEditHandles::DragHandle(WidgetHandle* pHandle, const QPoint& delta, Qt::MouseButton button)
{
    const QPoint local(3, 3);
    const QPoint global = pHandle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(pHandle, &press);
    const QPoint target = global + delta;
    QMouseEvent move(QEvent::MouseMove, pHandle->mapFromGlobal(target), target, Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(pHandle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, pHandle->mapFromGlobal(target), target, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(pHandle, &release);
}

void TestEditHandles::drag_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<int>("button");
    QTest::addColumn<QRect>("geometry");   // the label after the drag; it starts at (100, 100, 80, 40)
    QTest::addColumn<QSize>("asked");      // size the release reports; empty: no report

    const int left = Qt::LeftButton;
    QTest::newRow("0 top-left") << 0 << QPoint(-10, -5) << left << QRect(90, 95, 90, 45) << QSize(90, 45);
    QTest::newRow("1 top") << 1 << QPoint(7, -6) << left << QRect(100, 94, 80, 46) << QSize(80, 46);
    QTest::newRow("2 top-right") << 2 << QPoint(10, -6) << left << QRect(100, 94, 90, 46) << QSize(90, 46);
    QTest::newRow("3 right") << 3 << QPoint(12, 9) << left << QRect(100, 100, 92, 40) << QSize(92, 40);
    QTest::newRow("4 bottom-right") << 4 << QPoint(12, 9) << left << QRect(100, 100, 92, 49) << QSize(92, 49);
    QTest::newRow("5 bottom") << 5 << QPoint(12, 9) << left << QRect(100, 100, 80, 49) << QSize(80, 49);
    QTest::newRow("6 bottom-left") << 6 << QPoint(-10, 9) << left << QRect(90, 100, 90, 49) << QSize(90, 49);
    QTest::newRow("7 left") << 7 << QPoint(-10, 9) << left << QRect(90, 100, 90, 40) << QSize(90, 40);

    // Past the opposite edge: a moving right or bottom edge stops at 16 pixels,
    // a moving left or top edge at 20 with the opposite edge in place.
    QTest::newRow("3 past the left edge") << 3 << QPoint(-100, 0) << left << QRect(100, 100, 16, 40) << QSize(-20, 40);
    QTest::newRow("7 past the right edge") << 7 << QPoint(100, 0) << left << QRect(160, 100, 20, 40) << QSize(-20, 40);
    QTest::newRow("1 past the bottom edge") << 1 << QPoint(0, 100) << left << QRect(100, 120, 80, 20) << QSize(80, -60);
    QTest::newRow("5 past the top edge") << 5 << QPoint(0, -100) << left << QRect(100, 100, 80, 16) << QSize(80, -60);

    // Within 12 pixels of the host's edge opposite a moving edge.
    QTest::newRow("7 near the host's right") << 7 << QPoint(295, 0) << left << QRect(100, 100, 80, 40) << QSize(80, 40);
    QTest::newRow("0 near the host's bottom") << 0 << QPoint(0, 195) << left << QRect(100, 100, 80, 40) << QSize(80, 40);
    QTest::newRow("4 near the host's left") << 4 << QPoint(-175, 0) << left << QRect(100, 100, 80, 40) << QSize(80, 40);
    QTest::newRow("5 near the host's top") << 5 << QPoint(0, -135) << left << QRect(100, 100, 80, 40) << QSize(80, 40);

    QTest::newRow("right button") << 4 << QPoint(12, 9) << int(Qt::RightButton) << QRect(100, 100, 80, 40) << QSize();
}

void TestEditHandles::drag()
{
    QFETCH(int, kind);
    QFETCH(QPoint, delta);
    QFETCH(int, button);
    QFETCH(QRect, geometry);
    QFETCH(QSize, asked);

    const QList<WidgetHandle*> handles = Handles();
    QCOMPARE(handles.size(), 8);
    QSignalSpy ended(m_pFrame.get(), &WidgetSelection::sizeChanged);
    DragHandle(handles.at(kind), delta, static_cast<Qt::MouseButton>(button));

    QCOMPARE(m_pLabel->geometry(), geometry);
    if (asked == QSize()) {
        QCOMPARE(ended.count(), 0);
    } else {
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(1).toRect(), QRect(100, 100, 80, 40));
        // The asked rectangle keeps the label's top-left at the press.
        QCOMPARE(ended.at(0).at(2).toRect(), QRect(QPoint(100, 100), asked));
    }
    // The handles stand around the label where it is now.
    for (int i = 0; i < handles.size(); ++i)
        QCOMPARE(handles.at(i)->pos(),
                 WidgetHandle::Place(static_cast<WidgetHandle::Type>(i), m_pLabel->pos(), m_pLabel->size()));
}

void TestEditHandles::headerFrameShowsRightHandleOnly()
{
    m_pFrame->hide();
    auto* pHeader = new QLabel(QStringLiteral("header"), m_pHost.get());
    pHeader->setGeometry(200, 50, 60, 20);
    WidgetSelection header(m_pHost.get(), true);
    header.setWidget(pHeader);
    QVERIFY(header.selected());
    QList<WidgetHandle*> shown;
    for (WidgetHandle* pHandle : m_pHost->findChildren<WidgetHandle*>()) {
        if (pHandle->isVisible())
            shown << pHandle;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->pos(), QPoint(200 + 60 - 3, 50 + 10 - 3));

    header.hide();
    QVERIFY(!header.selected());
    QVERIFY(!shown.first()->isVisible());
    // Freeing the frame deletes its label.
    QPointer<QLabel> watch(pHeader);
    header.setWidget(nullptr);
    QVERIFY(watch.isNull());
    QVERIFY(!header.isUsed());
}

void TestEditHandles::handlesFollowAMovedLabel()
{
    m_pFrame->hide();
    m_pLabel->move(30, 40);
    m_pLabel->resize(50, 60);
    const QList<WidgetHandle*> handles = Handles();
    QCOMPARE(handles.at(4)->pos(), QPoint(30 + 50 - 3, 40 + 60 - 3));
    QCOMPARE(handles.at(1)->pos(), QPoint(30 + 25 - 3, 40 - 3));
    QVERIFY(!handles.at(4)->isVisible());
}

QTEST_MAIN(TestEditHandles)
#include "tst_edithandles.moc"
