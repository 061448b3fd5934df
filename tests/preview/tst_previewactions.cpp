// The preview's page setup, export, print and refresh actions over a real
// engine run: page setup lays the report out again for the new paper and
// stores it, the export writes the PDF the preview shows with every word where
// a print through the private CUPS queue puts it, a print keeps the window
// from taking input until it ends and a cancelled one leaves the task a shown
// preview, a finished result's print sends the report server's print events
// around it, and refresh reads template and data again.

#include "FixtureServer.h"
#include "dialogtestutil.h"
#include "enginetestutil.h"
#include "modalscript.h"
#include "printtestutil.h"
#include "rendertestutil.h"

#include "GlobalData.h"
#include "MPrintPreviewWidget.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "PrintPreview.h"
#include "ResultPrintEvents.h"
#include "VxEvents.h"
#include "dialogs/PageConfigDialog.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintInfoDialog.h"
#include "dialogs/PrinterCatalog.h"
#include "dialogs/QExportDlg.h"
#include "dialogs/VXRPrintDialog.h"
#include "jet/VXR/VXRJet.h"
#include "model/pages/CVXRCache.h"
#include "render/service/PrintRenderService.h"
#include "result/CExcelReportOption.h"
#include "result/CExcelRptMeta.h"
#include "result/ReadXml.h"
#include "result/paging/VogMetaStructPaging.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString kTask = QStringLiteral("preview-actions-task");
const int kRows = 60;
const double kSamePlacePoints = 0.5;

// The first lines of text of a PDF's first page, as a print of it shows them.
QStringList FirstLines(const QString& strPdf, int nLines)
{
    QStringList lines;
    for (const QString& strLine : RenderTest::PdfText(strPdf, 1).split(QLatin1Char('\n'))) {
        if (lines.size() < nLines && !strLine.simplified().isEmpty())
            lines << strLine.simplified();
    }
    return lines;
}

// The first word that differs in text or whose box lies more than
// kSamePlacePoints away on one page of two PDFs; empty when none does.
QString WordDifference(const QString& strPrinted, const QString& strExported, int nPage)
{
    const QVector<RenderTest::PdfWord> printed = RenderTest::PdfWords(strPrinted, nPage);
    const QVector<RenderTest::PdfWord> exported = RenderTest::PdfWords(strExported, nPage);
    const auto place = [](const RenderTest::PdfWord& word) {
        return QStringLiteral("\"%1\" at %2, %3 to %4, %5")
            .arg(word.strText)
            .arg(word.box.left())
            .arg(word.box.top())
            .arg(word.box.right())
            .arg(word.box.bottom());
    };
    if (printed.size() != exported.size() || printed.isEmpty())
        return QStringLiteral("page %1: %2 printed words, %3 exported").arg(nPage).arg(printed.size()).arg(exported.size());
    for (int i = 0; i < printed.size(); ++i) {
        const QRectF a = printed.at(i).box;
        const QRectF b = exported.at(i).box;
        if (printed.at(i).strText != exported.at(i).strText || qAbs(a.left() - b.left()) > kSamePlacePoints
            || qAbs(a.top() - b.top()) > kSamePlacePoints || qAbs(a.right() - b.right()) > kSamePlacePoints
            || qAbs(a.bottom() - b.bottom()) > kSamePlacePoints)
            return QStringLiteral("page %1: printed %2, exported %3").arg(nPage).arg(place(printed.at(i)), place(exported.at(i)));
    }
    return QString();
}

}  // namespace

// Does for the test what the controller does with the page events: a new
// page count goes to the renderer; at a run's first page the renderer gets the
// new pages and the preview is given back.
class FirstPageTaker : public QObject
{
    Q_OBJECT
public:
    std::function<void(void*, int)> m_take;
    std::function<void(void*, int)> m_newPages;
    int m_nRuns = 0;
    int m_nLastCode = -1;
    QVector<long> m_pageCounts;   // the cache's pages at each first page
    QVector<int> m_newPageCounts;

public slots:
    void newPages(void* pCache, int nPages)
    {
        m_newPageCounts.append(nPages);
        m_newPages(pCache, nPages);
    }

    void take(void* pCache, int nCode, QString)
    {
        ++m_nRuns;
        m_nLastCode = nCode;
        m_pageCounts.append(pCache ? static_cast<CVXRCache*>(pCache)->GetGuessPageNumbers() : -1);
        m_take(pCache, nCode);
    }
};

class TestPreviewActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageSetupLaysOutAgain();
    void exportWritesThePreviewedPages_data();
    void exportWritesThePreviewedPages();
    void exportedPageMatchesPrintedPage_data();
    void exportedPageMatchesPrintedPage();
    void printTakesNoInputButCancel();
    void failedExportLeavesTheTaskToThePreview();
    void resultPageSetupPagesAgain();
    void resultExportPagesForTheChoice();
    void resultPrintEvents_data();
    void resultPrintEvents();
    void refreshReadsTemplateAndData();

private:
    void Click(const char* pszAction);
    QAction* Action(const char* pszName) const { return m_pPreview->findChild<QAction*>(pszName); }
    // Runs page setup to landscape A5 with new margins and waits for the new layout.
    void PageSetupToA5();
    // Width over height of the page the preview widget shows.
    double ShownPageRatio() const;
    void SaveShot(const QString& strName);
    // The preview shows the fixture result, paged for the A4 paper.
    void ShowResult();
    void RunExport(const std::function<void(QExportDlg&)>& act);

    QString m_strData;
    std::shared_ptr<DialogTest::PdfPrinterCatalog> m_pCatalog = std::make_shared<DialogTest::PdfPrinterCatalog>();
    FirstPageTaker m_taker;
    std::shared_ptr<Paper> m_pPaper;
    std::shared_ptr<PrintReport> m_pReport;
    std::shared_ptr<PrintRenderService> m_pRender;
    std::shared_ptr<CVXRCache> m_pCache;
    std::shared_ptr<CVXRJet> m_pJet;
    std::shared_ptr<PrintInfoDialog> m_pInfoDlg;
    std::unique_ptr<PrintPreview> m_pPreview;
    std::shared_ptr<QProgressDialog> m_pProgress;
    std::shared_ptr<CExcelRptMeta> m_pMeta;
};

void TestPreviewActions::initTestCase()
{
    globalData.minLogLevel = QtWarningMsg;
    RenderTest::InitStore();
    RenderTest::AddTask(kTask);
    keyTempleta = QStringLiteral("preview-actions-key");

    // kRows records: two pages on A4, more on a landscape A5.
    QJsonArray rows;
    for (int i = 1; i <= kRows; ++i)
        rows.append(QJsonArray{i, QStringLiteral("客户%1").arg(i), QStringLiteral("北京")});
    const QJsonObject data{{"fields", QJsonArray{QJsonObject{{"name", "id"}, {"type", 3}},
                                                 QJsonObject{{"name", "name"}, {"type", 0}},
                                                 QJsonObject{{"name", "city"}, {"type", 0}}}},
                           {"datas", rows}};
    m_strData = QDir::temp().filePath(QStringLiteral("rows.json"));
    QFile file(m_strData);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(data).toJson());
    file.close();

    m_pCatalog->m_printers = {DialogTest::Printer(QStringLiteral("pdf1"), QStringLiteral("PDF Writer 1"))};
    m_pCatalog->m_strDefault = QStringLiteral("pdf1");
    connect(VxEvents::get(), &VxEvents::FirstPageComplete, &m_taker, &FirstPageTaker::take, Qt::QueuedConnection);
    connect(VxEvents::get(), &VxEvents::NewPageComplete, &m_taker, &FirstPageTaker::newPages, Qt::QueuedConnection);
}

void TestPreviewActions::init()
{
    // An export's file of the case before would be asked about.
    QFile::remove(QDir::homePath() + QStringLiteral("/Documents"));   // left by the case that blocks the folder
    QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
    DialogTest::RemoveStore();
    RenderTest::InitStore();
    RenderTest::AddTask(kTask);
    m_pPaper = RenderTest::A4Paper();
    m_pPaper->setMarginLeft(1);
    m_pPaper->setMarginRight(1);
    m_pPaper->setMarginTop(1);
    m_pPaper->setMarginBottom(1);
    m_pReport = std::make_shared<PrintReport>();
    m_pRender = std::make_shared<PrintRenderService>();
    m_pCache = std::make_shared<CVXRCache>();
    m_pJet = std::make_shared<CVXRJet>();
    m_pInfoDlg = std::make_shared<PrintInfoDialog>();
    m_pPreview = std::make_unique<PrintPreview>();
    m_pProgress = std::make_shared<QProgressDialog>(m_pPreview.get());
    m_pRender->setTaskID(kTask);
    m_pRender->setPaper(m_pPaper);
    m_pRender->setPrintReport(m_pReport);
    m_pRender->setPrintInfoDlg(m_pInfoDlg);
    m_pPreview->setPaper(m_pPaper);
    m_pPreview->setPrintReport(m_pReport.get());
    m_pPreview->setVXRCache(m_pCache);
    m_pPreview->setVXRJet(m_pJet);
    m_pPreview->setProgressDlg(m_pProgress);
    m_pPreview->setPrintInfoDlg(m_pInfoDlg);
    m_pPreview->setFileType(PrintDataSourceReport);
    m_pPreview->setPrinterCatalog(m_pCatalog);

    m_taker.m_nRuns = 0;
    m_taker.m_pageCounts.clear();
    m_taker.m_newPageCounts.clear();
    m_taker.m_newPages = [this](void* pCache, int) {
        if (pCache != m_pCache.get())
            return;
        m_pRender->setVXRCache(m_pCache.get());
        m_pRender->setPageCount(m_pCache->GetGuessPageNumbers());
        m_pPreview->UpdatePagingSomething();
    };
    m_taker.m_take = [this](void* pCache, int nCode) {
        if (nCode == 8 || nCode == 9 || nCode == 16 || pCache != m_pCache.get())
            return;
        m_pRender->setVXRCache(m_pCache.get());
        m_pRender->setPageCount(m_pCache->GetGuessPageNumbers());
        m_pRender->setPageCurrent(1);
        m_pPreview->setPrintRender(m_pRender);
        m_pProgress->close();
        m_pPreview->setEnabled(true);
        m_pPreview->UpdatePagingSomething();
        m_pPreview->findChild<MPrintPreviewWidget*>()->updatePreview();
    };

    // Copies, so that a test can show that a new layout reads neither again.
    const QString strTemplate = QDir::temp().filePath(QStringLiteral("plain.vxr"));
    const QString strData = QDir::temp().filePath(QStringLiteral("data.json"));
    QFile::remove(strTemplate);
    QFile::remove(strData);
    QVERIFY(QFile::copy(VogTest::FixturePath(QStringLiteral("engine/plain.vxr")), strTemplate));
    QVERIFY(QFile::copy(m_strData, strData));
    EngineTest::RunArgs args;
    args.strTemplate = strTemplate;
    args.strData = strData;
    args.lPageWidth = static_cast<long>(TWIP * m_pPaper->availableWidth());
    args.lPageHeight = static_cast<long>(TWIP * m_pPaper->availableHeight());
    bool bOk = false;
    QVERIFY(EngineTest::StartRun(*m_pJet, *m_pCache, args, bOk));
    QTRY_COMPARE_WITH_TIMEOUT(m_taker.m_nRuns, 1, 30000);
    QCOMPARE(m_taker.m_nLastCode, 1);
    QTRY_VERIFY(!m_pJet->IsRunActive());
    // As after a refresh, which fetches the data again.
    m_pJet->setReloadData(true);
    m_pPreview->resize(1200, 900);
    m_pPreview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pPreview.get()));
}

void TestPreviewActions::cleanup()
{
    m_pMeta.reset();
    m_pProgress.reset();   // a child of the preview window, as in the controller
    m_pPreview.reset();
    m_pInfoDlg.reset();
    m_pJet.reset();
    m_pCache.reset();
    m_pRender.reset();
    m_pReport.reset();
    m_pPaper.reset();
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

void TestPreviewActions::Click(const char* pszAction)
{
    QWidget* pButton = m_pPreview->findChild<QToolBar*>("toolBar")->widgetForAction(Action(pszAction));
    QVERIFY2(pButton, pszAction);
    QTest::mouseClick(pButton, Qt::LeftButton);
}

double TestPreviewActions::ShownPageRatio() const
{
    const auto* pView = m_pPreview->findChild<MPrintPreviewWidget*>()->findChild<QGraphicsView*>();
    if (!pView || !pView->scene())
        return 0;
    // A page item's rectangle is the sheet with a shadow of 25 pixels on each side.
    for (const QGraphicsItem* pItem : pView->scene()->items()) {
        const QRectF rect = pItem->boundingRect().adjusted(25, 25, -25, -25);
        if (rect.height() > 0)
            return rect.width() / rect.height();
    }
    return 0;
}

void TestPreviewActions::SaveShot(const QString& strName)
{
    const QString strFolder = qEnvironmentVariable("VOG_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(strFolder);
    m_pPreview->grab().save(QDir(strFolder).filePath(strName + QStringLiteral(".png")));
}

void TestPreviewActions::PageSetupToA5()
{
    bool bDriven = false;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<PageConfigDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        // Orientation first: choosing it shows the stored paper's size again.
        DialogTest::ClickBox(pDialog->findChild<QRadioButton*>("radioButtonLandscape"));
        auto* pSizes = pDialog->findChild<QComboBox*>("comboBoxPaperSize");
        pSizes->setCurrentIndex(pSizes->findData(QPageSize::key(QPageSize::A5)));
        const QList<QPair<const char*, double>> margins{{"doubleSpinBoxLeft", 1.5},
                                                        {"doubleSpinBoxRight", 0.8},
                                                        {"doubleSpinBoxTop", 2.0},
                                                        {"doubleSpinBoxBottom", 1.2}};
        for (const auto& margin : margins)
            DialogTest::TypeNumber(pDialog->findChild<QDoubleSpinBox*>(margin.first), margin.second);
        bDriven = true;
        QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Click("actionPageConfig");
    QVERIFY(bDriven);
    QTRY_COMPARE_WITH_TIMEOUT(m_taker.m_nRuns, 2, 30000);
    QCOMPARE(m_taker.m_nLastCode, 1);
    QTRY_VERIFY(!m_pJet->IsRunActive());
}

void TestPreviewActions::pageSetupLaysOutAgain()
{
    const int nA4Pages = m_pRender->getPageCount();
    QVERIFY(nA4Pages >= 2);
    QVERIFY(ShownPageRatio() < 1);

    // The new layout works from the template and data the engine holds: a
    // fresh run, or one that reads the data again, would fail without them.
    QVERIFY(QFile::remove(QDir::temp().filePath(QStringLiteral("plain.vxr"))));
    QVERIFY(QFile::remove(QDir::temp().filePath(QStringLiteral("data.json"))));
    PageSetupToA5();
    QVERIFY(!m_pJet->getReloadData());

    QString strPaperInfo;
    QVERIFY(DialogTest::StoredPaper(keyTempleta, &strPaperInfo));
    Paper stored;
    QVERIFY(stored.Read(strPaperInfo, true));
    QCOMPARE(int(stored.getPaperSize()), int(QPageSize::A5));
    QCOMPARE(int(stored.getOrientation()), 2);
    QCOMPARE(stored.getPaperWidth(), 21.0f);
    QCOMPARE(stored.getPaperHeight(), 14.8f);
    QCOMPARE(stored.getMarginLeft(), 1.5f);
    QCOMPARE(stored.getMarginRight(), 0.8f);
    QCOMPARE(stored.getMarginTop(), 2.0f);
    QCOMPARE(stored.getMarginBottom(), 1.2f);
    QCOMPARE(stored.getPrinterName(), QStringLiteral("PDF Writer 1"));

    // The shorter page holds fewer rows; the preview shows the new sheet.
    QVERIFY(m_pPreview->isEnabled());
    QVERIFY2(m_pRender->getPageCount() > nA4Pages, qPrintable(QString::number(m_pRender->getPageCount())));
    QCOMPARE(m_pPreview->findChild<QToolBar*>("toolBar")->findChild<QLabel*>()->text(),
             QStringLiteral(" / %1").arg(m_pRender->getPageCount()));
    const double dRatio = ShownPageRatio();
    QVERIFY2(qAbs(dRatio - 210.0 / 148.0) < 0.02, qPrintable(QString::number(dRatio)));
    SaveShot(QStringLiteral("preview-a5-landscape"));
}

void TestPreviewActions::exportWritesThePreviewedPages_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("painted on the window's thread") << 1;
    QTest::newRow("painted on three threads") << 3;
}

void TestPreviewActions::exportWritesThePreviewedPages()
{
    QFETCH(int, threads);
    m_pRender->setExportThreads(threads);
    const QString strDocuments = QDir::homePath() + QStringLiteral("/Documents");
    PageSetupToA5();
    m_pPreview->setFileName(QStringLiteral("../x/y"));
    Click("actionNextPage");
    QCOMPARE(m_pRender->getPageCurrent(), 2);

    RunExport(nullptr);

    const QString strPath = strDocuments + QStringLiteral("/_x_y.pdf");
    QVERIFY2(QFile::exists(strPath), qPrintable(strPath));
    QCOMPARE(QDir(strDocuments).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"_x_y.pdf"});
    QCOMPARE(RenderTest::PdfPageCount(strPath), m_pRender->getPageCount());
    const QSizeF size = RenderTest::PdfPageSizePoints(strPath);
    QVERIFY2(qAbs(size.width() - 595) < 2 && qAbs(size.height() - 420) < 2, "landscape A5");
    QVERIFY(RenderTest::PdfText(strPath, 1).contains(QStringLiteral("客户1")));
    QVERIFY(RenderTest::PdfText(strPath, m_pRender->getPageCount()).contains(QStringLiteral("客户%1").arg(kRows)));

    // The preview is back on the page it showed.
    QCOMPARE(m_pRender->getPageCurrent(), 2);
    QCOMPARE(m_pPreview->findChild<QToolBar*>("toolBar")->findChild<QLineEdit*>()->text(), QStringLiteral("2"));
    const QImage page = RenderTest::PdfRaster(strPath, 1);
    page.save(QDir(qEnvironmentVariable("VOG_SCREENSHOT_DIR", QDir::tempPath())).filePath("export-page1.png"));
}

void TestPreviewActions::exportedPageMatchesPrintedPage_data()
{
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("threads");
    QTest::newRow("template, one thread") << false << 1;
    QTest::newRow("template, three threads") << false << 3;
    QTest::newRow("finished result, one thread") << true << 1;
    QTest::newRow("finished result, three threads") << true << 3;
}

// The pages exported from the preview and the same pages printed from it
// through the private CUPS queue hold every word at the same place: both are
// placed by the paper's 1 cm margins alone.
void TestPreviewActions::exportedPageMatchesPrintedPage()
{
    QFETCH(bool, result);
    QFETCH(int, threads);

    PrintTest::CupsQueues queues;
    QString strError;
    if (!PrintTest::FindCupsQueues(queues, strError))
        QFAIL(qPrintable(strError));
    if (result)
        ShowResult();
    m_pRender->setExportThreads(threads);
    RunExport(nullptr);
    const QString strExported = QDir::homePath() + QStringLiteral("/Documents/report.pdf");
    const int nPages = RenderTest::PdfPageCount(strExported);
    QVERIFY2(nPages > 1, "every worker paints a page");
    QCOMPARE(nPages, m_pRender->getPageCount());

    m_pPreview->setPrinterCatalog(std::make_shared<PrinterCatalog>());
    const QDateTime printedFrom = QDateTime::currentDateTime();
    bool bChosen = false;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        bChosen = PrintTest::ChoosePrinter(*pDialog, queues.strQueue);
        QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Click("actionPrint");
    QVERIFY2(bChosen, qPrintable(queues.strQueue + QStringLiteral(" is not offered")));
    QString strPrinted;
    QVERIFY2(PrintTest::AwaitPrintOnChosenQueue(queues, FirstLines(strExported, 2), printedFrom, PrintTest::PrintWaitMs(),
                                                strError, &strPrinted),
             qPrintable(strError));
    QCOMPARE(RenderTest::PdfPageCount(strPrinted), nPages);
    // The queue embeds the fonts anew, with other ascent and descent figures,
    // which move the top and bottom of the word boxes pdftotext reads around
    // the same glyphs: the exported file takes the same road before comparing.
    const QString strExportedAsPrinted = QDir::temp().filePath(QStringLiteral("exported-as-printed.pdf"));
    QVERIFY2(RenderTest::PdfThroughPostScript(strExported, strExportedAsPrinted, strError), qPrintable(strError));
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        const QString strDifference = WordDifference(strPrinted, strExportedAsPrinted, nPage);
        QVERIFY2(strDifference.isEmpty(), qPrintable(strDifference));
    }
}

// Between pages the renderer lets events run: the window must take none then,
// while the print progress dialog's Cancel still works.
void TestPreviewActions::printTakesNoInputButCancel()
{
    m_pCatalog->m_strOutput = QDir::temp().filePath(QStringLiteral("printed.pdf"));
    bool bPreviewEnabled = true;
    bool bCancelEnabled = false;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<VXRPrintDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        // Runs at the first event turn of the print itself.
        QTimer::singleShot(0, this, [&]() {
            bPreviewEnabled = m_pPreview->isEnabled();
            auto* pCancel = m_pInfoDlg->findChild<QPushButton*>("pushButtonCancel");
            bCancelEnabled = pCancel && pCancel->isEnabled() && m_pInfoDlg->isVisible();
            if (pCancel)
                QTest::mouseClick(pCancel, Qt::LeftButton);
        });
        QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Click("actionPrint");
    QVERIFY(!bPreviewEnabled);
    QVERIFY(bCancelEnabled);
    QVERIFY(m_pPreview->isEnabled());
    QCOMPARE(m_pCatalog->m_strUsedPrinter, QStringLiteral("pdf1"));
    // The task is still a shown preview; closing the window ends it done.
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), CRequestInfo::Printed);
    QVERIFY(m_pRender->getShowGridline());
    m_pProgress.reset();   // a child of the window
    m_pPreview.reset();
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), CRequestInfo::Completed);
}

// An export that fails is told, and is no end of the task: the preview,
// still showing pages, ends it done when it closes.
void TestPreviewActions::failedExportLeavesTheTaskToThePreview()
{
    const QString strBlocked = QDir::homePath() + QStringLiteral("/Documents");
    QFile blocker(strBlocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the export's folder should be
    blocker.close();
    VogTest::ModalScript script;
    script.Add([&script](QWidget* pWindow) {
        auto* pButtons = pWindow->findChild<QDialogButtonBox*>("btnBox");
        QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Told, the dialog stays for another try; the user closes it.
        script.Note(pWindow->isVisible() ? QStringLiteral("export dialog stays") : QStringLiteral("closed"));
        if (pWindow->isVisible())
            QTest::mouseClick(pButtons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    script.Add(script.Press(QStringLiteral("确定")));
    Click("actionExport");
    QVERIFY(script.Done());
    QCOMPARE(script.Seen().size(), 2);
    QCOMPARE(script.Seen().last(), QStringLiteral("export dialog stays"));
    QVERIFY2(script.Seen().first().startsWith(QStringLiteral("出错了|导出PDF文件【%1/").arg(strBlocked)),
             qPrintable(script.Seen().first()));
    QVERIFY(RenderTest::ReadTask(kTask)->GetReqPrintStatus() != CRequestInfo::Failed);
    m_pProgress.reset();   // a child of the window
    m_pPreview.reset();
    QCOMPARE(RenderTest::ReadTask(kTask)->GetReqPrintStatus(), CRequestInfo::Completed);
}

void TestPreviewActions::ShowResult()
{
    m_pMeta = std::make_shared<CExcelRptMeta>();
    ReadXml reader;
    QVERIFY2(reader.ReadXmlFromLocal(m_pMeta.get(), VogTest::FixturePath(QStringLiteral("result/workbook.xml"))),
             qPrintable(reader.GetLastError()));
    m_pPreview->setFileType(PrintDataSourceResult);
    m_pPreview->setRptMeta(m_pMeta);
    m_pPreview->hideRefresh();
    m_taker.m_nRuns = 0;
    m_taker.m_pageCounts.clear();
    m_taker.m_newPageCounts.clear();
    m_pCache->UnRegister();
    m_pReport->clear();
    {
        VogMetaStructPaging pager;
        pager.reportPaging(m_pMeta.get(), m_pCache.get(), m_pPaper.get(), false);
    }
    QTRY_COMPARE(m_taker.m_nRuns, 1);
    QCOMPARE(m_taker.m_nLastCode, 0);
}

void TestPreviewActions::RunExport(const std::function<void(QExportDlg&)>& act)
{
    bool bDriven = false;
    QString strSeenEnd;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<QExportDlg*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        bDriven = true;
        if (act)
            act(*pDialog);
        auto* pButtons = pDialog->findChild<QDialogButtonBox*>("btnBox");
        QTest::mouseClick(pButtons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // The user reads the end of the export in the dialog, then closes it.
        if (!pDialog->isVisible())
            return;
        strSeenEnd = pDialog->findChild<QLabel*>("procTipLabel")->text();
        QTest::mouseClick(pButtons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    Click("actionExport");
    QVERIFY(bDriven);
    QCOMPARE(strSeenEnd, QStringLiteral("导出完成！"));
}

// A finished result is paged again on the spot; its page events are handled
// before the action returns.
void TestPreviewActions::resultPageSetupPagesAgain()
{
    ShowResult();
    const int nA4Pages = m_pRender->getPageCount();
    QVERIFY(nA4Pages >= 1);
    bool bDriven = false;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<PageConfigDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        bDriven = true;
        DialogTest::ClickBox(pDialog->findChild<QRadioButton*>("radioButtonLandscape"));
        auto* pSizes = pDialog->findChild<QComboBox*>("comboBoxPaperSize");
        pSizes->setCurrentIndex(pSizes->findData(QPageSize::key(QPageSize::A5)));
        QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Click("actionPageConfig");
    QVERIFY(bDriven);
    QCOMPARE(m_taker.m_nRuns, 2);
    QCOMPARE(m_taker.m_nLastCode, 0);
    QVERIFY(m_pPreview->isEnabled());
    QCOMPARE(int(m_pPaper->getOrientation()), 2);
    QCOMPARE(m_pRender->getPageCount(), int(m_taker.m_pageCounts.last()));
    const double dRatio = ShownPageRatio();
    QVERIFY2(qAbs(dRatio - 210.0 / 148.0) < 0.02, qPrintable(QString::number(dRatio)));
    SaveShot(QStringLiteral("preview-result-a5-landscape"));
}

// Row paging chosen for the export of a result paged by height: the PDF holds
// the row-paged pages, and the preview is paged by height again afterwards.
void TestPreviewActions::resultExportPagesForTheChoice()
{
    ShowResult();
    QCOMPARE(int(m_pPaper->getPagingType()), int(QjPagingByHeight));
    const int nHeightPages = m_pRender->getPageCount();
    RunExport([](QExportDlg& dialog) {
        auto* pRows = dialog.findChild<QRadioButton*>("rowRadBtn");
        if (pRows->isEnabled())
            DialogTest::ClickBox(pRows);
    });
    // Paged by rows for the export, then by height again; the pager's events
    // were handled before the renderer painted.
    QCOMPARE(m_taker.m_newPageCounts.size(), 3);
    const int nRowPages = m_taker.m_newPageCounts.at(1);
    QVERIFY(nRowPages != nHeightPages);
    QCOMPARE(int(m_pPaper->getPagingType()), int(QjPagingByHeight));
    QCOMPARE(m_pRender->getPageCount(), nHeightPages);

    const QString strPath = QDir::homePath() + QStringLiteral("/Documents/report.pdf");
    QCOMPARE(RenderTest::PdfPageCount(strPath), nRowPages);
    QVERIFY(!RenderTest::PdfText(strPath, 1).isEmpty());
}

void TestPreviewActions::resultPrintEvents_data()
{
    QTest::addColumn<QString>("cellName");   // the request's cell; empty: global events
    QTest::addColumn<bool>("previewChoice");   // the print dialog's 预览 instead of 打印
    QTest::addColumn<QStringList>("calls");   // "METHOD path triggerTimeType"

    const QString strGlobal = QStringLiteral("GET /ctx/api/vogReport/globalevent/execute ");
    const QString strCell = QStringLiteral("POST /ctx/api/vogReport/cellEvent/execute ");
    QTest::newRow("global events") << "" << false << QStringList{strGlobal + "1002", strGlobal + "1001"};
    QTest::newRow("cell events") << "C3" << false << QStringList{strCell + "1002", strCell + "1001"};
    QTest::newRow("preview choice prints nothing") << "" << true << QStringList{};
}

// The before-print event, the pages printed, the after-print event.
void TestPreviewActions::resultPrintEvents()
{
    QFETCH(QString, cellName);
    QFETCH(bool, previewChoice);
    QFETCH(QStringList, calls);

    VogTest::FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    QVERIFY2(server.SetAnswer("*", VogTest::FixtureAnswer::Json(R"({"success":true})"), strError),
             qPrintable(strError));
    ShowResult();
    CRemoteReqConf conf;
    CRemoteReqConf::CReportRequest& request = conf.reportRequest;
    request.server.ip = QStringLiteral("127.0.0.1");
    request.server.port = server.Port();
    request.server.webContextRoot = QStringLiteral("ctx");
    request.authId = QStringLiteral("auth-1");
    request.cacheId = QStringLiteral("cache-7");
    request.targetVolume = QStringLiteral("vol");
    request.sessionKey = QStringLiteral("sk-9");
    request.cellName = cellName;
    m_pMeta->setTimeOfExecution(ResultPrintEvents::Make(conf));

    const QString strPdf = QDir::temp().filePath(QStringLiteral("result-printed.pdf"));
    QFile::remove(strPdf);
    m_pCatalog->m_strOutput = strPdf;
    bool bDriven = false;
    QTimer::singleShot(0, this, [&]() {
        auto* pDialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !QTest::qWaitForWindowExposed(pDialog))
            return;
        bDriven = true;
        if (previewChoice)
            QTest::mouseClick(pDialog->findChild<QPushButton*>("preViewBtn"), Qt::LeftButton);
        else
            QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
    });
    Click("actionPrint");
    QVERIFY(bDriven);

    QStringList sent;
    for (const VogTest::FixtureRequest& call : server.Requests()) {
        QString strTime = call.QueryValue(QStringLiteral("triggerTimeType"));
        if (call.method == QStringLiteral("POST"))
            strTime = QJsonDocument::fromJson(call.body)
                          .object()
                          .value(QStringLiteral("requestBody"))
                          .toObject()
                          .value(QStringLiteral("triggerTimeType"))
                          .toString();
        sent << call.method + ' ' + call.path + ' ' + strTime;
    }
    QCOMPARE(sent, calls);
    QCOMPARE(QFile::exists(strPdf), !previewChoice);
    if (previewChoice) {
        QCOMPARE(m_taker.m_nRuns, 2);   // paged anew for the preview
        return;
    }
    QCOMPARE(RenderTest::PdfPageCount(strPdf), m_pRender->getPageCount());
    QVERIFY(!RenderTest::PdfText(strPdf, 1).trimmed().isEmpty());
    const VogTest::FixtureRequest before = server.Requests().first();
    if (cellName.isEmpty()) {
        QCOMPARE(before.QueryValue(QStringLiteral("cacheId")), QStringLiteral("cache-7"));
        QCOMPARE(before.QueryValue(QStringLiteral("authId")), QStringLiteral("auth-1"));
        QCOMPARE(before.QueryValue(QStringLiteral("volumeName")), QStringLiteral("vol"));
        QCOMPARE(before.QueryValue(QStringLiteral("vog_session_key")), QStringLiteral("sk-9"));
    } else {
        const QJsonObject body = QJsonDocument::fromJson(before.body).object();
        QCOMPARE(body.value("header").toObject().value("authId").toString(), QStringLiteral("auth-1"));
        QCOMPARE(body.value("requestBody").toObject().value("cellName").toString(), cellName);
        QCOMPARE(body.value("requestBody").toObject().value("cacheId").toString(), QStringLiteral("cache-7"));
    }
}

// 刷新 reads template and data again: the window takes no input until the
// new run's first page, which shows what both files now say.
void TestPreviewActions::refreshReadsTemplateAndData()
{
    const QString strTemplate = QDir::temp().filePath(QStringLiteral("plain.vxr"));
    const QString strData = QDir::temp().filePath(QStringLiteral("data.json"));
    // The template now prints the city; the data moved everyone to 上海 and has fewer rows.
    QFile templateFile(strTemplate);
    QVERIFY(templateFile.open(QIODevice::ReadOnly));
    QString strXml = QString::fromUtf8(templateFile.readAll());
    templateFile.close();
    QVERIFY(strXml.contains(QStringLiteral("Text=\"name\"")));
    strXml.replace(QStringLiteral("Text=\"name\""), QStringLiteral("Text=\"city\""));
    QVERIFY(templateFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    templateFile.write(strXml.toUtf8());
    templateFile.close();
    QJsonArray rows;
    for (int i = 1; i <= 3; ++i)
        rows.append(QJsonArray{i, QStringLiteral("新客户%1").arg(i), QStringLiteral("上海")});
    const QJsonObject data{{"fields", QJsonArray{QJsonObject{{"name", "id"}, {"type", 3}},
                                                 QJsonObject{{"name", "name"}, {"type", 0}},
                                                 QJsonObject{{"name", "city"}, {"type", 0}}}},
                           {"datas", rows}};
    QFile dataFile(strData);
    QVERIFY(dataFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dataFile.write(QJsonDocument(data).toJson());
    dataFile.close();
    QVERIFY(m_pRender->getPageCount() >= 2);

    bool bEnabledAtFirstPage = true;
    const auto take = m_taker.m_take;
    m_taker.m_take = [&](void* pCache, int nCode) {
        bEnabledAtFirstPage = m_pPreview->isEnabled();
        take(pCache, nCode);
    };
    Click("actionRefresh");
    QVERIFY(!m_pPreview->isEnabled());
    QVERIFY(m_pProgress->isVisible());
    QCOMPARE(m_pProgress->labelText(), QStringLiteral("正在处理中，请稍候..."));
    QTRY_COMPARE_WITH_TIMEOUT(m_taker.m_nRuns, 2, 30000);
    m_taker.m_take = take;
    QCOMPARE(m_taker.m_nLastCode, 1);
    QVERIFY(!bEnabledAtFirstPage);
    QVERIFY(m_pPreview->isEnabled());
    QVERIFY(!m_pProgress->isVisible());
    QTRY_VERIFY(!m_pJet->IsRunActive());
    QCOMPARE(m_pRender->getPageCount(), 1);

    const QString strPdf = QDir::temp().filePath(QStringLiteral("refreshed.pdf"));
    QPrinter printer;
    RenderTest::SetUpPdfPrinter(printer, strPdf);
    m_pRender->setPrintMode(true);
    QVERIFY2(m_pRender->paint(&printer, false), qPrintable(m_pRender->getLastError()));
    m_pRender->setPrintMode(false);
    const QString strText = RenderTest::PdfText(strPdf, 1);
    QCOMPARE(strText.count(QStringLiteral("上海")), 3);
    QVERIFY2(!strText.contains(QStringLiteral("客户")) && !strText.contains(QStringLiteral("北京")), qPrintable(strText));
}

QTEST_MAIN(TestPreviewActions)
#include "tst_previewactions.moc"
