/*
 * Builds the bytes of an answer from a response code. One table holds the code's text, default
 * message and success flag, and EntryOf is the one way into it, so the JSON builders and the small
 * getters agree. A full answer is made in order: a JSON body, then Wrap for a JSONP name, then
 * HeaderBlock with the length of the wrapped result. The HTTP status is 200 throughout, so a page
 * learns of a failure from the JSON alone.
 */
#include "ServerAnswer.h"

#include "CRequestInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// One row of kCodes. Rows are found by position, so a new EmResponseCode value needs its row at
// the same index. Two rows may share a code text: 0 and 10 both send "task_accept" and differ in
// their message.
struct CodeEntry
{
    const char* pszCode;
    const char* pszMessage;
    bool bSuccess;
};

// Indexed by EmResponseCode.
const CodeEntry kCodes[] = {
    {"task_accept", "Task be accepted.", true},
    {"param_invalid", "Param is invalid.", false},
    {"busyNow", "Is busy now.", false},
    {"waitting", "Request task is still waiting for scheduling.", false},
    {"running", "Print or print preview is still in progress.", false},
    {"print_window_open_failed", "Failed to start the print window.", false},
    {"printview_window_open_failed", "Failed to start the print preview window.", false},
    {"print_exception", "An exception occurred during printing.", false},
    {"printview_exception", "An exception occurred in the print preview.", false},
    {"print_cancel", "cancel a print job.", false},
    {"task_accept", "The test connection was successful.", true},
};

const CodeEntry& EntryOf(EmResponseCode emCode)
{
    const int nIndex = static_cast<int>(emCode);
    const int nCount = static_cast<int>(sizeof(kCodes) / sizeof(kCodes[0]));
    // A value outside the table, such as 11 with its eleven rows, is answered as param_invalid
    // instead of reading past the end.
    return kCodes[nIndex >= 0 && nIndex < nCount ? nIndex : RespParamInvalid];
}

QByteArray Serialise(const QJsonObject& obj)
{
    // Indented: members sorted by key, four blanks per level, a line feed at the end.
    return QJsonDocument(obj).toJson(QJsonDocument::Indented);
}

}  // namespace

QString CServerAnswer::GetResponseCode(EmResponseCode emCode)
{
    return QString::fromLatin1(EntryOf(emCode).pszCode);
}

QString CServerAnswer::DefaultMessage(EmResponseCode emCode)
{
    return QString::fromLatin1(EntryOf(emCode).pszMessage);
}

bool CServerAnswer::IsSuccess(EmResponseCode emCode)
{
    return EntryOf(emCode).bSuccess;
}

QString CServerAnswer::EndMessage(const CRequestInfo& info)
{
    // Both conditions must hold; any other state returns empty, which GetRespJSONByMode replaces
    // by the code's default message when it is passed on as strMsg.
    if (info.getStatus() != CRequestInfo::Failed || info.GetErrorId() != CRequestInfo::UnconfirmedPrintId())
        return QString();
    return QStringLiteral("The print may have been printed: whether the printer's queue received the whole document "
                          "could not be confirmed. Check the printer's queue before printing again.");
}

QByteArray CServerAnswer::GetRespJSONByMode(int nMode, EmResponseCode emCode, const QString& strTaskId,
                                            const QString& strMsg, const QString& strBatchId, bool bBusy)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("success"), IsSuccess(emCode));
    obj.insert(QStringLiteral("msg"), strMsg.isEmpty() ? DefaultMessage(emCode) : strMsg);
    obj.insert(QStringLiteral("code"), GetResponseCode(emCode));
    // Modes other than these three get no "content" member. Mode 0 with RespTaskAccept and an
    // empty strMsg gives success true, "Task be accepted.", "task_accept" and the taskId.
    if (nMode == ModePrint || nMode == ModePreview) {
        obj.insert(QStringLiteral("content"), QJsonObject{{QStringLiteral("taskId"), strTaskId}});
    } else if (nMode == ModeNewBatchId) {
        obj.insert(QStringLiteral("content"), QJsonObject{{QStringLiteral("batchId"), strBatchId},
                                                         {QStringLiteral("systemBusy"), bBusy}});
    }
    return Serialise(obj);
}

void CServerAnswer::GetErrorRespJSON(EmResponseCode emCode, const QString& strMsg, QByteArray& body)
{
    QJsonObject obj;
    // Fixed, not taken from the table: even RespTaskAccept is reported as a failure here. An empty
    // strMsg likewise gives the general text below, not the code's own message.
    obj.insert(QStringLiteral("success"), false);
    obj.insert(QStringLiteral("msg"), strMsg.isEmpty() ? QStringLiteral("Unknown mistake.") : strMsg);
    obj.insert(QStringLiteral("code"), GetResponseCode(emCode));
    body = Serialise(obj);
}

bool CServerAnswer::IsUsableCallback(const QString& strName)
{
    // One start character and up to 127 more: "jQuery.cb1" matches, while "1cb" and an empty name
    // do not. Dots are not checked further, so "a..b" matches as well.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$.]{0,127}$"));
    return kName.match(strName).hasMatch();
}

QByteArray CServerAnswer::Wrap(const QString& strCallback, const QByteArray& body)
{
    // An empty name means a plain JSON answer, which is also what a rejected callback name comes
    // to.
    if (strCallback.isEmpty())
        return body;
    return strCallback.toUtf8() + '(' + body + ')';
}

// nLength counts bytes after wrapping: a 20-byte body wrapped for "cb" is 2 + 1 + 20 + 1 = 24. The
// connection is announced as keep-alive, so the client finds the end of the body by this number;
// one too small cuts the answer, one too large leaves the client waiting.
QByteArray CServerAnswer::HeaderBlock(int nLength)
{
    return QByteArrayLiteral(
               "HTTP/1.1 200 OK\r\n"
               "Status: 200\r\n"
               "Server: vogPrintServer\r\n"
               "Access-Control-Allow-Origin: *\r\n"
               // Browsers look for "true" before letting a public page reach a local address.
               "Access-Control-Allow-Private-Network: true\r\n"
               "Access-Control-Allow-Headers: X-Test-Cors, Content-Type, Authorization, Content-Length, "
               "X-Requested-With, Accept, x-csrf-token, origin\r\n"
               "Content-Type: text/plain\r\n"
               "Connection: keep-alive\r\n"
               "Content-Length: ")
        + QByteArray::number(nLength) + QByteArrayLiteral("\r\n\r\n");
}
