// Whether a PDF the engine wrote into a file came out whole, judged by its
// end alone: a real PDF of the engine, whole and cut at each place a full
// disk may cut it, with and without bytes past the part that counts.

#include "render/service/wholepdf.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// A page of text as the engine writes it.
QByteArray EnginePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("whole or cut"));
    painter.end();
    return buffer.data();
}

}  // namespace

class TestWholePdf : public QObject
{
    Q_OBJECT

private slots:
    void judgedByItsEnd_data();
    void judgedByItsEnd();
};

void TestWholePdf::judgedByItsEnd_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");   // the bytes that count; -1: the whole file
    QTest::addColumn<bool>("whole");

    const QByteArray pdf = EnginePdf();
    const int nStartxref = pdf.lastIndexOf("startxref");
    const int nEof = pdf.lastIndexOf("%%EOF");
    QByteArray elsewhere = pdf;
    elsewhere.replace(nStartxref, nEof - nStartxref, "startxref\n9\n");

    QTest::newRow("whole") << pdf << -1 << true;
    QTest::newRow("whole, more bytes after it") << pdf + QByteArray(4096, '\0') << pdf.size() << true;
    QTest::newRow("cut in half") << pdf.left(pdf.size() / 2) << -1 << false;
    QTest::newRow("cut before startxref") << pdf.left(nStartxref) << -1 << false;
    QTest::newRow("cut inside the offset") << pdf.left(nStartxref + 11) << -1 << false;
    // The offset is whole and names the xref table: only the end mark is missing.
    QTest::newRow("cut between the offset and %%EOF") << pdf.left(nEof) << -1 << false;
    QTest::newRow("cut inside %%EOF") << pdf.left(nEof + 3) << -1 << false;
    QTest::newRow("the offset names no xref table") << elsewhere << -1 << false;
    QTest::newRow("zeros where the file was cut") << pdf.left(nEof) + QByteArray(64, '\0') << -1 << false;
}

void TestWholePdf::judgedByItsEnd()
{
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(bool, whole);
    QVERIFY2(file.startsWith("%PDF-"), "the engine wrote no PDF");
    QTemporaryFile written;
    QVERIFY(written.open());
    QCOMPARE(written.write(file), qint64(file.size()));
    QVERIFY(written.flush());
    QCOMPARE(wholepdf::IsWhole(written.handle(), size < 0 ? file.size() : size), whole);
}

QTEST_MAIN(TestWholePdf)
#include "tst_wholepdf.moc"
