// The load's progress window tells the program's own closing of it from the
// user's 取消. Closing it from the window manager is checked on a real X
// server by tst_closewhileloading.

#include "dialogs/LoadProgressDialog.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestLoadProgress : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheUserCancels_data();
    void onlyTheUserCancels();
};

void TestLoadProgress::onlyTheUserCancels_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("requests");
    // The load's first page is there: the program closes the window, shown or
    // not, also after a full progress has hidden it.
    QTest::newRow("program closes it while shown") << "close shown" << 0;
    QTest::newRow("program closes it while hidden") << "close hidden" << 0;
    QTest::newRow("program closes it at full progress") << "close full" << 0;
    QTest::newRow("user presses 取消") << "press cancel" << 1;
}

void TestLoadProgress::onlyTheUserCancels()
{
    QFETCH(QString, action);
    QFETCH(int, requests);

    LoadProgressDialog dialog;
    dialog.setRange(0, 100);
    QSignalSpy cancelRequests(&dialog, &LoadProgressDialog::cancelRequested);
    if (action != "close hidden") {
        dialog.setValue(10);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    if (action == "close full")
        dialog.setValue(100);
    if (action == "press cancel") {
        QPushButton* pCancel = dialog.findChild<QPushButton*>();
        QVERIFY(pCancel);
        QCOMPARE(pCancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(pCancel, Qt::LeftButton);
    } else {
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(cancelRequests.count(), requests);
}

QTEST_MAIN(TestLoadProgress)
#include "tst_loadprogress.moc"
