// The service's budget of request bytes, driven through the shares its
// connections hold: what fits in the large part and in the reserve for small
// requests, and that every path gives back exactly what it took.

#include "RequestBudget.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A budget of 1 MiB: 896 KiB for any request, 128 KiB only for small ones.
const qint64 kLimit = 1 << 20;
const qint64 kLargePart = kLimit - kLimit / 8;
const qint64 kSmall = CRequestBudget::kSmallRequestBytes;

enum Action { Grow, LeaveReserve, Release };

struct Step
{
    int nShare;
    Action action;
    qint64 nBytes;   // Grow only
    bool bOk;        // what Grow and LeaveReserve answer
};

using Steps = QVector<Step>;

// Whether nothing is held: one share takes the whole large part and no byte
// more, and small shares take the whole reserve beside it and no byte more.
bool WholeBudgetFree(const std::shared_ptr<CRequestBudget>& pBudget)
{
    CBudgetShare large(pBudget);
    CBudgetShare small1(pBudget);
    CBudgetShare small2(pBudget);
    CBudgetShare oneMore(pBudget);
    return large.Grow(kLargePart) && !large.Grow(1) && small1.Grow(kSmall) && small2.Grow(kSmall)
        && !oneMore.Grow(1);
}

}  // namespace

Q_DECLARE_METATYPE(Steps)

class TestRequestBudget : public QObject
{
    Q_OBJECT
private slots:
    void sharesGiveBackAll_data();
    void sharesGiveBackAll();
};

void TestRequestBudget::sharesGiveBackAll_data()
{
    QTest::addColumn<Steps>("steps");   // on four shares, which then go

    QTest::newRow("small request released") << Steps{{0, Grow, 100, true}, {0, Release, 0, true}};
    QTest::newRow("small request gone unreleased") << Steps{{0, Grow, 100, true}};
    QTest::newRow("released twice") << Steps{{0, Grow, 100, true}, {0, Release, 0, true}, {0, Release, 0, true}};
    QTest::newRow("grows past the small size with all its bytes")
        << Steps{{0, Grow, kSmall, true}, {0, Grow, 1, true},
                 {1, Grow, kLargePart - kSmall, false}, {1, Grow, kLargePart - kSmall - 1, true}};
    QTest::newRow("refused grow takes nothing")
        << Steps{{0, Grow, kLargePart + 1, false}, {0, Grow, kLargePart, true}};
    QTest::newRow("large part full, the reserve only for small requests")
        << Steps{{0, Grow, kLargePart, true}, {1, Grow, kSmall + 1, false}, {2, Grow, kSmall, true},
                 {3, Grow, kSmall, true}, {3, Grow, 1, false}};
    QTest::newRow("leaving the reserve frees it")
        << Steps{{0, Grow, kLargePart - 100, true}, {1, Grow, 100, true}, {1, LeaveReserve, 0, true},
                 {2, Grow, kSmall, true}, {3, Grow, kSmall, true}, {1, Grow, 1, false}};
    QTest::newRow("leaving refused when the large part is full")
        << Steps{{0, Grow, kLargePart, true}, {1, Grow, 100, true}, {1, LeaveReserve, 0, false},
                 {1, Release, 0, true}};
}

void TestRequestBudget::sharesGiveBackAll()
{
    QFETCH(Steps, steps);

    const auto pBudget = std::make_shared<CRequestBudget>(kLimit);
    {
        std::vector<std::unique_ptr<CBudgetShare>> shares;
        for (int i = 0; i < 4; ++i)
            shares.push_back(std::make_unique<CBudgetShare>(pBudget));
        for (int i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            CBudgetShare& share = *shares[step.nShare];
            bool bOk = true;
            if (step.action == Grow)
                bOk = share.Grow(step.nBytes);
            else if (step.action == LeaveReserve)
                bOk = share.LeaveReserve();
            else
                share.Release();
            QVERIFY2(bOk == step.bOk, qPrintable(QStringLiteral("step %1").arg(i)));
        }
    }
    QVERIFY(WholeBudgetFree(pBudget));
}

QTEST_GUILESS_MAIN(TestRequestBudget)
#include "tst_requestbudget.moc"
