// The preview widget's edit overlay on a hand-built page: which objects get
// labels and where, selecting by presses, clicks, header labels and the
// select-all key, the move history, drops, header resizes, and saving the
// labels back into the page and the store.

#include "GlobalData.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Page.h"
#include "PrintObject/PrintReport.h"
#include "VogDB.h"
#include "editable/mlabel.h"
#include "editable/widgethandle.h"
#include "rendertestutil.h"

#include <QDomDocument>
#include <QGraphicsView>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace RenderTest;

// Each test gets a newly built two-page report in a shown preview widget with page 1 already in
// edit mode, sends it key, mouse or drag events, and compares labels, signals, page objects and
// saved XML with expected values. Labels belong to the widget and are looked up by text, their
// selection by a visible handle at the expected place. The edit marks that moves and resizes leave
// on labels decide which objects a save writes out. The text splitting test calls a free function
// and needs none of the page.
class TestEditOverlay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void labelsStandOverTheirObjects_data();
    void labelsStandOverTheirObjects();
    void moveHistory();
    void arrowWithNothingSelected();
    void pressesAddToTheSelection();
    void headerPressSelectsAllHeaders();
    void drops_data();
    void drops();
    void headerResizePushesHeadersOnTheRight();
    void saveWritesLabelsBack();
    void leavingDeletesLabels();
    void wrappedTextWithoutBlanks();
    void splitText_data();
    void splitText();

private:
    MLabel* Label(const QString& strText) const;
    // Whether the label's handles are shown.
    bool Selected(MLabel* pLabel) const;
    void Press(MLabel* pLabel, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool Drop(QMimeData* pData, const QPoint& pos);
    // The result is in viewport coordinates and is compared with label positions as it stands, so
    // it holds only while the labels' parent has the same origin as the viewport.
    QPoint LabelAtScene(const QPointF& scene) const { return m_pWidget->view()->mapFromScene(scene); }
    // Label sizes follow the widget's dpi over 96; positions do not.
    double Scale() const { return double(float(m_pWidget->logicalDpiX()) / 96.0f); }
    // The layout XML's objects by name.
    static QMap<QString, QDomElement> Objects(const QString& strXml);

    // The widget is constructed with the bare address of this printer, so the printer is declared
    // before it and outlives it.
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<MPrintPreviewWidget> m_pWidget;
    // The widget gets only the bare pointer. Tests also read page objects through this one to see
    // what a save wrote into them.
    std::shared_ptr<PrintReport> m_pReport;
    // A member, so that the address given to MakeImage stays valid after init returns.
    QImage m_image;
};

// Runs before every test function and again for every data row, so moves and saves of one case
// never reach the next. A failed check here skips the test function.
void TestEditOverlay::init()
{
    InitStore();
    // Tests that save write under this key. Removing its data first means that a row read back
    // later comes from the current test.
    keyTempleta = QStringLiteral("overlay-template");
    VogDB db;
    QVERIFY(db.Open());
    QVERIFY(db.RemoveAllLocalData(keyTempleta));
    db.Close();
    m_image = QImage(100, 50, QImage::Format_RGB32);
    m_image.fill(Qt::darkGreen);

    auto* pAlpha = MakeText(QStringLiteral("alpha"), QRect(80, 80, 200, 30));
    pAlpha->setName(QStringLiteral("alpha"));
    // These margins show up in the expected label position: 2 to the right and 1 down.
    pAlpha->setMarginLeft(2);
    pAlpha->setMarginTop(1);
    auto* pBeta = MakeText(QStringLiteral("beta"), QRect(80, 200, 200, 30));
    pBeta->setName(QStringLiteral("beta"));
    auto* pH1 = MakeText(QStringLiteral("h1"), QRect(100, 300, 60, 20));
    pH1->setName(QStringLiteral("h1"));
    pH1->setHeaderObj(true);
    // h1 ends at 160 and h2 starts at 170, so h2 lies to the right of h1 and has to shift when h1
    // grows.
    auto* pH2 = MakeText(QStringLiteral("h2"), QRect(170, 300, 60, 20));
    pH2->setName(QStringLiteral("h2"));
    pH2->setHeaderObj(true);
    // The one object of page 1 that gets no label: six objects, five labels.
    auto* pFixed = MakeText(QStringLiteral("fixed"), QRect(80, 400, 200, 30));
    pFixed->setEnableEdit(false);
    auto* pPicture = MakeImage(&m_image, QRect(400, 80, 100, 50));
    pPicture->setName(QStringLiteral("picture"));
    // Page 2: wrapped texts narrower than their words.
    auto* pWord = MakeText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QRect(80, 80, 60, 80));
    pWord->setMultiRow(true);
    auto* pWords = MakeText(QStringLiteral("ABCDEFGHIJ KLMNOPQRST UVWXYZ"), QRect(80, 200, 60, 80));
    pWords->setMultiRow(true);
    // The order counts: saveWritesLabelsBack takes alpha from index 0 and casts it to a text
    // object.
    m_pReport = ReportOf({PageOf({pAlpha, pBeta, pH1, pH2, pFixed, pPicture}), PageOf({pWord, pWords})});

    m_pPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_pPrinter->setResolution(PRINT_DPI);
    m_pPrinter->setFullPage(true);
    m_pWidget = std::make_unique<MPrintPreviewWidget>(m_pPrinter.get(), nullptr);
    // The expected label sizes have no zoom term, so they hold at a factor of 1 only.
    m_pWidget->setZoomFactor(1.0);
    m_pWidget->setPrintReport(m_pReport.get());
    m_pWidget->setPageLeftMargins(10);
    m_pWidget->setPageTopMargins(20);
    // Size and visibility are settled before edit creates the labels, because their positions are
    // compared with the view's mapping.
    m_pWidget->resize(900, 1200);
    m_pWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pWidget.get()));
    QVERIFY(m_pWidget->edit(true, 1));
}

// The widget was given bare pointers to the printer and the report, so it has to go before both.
void TestEditOverlay::cleanup()
{
    m_pWidget.reset();
    m_pPrinter.reset();
    m_pReport.reset();
}

// Compares the whole text and returns the first match, or null. The picture's label has no text,
// so an empty string finds it. A text that the widget broke into lines is not found by its
// original wording.
MLabel* TestEditOverlay::Label(const QString& strText) const
{
    for (MLabel* pLabel : m_pWidget->findChildren<MLabel*>()) {
        if (pLabel->text() == strText)
            return pLabel;
    }
    return nullptr;
}

// Place and visibility are both needed, since the handles of a hidden frame still follow their
// label. For a label at (200, 50) of 60 by 20 the handle is at (257, 57). Two labels whose right
// edges share a middle point could not be told apart.
bool TestEditOverlay::Selected(MLabel* pLabel) const
{
    // The handle in the middle of the right edge is shown for every selected label.
    const QPoint place = WidgetHandle::Place(WidgetHandle::Right, pLabel->pos(), pLabel->size());
    for (WidgetHandle* pHandle : m_pWidget->findChildren<WidgetHandle*>()) {
        if (pHandle->pos() == place && pHandle->isVisible())
            return true;
    }
    return false;
}

void TestEditOverlay::Press(MLabel* pLabel, Qt::KeyboardModifiers modifiers)
{
    // The drag a press starts ends at once on the offscreen platform.
    QTest::mousePress(pLabel, Qt::LeftButton, modifiers, QPoint(5, 5));
    QTest::mouseRelease(pLabel, Qt::LeftButton, modifiers, QPoint(5, 5));
}

// The key goes to the preview widget itself, so the result does not depend on which child has the
// focus.
void TestEditOverlay::Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_pWidget.get(), key, modifiers);
}

// True only if both the enter and the drop are accepted. The drop is sent even after a refused
// enter, so that both answers can be compared. The caller keeps the mime data, which may live on
// the stack.
bool TestEditOverlay::Drop(QMimeData* pData, const QPoint& pos)
{
    // Straight to the widget's handlers: the application passes drops only to
    // the target of a drag in progress.
    QObject* pTarget = m_pWidget.get();
    QDragEnterEvent enter(pos, Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    // Both events start out refused, so a handler that leaves them alone counts as a refusal.
    enter.setAccepted(false);
    // QWidget makes event() protected while QObject has it public, hence the call through a
    // QObject pointer.
    pTarget->event(&enter);
    QDropEvent drop(pos, Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    pTarget->event(&drop);
    // A drag the widget refuses to enter is refused at the drop as well.
    if (enter.isAccepted() != drop.isAccepted())
        qWarning() << "drag enter and drop disagree";
    return enter.isAccepted() && drop.isAccepted();
}

// Takes only direct children of the root element. Text that does not parse gives an empty map, and
// of two objects with one name the later wins. The map sorts its keys, so tests can compare keys()
// with a list in alphabetical order.
QMap<QString, QDomElement> TestEditOverlay::Objects(const QString& strXml)
{
    QMap<QString, QDomElement> objects;
    QDomDocument document;
    if (!document.setContent(strXml))
        return objects;
    for (QDomElement e = document.documentElement().firstChildElement("object"); !e.isNull();
         e = e.nextSiblingElement("object"))
        objects.insert(e.attribute("name"), e);
    return objects;
}

// The object's size is scaled first and the extra added unscaled. For alpha at 120 dpi the scale
// is 1.25: the width is 200 * 1.25 + 10 = 260, the height 30 * 1.25 - 1 = 36.5.
void TestEditOverlay::labelsStandOverTheirObjects_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("scene");        // label's top-left in the scene
    QTest::addColumn<QSizeF>("objectSize");   // scaled by the widget's dpi over 96
    QTest::addColumn<QSizeF>("extra");        // added after scaling

    // Page margins 10 and 20. Texts: 4 pixels left of the inner area, 12 wider.
    QTest::newRow("text with margins") << "alpha" << QPoint(10 + 80 + 2 - 4, 20 + 80 + 1) << QSizeF(200, 30)
                                       << QSizeF(-2 + 12, -1);
    QTest::newRow("text") << "beta" << QPoint(10 + 80 - 4, 20 + 200) << QSizeF(200, 30) << QSizeF(12, 0);
    QTest::newRow("header: the object exactly") << "h1" << QPoint(110, 320) << QSizeF(60, 20) << QSizeF(0, 0);
    QTest::newRow("picture: 4 wider") << "" << QPoint(10 + 400 - 4, 20 + 80) << QSizeF(100, 50) << QSizeF(4, 0);
}

void TestEditOverlay::labelsStandOverTheirObjects()
{
    QFETCH(QString, text);
    QFETCH(QPoint, scene);
    QFETCH(QSizeF, objectSize);
    QFETCH(QSizeF, extra);

    // The run's dpi is the one its registration names: labels are scaled by it.
    bool bExpected = false;
    // The expected sizes use the widget's own dpi, so a run at the wrong dpi would still agree
    // with itself. Only the comparison with this variable shows it.
    const int nExpectedDpi = qEnvironmentVariableIntValue("VOG_EXPECTED_DPI", &bExpected);
    QVERIFY2(bExpected, "VOG_EXPECTED_DPI is not set");
    QCOMPARE(m_pWidget->logicalDpiX(), nExpectedDpi);
    QCOMPARE(m_pWidget->findChildren<MLabel*>().size(), 5);   // not the text that may not be edited
    QVERIFY(!Label("fixed"));
    MLabel* pLabel = Label(text);
    QVERIFY(pLabel);
    // The label's right and bottom edges are rounded, halves upward.
    const double dScale = Scale();
    const QPoint p = LabelAtScene(scene);
    // The edge is rounded, not the size. With alpha's height of 36.5 the bottom edge falls on a
    // half and goes up, which makes the label 37 high.
    const int nRight = int(std::floor(p.x() + dScale * objectSize.width() + extra.width() + 0.5));
    const int nBottom = int(std::floor(p.y() + dScale * objectSize.height() + extra.height() + 0.5));
    // A QRect made from two points includes its bottom-right pixel, hence the 1 taken off each
    // edge.
    QCOMPARE(pLabel->geometry(), QRect(p, QPoint(nRight - 1, nBottom - 1)));
    QVERIFY(pLabel->isVisible());
    QVERIFY(!Selected(pLabel));   // nothing is selected at first
    QCOMPARE(pLabel->getUuid().size(), 32);
}

// Follows one history through undo, redo and a new move. undo is expected to return how many moves
// can still be undone, redo how many can still be redone.
void TestEditOverlay::moveHistory()
{
    MLabel* pAlpha = Label("alpha");
    MLabel* pBeta = Label("beta");
    const QPoint alpha0 = pAlpha->pos();
    const QPoint beta0 = pBeta->pos();
    QSignalSpy moved(m_pWidget.get(), &MPrintPreviewWidget::fireEditPosition);
    Key(Qt::Key_A, Qt::ControlModifier);
    QVERIFY(Selected(pAlpha) && Selected(pBeta) && Selected(Label("h1")));

    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    // One signal for each key press, however many labels it moves.
    QCOMPARE(moved.count(), 3);
    QCOMPARE(pAlpha->pos(), alpha0 + QPoint(3, 0));
    // Three moves less the one undone leaves 2.
    QCOMPARE(m_pWidget->undo(), 2);
    QCOMPARE(pAlpha->pos(), alpha0 + QPoint(2, 0));
    QCOMPARE(pBeta->pos(), beta0 + QPoint(2, 0));
    QCOMPARE(m_pWidget->redo(), 0);
    QCOMPARE(pAlpha->pos(), alpha0 + QPoint(3, 0));

    // A new move after an undo: nothing is left to redo.
    QCOMPARE(m_pWidget->undo(), 2);
    // Takes the place of the undone third step to the right. The history is now right, right,
    // down, which is why the undos below count 2, 1, 0.
    Key(Qt::Key_Down);
    QCOMPARE(pAlpha->pos(), alpha0 + QPoint(2, 1));
    QCOMPARE(m_pWidget->redo(), 0);
    QCOMPARE(pAlpha->pos(), alpha0 + QPoint(2, 1));
    QCOMPARE(m_pWidget->undo(), 2);
    QCOMPARE(m_pWidget->undo(), 1);
    QCOMPARE(m_pWidget->undo(), 0);
    QCOMPARE(pAlpha->pos(), alpha0);
    QCOMPARE(m_pWidget->undo(), 0);   // empty: changes nothing
    QCOMPARE(pAlpha->pos(), alpha0);
    // The edit mark stays set although every move was undone and the label is back at its start.
    QVERIFY(pAlpha->getEdit());
}

// The signal is sent, but no move enters the history and no label is marked as edited.
void TestEditOverlay::arrowWithNothingSelected()
{
    MLabel* pAlpha = Label("alpha");
    const QPoint alpha0 = pAlpha->pos();
    QSignalSpy moved(m_pWidget.get(), &MPrintPreviewWidget::fireEditPosition);
    Key(Qt::Key_Left);
    QCOMPARE(moved.count(), 1);   // told all the same
    QCOMPARE(pAlpha->pos(), alpha0);
    QCOMPARE(m_pWidget->undo(), 0);
    QVERIFY(!pAlpha->getEdit());
}

// A press keeps the labels that were selected before it. Only the drop that ends the drag tells a
// click from a move.
void TestEditOverlay::pressesAddToTheSelection()
{
    MLabel* pAlpha = Label("alpha");
    MLabel* pBeta = Label("beta");
    Press(pAlpha);
    QVERIFY(Selected(pAlpha));
    Press(pBeta);
    QVERIFY(Selected(pAlpha) && Selected(pBeta));

    // A drop where the drag began is a click: the pressed label alone stays selected.
    QMimeData data;
    data.setText("beta");
    // The hot spot is where the drag began, as "x y" in the widget's coordinates. It equals the
    // drop point, so the offset is zero. beta is both the label pressed last and the text dropped.
    data.setData("application/x-hotspot", "120 230");
    QVERIFY(Drop(&data, QPoint(120, 230)));
    QVERIFY(!Selected(pAlpha));
    QVERIFY(Selected(pBeta));
}

// Headers are selected as a group, and unlike a press on a plain label this one drops the earlier
// selection.
void TestEditOverlay::headerPressSelectsAllHeaders()
{
    Press(Label("alpha"));
    const QPoint h1Pos = Label("h1")->pos();
    Press(Label("h1"));
    QVERIFY(Selected(Label("h1")));
    QVERIFY(Selected(Label("h2")));
    QVERIFY(!Selected(Label("alpha")));
    // Header labels cannot be dragged: the press moved nothing.
    QCOMPARE(Label("h1")->pos(), h1Pos);
}

// An accepted drop moves the label by the drop point less the hot spot: (115, 93) - (100, 100) =
// (15, -7). The other rows each spoil one part of the data, and the drop must then be refused and
// move nothing.
void TestEditOverlay::drops_data()
{
    QTest::addColumn<QString>("text");      // empty: no text at all
    QTest::addColumn<QByteArray>("hotSpot");  // empty: no hot spot data
    QTest::addColumn<QPoint>("dropAt");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("own drag") << "alpha" << QByteArray("100 100") << QPoint(115, 93) << true << QPoint(15, -7);
    QTest::newRow("text from elsewhere") << "alpha" << QByteArray() << QPoint(115, 93) << false << QPoint();
    QTest::newRow("one number") << "alpha" << QByteArray("100") << QPoint(115, 93) << false << QPoint();
    QTest::newRow("no numbers") << "alpha" << QByteArray("a b") << QPoint(115, 93) << false << QPoint();
    QTest::newRow("no text") << "" << QByteArray("100 100") << QPoint(115, 93) << false << QPoint();
}

void TestEditOverlay::drops()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, hotSpot);
    QFETCH(QPoint, dropAt);
    QFETCH(bool, accepted);
    QFETCH(QPoint, moved);

    MLabel* pAlpha = Label("alpha");
    const QPoint alpha0 = pAlpha->pos();
    Press(pAlpha);
    // Created after the press, so it counts only what the drop sends.
    QSignalSpy told(m_pWidget.get(), &MPrintPreviewWidget::fireEditPosition);
    QMimeData data;
    if (!text.isEmpty())
        data.setText(text);
    if (!hotSpot.isEmpty())
        data.setData("application/x-hotspot", hotSpot);
    QCOMPARE(Drop(&data, dropAt), accepted);
    QCOMPARE(pAlpha->pos(), alpha0 + moved);
    // A null offset stands for a refused drop in these rows, so it also means no signal and no
    // edit mark.
    QCOMPARE(told.count(), moved.isNull() ? 0 : 1);
    QCOMPARE(pAlpha->getEdit(), !moved.isNull());
}

// Drags the right edge of h1 by 10 pixels in two steps, then checks the labels and the XML saved
// from them.
void TestEditOverlay::headerResizePushesHeadersOnTheRight()
{
    MLabel* pH1 = Label("h1");
    MLabel* pH2 = Label("h2");
    const QPoint h2Pos = pH2->pos();
    const int h1Width = pH1->width();
    Press(pH1);
    WidgetHandle* pRight = nullptr;
    // The press shows the handles of h2 as well, so the right one is picked by its place beside
    // h1.
    const QPoint place = WidgetHandle::Place(WidgetHandle::Right, pH1->pos(), pH1->size());
    for (WidgetHandle* pHandle : m_pWidget->findChildren<WidgetHandle*>()) {
        if (pHandle->pos() == place && pHandle->isVisible())
            pRight = pHandle;
    }
    QVERIFY(pRight);
    const QPoint global = pRight->mapToGlobal(QPoint(3, 3));
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(3, 3), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pRight, &press);
    // Both numbers are distances from the press, not from the step before. h2 must end up 10 to
    // the right; adding up the distances would push it by 14.
    for (int step : {4, 10}) {
        const QPoint target = global + QPoint(step, 0);
        // The handle travels with the label's edge, so the local position is worked out anew for
        // each step.
        QMouseEvent move(QEvent::MouseMove, pRight->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pRight, &move);
    }
    // By now the handle has moved 10 pixels too, so the pointer is at (3, 3) inside it again.
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(3, 3), global + QPoint(10, 0), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pRight, &release);

    QCOMPARE(pH1->width(), h1Width + 10);
    QCOMPARE(pH2->pos(), h2Pos + QPoint(10, 0));
    QVERIFY(pH1->getEdit());
    QVERIFY(pH2->getEdit());
    // Resizes are not moves: nothing to undo.
    QCOMPARE(m_pWidget->undo(), 0);

    QString strXml;
    QVERIFY(m_pWidget->save(1, strXml));
    const QMap<QString, QDomElement> objects = Objects(strXml);
    // Only edited objects are written. h2 is among them because being pushed marks it as well.
    QCOMPARE(objects.keys(), (QStringList{"h1", "h2"}));
    QCOMPARE(objects["h1"].attribute("left"), QString("100"));
    // Label pixels are divided by the scale and cut to a whole number. At 120 dpi the 60 wide
    // object has a 75 pixel label, and (75 + 10) / 1.25 gives 68.
    QCOMPARE(objects["h1"].attribute("width"), QString::number(int((h1Width + 10) / Scale())));
    // Positions are not scaled, so the push of 10 pixels is added as it is: 170 + 10.
    QCOMPARE(objects["h2"].attribute("left"), QString("180"));
    QCOMPARE(objects["h2"].attribute("top"), QString("300"));
    QCOMPARE(objects["h2"].attribute("header"), QString("1"));
}

// Saves three times: a page that does not exist, a page without edits, and one with alpha moved.
void TestEditOverlay::saveWritesLabelsBack()
{
    QString strXml = "untouched";
    // The report has two pages. A refused save must leave the caller's string alone.
    QVERIFY(!m_pWidget->save(3, strXml));
    QCOMPARE(strXml, QString("untouched"));

    // Unchanged labels give the objects back; no object is marked as edited.
    QVERIFY(m_pWidget->save(1, strXml));
    QVERIFY2(!strXml.contains("<object "), qPrintable(strXml));
    const auto pPage = m_pReport->getPage(1);
    // Points at the page's own object, so the checks after the second save see what that save
    // wrote into it.
    const auto* pAlpha = static_cast<TextObject*>(pPage->getPrintObjects().at(0));
    QCOMPARE(pAlpha->getLeft(), 80.0);
    QCOMPARE(pAlpha->getTop(), 80.0);
    // Sizes come back up to the rounding of the label's right and bottom edges.
    QVERIFY2(qAbs(pAlpha->getWidth() - 200.0) < 1.0, qPrintable(QString::number(pAlpha->getWidth())));
    // At 120 dpi alpha's label is 37 high, and (37 + 1) / 1.25 gives 30.4 instead of 30.
    QVERIFY2(qAbs(pAlpha->getHeight() - 30.0) < 1.0, qPrintable(QString::number(pAlpha->getHeight())));

    // Selects alpha alone, so the three keys move and mark no other label: 80 + 1 = 81 and 80 + 2
    // = 82.
    Press(Label("alpha"));
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    QVERIFY(m_pWidget->save(1, strXml));
    QCOMPARE(pAlpha->getLeft(), 81.0);
    QCOMPARE(pAlpha->getTop(), 82.0);
    QVERIFY(pAlpha->getEdit());
    const QMap<QString, QDomElement> objects = Objects(strXml);
    QCOMPARE(objects.keys(), QStringList{"alpha"});
    QCOMPARE(objects["alpha"].attribute("left"), QString("81"));
    QCOMPARE(objects["alpha"].attribute("top"), QString("82"));

    VogDB db;
    QVERIFY(db.Open());
    LocalData stored;
    // The unedited page was saved under the same key before, so the row found must hold the text
    // of the later save.
    QVERIFY(db.ReadLocalData(&stored, "key = ?", {keyTempleta}));
    QCOMPARE(stored.getPrintObjInfo(), strXml);
}

void TestEditOverlay::leavingDeletesLabels()
{
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Right);
    // QPointer turns null when the label is destroyed, so it can be tested after edit mode ends
    // without touching freed memory.
    QPointer<MLabel> pAlpha = Label("alpha");
    // False is the expected answer to leaving, not a failure.
    QCOMPARE(m_pWidget->edit(false, 1), false);
    QVERIFY(pAlpha.isNull());
    QVERIFY(m_pWidget->findChildren<MLabel*>().isEmpty());
    // The history stays, but names labels that are gone.
    QVERIFY(m_pWidget->edit(true, 1));
    // Read from the new label, so the check does not depend on whether the earlier move was kept.
    const QPoint alpha0 = Label("alpha")->pos();
    // The one recorded move is used up, hence 0, and no label shifts.
    QCOMPARE(m_pWidget->undo(), 0);
    QCOMPARE(Label("alpha")->pos(), alpha0);
    QCOMPARE(m_pWidget->findChildren<MLabel*>().size(), 5);
    // Entering a page that does not exist is refused.
    QVERIFY(!m_pWidget->edit(true, 7));
}

void TestEditOverlay::wrappedTextWithoutBlanks()
{
    // Page 1 is left first, so the labels counted next are those of page 2 alone.
    QVERIFY(!m_pWidget->edit(false, 1));
    QVERIFY(m_pWidget->edit(true, 2));
    QCOMPARE(m_pWidget->findChildren<MLabel*>().size(), 2);
    MLabel* pWord = nullptr;
    MLabel* pWords = nullptr;
    // Told apart by the blank, because the text without blanks contains line breaks by now and
    // would not match its original.
    for (MLabel* pLabel : m_pWidget->findChildren<MLabel*>())
        (pLabel->text().contains(' ') ? pWords : pWord) = pLabel;
    QVERIFY(pWord && pWords);
    QVERIFY(pWord->wordWrap());
    // Broken into lines that fit the label; a text with blanks is left to the label.
    QVERIFY2(pWord->text().contains('\n'), qPrintable(pWord->text()));
    // Apart from the added breaks, no letter may be lost or change its place.
    QCOMPARE(pWord->text().remove('\n'), QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    const QFontMetrics metrics(pWord->font());
    for (const QString& strLine : pWord->text().split('\n'))
        QVERIFY2(metrics.horizontalAdvance(strLine) <= pWord->width(), qPrintable(strLine));
    QCOMPARE(pWords->text(), QString("ABCDEFGHIJ KLMNOPQRST UVWXYZ"));
}

void TestEditOverlay::splitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthInChars");   // the width in advances of "M"
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits") << "MMM" << 3.0 << "MMM";
    QTest::newRow("empty") << "" << 1.0 << "";
    // The third M passes 2.5, so the second goes down with it and the line keeps one. Each new
    // line starts with two and overflows at its next M, until the last two remain.
    QTest::newRow("the character before the overflow moves too") << "MMMMMM" << 2.5 << "M\nM\nM\nM\nMM";
    QTest::newRow("two characters already too wide") << "MMM" << 2.0 << "MMM";
    // The fifth M overflows, the fourth goes with it, and three stay. The next line overflows at
    // the eighth M and also keeps three.
    QTest::newRow("wider lines") << "MMMMMMMM" << 4.5 << "MMM\nMMM\nMM";
}

void TestEditOverlay::splitText()
{
    QFETCH(QString, text);
    QFETCH(double, widthInChars);
    QFETCH(QString, expected);

    const QFontMetrics metrics(QApplication::font());
    // Measured in advances of M, the rows hold for whatever font the run has. With an M of 10
    // pixels, 2.5 gives 25: two fit and a third does not.
    const int nWidth = int(metrics.horizontalAdvance(QLatin1Char('M')) * widthInChars);
    QCOMPARE(SpliteText(metrics, text, nWidth), expected);
}

// Widgets need the QApplication that this main creates. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditOverlay)
#include "tst_editoverlay.moc"
