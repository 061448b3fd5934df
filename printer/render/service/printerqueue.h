#pragma once
// The system's print queues (CUPS) as libcups tells them: whether a queue
// takes jobs now, how a printer is set up to print, and a print handed to a
// queue with the scheduler's answer.

#include "render/service/printerfile.h"
#include "scheduler/passwordrelay.h"
#include "scheduler/schedulerlink.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QPagedPaintDevice;
class QPrinter;

namespace PrinterQueue {

// Whether the queue takes new jobs now (its printer-is-accepting-jobs); false
// with the reason when it refuses them, the scheduler does not know it or
// cannot be asked (SchedulerLink).
bool AcceptsJobs(const QString& strQueue, QString& strReason);

// The queues that take no new jobs now; none when the scheduler cannot be asked.
QSet<QString> QueuesRefusingJobs();

// How the printer (a queue, or a queue's instance "queue/instance") prints
// colour as it is set up for this user: the queue's own default (its
// print-color-mode-default, which the scheduler takes from the driver's
// colour choice), changed by the instance's and the user's lpoptions. A
// driver's colour choice set there (ColorModel) decides over the colour mode.
// A printer that cannot be asked prints colour.
struct ColourSetUp
{
    bool bGrey = false;
    QByteArray driverChoice;   // the ColorModel the options name; empty: none
};
ColourSetUp ColoursOf(const QString& strPrinter);
bool PrintsGrey(const QString& strPrinter);

}  // namespace PrinterQueue

// A print to a queue: the printer's own engine paints the pages into a PDF
// file of the job's own (PrinterFile), the PDF it would hand the queue itself,
// grey where the printer is set to grey. Once whole, the file goes to the
// queue through libcups with the options Qt's engine gives a queue (paper,
// copies, collation, two-sided, landscape), the colour it was painted in
// (print-color-mode, and the user's ColorModel where it agrees) and the
// printer's document name as the job's name, bounded (JobName). The print is
// done only when the scheduler confirmed the whole document: the answer to
// its upload, which Qt's engine never asks for, or, where that answer was
// lost, the job's own state asked anew. A job created whose document did not
// arrive whole is cancelled.
class QueueJob
{
public:
    enum class Outcome {
        Printed,       // the scheduler holds the job's whole document
        Failed,        // it does not, and says why (or the link does)
        Cancelled,     // cancelled while it was handed over, the job with it
        Unconfirmed,   // whether it holds the whole document could not be learnt
    };

    explicit QueueJob(QPrinter& printer);
    ~QueueJob();
    QueueJob(const QueueJob&) = delete;
    QueueJob& operator=(const QueueJob&) = delete;

    // Makes the job's file in the temporary folder and has the printer write
    // into it; false with the reason.
    bool Open(QString& strError);
    // What the pages are painted on, once open: the printer itself.
    QPagedPaintDevice& device();
    // Why the printer started no new page: its engine could not write the file.
    QString CannotStartPage() const;
    // Hands the file to the queue once the painter on device() has ended, on
    // a thread of its own. Meanwhile keepWaiting runs on this thread every
    // moment (windows repaint, the user may cancel); once it returns false,
    // the job is cancelled on the scheduler. A password the scheduler asks
    // for is asked on this thread, in the print support's window, while the
    // upload waits; a password the user declines cancels the print too. strError tells why whenever the
    // outcome is not Printed or Cancelled: the file is not whole, the
    // scheduler cannot be reached, stops answering, or does not accept the
    // job or its document, or the answer was lost and the job's state cannot
    // be asked.
    // strError also tells of a print done that the user who cancelled it
    // must hear of: the scheduler refused the cancel, and the job will print.
    Outcome Submit(const std::function<bool()>& keepWaiting, QString& strError);
    // Told of the job once the scheduler created it, on the upload's thread,
    // before its document goes (the printer's name, the job's id): whoever
    // learns of this program's end meanwhile can ask the scheduler for it.
    void RecordJobWith(std::function<void(const QString&, int)> recordJob) { m_recordJob = std::move(recordJob); }

private:
    struct Options;

    // Hands the job over, and asks what became of it when the user cancelled
    // meanwhile; on a thread of its own, as both may wait for the scheduler.
    Outcome HandOrCancel(qint64 nSize, QString& strError);
    // Creates the job and uploads its document.
    Outcome Hand(qint64 nSize, QString& strError);
    bool Upload(SchedulerLink& link, qint64 nSize, QString& strError);
    // What became of the job whose upload found no answer (strError tells why).
    Outcome AfterLostAnswer(QString& strError) const;
    // What became of a job the user cancelled while it was handed over.
    Outcome AfterCancel(QString& strError) const;
    QString CannotWrite(const QString& strCause) const;

    // The link of the upload, which a cancel aborts from the waiting thread.
    bool Attach(const SchedulerLink* pLink);   // false once cancelled
    void Detach();
    bool CancelAsked();
    void AbortHand();

    QPrinter& m_printer;
    const SchedulerSettings m_scheduler;   // the caller's, for the upload's thread
    PasswordRelay m_password;              // the upload's questions, asked on the caller's thread
    QString m_strQueue;
    QString m_strJobName;
    std::unique_ptr<Options> m_pOptions;
    PrinterFile m_file;
    QString m_strFolder;   // where the file is made
    int m_nJobId = 0;      // written by the upload's thread, read once it has ended
    std::function<void(const QString&, int)> m_recordJob;
    std::mutex m_handMutex;
    const SchedulerLink* m_pHandLink = nullptr;
    bool m_bCancelAsked = false;
};
