/*
 * Helps the print tests to work with a CUPS scheduler and to prove where a print came out. The
 * queues and folders come from environment variables. A test can take LastJobId() before it prints
 * and pass it to JobsAfter() or JobNameAfter() to find the jobs that followed, or it can wait for
 * the printed PDF itself with AwaitPrintOnChosenQueue(). Jobs are told from those of others by
 * user, so CUPS_USER has to be set. Functions with a strError parameter return false on failure
 * and leave the reason in it.
 */
#include "printtestutil.h"

#include "measuredrun.h"
#include "rendertestutil.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cups/cups.h>

#include <algorithm>

namespace {

// The rows must appear as whole lines and in order, but other lines may stand between them: lines
// A, x, B show the rows A, B, but not B, A. An empty list of rows is shown by any text.
bool ShowsRows(const QString& strText, const QStringList& rows)
{
    QStringList lines;
    // Runs of spaces in the text shrink to one, because the spacing of text taken from a PDF
    // varies. The rows are compared as given, so they must already be in that form.
    for (const QString& strLine : strText.split(QLatin1Char('\n')))
        lines << strLine.simplified();
    int nFrom = 0;
    for (const QString& strRow : rows) {
        nFrom = lines.indexOf(strRow, nFrom);
        if (nFrom < 0)
            return false;
        // The search goes on below the line just found, so a row listed twice needs two lines.
        ++nFrom;
    }
    return true;
}

// The part of a PDF's file name that cups-pdf makes of a job title of
// letters, digits and spaces.
QString TitleInFileName(const QString& strTitle)
{
    // replace() changes the string it is called on, hence the copy: "May report" gives
    // "May_report".
    return QString(strTitle).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Looks from the newest PDF to the oldest and returns the path of the first one that shows the
// rows, or an empty string. The text of each file opened on the way goes into strRead, so that a
// failed wait can report what was there instead.
QString PdfWithRows(const QString& strFolder, const QStringList& rows, const QDateTime& printedFrom,
                    const QString& strTitle, QString& strRead)
{
    strRead.clear();
    const QFileInfoList files = QDir(strFolder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        // A file changed exactly at printedFrom still counts; only earlier ones are left over from
        // before the print.
        if (file.lastModified() < printedFrom)
            continue;
        const QString strFile = file.fileName();
        // An empty title turns this test off. The title is looked for inside the name, because the
        // file name holds more than the title.
        if (!strTitle.isEmpty() && !strFile.contains(TitleInFileName(strTitle)))
            continue;
        const QString strPath = file.filePath();
        const QString strText = RenderTest::PdfText(strPath, 1);
        strRead += strFile + QStringLiteral(":\n") + strText;
        if (ShowsRows(strText, rows))
            return strPath;
    }
    return QString();
}

// Applies to each wait alone, so a tool that has to be killed can take up to twice as long.
const int kToolWaitMs = 30000;

// The scheduler's tools run in English: their output is read.
void RunCupsTool(QProcess& tool, const QString& strProgram, const QStringList& arguments)
{
    // setProcessEnvironment() replaces the whole environment, so it starts from a copy of the
    // current one; otherwise the tool would lose CUPS_SERVER and ask another scheduler.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tool.setProcessEnvironment(environment);
    tool.start(strProgram, arguments);
    if (!tool.waitForFinished(kToolWaitMs)) {
        tool.kill();
        // kill() only sends the signal. This second wait lets the process end before the QProcess
        // is read or destroyed.
        tool.waitForFinished(kToolWaitMs);
    }
}

// The exit code means something only after a normal exit, so a tool that crashed or was killed is
// ruled out first.
bool RanCleanly(const QProcess& tool)
{
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// True when the scheduler holds no unfinished job of this run for the queue;
// "lpstat -u" lists them as "QUEUE-ID USER SIZE DATE".
bool QueueIsIdle(const QString& strQueue)
{
    QProcess lpstat;
    RunCupsTool(lpstat, QStringLiteral("lpstat"), {QStringLiteral("-u"), qEnvironmentVariable("CUPS_USER")});
    // When lpstat fails, the queue counts as busy: the caller then goes on waiting instead of
    // taking silence for an idle queue.
    if (!RanCleanly(lpstat))
        return false;
    for (const QByteArray& line : lpstat.readAllStandardOutput().split('\n')) {
        // The dash closes the queue name: for the queue "pdf" the line "pdf-7 ..." counts, while
        // "pdf2-7 ..." does not.
        if (line.startsWith(strQueue.toUtf8() + '-'))
            return false;
    }
    return true;
}

}  // namespace

namespace PrintTest {

// All ten variables have to be set and not empty. The fields of queues are filled in either case,
// so they are complete only when this returns true.
bool FindCupsQueues(CupsQueues& queues, QString& strError)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    queues.strQueue = env.value(QStringLiteral("VOG_CUPS_QUEUE"));
    queues.strPdfFolder = env.value(QStringLiteral("VOG_CUPS_PDF_DIR"));
    queues.strDefaultQueue = env.value(QStringLiteral("VOG_CUPS_DEFAULT_QUEUE"));
    queues.strDefaultPdfFolder = env.value(QStringLiteral("VOG_CUPS_DEFAULT_PDF_DIR"));
    queues.strRejectingQueue = env.value(QStringLiteral("VOG_CUPS_REJECTING_QUEUE"));
    queues.strRawQueue = env.value(QStringLiteral("VOG_CUPS_RAW_QUEUE"));
    queues.strKeepingQueue = env.value(QStringLiteral("VOG_CUPS_KEEPING_QUEUE"));
    queues.strSpoolFolder = env.value(QStringLiteral("VOG_CUPS_SPOOL_DIR"));
    // CUPS_SERVER and CUPS_USER have no field in queues, but the CUPS library and its tools read
    // them from the environment; without them the jobs would go to the machine's usual scheduler
    // under the login name.
    if (env.value(QStringLiteral("CUPS_SERVER")).isEmpty() || env.value(QStringLiteral("CUPS_USER")).isEmpty()
        || queues.strQueue.isEmpty() || queues.strPdfFolder.isEmpty() || queues.strDefaultQueue.isEmpty()
        || queues.strDefaultPdfFolder.isEmpty() || queues.strRejectingQueue.isEmpty() || queues.strRawQueue.isEmpty()
        || queues.strKeepingQueue.isEmpty() || queues.strSpoolFolder.isEmpty()) {
        strError = QStringLiteral("no CUPS queues: CUPS_SERVER, CUPS_USER, VOG_CUPS_QUEUE, VOG_CUPS_PDF_DIR, "
                                  "VOG_CUPS_DEFAULT_QUEUE, VOG_CUPS_DEFAULT_PDF_DIR, VOG_CUPS_REJECTING_QUEUE, "
                                  "VOG_CUPS_RAW_QUEUE, VOG_CUPS_KEEPING_QUEUE and VOG_CUPS_SPOOL_DIR are not all set "
                                  "(run through tests/support/run-cups.sh or scripts/test, with the Debian "
                                  "packages cups and printer-driver-cups-pdf)");
        return false;
    }
    return true;
}

// Kept apart from FindCupsQueues(), so a missing password queue does not stop tests that need only
// the others.
bool FindPasswordQueue(PasswordQueue& queue, QString& strError)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    queue.strQueue = env.value(QStringLiteral("VOG_CUPS_AUTH_QUEUE"));
    queue.strServer = env.value(QStringLiteral("VOG_CUPS_AUTH_SERVER"));
    queue.strUser = env.value(QStringLiteral("VOG_CUPS_AUTH_USER"));
    queue.strPassword = env.value(QStringLiteral("VOG_CUPS_AUTH_PASSWORD"));
    if (!queue.strQueue.isEmpty() && !queue.strServer.isEmpty() && !queue.strUser.isEmpty()
        && !queue.strPassword.isEmpty())
        return true;
    // VOG_CUPS_AUTH_MISSING, when set, supplies the reason; otherwise the message names the four
    // variables.
    strError = QStringLiteral("no queue that asks for a password: %1")
                   .arg(env.value(QStringLiteral("VOG_CUPS_AUTH_MISSING"),
                                  QStringLiteral("VOG_CUPS_AUTH_QUEUE, VOG_CUPS_AUTH_SERVER, VOG_CUPS_AUTH_USER and "
                                                 "VOG_CUPS_AUTH_PASSWORD are not all set")));
    return false;
}

// Gives the highest job id so far, a mark to take before printing and to pass on as nAfterId. It
// is 0 when no job is listed, so the first job already counts as later.
int LastJobId(const QString& strQueue)
{
    cups_job_t* pJobs = nullptr;
    // The 1 asks for the current user's jobs only. Finished ones are included, since the latest
    // job may already be done.
    const int nJobs = cupsGetJobs2(CUPS_HTTP_DEFAULT, &pJobs, strQueue.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    int nLast = 0;
    for (int i = 0; i < nJobs; ++i)
        nLast = qMax(nLast, pJobs[i].id);
    cupsFreeJobs(nJobs, pJobs);
    return nLast;
}

// Returns the ids above nAfterId in rising order: with jobs 9, 7 and 8 after mark 7 it gives 8, 9.
// nWhich is one of the CUPS_WHICHJOBS values and decides whether finished jobs are listed.
QList<int> JobsAfter(const QString& strQueue, int nAfterId, int nWhich)
{
    cups_job_t* pJobs = nullptr;
    const int nJobs = cupsGetJobs2(CUPS_HTTP_DEFAULT, &pJobs, strQueue.toUtf8().constData(), 1, nWhich);
    QList<int> ids;
    for (int i = 0; i < nJobs; ++i) {
        if (pJobs[i].id > nAfterId)
            ids << pJobs[i].id;
    }
    cupsFreeJobs(nJobs, pJobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Fills the map with the job's attributes by name, the values of a list joined with commas. On
// failure the map keeps what it held before.
bool JobAttributes(int nJob, QMap<QString, QString>& attributes, QString& strError)
{
    // The job's own attributes: the list of jobs gives a long name as "Untitled".
    ipp_t* pRequest = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    // The host in this URI only helps to name the job; the request itself goes over the default
    // connection, to the server that CUPS is set up to use.
    const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(nJob);
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    // The scheduler may hold back a job's private attributes, such as its name, from anyone but
    // its owner.
    ippAddString(pRequest, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest() frees the request in each case, so only the response is left to delete.
    ipp_t* pResponse = cupsDoRequest(CUPS_HTTP_DEFAULT, pRequest, "/");
    // IPP has several success codes, and IPP_STATUS_OK_CONFLICTING is the highest of those
    // accepted here. A missing response is handled in the same branch, as ippDelete() accepts
    // null.
    if (!pResponse || ippGetStatusCode(pResponse) > IPP_STATUS_OK_CONFLICTING) {
        strError = QStringLiteral("job %1: %2").arg(nJob).arg(QString::fromUtf8(cupsLastErrorString()));
        ippDelete(pResponse);
        return false;
    }
    attributes.clear();
    for (ipp_attribute_t* pAttribute = ippFirstAttribute(pResponse); pAttribute;
         pAttribute = ippNextAttribute(pResponse)) {
        // Attributes without a name only separate groups, and those outside the job group, such as
        // the character set, describe the response itself.
        if (!ippGetName(pAttribute) || ippGetGroupTag(pAttribute) != IPP_TAG_JOB)
            continue;
        // Texts whole: ippAttributeString escapes some characters, and a
        // job's name may be 32 KB.
        QStringList values;
        // ippGetString() gives null for numbers and enums, so the loop does not run for them and
        // they are formatted below.
        for (int i = 0; ippGetString(pAttribute, 0, nullptr) && i < ippGetCount(pAttribute); ++i)
            values << QString::fromUtf8(ippGetString(pAttribute, i, nullptr));
        if (values.isEmpty()) {
            char value[1024];
            // This turns an enum into its keyword: "job-state" becomes "completed" and not a
            // number, and AwaitJobEnd() compares such words.
            ippAttributeString(pAttribute, value, sizeof(value));
            values << QString::fromUtf8(value);
        }
        // The scheduler repeats some (a long job-name, then "Untitled"): the first counts.
        const QString strName = QString::fromUtf8(ippGetName(pAttribute));
        if (!attributes.contains(strName))
            attributes.insert(strName, values.join(QLatin1Char(',')));
    }
    ippDelete(pResponse);
    return true;
}

// Asks for the job's state about every 100 ms until it has ended. True means only that it ended: a
// canceled or aborted job counts too, so the caller has to look at strState.
bool AwaitJobEnd(int nJob, int nWaitMs, QString& strState, QString& strError)
{
    const QDeadlineTimer deadline(nWaitMs);
    QMap<QString, QString> attributes;
    for (;;) {
        // A failed request ends the wait at once, with the reason already in strError.
        if (!JobAttributes(nJob, attributes, strError))
            return false;
        strState = attributes.value(QStringLiteral("job-state"));
        if (strState == QLatin1String("completed") || strState == QLatin1String("canceled")
            || strState == QLatin1String("aborted"))
            return true;
        // Tested after the state has been read, so even a wait of 0 looks once.
        if (deadline.hasExpired())
            break;
        // qWait() keeps the event loop running, so the program under test can go on working
        // meanwhile.
        QTest::qWait(100);
    }
    strError = QStringLiteral("job %1 is still %2 after %3 ms").arg(nJob).arg(strState).arg(nWaitMs);
    return false;
}

// Builds the path under which CUPS spools the first document of a job, without checking that it
// exists. The id is padded to five digits: job 42 gives "d00042-001", while an id of six digits is
// kept whole.
QString SpooledDocument(const CupsQueues& queues, int nJob)
{
    return QStringLiteral("%1/d%2-001").arg(queues.strSpoolFolder).arg(nJob, 5, 10, QLatin1Char('0'));
}

bool JobNameAfter(const QString& strQueue, int nAfterId, QString& strName, QString& strError)
{
    const QList<int> ids = JobsAfter(strQueue, nAfterId);
    // With no job there is nothing to name, and with two it would be unclear which one the test
    // printed, so both cases fail.
    if (ids.size() != 1) {
        strError = QStringLiteral("%1 jobs of this run on %2 after job %3; one expected")
                       .arg(ids.size())
                       .arg(strQueue)
                       .arg(nAfterId);
        return false;
    }
    QMap<QString, QString> attributes;
    if (!JobAttributes(ids.first(), attributes, strError))
        return false;
    // value() would give an empty string for a missing attribute as well; asking first keeps a job
    // without a name apart from one whose name is empty.
    if (!attributes.contains(QStringLiteral("job-name"))) {
        strError = QStringLiteral("job %1 has no name").arg(ids.first());
        return false;
    }
    strName = attributes.value(QStringLiteral("job-name"));
    return true;
}

int PrintWaitMs()
{
    return VogTest::SlowBuildMs(30000);
}

// Cancels the jobs of CUPS_USER only, so those of other users on the same scheduler stay.
bool CancelOwnJobs(QString& strError)
{
    const QString strUser = qEnvironmentVariable("CUPS_USER");
    if (strUser.isEmpty()) {
        strError = QStringLiteral("CUPS_USER is not set: the jobs of this run cannot be told from others'");
        return false;
    }
    QProcess cancel;
    // cancel reports its errors on the error channel; merged, they are part of the readAll() below
    // and reach strError.
    cancel.setProcessChannelMode(QProcess::MergedChannels);
    RunCupsTool(cancel, QStringLiteral("cancel"), {QStringLiteral("-u"), strUser});
    if (RanCleanly(cancel))
        return true;
    strError = QStringLiteral("cancel -u %1 failed: %2").arg(strUser, QString::fromLocal8Bit(cancel.readAll()));
    return false;
}

// Runs even when a failed check returns from the test early, so its jobs do not linger for the
// next one. A destructor has no result to return, so a failure is only logged.
OwnJobsCancelled::~OwnJobsCancelled()
{
    QString strError;
    if (!CancelOwnJobs(strError))
        qWarning().noquote() << strError;
}

// Succeeds when a PDF with the rows has come from the chosen queue and the default queue has no
// unfinished job of this user. A matching PDF from the default queue fails the wait at once.
// pStrPdf is optional and is set only on success.
bool AwaitPrintOnChosenQueue(const CupsQueues& queues, const QStringList& rows, const QDateTime& printedFrom,
                             int nWaitMs, QString& strError, QString* pStrPdf, const QString& strTitle)
{
    if (!printedFrom.isValid()) {
        strError = QStringLiteral("no start time: any earlier PDF of the rows would pass for this print");
        return false;
    }
    const QDeadlineTimer deadline(nWaitMs);
    QString strRead;
    QString strDefaultRead;
    QString strChosen;
    for (;;) {
        // The default queue's folder is read first in each round, so a print that came out of both
        // queues is reported as misrouted and not as a success.
        const QString strMisrouted = PdfWithRows(queues.strDefaultPdfFolder, rows, printedFrom, strTitle, strDefaultRead);
        if (!strMisrouted.isEmpty()) {
            strError = QStringLiteral("the print came out of the default queue %1: %2")
                           .arg(queues.strDefaultQueue, strMisrouted);
            return false;
        }
        // Once found, the PDF is remembered and the folder is not read again; later rounds only
        // watch the default queue.
        if (strChosen.isEmpty())
            strChosen = PdfWithRows(queues.strPdfFolder, rows, printedFrom, strTitle, strRead);
        // Once the chosen queue's PDF is there, a job the default queue still
        // works on may yet write one.
        if (!strChosen.isEmpty() && QueueIsIdle(queues.strDefaultQueue)) {
            if (pStrPdf)
                *pStrPdf = strChosen;
            return true;
        }
        // Tested at the end of a round, so the folders are read at least once, however short the
        // wait.
        if (deadline.hasExpired())
            break;
        QTest::qWait(200);
    }
    // The two ways to run out of time are told apart: no matching PDF at all, with the text of
    // those read in the last round, or a PDF that is there while the default queue is still busy.
    strError = strChosen.isEmpty()
                   ? QStringLiteral("no PDF with the rows from the queue %1 in %2; read:\n%3")
                         .arg(queues.strQueue, queues.strPdfFolder, strRead)
                   : QStringLiteral("the default queue %1 still works on a job").arg(queues.strDefaultQueue);
    return false;
}

// Selects the printer by arrow keys, so the dialog reacts as it does to a user. Returns false when
// the dialog has no such list or the name is not in it; in the second case the last entry stays
// selected.
bool ChoosePrinter(QDialog& dialog, const QString& strName, QString* pStrPreselected)
{
    auto* pPrinters = dialog.findChild<QComboBox*>(QStringLiteral("comboBoxPrinter"));
    if (!pPrinters)
        return false;
    // Read before the first key, which would already change the selection.
    if (pStrPreselected)
        *pStrPreselected = pPrinters->currentText();
    pPrinters->setFocus();
    // Going to the top first lets the single pass downwards meet each entry, wherever the
    // preselection was. An empty list has index -1, so neither loop runs.
    while (pPrinters->currentIndex() > 0)
        QTest::keyClick(pPrinters, Qt::Key_Up);
    while (pPrinters->currentText() != strName && pPrinters->currentIndex() < pPrinters->count() - 1)
        QTest::keyClick(pPrinters, Qt::Key_Down);
    return pPrinters->currentText() == strName;
}

// Only the mode, title, port and file name vary; the rest is fixed. The address is this machine's
// own, so a server started by the test can answer on nPort. QJsonObject sorts its keys, so the
// text does not follow the order written here.
QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName)
{
    const QJsonObject server{{"scheme", "http"}, {"ip", "127.0.0.1"}, {"port", nPort}, {"webContextRoot", "ctx"}};
    const QJsonObject reportRequest{{"server", server},        {"authId", "auth-1"},
                                    {"cacheId", "cache-7"},    {"targetVolume", "vol"},
                                    {"fileName", strFileName}, {"sessionKey", "sk-9"}};
    const QJsonObject request{{"title", strTitle},
                              {"fileTypeName", "rsx"},
                              {"mode", nMode},
                              {"reportRequest", reportRequest}};
    return QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
}

// Wraps the XML as compressed data in upper-case hex, with its length in bytes before and after
// compression.
QString ResultEnvelope(const QByteArray& xml)
{
    // qCompress puts a 4-byte size in front of the zlib stream.
    const QString strHex = QString::fromLatin1(qCompress(xml).mid(4).toHex().toUpper());
    // Each byte takes two hex digits, so half the length of the text is the compressed size: 40
    // digits stand for 20 bytes.
    return QStringLiteral("<R><UZL>%1</UZL><ZL>%2</ZL><D>%3</D></R>")
        .arg(xml.size())
        .arg(strHex.size() / 2)
        .arg(strHex);
}

}  // namespace PrintTest
