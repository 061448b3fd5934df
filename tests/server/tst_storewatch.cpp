// The watch of the task store's writes: which changes in the store's folder
// it tells, writes that come together told once, and a write the kernel has
// reported but the watch has not told yet (a read of the store saw it before
// the event loop came to the report) found when asked at once.

#include "StoreWatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const int kWaitMs = 30000;
// Long enough for a change the watch would tell to be told.
const int kQuietMs = 200;
const QString kStore = QStringLiteral("vogPrinter.db");
const QString kJournal = QStringLiteral("vogPrinter.db-journal");

bool Append(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

}  // namespace

class TestStoreWatch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void changesAreToldOnce_data();
    void changesAreToldOnce();

private:
    QString PathOf(const QString& strName) const { return m_pFolder->filePath(strName); }
    // Makes the change the row names in the store's folder; false when it could not.
    bool Change(const QString& strChange);

    std::unique_ptr<QTemporaryDir> m_pFolder;
};

void TestStoreWatch::init()
{
    m_pFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pFolder->isValid());
    QVERIFY(Append(PathOf(kStore), "store"));
}

bool TestStoreWatch::Change(const QString& strChange)
{
    if (strChange == "store written")
        return Append(PathOf(kStore), "row");
    if (strChange == "transaction")   // as SQLite writes: journal made, store written, journal removed
        return Append(PathOf(kJournal), "journal") && Append(PathOf(kStore), "row") && QFile::remove(PathOf(kJournal));
    if (strChange == "store replaced")
        return Append(PathOf("new.db"), "new store")
               && std::rename(QFile::encodeName(PathOf("new.db")).constData(),
                              QFile::encodeName(PathOf(kStore)).constData()) == 0;
    if (strChange == "store removed")
        return QFile::remove(PathOf(kStore));
    return Append(PathOf("notes.txt"), "notes");
}

void TestStoreWatch::changesAreToldOnce_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("told");
    QTest::newRow("the store written") << "store written" << true;
    QTest::newRow("a transaction with its journal") << "transaction" << true;
    QTest::newRow("a new store file renamed into place") << "store replaced" << true;
    QTest::newRow("the store file removed") << "store removed" << true;
    QTest::newRow("another file of the folder written") << "other file" << false;
}

void TestStoreWatch::changesAreToldOnce()
{
    QFETCH(QString, change);
    QFETCH(bool, told);
    CStoreWatch watch;
    QString strError;
    QVERIFY2(watch.Start(PathOf(kStore), strError), qPrintable(strError));
    QSignalSpy changed(&watch, &CStoreWatch::changed);

    QVERIFY2(Change(change), "the change could not be made");
    // Asked before the event loop runs, as right after a read of the store
    // that saw the change: the kernel has reported it, the watch not told it.
    QCOMPARE(watch.HoldsUntoldWrite(), told);
    if (told)
        QVERIFY2(changed.wait(kWaitMs), "the change was never told");
    else
        QTest::qWait(kQuietMs);
    QTest::qWait(kQuietMs);
    QCOMPARE(changed.count(), told ? 1 : 0);
    QVERIFY(!watch.HoldsUntoldWrite());
}

QTEST_GUILESS_MAIN(TestStoreWatch)
#include "tst_storewatch.moc"
