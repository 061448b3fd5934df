// A print to a queue through the renderer against the same print through Qt's
// own printer engine, which printed the client's reports before the renderer
// handed its jobs to the queue itself: on the private scheduler's PDF queue
// (cups-pdf, whose driver prints on both sides), on its raw queue (no
// driver: its printer gets the document as sent) and on an instance of the
// user's set to grey, each chosen as the client's dialogs choose a printer.
// For copies collated and not, two-sided long and short edge (and as the
// paper's orientation chooses) on portrait and landscape pages, landscape,
// A5, a page range and grey, what the scheduler was asked for (the job's
// attributes) and what the queue wrote (pages and their order, paper,
// orientation, colour) are Qt's, and what the set-up says. Unlike Qt's, the
// renderer's job carries the colour its pages were painted in, and the
// driver's colour choice where the user's options name one: on a queue grey
// by default that the user set to colour, the driver is told colour.

#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "dialogs/PrinterCatalog.h"
#include "printtestutil.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QtTest>

using namespace RenderTest;

namespace {

const int kPages = 3;
const QRect kTextBox(80, 40, 300, 30);
const QRect kRedBox(80, 100, 200, 100);

// What a print set up as a user may asks of the printer.
struct SetUp
{
    QString strQueue;
    QPageSize::PageSizeId emSize = QPageSize::A4;
    bool bLandscape = false;
    int nCopies = 1;
    bool bCollate = false;
    QPrinter::DuplexMode emDuplex = QPrinter::DuplexNone;
    int nFrom = 0;   // with nTo, a page range; 0: all pages
    int nTo = 0;
    bool bGrey = false;   // set grey; the raw queue and the grey instance are grey as they are set up
};

}  // namespace

Q_DECLARE_METATYPE(SetUp)

namespace {

QString PageText(int nPage)
{
    return QStringLiteral("page %1").arg(nPage);
}

QVector<int> PagesOf(const SetUp& setUp)
{
    QVector<int> pages;
    for (int i = setUp.nFrom > 0 ? setUp.nFrom : 1; i <= (setUp.nTo > 0 ? setUp.nTo : kPages); ++i)
        pages << i;
    return pages;
}

// A printer as the print dialog leaves it, prepared as the renderer prepares
// every printer, with the paper the renderer gives it.
void Prepare(QPrinter& printer, const SetUp& setUp, const QString& strTitle)
{
    PrinterCatalog().usePrinter(printer, setUp.strQueue);
    PrintRenderService::PreparePrinter(printer);
    printer.setCopyCount(setUp.nCopies);
    printer.setCollateCopies(setUp.bCollate);
    printer.setDuplex(setUp.emDuplex);
    if (setUp.nFrom > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(setUp.nFrom, setUp.nTo);
    }
    if (setUp.bGrey)
        printer.setColorMode(QPrinter::GrayScale);
    printer.setDocName(strTitle);
    printer.setPageSize(QPageSize(setUp.emSize));
    printer.setPageOrientation(setUp.bLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The pages painted straight on the printer: Qt's engine hands its file to the queue.
bool PrintThroughQtsEngine(const SetUp& setUp, const QString& strTitle)
{
    QPrinter printer;
    Prepare(printer, setUp, strTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool bFirst = true;
    for (const int nPage : PagesOf(setUp)) {
        if (!bFirst && !printer.newPage())
            return false;
        bFirst = false;
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        painter.drawText(kTextBox, Qt::AlignLeft | Qt::AlignTop, PageText(nPage));
        painter.fillRect(kRedBox, Qt::red);
    }
    return painter.end();
}

// The same pages through the renderer.
bool PrintThroughRenderer(const SetUp& setUp, const QString& strTitle, QString& strError)
{
    QVector<std::shared_ptr<Page>> pages;
    for (int i = 1; i <= kPages; ++i)
        pages << PageOf({MakeText(PageText(i), kTextBox), MakeArea(kRedBox, 0xFF0000FF)});
    PrintRenderService renderer;
    SetUpRenderer(renderer, ReportOf(pages), kPages);
    auto pPaper = A4Paper();
    pPaper->setPaperSize(setUp.emSize);
    const QSizeF size = QPageSize(setUp.emSize).size(QPageSize::Millimeter) / 10;
    pPaper->setPaperWidth(static_cast<float>(size.width()));
    pPaper->setPaperHeight(static_cast<float>(size.height()));
    pPaper->setOrientation(setUp.bLandscape ? 2 : 1);
    renderer.setPaper(pPaper);
    renderer.setDocumentTitle(strTitle);
    QPrinter printer;
    Prepare(printer, setUp, QString());
    const bool bPrinted = renderer.paint(&printer, false);
    strError = renderer.getLastError();
    return bPrinted;
}

// What the queue wrote, as a person reading it would tell it.
struct Printout
{
    QStringList pages;   // each page's text, in order
    QSizeF size;         // of the first page, in points
    bool bGrey = true;   // no coloured pixel on any page

    QString Describe() const
    {
        return QStringLiteral("%1 | %2 x %3 pt | %4")
            .arg(pages.join(QStringLiteral(", ")))
            .arg(size.width())
            .arg(size.height())
            .arg(bGrey ? QStringLiteral("grey") : QStringLiteral("colour"));
    }
};

Printout Read(const QString& strPdf)
{
    Printout printout;
    for (int i = 1; i <= PdfPageCount(strPdf); ++i) {
        printout.pages << PdfText(strPdf, i).simplified();
        printout.bGrey = printout.bGrey && !HasColour(PdfRaster(strPdf, i));
    }
    printout.size = PdfPageSizePoints(strPdf);
    return printout;
}

// The job options a print sets, as the scheduler keeps them; "-" for none.
const QStringList kOptions{"copies", "Collate", "sides", "media", "landscape", "orientation-requested",
                           "print-color-mode", "ColorModel", "number-up", "page-ranges"};
// The colour options, which the renderer's job carries and Qt's does not.
const QStringList kColourOptions{"print-color-mode", "ColorModel"};

// The user's print settings (lpoptions, which libcups reads from the HOME):
// the grey instance of the PDF queue, and the lines given.
bool WriteUserPrintSettings(const QString& strPdfQueue, const QStringList& lines)
{
    QFile lpoptions(QDir::homePath() + QStringLiteral("/.cups/lpoptions"));
    const QStringList all =
        QStringList{QStringLiteral("Dest %1/grey print-color-mode=monochrome").arg(strPdfQueue)} + lines;
    return QDir().mkpath(QDir::homePath() + QStringLiteral("/.cups")) && lpoptions.open(QIODevice::WriteOnly)
           && lpoptions.write((all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
}

// The options but those of colour.
QStringList WithoutColour(QStringList options)
{
    for (const QString& strName : kColourOptions)
        options = options.filter(QRegularExpression(QStringLiteral("^(?!%1=)").arg(strName)));
    return options;
}

}  // namespace

class TestPrintOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sameAsQtsEngine_data();
    void sameAsQtsEngine();
    void carriesTheColourSet_data();
    void carriesTheColourSet();

private:
    // The one job a print gave the queue after nAfterJob: its options and
    // what the queue wrote. False with why.
    bool ReadJob(const QString& strQueue, const QString& strTitle, int nAfterJob, const QDateTime& printedFrom,
                 QStringList& options, Printout& printout, QString& strError);

    PrintTest::CupsQueues m_queues;
};

void TestPrintOptions::initTestCase()
{
    QString strError;
    QVERIFY2(PrintTest::FindCupsQueues(m_queues, strError), qPrintable(strError));
    // The user's instance of the PDF queue.
    QVERIFY(WriteUserPrintSettings(m_queues.strQueue, {}));
}

void TestPrintOptions::cleanup()
{
    QVERIFY(WriteUserPrintSettings(m_queues.strQueue, {}));
    QString strError;
    QVERIFY2(PrintTest::CancelOwnJobs(strError), qPrintable(strError));
}

bool TestPrintOptions::ReadJob(const QString& strQueue, const QString& strTitle, int nAfterJob,
                               const QDateTime& printedFrom, QStringList& options, Printout& printout,
                               QString& strError)
{
    const QList<int> jobs = PrintTest::JobsAfter(strQueue, nAfterJob);
    if (jobs.size() != 1) {
        strError = QStringLiteral("%1 jobs on %2 after job %3; one expected").arg(jobs.size()).arg(strQueue).arg(nAfterJob);
        return false;
    }
    QString strState;
    QMap<QString, QString> attributes;
    if (!PrintTest::AwaitJobEnd(jobs.first(), PrintTest::PrintWaitMs(), strState, strError)
        || !PrintTest::JobAttributes(jobs.first(), attributes, strError))
        return false;
    if (strState != QLatin1String("completed")) {
        strError = QStringLiteral("job %1 ended %2").arg(jobs.first()).arg(strState);
        return false;
    }
    options.clear();
    for (const QString& strName : kOptions)
        options << strName + QLatin1Char('=') + attributes.value(strName, QStringLiteral("-"));
    QString strPdf = PrintTest::SpooledDocument(m_queues, jobs.first());
    // cups-pdf names its file by the job's title.
    if (strQueue != m_queues.strRawQueue
        && !PrintTest::AwaitPrintOnChosenQueue(m_queues, {}, printedFrom, PrintTest::PrintWaitMs(), strError, &strPdf,
                                               strTitle))
        return false;
    printout = Read(strPdf);
    return true;
}

void TestPrintOptions::sameAsQtsEngine_data()
{
    QTest::addColumn<QString>("queue");   // "raw", "instance" (grey); else the PDF queue
    QTest::addColumn<SetUp>("setUp");
    QTest::addColumn<QStringList>("pages");       // what the queue wrote, page by page
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QStringList>("options");     // the job's attributes that say so

    SetUp setUp;
    setUp.nCopies = 2;
    setUp.bCollate = true;
    setUp.emDuplex = QPrinter::DuplexLongSide;
    // The queue's filter makes collated copies; its printer makes the others.
    QTest::newRow("2 copies collated, long edge")
        << QString() << setUp << QStringList{"page 1", "page 2", "page 3", "", "page 1", "page 2", "page 3", ""} << false
        << QStringList{"copies=2", "Collate=true", "sides=two-sided-long-edge"};
    setUp.bCollate = false;
    setUp.emDuplex = QPrinter::DuplexShortSide;
    QTest::newRow("2 copies not collated, short edge")
        << QString() << setUp << QStringList{"page 1", "page 2", "page 3"} << false
        << QStringList{"copies=2", "Collate=-", "sides=two-sided-short-edge"};
    setUp = SetUp();
    setUp.emSize = QPageSize::A5;
    setUp.bLandscape = true;
    setUp.nFrom = 2;
    setUp.nTo = 3;
    // Qt's engine asks for "landscape" without a value, which the scheduler
    // keeps as false: the pages are landscape themselves.
    QTest::newRow("landscape A5, pages 2 to 3") << QString() << setUp << QStringList{"page 2", "page 3"} << false
                                                << QStringList{"media=A5", "landscape=false"};
    // Two-sided on landscape pages: the long edge of the sheet is the page's top.
    setUp = SetUp();
    setUp.bLandscape = true;
    setUp.emDuplex = QPrinter::DuplexLongSide;
    QTest::newRow("landscape, long edge") << QString() << setUp << QStringList{"page 1", "page 2", "page 3"}
                                          << false << QStringList{"sides=two-sided-long-edge"};
    setUp.emDuplex = QPrinter::DuplexShortSide;
    QTest::newRow("landscape, short edge") << QString() << setUp << QStringList{"page 1", "page 2", "page 3"}
                                           << false << QStringList{"sides=two-sided-short-edge"};
    setUp.emDuplex = QPrinter::DuplexAuto;
    QTest::newRow("landscape, the edge by the pages") << QString() << setUp
                                                      << QStringList{"page 1", "page 2", "page 3"} << false
                                                      << QStringList{"sides=two-sided-short-edge"};
    setUp.bLandscape = false;
    QTest::newRow("portrait, the edge by the pages") << QString() << setUp
                                                     << QStringList{"page 1", "page 2", "page 3"} << false
                                                     << QStringList{"sides=two-sided-long-edge"};
    setUp = SetUp();
    setUp.bGrey = true;
    QTest::newRow("grey") << QString() << setUp << QStringList{"page 1", "page 2", "page 3"} << true
                          << QStringList{"sides=one-sided"};
    // The user's instance: grey, and nothing else of it reaches the job.
    QTest::newRow("instance set to grey") << "instance" << SetUp() << QStringList{"page 1", "page 2", "page 3"}
                                          << true << QStringList{"sides=one-sided", "copies=-"};
    QTest::newRow("raw queue") << "raw" << SetUp() << QStringList{"page 1", "page 2", "page 3"} << true
                               << QStringList{"copies=-"};
    setUp = SetUp();
    setUp.nCopies = 2;
    setUp.bCollate = true;
    setUp.bLandscape = true;
    setUp.emSize = QPageSize::A5;
    QTest::newRow("raw queue, 2 copies collated, landscape A5")
        << "raw" << setUp << QStringList{"page 1", "page 2", "page 3"} << true
        << QStringList{"copies=2", "Collate=true", "landscape=false", "media=A5"};
}

void TestPrintOptions::sameAsQtsEngine()
{
    QFETCH(QString, queue);
    QFETCH(SetUp, setUp);
    QFETCH(QStringList, pages);
    QFETCH(bool, grey);
    QFETCH(QStringList, options);

    const bool raw = queue == QLatin1String("raw");
    setUp.strQueue = raw ? m_queues.strRawQueue : m_queues.strQueue;
    if (queue == QLatin1String("instance"))
        setUp.strQueue += QStringLiteral("/grey");
    {
        // As the user would find the printer.
        QPrinter printer;
        Prepare(printer, setUp, QString());
        QVERIFY2(printer.printerName() == setUp.strQueue, qPrintable(setUp.strQueue + " is not offered"));
        QCOMPARE(printer.duplex(), setUp.emDuplex);
        QCOMPARE(printer.colorMode() == QPrinter::GrayScale, grey);
    }
    const QString strMark = QString::number(QRandomGenerator::global()->generate(), 16);
    const QString strQtsTitle = QStringLiteral("options %1 qt").arg(strMark);
    const QString strTitle = QStringLiteral("options %1 renderer").arg(strMark);
    QString strError;

    // The scheduler knows the queue, not the user's instance.
    const QString strJobQueue = setUp.strQueue.section(QLatin1Char('/'), 0, 0);
    const int nBefore = PrintTest::LastJobId(strJobQueue);
    QDateTime printedFrom = QDateTime::currentDateTime();
    QVERIFY(PrintThroughQtsEngine(setUp, strQtsTitle));
    QStringList qtsOptions;
    Printout qtsPrintout;
    QVERIFY2(ReadJob(strJobQueue, strQtsTitle, nBefore, printedFrom, qtsOptions, qtsPrintout, strError),
             qPrintable(strError));

    const int nQtsJob = PrintTest::LastJobId(strJobQueue);
    printedFrom = QDateTime::currentDateTime();
    QVERIFY2(PrintThroughRenderer(setUp, strTitle, strError), qPrintable(strError));
    QStringList renderedOptions;
    Printout printout;
    QVERIFY2(ReadJob(strJobQueue, strTitle, nQtsJob, printedFrom, renderedOptions, printout, strError),
             qPrintable(strError));

    QCOMPARE(printout.Describe(), qtsPrintout.Describe());
    QCOMPARE(WithoutColour(renderedOptions), WithoutColour(qtsOptions));
    // The colour the pages were painted in, as the scheduler tells the driver.
    QVERIFY2(renderedOptions.contains(grey ? QStringLiteral("print-color-mode=monochrome")
                                           : QStringLiteral("print-color-mode=color")),
             qPrintable(renderedOptions.join(' ')));
    for (const QString& strOption : options)
        QVERIFY2(renderedOptions.contains(strOption), qPrintable(strOption + " not in " + renderedOptions.join(' ')));
    QCOMPARE(printout.pages, pages);
    QCOMPARE(printout.bGrey, grey);
    // The paper's, turned as the queue turns a landscape page.
    const QSizeF paper = QPageSize(setUp.emSize).size(QPageSize::Point);
    QVERIFY2(qAbs(qMin(printout.size.width(), printout.size.height()) - paper.width()) <= 1
                 && qAbs(qMax(printout.size.width(), printout.size.height()) - paper.height()) <= 1,
             qPrintable(printout.Describe()));
}

void TestPrintOptions::carriesTheColourSet_data()
{
    QTest::addColumn<QString>("queue");      // "raw" (grey by its own default), "instance" (grey); else the PDF queue
    QTest::addColumn<QString>("settings");   // the user's lpoptions line; %1: the queue
    QTest::addColumn<QStringList>("colour"); // the job's colour options
    QTest::addColumn<bool>("grey");          // the document shows no colour

    QTest::newRow("a grey queue as it is set up")
        << "raw" << QString() << QStringList{"print-color-mode=monochrome", "ColorModel=-"} << true;
    QTest::newRow("a grey queue the user set to colour")
        << "raw" << "Dest %1 print-color-mode=color" << QStringList{"print-color-mode=color", "ColorModel=-"} << false;
    QTest::newRow("a grey queue the user set to the driver's colour")
        << "raw" << "Dest %1 ColorModel=CMYK" << QStringList{"print-color-mode=color", "ColorModel=CMYK"} << false;
    QTest::newRow("a colour queue as it is set up")
        << QString() << QString() << QStringList{"print-color-mode=color", "ColorModel=-"} << false;
    QTest::newRow("a colour queue the user set to the driver's grey")
        << QString() << "Dest %1 ColorModel=Gray" << QStringList{"print-color-mode=monochrome", "ColorModel=Gray"}
        << true;
    QTest::newRow("a grey instance of a colour queue")
        << "instance" << QString() << QStringList{"print-color-mode=monochrome", "ColorModel=-"} << true;
}

void TestPrintOptions::carriesTheColourSet()
{
    QFETCH(QString, queue);
    QFETCH(QString, settings);
    QFETCH(QStringList, colour);
    QFETCH(bool, grey);

    SetUp setUp;
    setUp.strQueue = queue == QLatin1String("raw") ? m_queues.strRawQueue : m_queues.strQueue;
    const QString strJobQueue = setUp.strQueue;
    if (queue == QLatin1String("instance"))
        setUp.strQueue += QStringLiteral("/grey");
    const QStringList lines = settings.isEmpty() ? QStringList() : QStringList{settings.arg(strJobQueue)};
    QVERIFY(WriteUserPrintSettings(m_queues.strQueue, lines));
    const int nBefore = PrintTest::LastJobId(strJobQueue);
    QString strError;
    QVERIFY2(PrintThroughRenderer(setUp, QStringLiteral("colour"), strError), qPrintable(strError));
    // What the scheduler was asked for, and the document it holds: the
    // queue's driver gets both.
    const QList<int> jobs = PrintTest::JobsAfter(strJobQueue, nBefore);
    QCOMPARE(jobs.size(), 1);
    QMap<QString, QString> attributes;
    QVERIFY2(PrintTest::JobAttributes(jobs.first(), attributes, strError), qPrintable(strError));
    for (const QString& strOption : colour) {
        const QString strName = strOption.section(QLatin1Char('='), 0, 0);
        QCOMPARE(strName + QLatin1Char('=') + attributes.value(strName, QStringLiteral("-")), strOption);
    }
    QCOMPARE(HasColour(PdfRaster(PrintTest::SpooledDocument(m_queues, jobs.first()), 1)), !grey);
}

QTEST_MAIN(TestPrintOptions)
#include "tst_printoptions.moc"
