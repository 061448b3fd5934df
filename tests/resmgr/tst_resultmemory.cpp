// Memory of a result download whose envelope claims a huge size: it fails at
// once in a child process whose peak resident memory stays small.

#include "FixtureServer.h"
#include "resmgrtestutil.h"
#include "testsupport.h"

#include <QProcess>
#include <QtTest>

using VogTest::FixtureAnswer;
using VogTest::FixtureServer;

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
    const QString strHex = ResMgrTest::PackedHex("<Meta/>");
    QVERIFY2(server.SetAnswer("/qjServlet",
                              FixtureAnswer::Status(200, ResMgrTest::Envelope(uzl, QString::number(strHex.size() / 2),
                                                                              strHex),
                                                    "text/xml"),
                              strError),
             qPrintable(strError));

    QProcess child;
    child.start(VogTest::SiblingProgram("resultfetch"), {QString::number(server.Port())});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(child.exitCode(), 1);
    QCOMPARE(lines.value(0), expected);
    QVERIFY2(lines.value(1).startsWith("peak-rss-kb="), qPrintable(lines.join('|')));
    const long nPeakKb = lines.value(1).mid(12).toLong();
    qInfo().noquote() << "child" << lines.value(1);
    QVERIFY2(nPeakKb > 0, qPrintable(lines.value(1)));
    QVERIFY2(nPeakKb < 100 * 1024, qPrintable(lines.value(1)));
    QCOMPARE(server.Requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestResultMemory)
#include "tst_resultmemory.moc"
