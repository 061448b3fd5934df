// The export dialog: its form, the target file made from the title, the page
// range fields, the paging choice of a result, and the PDF it writes through
// the renderer (read back with the poppler tools), its failure and auto open.

#include "dialogtestutil.h"
#include "rendertestutil.h"

#include "dialogs/ExportFileName.h"
#include "dialogs/QExportDlg.h"
#include "render/service/PrintRenderService.h"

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
const QString kTask = QStringLiteral("export-task");
}

// Takes the URLs the dialog asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> m_urls;
public slots:
    void open(const QUrl& url) { m_urls.append(url); }
};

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
    void unwritableTargetShowsError();
    void autoOpen();

private:
    template <typename T> T* child(QDialog& dialog, const char* pName)
    {
        return dialog.findChild<T*>(QLatin1String(pName));
    }
    int runExport(QExportDlg& dialog, const std::function<void()>& before = nullptr);

    PrintRenderService m_renderer;
};

void TestExportDlg::init()
{
    DialogTest::RemoveStore();
    const QString strDocuments = QDir::homePath() + QStringLiteral("/Documents");
    QFile::remove(strDocuments);   // left by the case that blocks the folder
    QDir(strDocuments).removeRecursively();
    RenderTest::AddTask(kTask);
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= 3; ++i)
        pages.append(RenderTest::PageOf({RenderTest::MakeText(QStringLiteral("page%1 text").arg(i), QRect(100, 100, 300, 40))}));
    RenderTest::SetUpRenderer(m_renderer, RenderTest::ReportOf(pages), 3);
    m_renderer.setPrintMode(false);
    m_renderer.setTaskID(kTask);
    m_renderer.setPageCurrent(2);
}

int TestExportDlg::runExport(QExportDlg& dialog, const std::function<void()>& before)
{
    return DialogTest::RunModal(dialog, [&]() {
        if (before)
            before();
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "btnBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

void TestExportDlg::safeBaseName_data()
{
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
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto* pBox = child<QDialogButtonBox>(dialog, "btnBox");
    QCOMPARE(pBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("导出"));
    QCOMPARE(pBox->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("关闭"));
    auto* pTypes = child<QComboBox>(dialog, "comboBox");
    QCOMPARE(pTypes->count(), 1);
    QCOMPARE(pTypes->currentText(), QStringLiteral("PDF格式"));
    QCOMPARE(pTypes->currentData().toInt(), 1);
    QVERIFY(child<QRadioButton>(dialog, "heightRadBtn")->isChecked());
    QVERIFY(child<QRadioButton>(dialog, "allPageRadBtn")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "autoOpenExpFileChkBox")->isChecked());
    QVERIFY(child<QLineEdit>(dialog, "fileLineEdit")->isReadOnly());
    QVERIFY(!child<QLabel>(dialog, "expLabel")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(dialog.targetPath(), QDir::homePath() + QStringLiteral("/Documents/月报.pdf"));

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
    QCOMPARE(pTo->text(), QStringLiteral("13"));
    DialogTest::ClickBox(child<QRadioButton>(dialog, "curPageRadBtn"));
    QVERIFY(pFrom->text().isEmpty());
    QVERIFY(pTo->text().isEmpty());
    QTest::keyClicks(pFrom, QStringLiteral("5"));
    QVERIFY(child<QRadioButton>(dialog, "curPageRadBtn")->isChecked());
    DialogTest::ClickBox(child<QRadioButton>(dialog, "allPageRadBtn"));
    QVERIFY(pFrom->text().isEmpty());
}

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
    dialog.setRptType(PrintDataSourceResult);
    dialog.syncDisplay(headerFooter, mode, QjPagingType(pagingType), columnReports);
    QCOMPARE(child<QRadioButton>(dialog, "heightRadBtn")->isEnabled(), choosable);
    QCOMPARE(child<QRadioButton>(dialog, "rowRadBtn")->isEnabled(), choosable);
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
    QTest::newRow("range from empty") << "r" << "range" << "" << "2" << QStringList{"page1 text", "page2 text"};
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
    const int nResult = runExport(dialog, [&]() {
        if (range == QLatin1String("current")) {
            DialogTest::ClickBox(child<QRadioButton>(dialog, "curPageRadBtn"));
        } else if (range == QLatin1String("range")) {
            DialogTest::ClickBox(child<QRadioButton>(dialog, "rangeRadBtn"));
            child<QLineEdit>(dialog, "fromNumLineEdit")->setText(from);
            child<QLineEdit>(dialog, "toNumLineEdit")->setText(to);
        }
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QCOMPARE(child<QLabel>(dialog, "procTipLabel")->text(), QStringLiteral("导出完成！"));

    const QString strPath = dialog.targetPath();
    QCOMPARE(QFileInfo(strPath).absolutePath(), QDir::homePath() + QStringLiteral("/Documents"));
    QCOMPARE(QFileInfo(strPath).fileName(), ExportFileName::SafeBaseName(title) + QStringLiteral(".pdf"));
    QCOMPARE(RenderTest::PdfPageCount(strPath), texts.size());
    const QSizeF size = RenderTest::PdfPageSizePoints(strPath);
    QVERIFY2(qAbs(size.width() - 595) < 2 && qAbs(size.height() - 842) < 2, "A4 portrait");
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(RenderTest::PdfText(strPath, i + 1).contains(texts.at(i)), qPrintable(texts.at(i)));
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), CRequestInfo::EmPrintStatus(0));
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
    QString strMessage;
    const int nResult = runExport(dialog, [&]() {
        QTimer::singleShot(0, [&]() {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox)
                return;
            strMessage = pBox->windowTitle() + QLatin1Char('|') + pBox->text();
            QTest::mouseClick(pBox->button(QMessageBox::Ok), Qt::LeftButton);
        });
    });
    QCOMPARE(nResult, int(QDialog::Accepted));
    QVERIFY2(strMessage.startsWith(QStringLiteral("出错了|导出PDF文件【%1/r.pdf】失败：").arg(strBlocked)),
             qPrintable(strMessage));
    QVERIFY(RenderTest::ReadTask(kTask)->GetReqPrintStatus() != CRequestInfo::EmPrintStatus(0));
}

void TestExportDlg::autoOpen()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QExportDlg dialog(nullptr, QStringLiteral("r"), 3);
    dialog.setPrintRenderService(&m_renderer);
    const int nResult = runExport(dialog, [&]() {
        DialogTest::ClickBox(child<QCheckBox>(dialog, "autoOpenExpFileChkBox"));
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(nResult, int(QDialog::Accepted));
    QCOMPARE(catcher.m_urls, QList<QUrl>{QUrl::fromLocalFile(dialog.targetPath())});
    QVERIFY(QFile::exists(dialog.targetPath()));
}

QTEST_MAIN(TestExportDlg)
#include "tst_exportdlg.moc"
