#pragma once
// What the direct print tests share: task rows in the store of the test's
// HOME, the CUPS queue the test prints to, and its PDF output read back.

#include "CRequestInfo.h"
#include "storedtask.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QDialog;

namespace PrintTest {

using VogTest::ReadTask;
using VogTest::SeedTask;

// The queues run-cups.sh or scripts/test set up: the one the tests choose,
// and the scheduler's default, which a print that ignores the choice reaches.
struct CupsQueues
{
    QString strQueue;
    QString strPdfFolder;
    QString strDefaultQueue;
    QString strDefaultPdfFolder;
    QString strRejectingQueue;   // refuses every job (cupsreject)
    QString strRawQueue;         // without a driver: its printer gets the document as sent
    QString strKeepingQueue;     // raw, its printer stopped: every job waits; only an administrator cancels one
    QString strSpoolFolder;      // where the scheduler keeps every job's document
};

// False with the reason when there are none.
bool FindCupsQueues(CupsQueues& queues, QString& strError);

// The queue whose policy asks for a password for every job (raw, its
// documents in the spool), reached over TCP: the account and password it takes.
struct PasswordQueue
{
    QString strQueue;
    QString strServer;   // host:port, for cupsSetServer
    QString strUser;
    QString strPassword;
};

// False with the reason when the scheduler has none.
bool FindPasswordQueue(PasswordQueue& queue, QString& strError);

// The id of this run's user's (CUPS_USER) newest job on the queue, done or not; 0 for none.
int LastJobId(const QString& strQueue);

// The ids of this run's user's jobs on the queue after the job nAfterId, done
// or not (or only those done: CUPS_WHICHJOBS_COMPLETED), oldest first.
QList<int> JobsAfter(const QString& strQueue, int nAfterId, int nWhich = -1);

// The attributes the scheduler keeps for job nJob, by name, each value as
// text (several joined by ","); false with the scheduler's words.
bool JobAttributes(int nJob, QMap<QString, QString>& attributes, QString& strError);

// Waits up to nWaitMs until job nJob has ended (its job-state completed,
// canceled or aborted, in strState); false with the state it is in otherwise.
bool AwaitJobEnd(int nJob, int nWaitMs, QString& strState, QString& strError);

// Where the scheduler keeps the document of job nJob: what the raw queue's
// printer got.
QString SpooledDocument(const CupsQueues& queues, int nJob);

// The name the scheduler keeps for the one job this run's user gave the queue
// after the job nAfterId; false with what was found otherwise.
bool JobNameAfter(const QString& strQueue, int nAfterId, QString& strName, QString& strError);

// How long a print may take to come out of the queue as a PDF.
int PrintWaitMs();

// Cancels every job of this test run on the scheduler, done or not: a case
// that failed leaves no job behind that a later print would queue behind.
// run-isolated.sh gives the run's jobs a user name of their own (CUPS_USER), so
// other tests' jobs on a shared scheduler are left alone. False with the reason.
bool CancelOwnJobs(QString& strError);

// Cancels the run's jobs when it goes, however the case ends.
class OwnJobsCancelled
{
public:
    OwnJobsCancelled() = default;
    ~OwnJobsCancelled();
    OwnJobsCancelled(const OwnJobsCancelled&) = delete;
    OwnJobsCancelled& operator=(const OwnJobsCancelled&) = delete;
};

// Waits up to nWaitMs for a PDF in either queue's folder whose first page
// shows the rows in this order, each as one line of text (runs of spaces read
// as one); cups-pdf writes its file, in steps, after the job has left the
// client. Only PDFs written from printedFrom on count, the moment before the
// print began: a PDF of an earlier print or an earlier run of the same rows is
// no proof of this one. With strTitle (letters, digits and spaces), only PDFs
// named by that job title count. True when it came out of the chosen queue and
// the default queue has neither such a PDF nor a job of this run still under
// way (pStrPdf, when given, then names the PDF); otherwise false with what was
// found.
bool AwaitPrintOnChosenQueue(const CupsQueues& queues, const QStringList& rows, const QDateTime& printedFrom,
                             int nWaitMs, QString& strError, QString* pStrPdf = nullptr,
                             const QString& strTitle = QString());

// Picks the printer in a print dialog's list with the keyboard, as a user
// would; pStrPreselected, when given, gets the printer the dialog offered.
// False when the list does not hold the printer.
bool ChoosePrinter(QDialog& dialog, const QString& strName, QString* pStrPreselected = nullptr);

// A result request JSON: title, mode and the report server of the fixture
// server's port, asking for strFileName.
QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName);

// The download envelope ("R" with "UZL", "ZL" and "D") of a result text.
QString ResultEnvelope(const QByteArray& xml);

}  // namespace PrintTest
