// The watch that keeps a running copy's lock at its name: each way a name is
// moved away is told by the kernel's report at once, not at the look every
// few seconds (in which a second copy could start beside the first).

#include "qtsingleapplication/InstanceWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

const int kWaitMs = 30000;
// Beyond every wait of the test: only a report can tell.
const int kNoLookMs = 10 * 60 * 1000;

using Move = std::function<bool(const QString& strFolder, const QString& strFile)>;

}  // namespace

Q_DECLARE_METATYPE(Move)

class TestInstanceWatch : public QObject
{
    Q_OBJECT

private slots:
    void movedNameIsTold_data();
    void movedNameIsTold();
};

void TestInstanceWatch::movedNameIsTold_data()
{
    QTest::addColumn<Move>("move");
    QTest::newRow("the file renamed") << Move([](const QString&, const QString& strFile) {
        return QFile::rename(strFile, strFile + ".old");
    });
    QTest::newRow("the file removed") << Move([](const QString&, const QString& strFile) { return QFile::remove(strFile); });
    QTest::newRow("the file given other modes") << Move([](const QString&, const QString& strFile) {
        return QFile::setPermissions(strFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    });
    QTest::newRow("its folder set aside") << Move([](const QString& strFolder, const QString&) {
        return QDir().rename(strFolder, strFolder + ".aside");
    });
    QTest::newRow("its folder removed") << Move([](const QString& strFolder, const QString&) {
        return QDir(strFolder).removeRecursively();
    });
}

void TestInstanceWatch::movedNameIsTold()
{
    QFETCH(Move, move);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString strFolder = home.filePath(QStringLiteral(".vogprint"));
    const QString strFile = strFolder + QStringLiteral("/lock");
    QVERIFY(QDir().mkpath(strFolder));
    QFile lock(strFile);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();

    InstanceWatch watch;
    watch.SetLookMs(kNoLookMs);
    QSignalSpy told(&watch, &InstanceWatch::mayHaveMoved);
    watch.Watch(strFile);
    QVERIFY(move(strFolder, strFile));
    QVERIFY2(told.wait(kWaitMs), "the move was not told");
}

QTEST_GUILESS_MAIN(TestInstanceWatch)
#include "tst_instancewatch.moc"
