#pragma once
// DeadlineWatch: the watchdog of a test of a deadline. The test runs its call
// through Run(); when the call has not returned a margin after the deadline
// under test, the watchdog stops the fixture server the call talks to, so the
// connection closes and the call returns. The test then fails at once with
// Failure(), which names the deadline, instead of hanging until the test
// program's time limit when the deadline is broken.
//
//   VogTest::DeadlineWatch watch(server, QStringLiteral("download deadline"), 3000);
//   watch.Run([&] { bOk = http.Get(strUrl, answer, strError, QString()); });
//   QVERIFY2(!watch.Fired(), qPrintable(watch.Failure()));
//
// The server is stopped by its process id from a thread of the watchdog's own,
// so a call blocked in any kind of wait (a local event loop, a child process)
// is reached. A call that does not return even without its server still hangs.

#include <QString>

#include <atomic>
#include <functional>

namespace VogTest {

class FixtureServer;

class DeadlineWatch
{
public:
    // Long enough that a call ended by its deadline on a loaded machine running
    // a sanitizer build is never cut short.
    static constexpr int kMarginMs = 5000;

    // nMarginMs: past the deadline; more where the call does other work first
    // (a whole client run before the download that trickles).
    DeadlineWatch(const FixtureServer& server, const QString& strDeadline, int nDeadlineMs,
                  int nMarginMs = kMarginMs);
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    void Run(const std::function<void()>& call);
    // Whether the watchdog had to end the call.
    bool Fired() const { return m_bFired; }
    // "the download deadline of 3 s did not end the call; ..."
    QString Failure() const;

private:
    const qint64 m_nServerPid;
    const QString m_strDeadline;
    const int m_nDeadlineMs;
    const int m_nMarginMs;
    std::atomic<bool> m_bFired{false};
};

}  // namespace VogTest
