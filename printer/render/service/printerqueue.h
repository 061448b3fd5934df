#pragma once
// The system's print queues (CUPS) as libcups tells them: whether a queue
// takes jobs now, and a print handed to a queue with the scheduler's answer.

#include "render/service/pdfwritersettings.h"

#include <QPagedPaintDevice>
#include <QString>
#include <QTemporaryFile>

#include <memory>

class QPdfWriter;
class QPrinter;

namespace PrinterQueue {

// Whether the queue takes new jobs now (its printer-is-accepting-jobs); false
// with the reason when it refuses them or the scheduler does not know it.
bool AcceptsJobs(const QString& strQueue, QString& strReason);

}  // namespace PrinterQueue

// A print to a queue: the pages are painted into a PDF file of the job's own,
// which goes to the queue through libcups once whole. Qt's printer engine hands
// its file over the same way but drops the scheduler's answer; this one keeps
// it, so a print is done only when the queue accepted the job and named its id.
// The job carries the options Qt's engine gives a queue (paper, copies,
// two-sided, orientation) and the printer's document name as its name, bounded
// (JobName).
class QueueJob
{
public:
    explicit QueueJob(const QPrinter& printer);
    ~QueueJob();
    QueueJob(const QueueJob&) = delete;
    QueueJob& operator=(const QueueJob&) = delete;

    // The job's file, and a PDF writer on it set up as the printer; false with the reason.
    bool Open(QString& strError);
    // What the pages are painted on, once open.
    QPagedPaintDevice& device();
    // Hands the file to the queue once the painter on device() has ended.
    // False with the reason when the file is not whole or the queue did not
    // accept the job.
    bool Submit(QString& strError);
    // The queue's id of the accepted job; 0 before.
    int id() const { return m_nJobId; }

private:
    struct Options;

    QString CannotWrite(const QString& strCause) const;

    QString m_strQueue;
    QString m_strJobName;
    PdfWriterSettings m_pdfSettings;
    std::unique_ptr<Options> m_pOptions;
    QTemporaryFile m_file;
    std::unique_ptr<QPdfWriter> m_pWriter;
    int m_nJobId = 0;
};
