#pragma once
// What the direct print tests share: task rows in the store of the test's
// HOME, the CUPS queue the test prints to, and its PDF output read back.

#include "CRequestInfo.h"
#include "storedtask.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace PrintTest {

using VogTest::ReadTask;
using VogTest::SeedTask;

// The queue run-cups.sh or scripts/test set up; false with the reason when
// there is none.
bool CupsQueue(QString& strQueue, QString& strPdfFolder, QString& strError);

// Waits up to nWaitMs for a PDF in the folder whose first page shows the rows
// in this order, each as one line of text (runs of spaces read as one), and
// returns its path; empty when none came (cups-pdf writes its file, in steps,
// after the job has left the client). strRead gets the text of every PDF last
// looked at.
QString AwaitPdfWithRows(const QString& strFolder, const QStringList& rows, int nWaitMs, QString& strRead);

// A result request JSON: title, mode and the report server of the fixture
// server's port, asking for strFileName.
QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName);

// The download envelope ("R" with "UZL", "ZL" and "D") of a result text.
QString ResultEnvelope(const QByteArray& xml);

}  // namespace PrintTest
