// The UTF-8 text device: a chunk passed on unchanged must be exactly what
// decoding and encoding it again gives, and the whole text read through the
// device is the file's text up to its first zero byte, however the file's
// blocks cut its characters.

#include "result/Utf8TextDevice.h"

#include <QBuffer>
#include <QtTest>

// Checks the device from two sides: the static ReencodesUnchanged on single chunks, and whole
// reads through a QBuffer held against what QString::fromUtf8 followed by toUtf8 makes of the same
// bytes. Each _data slot fills a table and Qt Test runs the slot of the matching name once per
// row. The block size is an argument of the device, so blocks of a few bytes put an edge inside a
// character without large inputs.
class TestUtf8TextDevice : public QObject
{
    Q_OBJECT

private slots:
    void unchangedOnlyWhenReencodingKeepsBytes_data();
    void unchangedOnlyWhenReencodingKeepsBytes();
    void readsTheTextUpToZero_data();
    void readsTheTextUpToZero();
    void blocksDecodeAsTheWhole_data();
    void blocksDecodeAsTheWhole();

private:
    static QByteArray ReadThrough(QByteArray bytes, int nBlockBytes);
};

// A failed open comes back as a text, so the caller's comparison fails and shows the reason. The
// buffer is declared before the device that reads from it and so outlives it.
QByteArray TestUtf8TextDevice::ReadThrough(QByteArray bytes, int nBlockBytes)
{
    QBuffer file(&bytes);
    if (!file.open(QIODevice::ReadOnly))
        return "the buffer did not open";
    Utf8TextDevice device(file, nBlockBytes);
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so the reads below
    // reach the device directly.
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return "the device did not open";
    QByteArray read;
    char buffer[8192];
    qint64 nRead = 0;
    // Both the end (0) and an error (-1) stop the loop; an error shows only as a text that is too
    // short.
    while ((nRead = device.read(buffer, sizeof buffer)) > 0)
        read.append(buffer, static_cast<int>(nRead));
    return read;
}

void TestUtf8TextDevice::unchangedOnlyWhenReencodingKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("ASCII") << QByteArray("<Row Index=\"1\">12345678901234567</Row>") << true;
    QTest::newRow("Chinese") << QByteArray("数据 1") << true;
    QTest::newRow("four bytes") << QByteArray("a\xF0\x9F\x98\x80") << true;
    QTest::newRow("highest code point") << QByteArray("a\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("non-character kept") << QByteArray("a\xEF\xBF\xBE") << true;
    QTest::newRow("byte order mark inside") << QByteArray("a\xEF\xBB\xBF") << true;
    // Decoding drops a mark at the very start, so encoding gives back three bytes fewer; the row
    // above has the same mark after an "a", where it stays.
    QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBF<a/>") << false;
    QTest::newRow("cut sequence") << QByteArray("abc\xE6\x95") << false;
    QTest::newRow("lone continuation") << QByteArray("12345678\x80") << false;
    // C0 AF would decode to 0x2F, a slash that has a one-byte form; the next row spells the same
    // slash in three bytes.
    QTest::newRow("overlong") << QByteArray("a\xC0\xAF") << false;
    QTest::newRow("overlong three") << QByteArray("a\xE0\x80\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80") << false;
    // F4 90 80 80 works out to 0x110000, one past the highest code point accepted above.
    QTest::newRow("beyond U+10FFFF") << QByteArray("a\xF4\x90\x80\x80") << false;
    QTest::newRow("invalid lead") << QByteArray("a\xFF") << false;
}

void TestUtf8TextDevice::unchangedOnlyWhenReencodingKeepsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unchanged);
    QCOMPARE(Utf8TextDevice::ReencodesUnchanged(bytes.constData(), bytes.size()), unchanged);
    if (unchanged)
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
}

void TestUtf8TextDevice::readsTheTextUpToZero_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The unit has 14 bytes and one fault: F0 announces four bytes but "<" follows. E6 95 80
    // before it is a whole character.
    const QByteArray chunk = QByteArray("数据a\xE6\x95\x80\xF0<b>").repeated(300000);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("valid, several chunks") << QByteArray("数据").repeated(400000);
    QTest::newRow("faults over chunk boundaries") << chunk;
    // The length is given because the constructor would otherwise stop at the zero; the expected
    // text is "ab".
    QTest::newRow("zero byte") << QByteArray("ab\0cd", 5);
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<a>x</a>");
    QTest::newRow("cut at the end") << QByteArray("abc\xE6\x95");
}

void TestUtf8TextDevice::readsTheTextUpToZero()
{
    QFETCH(QByteArray, bytes);
    const int nZero = bytes.indexOf('\0');
    QCOMPARE(ReadThrough(bytes, Utf8TextDevice::kBlockBytes),
             QString::fromUtf8(nZero < 0 ? bytes : bytes.left(nZero)).toUtf8());
}

// A character of each length (a byte order mark inside the text among them)
// starting at each place around the end of the first block: ending at the
// edge, straddling it, or starting the next block.
void TestUtf8TextDevice::blocksDecodeAsTheWhole_data()
{
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<QByteArray>("bytes");
    const QVector<QPair<const char*, QByteArray>> characters{
        {"U+FEFF", "\xEF\xBB\xBF"},
        {"two bytes", "\xC3\xA9"},
        {"three bytes", "\xE6\x95\xB0"},
        {"four bytes", "\xF0\x9F\x98\x80"},
        {"cut sequence", "\xE6\x95"},
    };
    for (const int nBlockBytes : {5, 8, Utf8TextDevice::kBlockBytes}) {
        for (const auto& character : characters) {
            for (int nFromEdge = -4; nFromEdge <= 1; ++nFromEdge) {
                // With block 5 the earliest start is 5 - 4 = 1, so in these rows the mark never
                // stands first, where it would be dropped.
                const int nAt = nBlockBytes + nFromEdge;   // where the character starts
                const QByteArray bytes = QByteArray(nAt, 'a') + character.second + "<b/>";
                QTest::addRow("%s at edge%+d, block %d", character.first, nFromEdge, nBlockBytes)
                    << nBlockBytes << bytes;
            }
        }
        const QByteArray mark("\xEF\xBB\xBF");
        // The first mark ends exactly at the first edge and the second opens the next block, where
        // it must be kept.
        QTest::addRow("marks on every block edge, block %d", nBlockBytes)
            << nBlockBytes << (QByteArray(nBlockBytes - 3, 'a') + mark.repeated(2 * nBlockBytes));
        QTest::addRow("two marks at the start, block %d", nBlockBytes)
            << nBlockBytes << (mark + mark + "<a/>");
    }
    // The mark is spread over three blocks and still has to be recognised as the leading one: the
    // expected text is empty.
    QTest::addRow("only a mark, block 1") << 1 << QByteArray("\xEF\xBB\xBF");
    QTest::addRow("mark at the start, block 2") << 2 << QByteArray("\xEF\xBB\xBF<a>\xEF\xBB\xBF</a>");
}

// The text decoded whole drops only the byte order mark at the very start.
void TestUtf8TextDevice::blocksDecodeAsTheWhole()
{
    QFETCH(int, blockBytes);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ReadThrough(bytes, blockBytes), QString::fromUtf8(bytes).toUtf8());
}

QTEST_GUILESS_MAIN(TestUtf8TextDevice)
#include "tst_utf8textdevice.moc"
