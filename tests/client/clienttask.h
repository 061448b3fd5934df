#pragma once
// One print task of the client tests: its row seeded in the store of the test's
// HOME, the real vogPrinter run on it, and what the task left behind.

#include "CRequestInfo.h"

#include <QString>

class QProcess;
#include <memory>

namespace ClientTest {

class ClientTask
{
public:
    ClientTask();   // a new task identifier

    const QString& Id() const { return m_strTaskId; }
    // Writes the row with the request text (and the batch in vogField1), waiting
    // unless another state is given.
    bool Seed(const QString& strReqParams, QString& strError, const QString& strBatch = QString(),
              CRequestInfo::EmPrintStatus eStatus = CRequestInfo::Waiting) const;
    // Runs vogPrinter on the offscreen platform until it ends by itself; false
    // with why when it does not start, ends otherwise than with exit code 0, or
    // still runs after 30 s (VogTest::SlowBuildMs; it is killed then: "vogPrinter
    // did not end within 30 s and was killed"). pPeakKiB, when given, receives
    // the client's peak resident memory over its whole life; pOutput what it
    // wrote to its standard output and error.
    bool Run(qint64& nPid, QString& strError, qint64* pPeakKiB = nullptr, QByteArray* pOutput = nullptr) const;
    // Starts vogPrinter on the X server of DISPLAY, where its windows can be
    // found and closed from outside; the caller waits for it and ends it.
    bool StartOnDisplay(QProcess& client, QString& strError) const;
    std::shared_ptr<CRequestInfo> ReadRow() const;

private:
    QString m_strTaskId;
};

// The day log of the client under the test's HOME: every day file, oldest first.
QString DayLog();
// Removes the day files, so a case reads only its own lines.
void RemoveDayLog();

}  // namespace ClientTest
