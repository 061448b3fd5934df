// Fuzz target "request": what a page sends to the print service, read by the
// service's own connection class from a real socket, then taken apart and
// answered by the service's own router (head checks, GET and POST forms,
// JSONP name, percent decoding, the request JSON, the dispatch by mode).
//
// The connection reads from one end of a local socket pair; the target writes
// the input into the other end, as a page would, and reads the answer back.
// No listener and no network are involved.
//
// The first byte of an input tells how the rest arrives:
//   bits 0-1  in 1 to 4 chunks of equal size, each read by the service apart
//             (the empty line that ends the head may fall between two)
//   bit 2     the page keeps its side open after sending, so a chunked
//             body ends at the service's pause and a request short of its
//             end is still waited for; else it closes
//   bits 3-4  the service's request budget: 8 KiB, 64 KiB, 1 MiB or the
//             default, so the refusals of the size limits are reached by
//             small inputs
// The rest is the bytes the page sends.
//
// Checked on every input: the answer is one header block whose
// Content-Length is the body's length, the body is JSON, wrapped only in a
// plain JSONP name; the connection frees itself once the page has gone, and
// gives back every byte of the request budget it took.

#include "fuzztarget.h"

#include "RequestBudget.h"
#include "RequestConnection.h"
#include "RequestRouter.h"
#include "RequestText.h"
#include "ServerAnswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Larger requests only repeat what the budget choices reach with small ones.
const size_t kMaxRequestInputBytes = 256 * 1024;
const qint64 kBudgets[] = {8 * 1024, 64 * 1024, 1024 * 1024, CRequestBudget::kDefaultMiB << 20};
// How long a page that keeps its side open waits for an answer: past the
// service's pause, far below its deadline.
const int kOpenWaitMs = 4 * CRequestConnection::kPauseMs;
// How long the service may take to free a connection whose page has gone.
const int kFreeWaitMs = 2000;

[[noreturn]] void Fail(const char* szWhat)
{
    std::fprintf(stderr, "request: %s\n", szWhat);
    std::abort();
}

// The service behind the router, without its window, store and print
// clients: nobody is asked about a page, and a request that would store a
// task or read one is answered at once as accepted.
class StandInService : public RequestRouter::Service
{
public:
    bool IsBusy() const override { return false; }
    bool CanAskUser() const override { return false; }
    void AskAboutOrigin(CRequestConnection*, const QString&, const QString&) override
    {
        Fail("the user was asked about a page although nobody can be asked");
    }
    void BeginSyncRequest(CRequestConnection* pConnection, const QString&, const QString&, int nMode,
                          const QString&) override
    {
        Accept(pConnection, nMode);
    }
    void ProcASyncReadReqPara(CRequestConnection* pConnection, const QString&, const QString&, int nMode,
                              const QString&) override
    {
        Accept(pConnection, nMode);
    }
    void ProcASyncTaskStatusQuery(CRequestConnection* pConnection, const QString&, int nMode) override
    {
        Accept(pConnection, nMode);
    }
    void ProcPrintBatchId(CRequestConnection* pConnection, int nMode) override { Accept(pConnection, nMode); }

private:
    static void Accept(CRequestConnection* pConnection, int nMode)
    {
        WriteHttpResponse(nMode, pConnection, RespTaskAccept, QString(), QString(), QString(), false);
    }
};

// The connection's signals go to the service's own router, as the window hands them on.
void Route(CRequestConnection* pConnection, RequestRouter& router)
{
    QObject::connect(pConnection, &CRequestConnection::headReceived, pConnection,
                     [&router](CRequestConnection* pFrom) { router.HeadReceived(pFrom); });
    QObject::connect(pConnection, &CRequestConnection::received, pConnection,
                     [&router](CRequestConnection* pFrom) { router.Received(pFrom); });
    QObject::connect(pConnection, &CRequestConnection::failed, pConnection,
                     [&router](CRequestConnection* pFrom, const QString& strMessage) {
                         router.Failed(pFrom, strMessage);
                     });
}

// Runs the event loop for up to nMs, or until done() turns true.
template <typename Done>
void ProcessUntil(int nMs, Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < nMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool WriteAll(int fd, const char* pData, qint64 nSize)
{
    while (nSize > 0) {
        // No SIGPIPE when the service has already closed its side.
        const ssize_t nWritten = ::send(fd, pData, static_cast<size_t>(nSize), MSG_NOSIGNAL);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;   // the service has closed its side
        pData += nWritten;
        nSize -= nWritten;
    }
    return true;
}

int Unread(int fd)
{
    int nBytes = 0;
    return ::ioctl(fd, FIONREAD, &nBytes) == 0 ? nBytes : 0;
}

// What has arrived on the page's side so far; true once the service closed.
bool ReadAnswer(int fd, QByteArray& answer)
{
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t nRead = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (nRead > 0) {
            answer.append(buffer, static_cast<int>(nRead));
            continue;
        }
        if (nRead == 0)
            return true;
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    }
}

void CheckAnswer(const QByteArray& answer)
{
    if (answer.isEmpty())
        return;   // the page went before its answer
    const int nHeadEnd = CRequestText::HeadEnd(answer);
    if (nHeadEnd < 0)
        Fail("the answer has no complete header block");
    QString strLength;
    if (!CRequestText::HeaderValue(QString::fromLatin1(answer.left(nHeadEnd)), QStringLiteral("Content-Length"),
                                   strLength)
        || strLength.toLongLong() != answer.size() - nHeadEnd)
        Fail("the answer's Content-Length is not its body's length");
    QByteArray body = answer.mid(nHeadEnd);
    if (body.isEmpty())
        return;   // a preflight's answer
    if (!body.startsWith('{')) {
        const int nOpen = body.indexOf('(');
        if (nOpen <= 0 || !body.endsWith(')') || !CServerAnswer::IsUsableCallback(QString::fromUtf8(body.left(nOpen))))
            Fail("the answer is wrapped in something other than a plain JSONP name");
        body = body.mid(nOpen + 1, body.size() - nOpen - 2);
    }
    QJsonParseError error;
    if (!QJsonDocument::fromJson(body, &error).isObject())
        Fail("the answer's body is no JSON object");
}

// True when nothing of the budget is held: all of it can be taken again, the
// large part and the small-request reserve.
bool BudgetIsFree(const std::shared_ptr<CRequestBudget>& pBudget)
{
    const qint64 nReserve = pBudget->Limit() / 8;
    CBudgetShare large(pBudget);
    if (!large.Grow(pBudget->Limit() - nReserve))
        return false;
    // The reserve goes to small requests only, each of at most the small size.
    std::vector<std::unique_ptr<CBudgetShare>> smalls;
    for (qint64 nLeft = nReserve; nLeft > 0; nLeft -= CRequestBudget::kSmallRequestBytes) {
        smalls.push_back(std::make_unique<CBudgetShare>(pBudget));
        if (!smalls.back()->Grow(qMin(nLeft, CRequestBudget::kSmallRequestBytes)))
            return false;
    }
    return true;
}

}  // namespace

VOG_FUZZ_TARGET(request)(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxRequestInputBytes)
        return 0;
    vog::fuzz::EnsureApplication();
    const int nChunks = 1 + (data[0] & 3);
    const bool bKeepOpen = (data[0] & 4) != 0;
    const auto pBudget = std::make_shared<CRequestBudget>(kBudgets[(data[0] >> 3) & 3]);
    const char* pRequest = reinterpret_cast<const char*>(data) + 1;
    const qint64 nRequest = static_cast<qint64>(size) - 1;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        Fail("no socket pair");
    const int fdPage = fds[1];
    auto* pSocket = new QTcpSocket;
    if (!pSocket->setSocketDescriptor(fds[0]))
        Fail("the service's end of the socket pair cannot be used");
    StandInService service;
    RequestRouter router(service);
    QPointer<CRequestConnection> pConnection = new CRequestConnection(pSocket, pBudget, nullptr);
    Route(pConnection, router);
    pConnection->Start();

    QByteArray answer;
    bool bServiceClosed = false;
    // Each chunk is read by the service before the next is sent.
    for (int i = 0; i < nChunks && !bServiceClosed; ++i) {
        const qint64 nFrom = nRequest * i / nChunks;
        const qint64 nTo = nRequest * (i + 1) / nChunks;
        if (!WriteAll(fdPage, pRequest + nFrom, nTo - nFrom))
            break;
        ProcessUntil(kFreeWaitMs, [&] { return !pConnection || Unread(fds[0]) == 0; });
        bServiceClosed = ReadAnswer(fdPage, answer);
    }
    if (bKeepOpen)
        ProcessUntil(kOpenWaitMs, [&] { return (bServiceClosed = bServiceClosed || ReadAnswer(fdPage, answer)); });
    // The page goes: half-closed first, so that an answer still on its way arrives.
    ::shutdown(fdPage, SHUT_WR);
    ProcessUntil(kFreeWaitMs, [&] {
        bServiceClosed = bServiceClosed || ReadAnswer(fdPage, answer);
        return bServiceClosed && !pConnection;
    });
    ::close(fdPage);
    ProcessUntil(kFreeWaitMs, [&] { return !pConnection; });
    if (pConnection)
        Fail("the connection was not freed after its page had gone");
    CheckAnswer(answer);
    if (!BudgetIsFree(pBudget))
        Fail("the connection did not give back all of the request budget");
    return 0;
}
