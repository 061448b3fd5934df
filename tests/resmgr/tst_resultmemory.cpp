// Memory of a result download whose envelope claims a huge size: it fails at
// once in a child process whose peak resident memory, as the kernel counts it,
// stays small.

#include "FixtureServer.h"
#include "resmgrtestutil.h"
#include "measuredrun.h"
#include "testsupport.h"

#include <QtTest>

using VogTest::FixtureAnswer;
using VogTest::FixtureServer;

// The test plays the server and runs the download in a separate program, because peak memory is
// counted per process: measured in this one, the server and QtTest would be part of the figure.
class TestResultMemory : public QObject
{
    Q_OBJECT

private slots:
    void hugeClaimFailsSmall_data();
    void hugeClaimFailsSmall();
};

void TestResultMemory::hugeClaimFailsSmall_data()
{
    QTest::addColumn<QString>("uzl");
    QTest::addColumn<QString>("expected");

    // Both claims lie above the 536870912 byte limit, and 4294967295 is 2^32 - 1. They must be
    // refused on the claim alone, before a buffer of that size is filled.
    QTest::newRow("2 GiB") << "2147483648"
                           << "error=Invalid Uncompressed Size: UZL is 2147483648, the limit is 536870912 bytes.";
    QTest::newRow("4 GiB - 1, the largest size prefix")
        << "4294967295" << "error=Invalid Uncompressed Size: UZL is 4294967295, the limit is 536870912 bytes.";
}

void TestResultMemory::hugeClaimFailsSmall()
{
    QFETCH(QString, uzl);
    QFETCH(QString, expected);

    FixtureServer server;
    QString strError;
    QVERIFY2(server.Start(strError), qPrintable(strError));
    // The data is tiny and ZL matches it, so UZL is the only thing wrong with the envelope.
    const QString strHex = ResMgrTest::PackedHex("<Meta/>");
    QVERIFY2(server.SetAnswer("/qjServlet",
                              FixtureAnswer::Status(200, ResMgrTest::Envelope(uzl, QString::number(strHex.size() / 2),
                                                                              strHex),
                                                    "text/xml"),
                              strError),
             qPrintable(strError));

    VogTest::MeasuredRun run;
    QVERIFY2(VogTest::RunMeasured(VogTest::SiblingProgram("resultfetch"), {QString::number(server.Port())},
                                  VogTest::WithoutFreedMemoryQuarantine(QProcessEnvironment::systemEnvironment()),
                                  VogTest::HungProgramMs(), run, strError),
             qPrintable(strError));
    // Exit code 1 without a signal means the child reported the failure itself; a crash or a hang
    // would otherwise pass for a refusal.
    QVERIFY2(!run.bTimedOut && run.nSignal == 0 && run.nExitCode == 1, qPrintable(run.Describe()));
    const QStringList lines = QString::fromUtf8(run.output).split('\n', Qt::SkipEmptyParts);
    // Compares whole lines, so additional text around the message fails.
    QVERIFY2(lines.contains(expected), qPrintable(run.Describe()));
    qInfo().noquote() << "child peak" << run.nPeakKiB << "KiB";
    // The bound is 100 MiB, far below the 2 GiB claimed. A peak of 0 would mean nothing was
    // measured, so it fails too.
    QVERIFY2(run.nPeakKiB > 0 && run.nPeakKiB < 100 * 1024, qPrintable(QString::number(run.nPeakKiB)));
    // Proves that the child got as far as the download.
    QCOMPARE(server.Requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestResultMemory)
#include "tst_resultmemory.moc"
