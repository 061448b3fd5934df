// scripts/pdf-printer as the README has a user run it, against real CUPS
// schedulers: the private one the print tests share (run-cups.sh, found through
// CUPS_SERVER), and for the case without a default printer one of the test's
// own with no printer. The test reads the queue back with lpstat, prints a
// text file to it with lp and reads the PDF back with pdftotext from where the
// script said it would land.

#include "privatescheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

const int kToolWaitMs = 120000;   // apt-get may run when a package is missing
const int kPrintWaitMs = 30000;

struct ToolRun
{
    bool bOk = false;    // started, ended normally with exit code 0
    QString strOutput;   // standard output and error together
};

// The locale a tool runs in: the test's own reads of lpstat are in English;
// the script runs in whatever locale its user has.
const QString kEnglishTools = QStringLiteral("C");
const QString kUsersLocale;   // the test's own

ToolRun Run(const QString& strProgram, const QStringList& arguments, const QString& strCupsServer,
            const QString& strLocale = kEnglishTools)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), strCupsServer);
    // As the user who runs the test, not under the name run-isolated.sh gives the
    // run's jobs: cups-pdf writes a known user's files where the script says.
    // The jobs go with the test's queues (AddedQueue).
    environment.remove(QStringLiteral("CUPS_USER"));
    if (!strLocale.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), strLocale);
    // lpadmin lives in /usr/sbin.
    environment.insert(QStringLiteral("PATH"), environment.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(strProgram, arguments);
    ToolRun run;
    const bool bEnded = process.waitForFinished(kToolWaitMs);
    run.strOutput = QString::fromUtf8(process.readAll());
    if (!bEnded)
        run.strOutput += QStringLiteral("\n(%1 did not end)").arg(strProgram);
    run.bOk = bEnded && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

ToolRun RunScript(const QStringList& arguments, const QString& strCupsServer, const QString& strLocale = kUsersLocale)
{
    return Run(QStringLiteral(VOG_SOURCE_DIR "/scripts/pdf-printer"), arguments, strCupsServer, strLocale);
}

// "cups-pdf:/NAME" from "device for QUEUE: cups-pdf:/NAME"; empty when the
// scheduler has no such queue.
QString DeviceOf(const QString& strQueue, const QString& strCupsServer)
{
    const ToolRun run = Run(QStringLiteral("lpstat"), {QStringLiteral("-v"), strQueue}, strCupsServer);
    const int nColon = run.strOutput.indexOf(QStringLiteral(": "));
    return run.bOk && nColon > 0 ? run.strOutput.mid(nColon + 2).trimmed() : QString();
}

// The scheduler's default printer; empty when it has none.
QString DefaultPrinter(const QString& strCupsServer)
{
    const ToolRun run = Run(QStringLiteral("lpstat"), {QStringLiteral("-d")}, strCupsServer);
    static const QRegularExpression kDefault(QStringLiteral("system default destination: (\\S+)"));
    return kDefault.match(run.strOutput).captured(1);
}

// The texts of the PDF files in a folder.
QString PdfTexts(const QString& strFolder)
{
    QString strTexts;
    const QDir folder(strFolder);
    for (const QString& strFile : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {folder.filePath(strFile), QStringLiteral("-")});
        pdftotext.waitForFinished(30000);
        strTexts += QString::fromUtf8(pdftotext.readAllStandardOutput());
    }
    return strTexts;
}

// A cups-pdf folder setting as it is for the user the script tells it for:
// the one who called sudo, or who runs it.
QString ForPrintingUser(QString strFolder)
{
    const QByteArray user = qgetenv("SUDO_USER");
    const passwd* pUser = user.isEmpty() ? getpwuid(getuid()) : getpwnam(user.constData());
    if (!pUser)
        return strFolder;
    return strFolder.replace(QStringLiteral("${HOME}"), QFile::decodeName(pUser->pw_dir))
        .replace(QStringLiteral("${USER}"), QFile::decodeName(pUser->pw_name));
}

// Waits until a PDF in the folder holds the text.
bool PrintedTo(const QString& strFolder, const QString& strMark)
{
    const QDeadlineTimer deadline(kPrintWaitMs);
    while (!PdfTexts(strFolder).contains(strMark) && !deadline.hasExpired())
        QTest::qWait(200);
    return PdfTexts(strFolder).contains(strMark);
}

// Prints a page of text to the queue as a user would, with lp; the mark it
// carries is returned in strMark.
bool PrintMarkedPage(const QString& strQueue, const QString& strCupsServer, const QTemporaryDir& dir,
                     QString& strMark, QString& strError)
{
    strMark = QStringLiteral("pdf printer check %1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile page(dir.filePath(QStringLiteral("page.txt")));
    if (!page.open(QIODevice::WriteOnly)) {
        strError = page.errorString();
        return false;
    }
    page.write(strMark.toUtf8() + '\n');
    page.close();
    const ToolRun lp = Run(QStringLiteral("lp"), {QStringLiteral("-d"), strQueue, page.fileName()}, strCupsServer);
    strError = lp.strOutput;
    return lp.bOk;
}

// The folder after "PDF files of NAME land in: " in what the script said.
QString StatedFolder(const QString& strOutput)
{
    static const QRegularExpression kLandIn(QStringLiteral("^PDF files of \\S+ land in: (.+)$"),
                                            QRegularExpression::MultilineOption);
    return kLandIn.match(strOutput).captured(1).trimmed();
}

// A queue the script added: removed again, with the settings file the script
// wrote for it, when the test case ends.
class AddedQueue
{
public:
    AddedQueue(QString strQueue, QString strCupsServer)
        : m_strQueue(std::move(strQueue)), m_strCupsServer(std::move(strCupsServer))
    {
    }
    ~AddedQueue()
    {
        // Nothing to report when the script never added it.
        Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_strQueue}, m_strCupsServer);
        QFile::remove(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(m_strQueue));
    }
    AddedQueue(const AddedQueue&) = delete;
    AddedQueue& operator=(const AddedQueue&) = delete;

private:
    QString m_strQueue;
    QString m_strCupsServer;
};

}  // namespace

class TestPdfPrinter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void printsWhereItSays();
    void secondRunChangesNothing();
    void secondRunMovesTheFolder_data();
    void secondRunMovesTheFolder();
    void otherQueueIsRefused();
    void usage_data();
    void usage();
    void systemSettingsFolder();
    void defaultPrinter_data();
    void defaultPrinter();

private:
    QString m_strCupsServer;     // the shared private scheduler
    QString m_strDefaultQueue;   // its default printer
    // Without any printer: started for the first case that needs one, which
    // removes the queue it added again.
    std::unique_ptr<VogTest::PrivateScheduler> m_pEmptyScheduler;
};

void TestPdfPrinter::initTestCase()
{
    m_strCupsServer = qEnvironmentVariable("CUPS_SERVER");
    m_strDefaultQueue = qEnvironmentVariable("VOG_CUPS_DEFAULT_QUEUE");
    QVERIFY2(!m_strCupsServer.isEmpty() && !m_strDefaultQueue.isEmpty(),
             "no private CUPS scheduler: CUPS_SERVER and VOG_CUPS_DEFAULT_QUEUE are not set (run through "
             "tests/support/run-cups.sh or scripts/test, with the Debian packages cups and printer-driver-cups-pdf)");
    QCOMPARE(DefaultPrinter(m_strCupsServer), m_strDefaultQueue);
}

// The queue appears, a page printed to it lands as a PDF in the folder the
// script named, and the default printer stays what it was.
void TestPdfPrinter::printsWhereItSays()
{
    const QString strQueue = QStringLiteral("vogtest%1").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, m_strCupsServer);
    // Under /tmp, open to all: cups-pdf writes there as the printing user.
    QTemporaryDir output(QStringLiteral("/tmp/vog-pdfprinter.XXXXXX"));
    QVERIFY(output.isValid());
    const QString strFolder = output.filePath(QStringLiteral("pdf"));

    const ToolRun script = RunScript({QStringLiteral("--queue"), strQueue, QStringLiteral("--output"), strFolder},
                                     m_strCupsServer);
    QVERIFY2(script.bOk, qPrintable(script.strOutput));
    QCOMPARE(StatedFolder(script.strOutput), strFolder);
    QCOMPARE(DeviceOf(strQueue, m_strCupsServer), QStringLiteral("cups-pdf:/") + strQueue);
    QCOMPARE(DefaultPrinter(m_strCupsServer), m_strDefaultQueue);
    QVERIFY2(script.strOutput.contains(QStringLiteral("The default printer stays %1.").arg(m_strDefaultQueue)),
             qPrintable(script.strOutput));

    QString strMark;
    QString strError;
    QVERIFY2(PrintMarkedPage(strQueue, m_strCupsServer, output, strMark, strError), qPrintable(strError));
    QVERIFY2(PrintedTo(strFolder, strMark),
             qPrintable(QStringLiteral("no PDF with \"%1\" in %2; the script said:\n%3")
                            .arg(strMark, strFolder, script.strOutput)));
}

// Run again for a queue that exists, without a folder, the script leaves it
// and its settings as they are and still says where its PDFs land.
void TestPdfPrinter::secondRunChangesNothing()
{
    const QString strQueue = QStringLiteral("vogtest%1b").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, m_strCupsServer);
    QTemporaryDir output(QStringLiteral("/tmp/vog-pdfprinter.XXXXXX"));
    QVERIFY(output.isValid());
    const QString strFirst = output.filePath(QStringLiteral("first"));
    const ToolRun first = RunScript({QStringLiteral("--queue"), strQueue, QStringLiteral("--output"), strFirst},
                                    m_strCupsServer);
    QVERIFY2(first.bOk, qPrintable(first.strOutput));
    QFile settings(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(strQueue));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray firstSettings = settings.readAll();
    settings.close();

    const ToolRun second = RunScript({QStringLiteral("--queue"), strQueue}, m_strCupsServer);
    QVERIFY2(second.bOk, qPrintable(second.strOutput));
    QVERIFY2(second.strOutput.contains(QStringLiteral("exists already")) && second.strOutput.contains("nothing changed"),
             qPrintable(second.strOutput));
    QCOMPARE(StatedFolder(second.strOutput), strFirst);
    QCOMPARE(DeviceOf(strQueue, m_strCupsServer), QStringLiteral("cups-pdf:/") + strQueue);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), firstSettings);
}

// A folder named for a queue that exists moves its files there: the queue is
// kept, its settings name the new folder, and a page printed afterwards lands
// there and not in the old one. A queue that took the machine's settings gets
// its own.
void TestPdfPrinter::secondRunMovesTheFolder_data()
{
    QTest::addColumn<bool>("ownSettingsFirst");
    QTest::newRow("own settings before") << true;
    QTest::newRow("the machine's settings before") << false;
}

void TestPdfPrinter::secondRunMovesTheFolder()
{
    QFETCH(bool, ownSettingsFirst);
    const QString strQueue = QStringLiteral("vogtest%1e").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, m_strCupsServer);
    QTemporaryDir output(QStringLiteral("/tmp/vog-pdfprinter.XXXXXX"));
    QVERIFY(output.isValid());
    const QString strFirst = output.filePath(QStringLiteral("first"));
    const QString strSecond = output.filePath(QStringLiteral("second"));
    QStringList firstArguments{QStringLiteral("--queue"), strQueue};
    if (ownSettingsFirst)
        firstArguments << QStringLiteral("--output") << strFirst;
    const ToolRun first = RunScript(firstArguments, m_strCupsServer);
    QVERIFY2(first.bOk, qPrintable(first.strOutput));

    const ToolRun second = RunScript({QStringLiteral("--queue"), strQueue, QStringLiteral("--output"), strSecond},
                                     m_strCupsServer);
    QVERIFY2(second.bOk, qPrintable(second.strOutput));
    QVERIFY2(second.strOutput.contains(QStringLiteral("exists already")), qPrintable(second.strOutput));
    QCOMPARE(StatedFolder(second.strOutput), strSecond);
    QCOMPARE(DeviceOf(strQueue, m_strCupsServer), QStringLiteral("cups-pdf:/") + strQueue);

    QString strMark;
    QString strError;
    QVERIFY2(PrintMarkedPage(strQueue, m_strCupsServer, output, strMark, strError), qPrintable(strError));
    QVERIFY2(PrintedTo(strSecond, strMark), qPrintable(QStringLiteral("no PDF with \"%1\" in %2; the script said:\n%3")
                                                           .arg(strMark, strSecond, second.strOutput)));
    QVERIFY(!PdfTexts(strFirst).contains(strMark));
}

// A queue of that name that prints elsewhere is not made a PDF printer.
void TestPdfPrinter::otherQueueIsRefused()
{
    const QString strQueue = QStringLiteral("vogtest%1f").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, m_strCupsServer);
    const QString strDevice = QStringLiteral("socket://127.0.0.1:9");
    const ToolRun add = Run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), strQueue, QStringLiteral("-v"), strDevice, QStringLiteral("-P"),
                             QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")},
                            m_strCupsServer);
    QVERIFY2(add.bOk, qPrintable(add.strOutput));
    QTemporaryDir output(QStringLiteral("/tmp/vog-pdfprinter.XXXXXX"));
    QVERIFY(output.isValid());

    const ToolRun script = RunScript({QStringLiteral("--queue"), strQueue, QStringLiteral("--output"), output.path()},
                                     m_strCupsServer);
    QVERIFY2(!script.bOk, qPrintable(script.strOutput));
    QVERIFY2(script.strOutput.contains(QStringLiteral("the queue %1 exists and is not a PDF printer (device %2)")
                                           .arg(strQueue, strDevice)),
             qPrintable(script.strOutput));
    QCOMPARE(DeviceOf(strQueue, m_strCupsServer), strDevice);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(strQueue)));
}

// Asked for its usage, or given a word it does not know, the script says how
// to call it and changes nothing.
void TestPdfPrinter::usage_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("ok");
    QTest::newRow("--help") << "--help" << true;
    QTest::newRow("-h") << "-h" << true;
    QTest::newRow("unknown word") << "--frobnicate" << false;
}

void TestPdfPrinter::usage()
{
    QFETCH(QString, word);
    QFETCH(bool, ok);
    const ToolRun script = RunScript({word, QStringLiteral("--queue"), QStringLiteral("vogneveradded")},
                                     m_strCupsServer);
    QCOMPARE(script.bOk, ok);
    QVERIFY2(script.strOutput.contains(QStringLiteral("scripts/pdf-printer [--queue NAME] [--output FOLDER]")),
             qPrintable(script.strOutput));
    QVERIFY(DeviceOf(QStringLiteral("vogneveradded"), m_strCupsServer).isEmpty());
}

// Without --output the queue prints with the machine's cups-pdf settings, and
// the script names the folder those settings give the user.
void TestPdfPrinter::systemSettingsFolder()
{
    QFile settings(QStringLiteral("/etc/cups/cups-pdf.conf"));
    QVERIFY2(settings.open(QIODevice::ReadOnly), "the cups-pdf settings file is missing (printer-driver-cups-pdf)");
    static const QRegularExpression kOut(QStringLiteral("^\\s*Out\\s+(.+)$"), QRegularExpression::MultilineOption);
    QString strOut = QStringLiteral("/var/spool/cups-pdf/${USER}");   // cups-pdf's default
    for (auto it = kOut.globalMatch(QString::fromUtf8(settings.readAll())); it.hasNext();)
        strOut = it.next().captured(1).trimmed();

    const QString strQueue = QStringLiteral("vogtest%1c").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, m_strCupsServer);
    const ToolRun script = RunScript({QStringLiteral("--queue"), strQueue}, m_strCupsServer);
    QVERIFY2(script.bOk, qPrintable(script.strOutput));
    QCOMPARE(DeviceOf(strQueue, m_strCupsServer), QStringLiteral("cups-pdf:/"));
    // The folder as it is for the user, not the setting's ${HOME}/PDF.
    QCOMPARE(StatedFolder(script.strOutput), ForPrintingUser(strOut));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(strQueue)));
}

void TestPdfPrinter::defaultPrinter_data()
{
    QTest::addColumn<bool>("hasDefault");   // the scheduler has a default printer before the script runs
    QTest::addColumn<QString>("locale");    // the user's, in which CUPS answers translated
    QTest::newRow("a default printer is kept") << true << "C.UTF-8";
    QTest::newRow("none: the new queue becomes it") << false << "C.UTF-8";
    QTest::newRow("a default printer is kept, German") << true << "de_DE.UTF-8";
    QTest::newRow("none: the new queue becomes it, German") << false << "de_DE.UTF-8";
}

void TestPdfPrinter::defaultPrinter()
{
    QFETCH(bool, hasDefault);
    QFETCH(QString, locale);
    // Without a default: a scheduler of the test's own with no printer at all.
    QString strServer = m_strCupsServer;
    if (!hasDefault) {
        QString strError;
        if (!m_pEmptyScheduler) {
            m_pEmptyScheduler = std::make_unique<VogTest::PrivateScheduler>();
            QVERIFY2(m_pEmptyScheduler->Start(VogTest::PrivateScheduler::Queues::None, strError),
                     qPrintable(strError));
        }
        strServer = m_pEmptyScheduler->Server();
        const QString strDefault = DefaultPrinter(strServer);
        QVERIFY2(strDefault.isEmpty(),
                 qPrintable(QStringLiteral("the scheduler without printers has the default %1").arg(strDefault)));
    }
    const QString strQueue = QStringLiteral("vogtest%1d").arg(QCoreApplication::applicationPid());
    AddedQueue added(strQueue, strServer);
    QTemporaryDir output(QStringLiteral("/tmp/vog-pdfprinter.XXXXXX"));
    QVERIFY(output.isValid());

    const ToolRun script = RunScript({QStringLiteral("--queue"), strQueue, QStringLiteral("--output"), output.path()},
                                     strServer, locale);
    QVERIFY2(script.bOk, qPrintable(script.strOutput));
    const QString strExpected = hasDefault ? m_strDefaultQueue : strQueue;
    QCOMPARE(DefaultPrinter(strServer), strExpected);
    const QString strSaid = hasDefault ? QStringLiteral("The default printer stays %1.").arg(strExpected)
                                       : QStringLiteral("%1 is now the default printer: there was none.").arg(strQueue);
    QVERIFY2(script.strOutput.contains(strSaid), qPrintable(script.strOutput));
}

QTEST_GUILESS_MAIN(TestPdfPrinter)
#include "tst_pdfprinter.moc"
