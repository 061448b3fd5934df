// The about box on the offscreen platform; each shown box is grabbed into a PNG
// beside the test program for a look by eye.

#include "about/CVOGPrinterAboutDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QtTest>

// Drives the about dialog through its mode and title arguments, reads the result from child
// widgets found by object name, and checks the two build-time functions directly. Qt Test runs
// each slot ending in _data first and then its partner once per row. The dialogs share one piece
// of global state, the compiled-in printer resource, which missingIconKeepsFormTitle unregisters
// and must register again before later tests run.
class TestAboutBox : public QObject
{
    Q_OBJECT
private slots:
    void showsTitleAndIcon_data();
    void showsTitleAndIcon();
    void missingIconKeepsFormTitle();
    void runsModally();
    void parseBuildDateTime_data();
    void parseBuildDateTime();
    void buildDateTimeIsValid();
};

namespace {

// Returns an empty string when the PNG cannot be written, so a caller can turn that into a
// failure. A later run overwrites the picture of the same name.
QString SaveGrab(QWidget& widget, const QString& strName)
{
    const QString strPath = QDir(QCoreApplication::applicationDirPath()).filePath(strName + ".png");
    if (!widget.grab().save(strPath))
        return QString();
    return strPath;
}

}  // namespace

void TestAboutBox::showsTitleAndIcon_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("grabName");

    QTest::newRow("print client") << 0 << "vogPrinter" << "aboutbox-client";
    QTest::newRow("print service") << 1 << "Vog打印服务" << "aboutbox-service";
    QTest::newRow("other mode uses the client icon") << 7 << "vogPrinter" << "aboutbox-mode7";
}

void TestAboutBox::showsTitleAndIcon()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, grabName);

    CVOGPrinterAboutDlg dialog(nullptr, mode, title);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.objectName(), QString("AboutDialog"));
    QCOMPARE(dialog.windowTitle(), title);
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(dialog.size(), QSize(495, 277));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());   // cannot be resized
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));

    // The label texts are found by object name, so renaming a widget in the form breaks these
    // lookups. isVisible is true only once the dialog itself is shown.
    const QLabel* pVersion = dialog.findChild<QLabel*>("versionLabel");
    QVERIFY(pVersion != nullptr);
    QVERIFY(pVersion->isVisible());
    QVERIFY2(pVersion->text().contains("vogPrinter") && pVersion->text().contains("版本"),
             qPrintable(pVersion->text()));
    const QLabel* pInfo = dialog.findChild<QLabel*>("infoLabel");
    QVERIFY(pInfo != nullptr);
    QVERIFY(!pInfo->isVisible());

    const QLabel* pPicture = dialog.findChild<QLabel*>("dispLabel");
    QVERIFY(pPicture != nullptr);
    const QPixmap picture = pPicture->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    // QIcon may hand back a pixmap smaller than the 55 by 55 asked for, so a range is accepted: a
    // 48-pixel picture passes, a 32-pixel one does not.
    QVERIFY(picture.width() <= 55 && picture.height() <= 55);
    QVERIFY(picture.width() >= 48);

    // Both icons exist in the test program: the box picked the one of its mode.
    const QImage expected = QIcon(CVOGPrinterAboutDlg::IconResourceFor(mode)).pixmap(55, 55).toImage();
    QCOMPARE(picture.toImage(), expected);

    const QString strGrab = SaveGrab(dialog, grabName);
    QVERIFY(!strGrab.isEmpty());
    qInfo("about box grabbed into %s", qPrintable(strGrab));
}

void TestAboutBox::missingIconKeepsFormTitle()
{
    Q_CLEANUP_RESOURCE(printer);   // the client's icon is gone until re-registered below
    QVERIFY(!QFile::exists(CVOGPrinterAboutDlg::IconResourceFor(0)));
    // Findings are kept in locals and checked after the resource is back, because a failing
    // QVERIFY returns from the slot at once and would leave the icon missing for later tests.
    bool bPictureShown = true;
    QString strTitle;
    {
        CVOGPrinterAboutDlg dialog(nullptr, 0, "vogPrinter");
        dialog.show();
        const QLabel* pPicture = dialog.findChild<QLabel*>("dispLabel");
        // A missing label counts as a shown picture, so the final check fails instead of passing
        // for want of a widget.
        bPictureShown = pPicture == nullptr || !pPicture->pixmap(Qt::ReturnByValue).isNull();
        strTitle = dialog.windowTitle();
        SaveGrab(dialog, "aboutbox-noicon");
    }
    Q_INIT_RESOURCE(printer);

    // The form's own title differs from the "vogPrinter" passed in, which shows that the argument
    // was not applied without an icon.
    QCOMPARE(strTitle, QString("关于vogPrinter"));
    QVERIFY(!bPictureShown);
}

void TestAboutBox::runsModally()
{
    CVOGPrinterAboutDlg dialog(nullptr, 1, "Vog打印服务");
    // exec blocks in its own event loop, so the zero timer is queued beforehand and fires inside
    // that loop; accept then lets exec return.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(dialog.isModal());
        dialog.accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

void TestAboutBox::parseBuildDateTime_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("expected");

    QTest::newRow("two-digit day") << "Dec 14 2026" << "09:05:07"
                                   << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    // The compiler's __DATE__ pads a one-digit day with a second space, so "Feb  3 2027" has to
    // parse as well as "Dec 14 2026".
    QTest::newRow("one-digit day padded with a space") << "Feb  3 2027" << "23:59:59"
                                                       << QDateTime(QDate(2027, 2, 3), QTime(23, 59, 59));
    // Unparsable text gives an invalid QDateTime, which compares equal to the default-constructed
    // one here.
    QTest::newRow("not a date") << "sometime" << "now" << QDateTime();
}

void TestAboutBox::parseBuildDateTime()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, expected);
    QCOMPARE(ParseBuildDateTime(date, time), expected);
}

void TestAboutBox::buildDateTimeIsValid()
{
    const QDateTime built = buildDateTime();
    QVERIFY(built.isValid());
    // The day of slack tolerates a build clock or time zone somewhat ahead of the machine running
    // the test.
    QVERIFY(built <= QDateTime::currentDateTime().addDays(1));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
