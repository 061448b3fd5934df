// The print progress dialog: its form, its setters, the cancel request, and
// the user's input while its setters let events run.

#include "dialogs/PrintInfoDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

class TestPrintInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void form_data();
    void form();
    void settersShowTexts();
    void cancelBelongsToOneRun();
    void inputReachesOnlyTheDialog_data();
    void inputReachesOnlyTheDialog();
};

void TestPrintInfoDialog::form_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("text");

    QTest::newRow("document caption") << "label" << QStringLiteral("文档名称：");
    QTest::newRow("printer caption") << "label_2" << QStringLiteral("打印机：");
    QTest::newRow("port caption") << "label_5" << QStringLiteral("端口：");
    QTest::newRow("document") << "labelFileName" << QString();
    QTest::newRow("printer") << "labelPrint" << QString();
    QTest::newRow("port") << "labelPort" << QString();
    QTest::newRow("progress") << "labelInfo" << QString();
}

void TestPrintInfoDialog::form()
{
    QFETCH(QString, objectName);
    QFETCH(QString, text);

    PrintInfoDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("PrintInfoDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("打印正在进行..."));
    QCOMPARE(dialog.size(), QSize(400, 222));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->text(), QStringLiteral("取消"));
    auto* pLabel = dialog.findChild<QLabel*>(objectName);
    QVERIFY(pLabel);
    QCOMPARE(pLabel->text(), text);
    QVERIFY(!dialog.getCancel());
}

void TestPrintInfoDialog::settersShowTexts()
{
    PrintInfoDialog dialog;
    dialog.show();
    dialog.SetFileName(QStringLiteral("月报"));
    dialog.SetPrintName(QStringLiteral("PDF"));
    dialog.SetPrintInfo(QStringLiteral("正在打印第1页，总共3页。"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelFileName"))->text(), QStringLiteral("月报"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelPrint"))->text(), QStringLiteral("PDF"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelInfo"))->text(),
             QStringLiteral("正在打印第1页，总共3页。"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelPort"))->text(), QString());

    QVERIFY(dialog.grab().save(QDir::temp().filePath(QStringLiteral("printinfo.png"))));
}

void TestPrintInfoDialog::cancelBelongsToOneRun()
{
    PrintInfoDialog dialog;
    dialog.show();
    auto* pCancel = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));
    QTest::mouseClick(pCancel, Qt::LeftButton);
    QVERIFY(dialog.getCancel());
    QVERIFY(dialog.isVisible());

    // Closing only hides; showing it for the next run clears the request.
    dialog.close();
    QVERIFY(dialog.getCancel());
    dialog.show();
    QVERIFY(!dialog.getCancel());
}

void TestPrintInfoDialog::inputReachesOnlyTheDialog_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("reachesInside");
    // The user's clicks and keys, Cancel's among them, come as the window
    // system delivers them: to the window, which hands them to its widget.
    QTest::addColumn<bool>("throughWindow");

    QTest::newRow("user clicks another window") << "click" << false << false;
    QTest::newRow("user types in another window") << "key" << false << false;
    QTest::newRow("window manager closes another window") << "window manager close" << false << false;
    QTest::newRow("program closes another window") << "program close" << true << false;
    QTest::newRow("user clicks another window, through the window system") << "click" << false << true;
    QTest::newRow("user types in another window, through the window system") << "key" << false << true;
}

// A setter runs the events of a paint between two pages: the user's input
// for another window (the preview's Print again, its close button) is
// dropped then, while Cancel arrives; the program's own events still run.
// Between setters the other window takes the same input.
void TestPrintInfoDialog::inputReachesOnlyTheDialog()
{
    QFETCH(QString, action);
    QFETCH(bool, reachesInside);
    QFETCH(bool, throughWindow);

    PrintInfoDialog dialog;
    dialog.show();
    QWidget other;
    auto* pPrint = new QPushButton(QStringLiteral("打印"), &other);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    pPrint->setFocus();   // a key the window gets goes to it
    int nClicks = 0;
    connect(pPrint, &QPushButton::clicked, this, [&nClicks]() { ++nClicks; });
    const auto click = [throughWindow](QPushButton* pButton) {
        if (throughWindow)
            QTest::mouseClick(pButton->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              pButton->mapTo(pButton->window(), pButton->rect().center()));
        else
            QTest::mouseClick(pButton, Qt::LeftButton);
    };
    const auto act = [&]() {
        if (action == QLatin1String("click")) {
            click(pPrint);
        } else if (action == QLatin1String("key")) {
            if (throughWindow)
                QTest::keyClick(other.windowHandle(), Qt::Key_Space);
            else
                QTest::keyClick(pPrint, Qt::Key_Space);
        } else if (action == QLatin1String("window manager close")) {
            // As the window system delivers it: a spontaneous close of the window.
            QCloseEvent close;
            QSpontaneKeyEvent::setSpontaneous(&close);
            QCoreApplication::sendEvent(other.windowHandle(), &close);
        } else {
            other.close();
        }
    };
    const auto acted = [&]() { return action.endsWith(QLatin1String("close")) ? !other.isVisible() : nClicks == 1; };
    auto* pCancel = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonCancel"));

    QMetaObject::invokeMethod(&other, act, Qt::QueuedConnection);
    QMetaObject::invokeMethod(pCancel, [&click, pCancel]() { click(pCancel); }, Qt::QueuedConnection);
    dialog.SetPrintInfo(QStringLiteral("正在打印第2页，总共5页。"));
    QVERIFY2(dialog.getCancel(), "the click on Cancel did not reach the dialog inside the setter");
    if (reachesInside) {
        QVERIFY2(acted(), qPrintable(action + " did not reach the other window inside the setter"));
        return;
    }
    QVERIFY2(!acted(), qPrintable(action + " reached the other window inside the setter"));

    act();
    QVERIFY2(acted(), qPrintable(action + " did not reach the other window outside the setter"));
}

QTEST_MAIN(TestPrintInfoDialog)
#include "tst_printinfodialog.moc"
