#pragma once
// The system's print queues (CUPS) as libcups tells them: whether a queue
// takes jobs now, and a print handed to a queue with the scheduler's answer.

#include "render/service/printerfile.h"

#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPrinter;
class SchedulerLink;

namespace PrinterQueue {

// Whether the queue takes new jobs now (its printer-is-accepting-jobs); false
// with the reason when it refuses them, the scheduler does not know it or
// cannot be asked (SchedulerLink).
bool AcceptsJobs(const QString& strQueue, QString& strReason);

}  // namespace PrinterQueue

// A print to a queue: the printer's own engine paints the pages into a PDF
// file of the job's own (PrinterFile), the PDF it would hand the queue itself,
// grey where the printer is set to grey. Once whole, the file goes to the
// queue through libcups with the options Qt's engine gives a queue (paper,
// copies, collation, two-sided, landscape) and the printer's document name as
// the job's name, bounded (JobName). The print is done only when the scheduler
// confirmed the whole document: the answer to its upload, which Qt's engine
// never asks for. A job created whose document did not arrive whole is
// cancelled.
class QueueJob
{
public:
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
    // Hands the file to the queue once the painter on device() has ended.
    // False with the reason when the file is not whole, the scheduler cannot
    // be reached, stops answering, or does not accept the job or its document.
    bool Submit(QString& strError);

private:
    struct Options;

    bool Upload(SchedulerLink& link, qint64 nSize, QString& strError);
    void Cancel() const;
    QString CannotWrite(const QString& strCause) const;

    QPrinter& m_printer;
    QString m_strQueue;
    QString m_strJobName;
    std::unique_ptr<Options> m_pOptions;
    PrinterFile m_file;
    QString m_strFolder;   // where the file is made
    int m_nJobId = 0;
};
