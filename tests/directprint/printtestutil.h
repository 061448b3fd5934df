#pragma once
// What the direct print tests share: task rows in the store of the test's
// HOME, the CUPS queue the test prints to, and its PDF output read back.

#include "CRequestInfo.h"

#include <QString>
#include <memory>

namespace PrintTest {

// Writes a task row; false with the reason.
bool SeedTask(const QString& strTaskId, const QString& strReqParams, const QString& strBatch,
              CRequestInfo::EmPrintStatus eStatus, QString& strError);
std::shared_ptr<CRequestInfo> ReadTask(const QString& strTaskId);

// The queue run-cups.sh or scripts/test set up; false with the reason when
// there is none.
bool CupsQueue(QString& strQueue, QString& strPdfFolder, QString& strError);

// The text of the first PDF in the folder whose text holds strNeedle; empty
// while there is none (cups-pdf writes its file after the job has left the client).
QString PdfTextWith(const QString& strFolder, const QString& strNeedle);

// A result request JSON: title, mode and the report server of the fixture
// server's port, asking for strFileName.
QString ResultRequest(int nMode, const QString& strTitle, quint16 nPort, const QString& strFileName);

// The download envelope ("R" with "UZL", "ZL" and "D") of a result text.
QString ResultEnvelope(const QByteArray& xml);

}  // namespace PrintTest
