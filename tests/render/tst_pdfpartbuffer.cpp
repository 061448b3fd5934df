// The memory the parts of a threaded export hold together: a part takes it as
// it grows and gives it back once, when it goes to a file or when it is
// released after the join, so nothing is held once the parts are gone.

#include "render/service/pdfpartbuffer.h"

#include <QTemporaryDir>
#include <QtTest>

class TestPdfPartBuffer : public QObject
{
    Q_OBJECT

private slots:
    void memoryGivenBackOnce_data();
    void memoryGivenBackOnce();
};

void TestPdfPartBuffer::memoryGivenBackOnce_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("bytes");    // the part writes
    QTest::addColumn<bool>("taken");   // false: the run failed before the part was taken
    QTest::addColumn<bool>("onDisk");

    const qint64 nMiB = 1 << 20;
    QTest::newRow("in memory") << 8 * nMiB << 3 * 1000 * 1000 << true << false;
    QTest::newRow("in memory, never taken") << 8 * nMiB << 3 * 1000 * 1000 << false << false;
    // The part held memory of the limit before it outgrew it.
    QTest::newRow("past the limit") << 3 * nMiB / 2 << 3 * 1000 * 1000 << true << true;
    QTest::newRow("past the limit, never taken") << 3 * nMiB / 2 << 3 * 1000 * 1000 << false << true;
}

void TestPdfPartBuffer::memoryGivenBackOnce()
{
    QFETCH(qint64, limit);
    QFETCH(int, bytes);
    QFETCH(bool, taken);
    QFETCH(bool, onDisk);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray written;
    for (int i = 0; written.size() < bytes; ++i)
        written += QByteArray::number(i) + ' ';
    written.truncate(bytes);

    PartMemory memory(limit);
    QByteArray part;
    std::shared_ptr<void> storage;
    qint64 nHeldByPart = 0;
    {
        PdfPartBuffer buffer(memory, folder.path());
        // In pieces, as the engine writes.
        for (int nAt = 0; nAt < written.size(); nAt += 4000)
            QCOMPARE(buffer.write(written.mid(nAt, 4000)), qint64(written.mid(nAt, 4000).size()));
        QCOMPARE(buffer.onDisk(), onDisk);
        QVERIFY2(onDisk ? memory.held() == 0 : memory.held() >= bytes,
                 qPrintable(QStringLiteral("%1 bytes held for a part of %2").arg(memory.held()).arg(bytes)));
        nHeldByPart = memory.held();
        if (taken) {
            QString strError;
            QVERIFY2(buffer.Take(part, storage, strError), qPrintable(strError));
        }
    }
    // The taken part keeps its memory until it is released after the join.
    QCOMPARE(memory.held(), taken ? nHeldByPart : 0);
    if (taken)
        QVERIFY(part == written);
    part = QByteArray();
    storage.reset();
    QCOMPARE(memory.held(), qint64(0));
}

QTEST_GUILESS_MAIN(TestPdfPartBuffer)
#include "tst_pdfpartbuffer.moc"
