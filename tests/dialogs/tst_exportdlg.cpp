// The export dialog: its form, the target file made from the title, the page
// range fields (a range without pages refused), the paging choice of a result, the PDF it writes through the
// renderer (read back with the poppler tools), its failure and auto open, and
// a downloaded result's XML written as the result file.

#include "FixtureServer.h"
#include "dialogtestutil.h"
#include "rendertestutil.h"
#include "resmgrtestutil.h"

#include "modalscript.h"

#include "dialogs/ExportFileName.h"
#include "dialogs/QExportDlg.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelRptMeta.h"
#include "result/ReadXml.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {
// Key of the task row that init() adds to the store. The cases read the row back by this key to
// see whether an export changed the task's print status.
const QString kTask = QStringLiteral("export-task");
}

// Takes the URLs the dialog asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were asked for. autoOpen() compares the whole list, so opening the
    // file twice would fail the case as surely as not opening it.
    QList<QUrl> m_urls;
public slots:
    // Found by its name "open" through the meta-object system, so it must stay a slot that takes a
    // QUrl. Renaming it compiles but leaves the handler without a receiver.
    void open(const QUrl& url) { m_urls.append(url); }
};

// Qt Test runs the private slots in the order they are declared, once for each row of the matching
// _data slot, and calls init() before each of those runs. The cases press the dialog's real
// buttons and then judge the label text, the files in the test's HOME and the stored task row. A
// box that the export opens blocks the click that caused it, so its answer has to be queued before
// the click.
class TestExportDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void safeBaseName_data();
    void safeBaseName();
    void form();
    void pageRangeFields();
    void syncDisplay_data();
    void syncDisplay();
    void exportPdf_data();
    void exportPdf();
    void rangeWithoutPagesIsRefused_data();
    void rangeWithoutPagesIsRefused();
    void unwritableTargetShowsError();
    void failedExportCanBeTriedAgain();
    void autoOpen();
    void exportTypeSwitch();
    void resultFile_data();
    void resultFile();
    void unwritableResultFileShowsError();
    void replaceExisting_data();
    void replaceExisting();
    void replaceChosenInFileDialog();

private:
    // Finds a widget by object name and type together; a wrong name or a wrong T gives null. Most
    // callers use the result unchecked, so a widget renamed in the dialog shows up here as a crash
    // and not as a failed comparison.
    template <typename T> T* child(QDialog& dialog, const char* pName)
    {
        return dialog.findChild<T*>(QLatin1String(pName));
    }
    // Runs the dialog, presses 导出 as a user would and, once the export has
    // run, 关闭. True when the dialog was still shown and usable after the
    // export, where the user reads how it ended.
    bool runExport(QExportDlg& dialog, const std::function<void()>& before = nullptr);
    // Runs the export with a message box expected; returns its title and text,
    // with "|closed" when the dialog did not stay usable after it.
    QString runFailingExport(QExportDlg& dialog, const std::function<void()>& before = nullptr);
    // Queues pressing strButton of the question box the export opens next;
    // strSeen gets its title and text.
    void answerQuestion(const QString& strButton, QString& strSeen);
    // Picks an export type in the type list as a user would.
    void chooseType(QExportDlg& dialog, const QString& strText);

    // One renderer serves all cases. init() sets its report, task and current page again, so
    // nothing a case changes there should be relied on by the next.
    PrintRenderService m_renderer;
};

// Gives each run the same start: one task row, no Documents entry in HOME, and a renderer holding
// three pages of which the second is current.
void TestExportDlg::init()
{
    // Comes before AddTask(), which puts the row this run needs into the emptied store.
    DialogTest::RemoveStore();
    const QString strDocuments = QDir::homePath() + QStringLiteral("/Documents");
    QFile::remove(strDocuments);   // left by the case that blocks the folder
    // Both removals are needed: QFile::remove() does not delete a folder, and removeRecursively()
    // leaves a plain file of that name alone. Afterwards there is no Documents folder at all, so a
    // case that does not make it also checks that the export creates it.
    QDir(strDocuments).removeRecursively();
    RenderTest::AddTask(kTask);
    QVector<std::shared_ptr<Page>> pages;
    // Each page carries its own number as text ("page1 text" to "page3 text"), so the text read
    // back from a PDF tells which pages were written and in what order.
    for (int i = 1; i <= 3; ++i)
        pages.append(RenderTest::PageOf({RenderTest::MakeText(QStringLiteral("page%1 text").arg(i), QRect(100, 100, 300, 40))}));
    RenderTest::SetUpRenderer(m_renderer, RenderTest::ReportOf(pages), 3);
    m_renderer.setPrintMode(false);
    m_renderer.setTaskID(kTask);
    // Page 2 is neither the first nor the last, so an export of the current page cannot be
    // mistaken for one that falls back to either end.
    m_renderer.setPageCurrent(2);
}

// The steps run inside the dialog's exec(). The click on Ok returns only when the export and any
// message box it opened are over, so the dialog's state can be read on the next line.
bool TestExportDlg::runExport(QExportDlg& dialog, const std::function<void()>& before)
{
    // Stays false when the steps never get to run, so a dialog that did not show counts as a
    // failure too.
    bool bStayed = false;
    DialogTest::RunModal(dialog, [&]() {
        if (before)
            before();
        QDialogButtonBox* pButtons = child<QDialogButtonBox>(dialog, "btnBox");
        QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Read before the Cancel click, which closes the dialog and would make the answer false
        // each time.
        bStayed = dialog.isVisible() && dialog.isEnabled() && pButtons->button(QDialogButtonBox::Ok)->isEnabled();
        // A dialog that closed itself with the export has already ended its exec(), so there is
        // nothing left to cancel.
        if (dialog.isVisible())
            QTest::mouseClick(pButtons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    return bStayed;
}

void TestExportDlg::safeBaseName_data()
{
    // In "../x/y" the leading dots go and each slash becomes an underscore, which gives "_x_y". A
    // title of dots alone has nothing left after that and gets the name "report", like an empty
    // one. The 300 letters show the cut at 80 characters.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("月报 2026") << QStringLiteral("月报 2026");
    QTest::newRow("parent folders") << "../x/y" << "_x_y";
    QTest::newRow("backslashes") << "a\\b" << "a_b";
    QTest::newRow("absolute") << "/etc/passwd" << "_etc_passwd";
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc") << "a_b_c";
    QTest::newRow("leading dots") << "...hidden" << "hidden";
    QTest::newRow("empty") << "" << "report";
    QTest::newRow("only dots") << ".." << "report";
    QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
}

void TestExportDlg::safeBaseName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(ExportFileName::SafeBaseName(title), name);
}

void TestExportDlg::form()
{
    QExportDlg dialog(nullptr, QStringLiteral("月报"), 3);
    QCOMPARE(dialog.objectName(), QStringLiteral("QExportDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("导出"));
    QCOMPARE(dialog.size(), QSize(473, 417));
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto* pBox = child<QDialogButtonBox>(dialog, "btnBox");
    QCOMPARE(pBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("导出"));
    QCOMPARE(pBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("关闭"));
    auto* pTypes = child<QComboBox>(dialog, "comboBox");
    // Only the PDF type is offered before a report type is set. Setting PrintDataSourceResult adds
    // the second entry, which exportTypeSwitch() checks.
    QCOMPARE(pTypes->count(), 1);
    QCOMPARE(pTypes->currentText(), QStringLiteral("PDF格式"));
    QCOMPARE(pTypes->currentData().toInt(), 1);
    QVERIFY(child<QRadioButton>(dialog, "heightRadBtn")->isChecked());
    QVERIFY(child<QRadioButton>(dialog, "allPageRadBtn")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "autoOpenExpFileChkBox")->isChecked());
    QVERIFY(child<QLineEdit>(dialog, "fileLineEdit")->isReadOnly());
    // The ReturnByValue overload gives a null pixmap when the label has no picture, so no pointer
    // needs checking.
    QVERIFY(!child<QLabel>(dialog, "expLabel")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(dialog.targetPath(), QDir::homePath() + QStringLiteral("/Documents/月报.pdf"));

    // The paging choice belongs to results alone: the group is disabled for a report and must come
    // back when the type changes to a result on the same dialog.
    dialog.setRptType(PrintDataSourceReport);
    QVERIFY(!child<QWidget>(dialog, "pagingGrpBox")->isEnabled());
    dialog.setRptType(PrintDataSourceResult);
    QVERIFY(child<QWidget>(dialog, "pagingGrpBox")->isEnabled());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    DialogTest::SavePicture(dialog, QStringLiteral("exportdlg"));
}

void TestExportDlg::pageRangeFields()
{
    QExportDlg dialog(nullptr, QStringLiteral("r"), 12);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pFrom = child<QLineEdit>(dialog, "fromNumLineEdit");
    auto* pTo = child<QLineEdit>(dialog, "toNumLineEdit");
    // Choosing the range fills in the whole report, 1 to 12, so the user narrows a valid range
    // instead of starting from empty fields.
    DialogTest::ClickBox(child<QRadioButton>(dialog, "rangeRadBtn"));
    QCOMPARE(pFrom->text(), QStringLiteral("1"));
    QCOMPARE(pTo->text(), QStringLiteral("12"));
    // A number above the page count is refused; typing does not change the choice.
    const auto* pValidator = qobject_cast<const QIntValidator*>(pTo->validator());
    QVERIFY(pValidator);
    QCOMPARE(pValidator->bottom(), 1);
    QCOMPARE(pValidator->top(), 12);
    pTo->clear();
    QTest::keyClicks(pTo, QStringLiteral("130"));
    // The field ends at 13, although the report has 12 pages. QIntValidator treats a number that
    // is too large but has no more digits than the top value as unfinished input, and turns away
    // only the third digit. The validator alone therefore does not keep the range within the
    // report, and the export has to check it again.
    QCOMPARE(pTo->text(), QStringLiteral("13"));
    // Leaving the range choice empties both fields, so no old numbers stay visible beside a choice
    // that does not use them.
    DialogTest::ClickBox(child<QRadioButton>(dialog, "curPageRadBtn"));
    QVERIFY(pFrom->text().isEmpty());
    QVERIFY(pTo->text().isEmpty());
    QTest::keyClicks(pFrom, QStringLiteral("5"));
    QVERIFY(child<QRadioButton>(dialog, "curPageRadBtn")->isChecked());
    DialogTest::ClickBox(child<QRadioButton>(dialog, "allPageRadBtn"));
    QVERIFY(pFrom->text().isEmpty());
}

// The first row shows that a free choice starts on height even with paging type 0. In the last two
// rows the paging type is 1, as for height paging, but column reports or mode 40 win over it and
// fix the choice to rows.
void TestExportDlg::syncDisplay_data()
{
    QTest::addColumn<bool>("headerFooter");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("pagingType");
    QTest::addColumn<bool>("columnReports");
    QTest::addColumn<bool>("choosable");
    QTest::addColumn<bool>("byHeight");
    QTest::newRow("row paging, free") << false << 0 << 0 << false << true << true;
    QTest::newRow("height paging") << false << 0 << 1 << false << false << true;
    QTest::newRow("detail header") << true << 0 << 0 << false << false << false;
    QTest::newRow("column reports on height paging") << false << 0 << 1 << true << false << false;
    QTest::newRow("combined reports") << false << 40 << 1 << false << false << false;
}

void TestExportDlg::syncDisplay()
{
    QFETCH(bool, headerFooter);
    QFETCH(int, mode);
    QFETCH(int, pagingType);
    QFETCH(bool, columnReports);
    QFETCH(bool, choosable);
    QFETCH(bool, byHeight);

    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    // The paging group is enabled for a result, so a disabled button below is the work of
    // syncDisplay() and not of the report type.
    dialog.setRptType(PrintDataSourceResult);
    dialog.syncDisplay(headerFooter, mode, QjPagingType(pagingType), columnReports);
    QCOMPARE(child<QRadioButton>(dialog, "heightRadBtn")->isEnabled(), choosable);
    QCOMPARE(child<QRadioButton>(dialog, "rowRadBtn")->isEnabled(), choosable);
    // Both buttons are compared, so a state with neither or both of them checked fails as well.
    QCOMPARE(child<QRadioButton>(dialog, "heightRadBtn")->isChecked(), byHeight);
    QCOMPARE(child<QRadioButton>(dialog, "rowRadBtn")->isChecked(), !byHeight);
}

void TestExportDlg::exportPdf_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("all pages") << QStringLiteral("月报") << "all" << "" << ""
                               << QStringList{"page1 text", "page2 text", "page3 text"};
    QTest::newRow("current page") << "r" << "current" << "" << "" << QStringList{"page2 text"};
    QTest::newRow("range") << "r" << "range" << "2" << "3" << QStringList{"page2 text", "page3 text"};
    // An empty first page counts as page 1, so "" to "2" exports pages 1 and 2. An empty last page
    // is refused instead, as rangeWithoutPagesIsRefused() shows.
    QTest::newRow("range from empty") << "r" << "range" << "" << "2" << QStringList{"page1 text", "page2 text"};
    // The title must not lead out of the folder: the file expected is Documents/_x_y.pdf.
    QTest::newRow("title leaving the folder") << "../x/y" << "all" << "" << ""
                                              << QStringList{"page1 text", "page2 text", "page3 text"};
}

void TestExportDlg::exportPdf()
{
    QFETCH(QString, title);
    QFETCH(QString, range);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, texts);

    QExportDlg dialog(nullptr, title, m_renderer.getPageCount());
    dialog.setRptType(PrintDataSourceReport);
    dialog.setPrintRenderService(&m_renderer);
    const bool bStayed = runExport(dialog, [&]() {
        if (range == QLatin1String("current")) {
            DialogTest::ClickBox(child<QRadioButton>(dialog, "curPageRadBtn"));
        } else if (range == QLatin1String("range")) {
            // The click comes first because it writes 1 and the page count into the fields; done
            // after setText() it would replace the numbers of the case.
            DialogTest::ClickBox(child<QRadioButton>(dialog, "rangeRadBtn"));
            child<QLineEdit>(dialog, "fromNumLineEdit")->setText(from);
            child<QLineEdit>(dialog, "toNumLineEdit")->setText(to);
        }
    });
    QVERIFY2(bStayed, "the dialog closed with the export: its end was not seen");
    QCOMPARE(child<QLabel>(dialog, "procTipLabel")->text(), QStringLiteral("导出完成！"));

    const QString strPath = dialog.targetPath();
    QCOMPARE(QFileInfo(strPath).absolutePath(), QDir::homePath() + QStringLiteral("/Documents"));
    QCOMPARE(QFileInfo(strPath).fileName(), ExportFileName::SafeBaseName(title) + QStringLiteral(".pdf"));
    // The count catches surplus pages, which the text comparison below would miss because it looks
    // only at the pages it expects.
    QCOMPARE(RenderTest::PdfPageCount(strPath), texts.size());
    const QSizeF size = RenderTest::PdfPageSizePoints(strPath);
    // A4 is 210 by 297 mm, which at 72 points to the inch is about 595.3 by 841.9 points. The
    // margin of 2 points leaves room for rounding.
    QVERIFY2(qAbs(size.width() - 595) < 2 && qAbs(size.height() - 842) < 2, "A4 portrait");
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(RenderTest::PdfText(strPath, i + 1).contains(texts.at(i)), qPrintable(texts.at(i)));
    // A finished PDF export leaves the task at status 0. unwritableTargetShowsError() checks the
    // opposite, that a failed one does not reach it.
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), CRequestInfo::EmPrintStatus(0));
}

void TestExportDlg::rangeWithoutPagesIsRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The four rows cover an end left empty, both ends below page 1, an end before its start, and
    // a start beyond the last of the 3 pages.
    QTest::newRow("last page emptied") << "1" << "";
    QTest::newRow("0 to 0") << "0" << "0";
    QTest::newRow("2 to 0") << "2" << "0";
    QTest::newRow("4 to 9 of 3") << "4" << "9";
}

// The fields' validators let these through: the dialog says why it exports
// nothing, writes no file and leaves the task as it was.
void TestExportDlg::rangeWithoutPagesIsRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    // Taken before the dialog exists, so the comparison at the end covers everything the dialog
    // does to the row.
    const CRequestInfo::EmPrintStatus eBefore = RenderTest::ReadTask(kTask)->GetReqPrintStatus();

    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setRptType(PrintDataSourceReport);
    dialog.setPrintRenderService(&m_renderer);
    const QString strMessage = runFailingExport(dialog, [&]() {
        DialogTest::ClickBox(child<QRadioButton>(dialog, "rangeRadBtn"));
        child<QLineEdit>(dialog, "fromNumLineEdit")->setText(from);
        child<QLineEdit>(dialog, "toNumLineEdit")->setText(to);
    });
    // The text names the valid span, so the 3 in it has to follow the page count given to the
    // dialog.
    QCOMPARE(strMessage, QStringLiteral("出错了|页码范围中没有报表的页，请填写1到3之间的起止页码"));
    QVERIFY(child<QLabel>(dialog, "procTipLabel")->text().isEmpty());
    // init() removed the whole folder, so a file found here could only come from this export.
    QVERIFY(!QFileInfo::exists(dialog.targetPath()));
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), eBefore);
}

// A target that cannot be written is reported and the task is not done.
void TestExportDlg::unwritableTargetShowsError()
{
    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setPrintRenderService(&m_renderer);
    const QString strBlocked = QDir::homePath() + QStringLiteral("/Documents");
    QFile blocker(strBlocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    const QString strMessage = runFailingExport(dialog);
    // Only the start is compared. The reason that follows the colon is left out of the check.
    QVERIFY2(strMessage.startsWith(QStringLiteral("出错了|导出PDF文件【%1/r.pdf】失败：").arg(strBlocked)),
             qPrintable(strMessage));
    // The two marks are added by runFailingExport(): the box was disabled while it told of the
    // failure, or the dialog could not be used after it.
    QVERIFY2(!strMessage.contains(QStringLiteral("|disabled")) && !strMessage.endsWith(QStringLiteral("|closed")),
             qPrintable(strMessage));
    QVERIFY(RenderTest::ReadTask(kTask)->GetReqPrintStatus() != CRequestInfo::EmPrintStatus(0));
}

// After a failure is told, the dialog is the user's again: the cause taken
// away, 导出 writes the file and the dialog says so before 关闭 closes it.
void TestExportDlg::failedExportCanBeTriedAgain()
{
    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setPrintRenderService(&m_renderer);
    QFile blocker(QDir::homePath() + QStringLiteral("/Documents"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    QStringList told;
    QString strSecondEnd;
    DialogTest::RunModal(dialog, [&]() {
        QPushButton* pExport = child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok);
        // Queued before the click, because the click does not return while the message box is
        // open. The timer fires in the box's own event loop and presses its Ok there.
        QTimer::singleShot(0, [&told]() {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told << pBox->text();
                QTest::mouseClick(pBox->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        QTest::mouseClick(pExport, Qt::LeftButton);
        if (!dialog.isVisible())
            return;   // closed with the failure: nothing to try again in
        // With the blocking file gone, the second export can make the folder in its place. No
        // answer is queued this time, as no box is expected.
        blocker.remove();
        QTest::mouseClick(pExport, Qt::LeftButton);
        strSecondEnd = child<QLabel>(dialog, "procTipLabel")->text();
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    // Exactly one message: none would mean that the failure went untold.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(QStringLiteral("导出PDF文件【")), qPrintable(told.first()));
    QCOMPARE(strSecondEnd, QStringLiteral("导出完成！"));
    QCOMPARE(RenderTest::PdfPageCount(dialog.targetPath()), 3);
    QVERIFY(!dialog.isVisible());
}

void TestExportDlg::autoOpen()
{
    UrlCatcher catcher;
    // While this handler is set, QDesktopServices passes file URLs to the catcher and starts no
    // viewer on the machine that runs the test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setPrintRenderService(&m_renderer);
    const bool bStayed = runExport(dialog, [&]() {
        DialogTest::ClickBox(child<QCheckBox>(dialog, "autoOpenExpFileChkBox"));
    });
    // Done before the checks, since a failed QVERIFY or QCOMPARE leaves the function at once and
    // would skip it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(bStayed);
    QCOMPARE(catcher.m_urls, QList<QUrl>{QUrl::fromLocalFile(dialog.targetPath())});
    QVERIFY(QFile::exists(dialog.targetPath()));
}

// Works through runExport(): first the case's own steps, then a queued reader for the message box,
// then the click on Ok. When no message box shows up the text stays empty, so the callers'
// comparisons fail.
QString TestExportDlg::runFailingExport(QExportDlg& dialog, const std::function<void()>& before)
{
    QString strMessage;
    const bool bStayed = runExport(dialog, [&]() {
        if (before)
            before();
        QTimer::singleShot(0, [&]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox)
                return;
            // The dialog is usable again when it tells of the failure.
            strMessage = pBox->windowTitle() + QLatin1Char('|') + pBox->text();
            // The marks go at the end of the text, so callers can compare how the message starts
            // and look for the marks separately.
            if (!pBox->isEnabled())
                strMessage += QStringLiteral("|disabled");
            QTest::mouseClick(pBox->button(QMessageBox::Ok), Qt::LeftButton);
        });
    });
    return bStayed ? strMessage : strMessage + QStringLiteral("|closed");
}

void TestExportDlg::chooseType(QExportDlg& dialog, const QString& strText)
{
    auto* pTypes = child<QComboBox>(dialog, "comboBox");
    pTypes->setFocus();
    // One key press moves one row, which is enough for two types but would not reach a type
    // further away. A text that is not in the list gives index -1, so the key goes up and the
    // comparison below reports it.
    QTest::keyClick(pTypes, pTypes->findText(strText) > pTypes->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    // A failed comparison returns from this helper only; the calling case is marked as failed but
    // carries on.
    QCOMPARE(pTypes->currentText(), strText);
}

// The result file replaces the paging and range groups; switching back
// restores the PDF form and its default target.
void TestExportDlg::exportTypeSwitch()
{
    QExportDlg dialog(nullptr, QStringLiteral("月报"), 3);
    dialog.setRptType(PrintDataSourceResult);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* pTypes = child<QComboBox>(dialog, "comboBox");
    QCOMPARE(pTypes->count(), 2);
    QCOMPARE(pTypes->itemText(1), QStringLiteral("报表结果文件"));
    QCOMPARE(pTypes->itemData(1).toInt(), 2);
    QCOMPARE(pTypes->currentIndex(), 0);
    auto* pMethod = child<QWidget>(dialog, "expTypeGrpBox");
    // Both places are noted while the PDF form is shown, since switching the type moves the method
    // group.
    const QPoint pdfPlace = pMethod->pos();
    const QPoint pagingPlace = child<QWidget>(dialog, "pagingGrpBox")->pos();
    // Ticked before the switch, to prove further down that hiding the box does not lose the user's
    // choice.
    DialogTest::ClickBox(child<QCheckBox>(dialog, "autoOpenExpFileChkBox"));

    chooseType(dialog, QStringLiteral("报表结果文件"));
    QCOMPARE(dialog.targetPath(), QDir::homePath() + QStringLiteral("/Documents/月报.htm"));
    QVERIFY(child<QWidget>(dialog, "pagingGrpBox")->isHidden());
    QVERIFY(child<QWidget>(dialog, "expContGrpBox")->isHidden());
    QVERIFY(child<QWidget>(dialog, "autoOpenExpFileChkBox")->isHidden());
    // The method group moves into the place of the hidden paging group, so no gap is left above
    // it.
    QCOMPARE(pMethod->pos(), pagingPlace);
    DialogTest::SavePicture(dialog, QStringLiteral("exportdlg-resultfile"));

    chooseType(dialog, QStringLiteral("PDF格式"));
    QCOMPARE(dialog.targetPath(), QDir::homePath() + QStringLiteral("/Documents/月报.pdf"));
    QVERIFY(child<QWidget>(dialog, "pagingGrpBox")->isVisible());
    QVERIFY(child<QWidget>(dialog, "expContGrpBox")->isVisible());
    QVERIFY(child<QCheckBox>(dialog, "autoOpenExpFileChkBox")->isVisible());
    QVERIFY(child<QCheckBox>(dialog, "autoOpenExpFileChkBox")->isChecked());
    QCOMPARE(pMethod->pos(), pdfPlace);
}

void TestExportDlg::resultFile_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("earlier");   // a file already at the target
    QTest::newRow("new file") << QStringLiteral("月报") << QStringLiteral("月报.htm") << QByteArray();
    // The old file is 20000 bytes, longer than the new one. Writing over it without cutting it off
    // would leave a tail of x, which the byte comparison in resultFile() would find.
    QTest::newRow("longer file replaced") << "r" << "r.htm" << QByteArray(20000, 'x');
    QTest::newRow("title leaving the folder") << "../x/y" << "_x_y.htm" << QByteArray();
}

// The file holds the result's XML exactly as the download produced it: the
// fixture's bytes, UTF-8 without a byte-order mark, no HTML around it.
void TestExportDlg::resultFile()
{
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, earlier);

    QFile fixture(VogTest::FixturePath(QStringLiteral("result/workbook.xml")));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray xml = fixture.readAll();
    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    // The server answers every request with the fixture's XML inside the envelope of the service,
    // so the bytes take the same way through ReadXml as a real download.
    QVERIFY2(server.SetAnswer(QStringLiteral("*"),
                              VogTest::FixtureAnswer::Status(200, ResMgrTest::Envelope(xml), QStringLiteral("text/xml")),
                              strError),
             qPrintable(strError));
    // Declared before the dialog, which is given a pointer to it, so it is destroyed after the
    // dialog.
    CExcelRptMeta meta;
    CRemoteReqConf::CReportRequest request = ResMgrTest::RequestFor(server.Port());
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromHttp(&meta, &request), qPrintable(reader.GetLastError()));

    const QString strDocuments = QDir::homePath() + QStringLiteral("/Documents");
    if (!earlier.isEmpty()) {
        QVERIFY(QDir().mkpath(strDocuments));
        QFile old(strDocuments + QLatin1Char('/') + fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    const CRequestInfo::EmPrintStatus eBefore = RenderTest::ReadTask(kTask)->GetReqPrintStatus();
    QExportDlg dialog(nullptr, title, 3);
    dialog.setRptType(PrintDataSourceResult);
    dialog.setPrintRenderService(&m_renderer);
    dialog.setExcelRptMeta(&meta);
    QString strQuestion;
    const bool bStayed = runExport(dialog, [&]() {
        chooseType(dialog, QStringLiteral("报表结果文件"));
        // An answer is queued only when a file is in the way; without one no question may come up.
        if (!earlier.isEmpty())
            answerQuestion(QStringLiteral("是"), strQuestion);
    });
    QVERIFY2(bStayed, "the dialog closed with the export: its end was not seen");
    // Holds both ways: a question when there was an earlier file, and none when there was not.
    QCOMPARE(strQuestion.isEmpty(), earlier.isEmpty());
    QCOMPARE(child<QLabel>(dialog, "procTipLabel")->text(), QStringLiteral("导出完成！"));
    QCOMPARE(dialog.targetPath(), strDocuments + QLatin1Char('/') + fileName);
    // The listing must hold this one name, so a temporary file or a PDF left beside the result
    // fails the case.
    QCOMPARE(QDir(strDocuments).entryList(QDir::Files), QStringList{fileName});
    QFile written(dialog.targetPath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), xml);
    // A result file is no print: the task's state stays.
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), eBefore);
}

void TestExportDlg::unwritableResultFileShowsError()
{
    CExcelRptMeta meta;
    // A short piece of XML is enough here, as the write is meant to fail. No renderer is set
    // either: this type of export takes its content from the meta object.
    meta.setMetaSturct(QStringLiteral("<MetaStruct/>"));
    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setRptType(PrintDataSourceResult);
    dialog.setExcelRptMeta(&meta);
    const QString strBlocked = QDir::homePath() + QStringLiteral("/Documents");
    QFile blocker(strBlocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    const QString strMessage =
        runFailingExport(dialog, [&]() { chooseType(dialog, QStringLiteral("报表结果文件")); });
    QVERIFY2(strMessage.startsWith(QStringLiteral("出错了|导出报表结果文件【%1/r.htm】失败：").arg(strBlocked)),
             qPrintable(strMessage));
    QVERIFY2(!strMessage.contains(QStringLiteral("|disabled")) && !strMessage.endsWith(QStringLiteral("|closed")),
             qPrintable(strMessage));
    QVERIFY(child<QLabel>(dialog, "procTipLabel")->text().isEmpty());
}

void TestExportDlg::answerQuestion(const QString& strButton, QString& strSeen)
{
    // Fires after this function has returned, in the event loop of the question box. The button
    // text is therefore captured by value, while strSeen is a reference and must belong to a
    // caller that outlives the export.
    QTimer::singleShot(0, [&strSeen, strButton]() {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        strSeen = pBox->windowTitle() + QLatin1Char('|') + pBox->text();
        for (QAbstractButton* pButton : pBox->buttons()) {
            // Buttons are matched by their exact visible text. When none matches nothing is
            // pressed and the box stays open.
            if (pButton->text() == strButton)
                QTest::mouseClick(pButton, Qt::LeftButton);
        }
    });
}

void TestExportDlg::replaceExisting_data()
{
    QTest::addColumn<bool>("link");   // a link pointing nowhere at the target, else a file
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes replaces the file") << false << QStringLiteral("是") << true;
    QTest::newRow("no keeps the file") << false << QStringLiteral("否") << false;
    QTest::newRow("yes replaces a dangling link itself") << true << QStringLiteral("是") << true;
    QTest::newRow("no keeps a dangling link") << true << QStringLiteral("否") << false;
}

// A PDF export over an existing file asks first; only "是" replaces it. A
// link there is asked about too, even one pointing nowhere, and replaced
// itself: the file it points to is never made.
void TestExportDlg::replaceExisting()
{
    QFETCH(bool, link);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);

    const QString strTarget = QDir::homePath() + QStringLiteral("/Documents/r.pdf");
    // Never created by the case. If it exists after the export, the PDF was written through the
    // link instead of in its place.
    const QString strPointedTo = QDir::homePath() + QStringLiteral("/planted.pdf");
    QVERIFY(QDir().mkpath(QFileInfo(strTarget).absolutePath()));
    const QByteArray earlier("an earlier export");
    QFile old(strTarget);
    if (link) {
        QVERIFY(QFile::link(strPointedTo, strTarget));
    } else {
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
        // Closed so that the bytes are on disk before the export looks at the file; the same
        // object reads them back at the end.
        old.close();
    }

    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setRptType(PrintDataSourceReport);
    dialog.setPrintRenderService(&m_renderer);
    QString strQuestion;
    // Holds for "否" as well: declining leaves the dialog open and usable, so the user can choose
    // another file.
    QVERIFY(runExport(dialog, [&]() { answerQuestion(answer, strQuestion); }));
    QCOMPARE(strQuestion, QStringLiteral("提示|文件【%1】已存在，是否替换？").arg(strTarget));
    QVERIFY(!QFileInfo::exists(strPointedTo));
    // The link is still there only when it was declined. After "是" the target is a regular file.
    QCOMPARE(QFileInfo(strTarget).isSymLink(), link && !replaced);
    if (replaced) {
        QCOMPARE(RenderTest::PdfPageCount(strTarget), 3);
        QVERIFY(RenderTest::PdfText(strTarget, 1).contains(QStringLiteral("page1 text")));
        QCOMPARE(child<QLabel>(dialog, "procTipLabel")->text(), QStringLiteral("导出完成！"));
        return;
    }
    // A dangling link has no content to compare; that it is still a link was checked above.
    if (!link) {
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), earlier);
    }
    QVERIFY(child<QLabel>(dialog, "procTipLabel")->text().isEmpty());
}

// A file chosen in the file dialog was confirmed there: the export does not
// ask a second time.
void TestExportDlg::replaceChosenInFileDialog()
{
    const QString strTarget = QDir::homePath() + QStringLiteral("/chosen.pdf");
    QFile old(strTarget);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an earlier export");
    old.close();

    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setRptType(PrintDataSourceReport);
    dialog.setPrintRenderService(&m_renderer);
    // Shown, not run modally: the script acts on the modal windows the export opens.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    VogTest::ModalScript script;
    // The steps are used up in the order they are added, one for each modal window: the file
    // dialog, then its own question about the existing file, then a possible question from the
    // export.
    script.Add(script.ChooseFile(strTarget));
    script.Add([&script](QWidget* pWindow) {
        // The file dialog's own question: its "Yes" button, whatever its text.
        auto* pBox = qobject_cast<QMessageBox*>(pWindow);
        script.Note(QStringLiteral("file dialog question"));
        // Any window other than the expected question is closed, so that the click which opened it
        // can return and the case fails instead of hanging.
        if (pBox && pBox->button(QMessageBox::Yes))
            QTest::mouseClick(pBox->button(QMessageBox::Yes), Qt::LeftButton);
        else
            pWindow->close();
    });
    script.Add(script.Press(QStringLiteral("否")));   // left over unless a second question shows
    // Returns once the file dialog and its question are finished, so the new target can be read at
    // once.
    QTest::mouseClick(child<QPushButton>(dialog, "fileSavePushBtn"), Qt::LeftButton);
    QCOMPARE(dialog.targetPath(), strTarget);
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLabel>(dialog, "procTipLabel")->text(), QStringLiteral("导出完成！"));
    QCOMPARE(script.Seen(), (QStringList{QStringLiteral("file dialog ") + QStringLiteral("另存为"),
                                         QStringLiteral("file dialog question")}));
    // The step that would press "否" is still waiting, which proves that the export did not ask
    // again.
    QVERIFY(!script.Done());
    QCOMPARE(RenderTest::PdfPageCount(strTarget), 3);
}

// Creates the QApplication that widgets need and runs the slots. The moc file has to be included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestExportDlg)
#include "tst_exportdlg.moc"
