#pragma once
// What the print service writes back to a page: the answer codes, the JSON
// bodies, JSONP wrapping and the fixed header block.

#include <QByteArray>
#include <QString>

class CRequestInfo;

enum EmResponseCode {
    RespTaskAccept = 0,
    RespParamInvalid = 1,
    RespBusyNow = 2,
    RespWaiting = 3,
    RespRunning = 4,
    RespPrintWindowOpenFailed = 5,
    RespPreviewWindowOpenFailed = 6,
    RespPrintException = 7,
    RespPreviewException = 8,
    RespPrintCancel = 9,
    RespConnectionTest = 10,
};

// Modes of a request that the service itself answers.
enum EmServiceMode {
    ModePrint = 0,
    ModePreview = 1,
    ModeLoadOnly = 2,
    ModeStatusQuery = 99,
    ModeNewBatchId = 100,
    ModeConnectionTest = 9999,
};

class CServerAnswer
{
public:
    static QString GetResponseCode(EmResponseCode emCode);
    static QString DefaultMessage(EmResponseCode emCode);
    static bool IsSuccess(EmResponseCode emCode);
    // The message of the answer to a task's state where its code alone would
    // mislead: a print that failed but may have printed (ErrorId
    // print_unconfirmed) keeps its code, which pages rely on, and says so, as
    // a page offering to print again would print it twice. Empty: the
    // code's own message.
    static QString EndMessage(const CRequestInfo& info);

    // The answer body; "content" depends on the mode: the task identifier for
    // modes 0 and 1, the batch identifier and busy answer for mode 100.
    static QByteArray GetRespJSONByMode(int nMode, EmResponseCode emCode, const QString& strTaskId,
                                        const QString& strMsg, const QString& strBatchId, bool bBusy);
    // The error body: never a "content" member.
    static void GetErrorRespJSON(EmResponseCode emCode, const QString& strMsg, QByteArray& body);

    // A JSONP name is echoed only when it is a plain (dotted) identifier, so a
    // page cannot make the service send script of its choosing.
    static bool IsUsableCallback(const QString& strName);
    // The body as sent: wrapped in "name(...)" when the name is not empty.
    static QByteArray Wrap(const QString& strCallback, const QByteArray& body);
    // The header block for a body of nLength bytes.
    static QByteArray HeaderBlock(int nLength);
};
