// The task store under load from many processes while every core is busy: no
// status update may be lost and no statement may meet a locked file.
// The ordinary run uses a short form; VOG_STORE_STRESS=long runs the full form
// (8 updaters x 500 updates, 2 list readers).

#include "storeload.h"
#include "testsupport.h"

#include <QtTest>

class TestStoreStress : public QObject
{
    Q_OBJECT

private slots:
    void concurrentProcessesLoseNoUpdate();
};

void TestStoreStress::concurrentProcessesLoseNoUpdate()
{
    StoreLoadForm form;
    if (qgetenv("VOG_STORE_STRESS") != "long") {
        form.nUpdatesEach = 40;
        form.nTimeLimitMs = 50000;
    }

    StoreLoad load(VogTest::SiblingProgram(QStringLiteral("storeworker")));
    StoreLoadResult result;
    QString strError;
    const bool bRan = load.Run(form, result, strError);
    QVERIFY2(!result.workerErrors.contains("database is locked"), result.workerErrors.constData());
    QVERIFY2(!result.workerErrors.contains("task store busy"), result.workerErrors.constData());
    QVERIFY2(bRan, qPrintable(strError + QLatin1Char('\n') + QString::fromUtf8(result.workerErrors)));
    QCOMPARE(result.nLostUpdates, 0);
    QVERIFY(result.nReaderCalls > 0);
}

QTEST_GUILESS_MAIN(TestStoreStress)
#include "tst_storestress.moc"
