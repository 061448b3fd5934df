// Diagonal header painters: their lines, where each text goes, the split of
// texts into lines, the choice of painter, and a real raster.

#include "result/painter/CBiasPainter.h"
#include "recordingdevice.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// One cell to paint: the recording device and the font metrics that were in force, which stay 0
// until paintCell fills them in.
struct Run
{
    explicit Run(int nWidth, int nHeight) : device(nWidth, nHeight) {}
    RecordingDevice device;
    int nLineHeight = 0;
    int nAscent = 0;
};

std::vector<QString> toItems(const QStringList& items)
{
    return std::vector<QString>(items.begin(), items.end());
}

// Paints with the painter chosen for direction and items, as a cell would.
void paintCell(Run& run, int nDirection, const QStringList& items, QColor textColor = Qt::red)
{
    std::vector<QString> vecItems = toItems(items);
    std::unique_ptr<CBiasPainter> pPainter = makeBiasPainter(&nDirection, &vecItems);
    QVERIFY(pPainter);
    QPainter painter(&run.device);
    // The pen is blue while texts are red by default, so a line drawn in the text colour, or the
    // reverse, shows up in the recording.
    painter.setPen(Qt::blue);
    // Measured on the recording device itself, so the expected positions follow the font in use
    // instead of fixed pixel numbers.
    run.nLineHeight = painter.fontMetrics().height();
    run.nAscent = painter.fontMetrics().ascent();
    const QSize size(run.device.width(), run.device.height());
    pPainter->paint(painter, QRect(QPoint(0, 0), size), textColor);
}

// Texts in drawing order. Trimming drops the line feed that a piece of a split text keeps, so
// "a\n" compares as "a".
QStringList recordedTexts(Run& run)
{
    QStringList texts;
    for (const RecordedText& text : run.device.engine().m_texts)
        texts << text.strText.trimmed();
    return texts;
}

} // namespace

class TestBiasPainters : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void oneLineTextPlacement();
    void manyLineRotations();
    void textLines_data();
    void textLines();
    void onlyPresentTextsDrawn();
    void tinyCellDrawsLinesOnly();
    void split_data();
    void split();
    void painterChoice_data();
    void painterChoice();
    void rasterShowsLine();
};

// The vectors are compared element by element, so the order of drawing counts as well as the ends.
// The two-line cases are not exact mirror images: 24 at the right edge would mirror to 16, yet the
// bottom-left line ends at (100, 15).
void TestBiasPainters::lines_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("items");
    QTest::addColumn<QVector<QLine>>("expected");
    QTest::newRow("top-left, one line") << 0 << 2 << QVector<QLine>{QLine(0, 0, 100, 40)};
    QTest::newRow("bottom-left, one line") << 1 << 2 << QVector<QLine>{QLine(0, 40, 100, 0)};
    QTest::newRow("top-left, two lines")
        << 0 << 3 << QVector<QLine>{QLine(0, 0, 61, 39), QLine(0, 0, 99, 24)};
    QTest::newRow("bottom-left, two lines")
        << 1 << 3 << QVector<QLine>{QLine(0, 40, 61, 0), QLine(0, 40, 100, 15)};
    // Three lines cut the right angle into steps of 22.5 degrees. Measured from the left edge they
    // meet the bottom at 40 * tan: 16.57, 40 and 96.57, expected here as 16, 39 and 96.
    QTest::newRow("top-left, four sectors")
        << 0 << 4 << QVector<QLine>{QLine(0, 0, 16, 40), QLine(0, 0, 39, 40), QLine(0, 0, 96, 40)};
    QTest::newRow("bottom-left, four sectors")
        << 1 << 4 << QVector<QLine>{QLine(0, 40, 16, 0), QLine(0, 40, 39, 0), QLine(0, 40, 96, 0)};
}

void TestBiasPainters::lines()
{
    QFETCH(int, direction);
    QFETCH(int, items);
    QFETCH(QVector<QLine>, expected);
    Run run(100, 40);
    QStringList texts;
    for (int i = 0; i < items; ++i)
        texts << QString();
    paintCell(run, direction, texts);
    QCOMPARE(run.device.engine().m_lines, expected);
    QCOMPARE(run.device.engine().m_lineColor, QColor(Qt::blue));
}

void TestBiasPainters::oneLineTextPlacement()
{
    Run run(100, 40);
    paintCell(run, 0, {"A", "B"});
    const QVector<RecordedText>& texts = run.device.engine().m_texts;
    QCOMPARE(texts.size(), 2);
    // Text 1 goes first, into the lower-left triangle.
    QCOMPARE(texts[0].strText, QString("B"));
    QCOMPARE(texts[0].baseline.x(), 2.0);
    // Baseline less ascent is the top of the text. The rectangle's last row is 39, so a margin of
    // 2 leaves 37 for the bottom of the text; with a line height of 15 its top is expected at 22,
    // give or take a pixel.
    QVERIFY(qAbs(texts[0].baseline.y() - run.nAscent - (37 - run.nLineHeight)) <= 1);
    // The column where the diagonal from (0, 0) to (99, 39) has sunk by one line height: for 15
    // that is 1485 / 39 = 38. Text 0 starts 2 pixels further right, at 40.
    const int nDx = 99 * run.nLineHeight / 39;
    QCOMPARE(texts[1].strText, QString("A"));
    QCOMPARE(texts[1].baseline.x(), double(nDx + 2));
    QVERIFY(qAbs(texts[1].baseline.y() - run.nAscent - 2) <= 1);
    for (const RecordedText& text : texts)
        QCOMPARE(text.color, QColor(Qt::red));
}

void TestBiasPainters::manyLineRotations()
{
    Run run(100, 40);
    paintCell(run, 0, {"a", "b", "c", "d"});
    const QVector<RecordedText>& texts = run.device.engine().m_texts;
    QCOMPARE(recordedTexts(run), QStringList({"a", "b", "c", "d"}));
    // Four texts share 90 degrees, 22.5 each, and each runs along the middle of its sector: (k +
    // 0.5) * 22.5, so 33.75 for k = 1.
    const QVector<double> expected{11.25, 33.75, 56.25, 78.75};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(texts[i].dRotation - expected[i]) < 1e-6, qPrintable(QString::number(texts[i].dRotation)));
    Run bottom(100, 40);
    paintCell(bottom, 1, {"a", "b", "c", "d"});
    // From the bottom-left corner the angles count from the upward direction, which is -90 on a
    // device whose y axis points down: 11.25 - 90 = -78.75.
    QVERIFY(qAbs(bottom.device.engine().m_texts[0].dRotation - (11.25 - 90)) < 1e-6);
}

void TestBiasPainters::textLines_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("lineRoom");   // cell height in line heights
    QTest::addColumn<QStringList>("drawn");
    QTest::newRow("three lines in a tall cell") << 0 << 6 << QStringList({"a", "b", "c"});
    QTest::newRow("cap of two lines, bottom-left") << 1 << 2 << QStringList({"a", "b"});
}

void TestBiasPainters::textLines()
{
    QFETCH(int, direction);
    QFETCH(int, lineRoom);
    QFETCH(QStringList, drawn);
    int nLh = 0;
    {
        // The cell height depends on the line height, so that is measured first, on a device of
        // the same kind.
        Run probe(10, 10);
        QPainter painter(&probe.device);
        nLh = painter.fontMetrics().height();
    }
    // The extra pixel makes the rectangle's last row a full number of line heights: two lines of
    // 15 give height 31 and last row 30.
    Run run(300, lineRoom * nLh + 1);
    paintCell(run, direction, {"a\nb\nc", ""});
    QCOMPARE(recordedTexts(run), drawn);
    const QVector<RecordedText>& texts = run.device.engine().m_texts;
    for (int k = 1; k < texts.size(); ++k)
        QCOMPARE(texts[k].baseline.y() - texts[k - 1].baseline.y(), double(nLh));
}

void TestBiasPainters::onlyPresentTextsDrawn()
{
    Run middleEmpty(120, 60);
    paintCell(middleEmpty, 0, {"X", "", "Z"});
    QCOMPARE(recordedTexts(middleEmpty), QStringList({"X", "Z"}));

    // A one-line painter given one text draws its line and text 0 only.
    Run single(100, 40);
    int nDirection = 0;
    // makeBiasPainter gives no painter for a single item, so this one is constructed directly.
    std::vector<QString> items{"only"};
    CLeftTop1LinePainter painter1(&nDirection, &items);
    QPainter painter(&single.device);
    painter1.paint(painter, QRect(0, 0, 100, 40), Qt::red);
    painter.end();
    QCOMPARE(single.device.engine().m_lines.size(), 1);
    QCOMPARE(recordedTexts(single), QStringList({"only"}));

    Run empty(100, 40);
    paintCell(empty, 1, {"", ""});
    QVERIFY(empty.device.engine().m_texts.isEmpty());
}

void TestBiasPainters::tinyCellDrawsLinesOnly()
{
    for (int nDirection : {0, 1}) {
        // Two, three and five items bring in the one-line, two-line and many-line painters in
        // turn.
        for (int nItems : {2, 3, 5}) {
            Run run(100, 1);
            QStringList texts;
            for (int i = 0; i < nItems; ++i)
                texts << "t";
            paintCell(run, nDirection, texts);
            QVERIFY(run.device.engine().m_texts.isEmpty());
        }
    }
}

void TestBiasPainters::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<QStringList>("pieces");
    // An empty text gives no list at all, unlike the cap of zero below, which gives a list without
    // pieces.
    QTest::newRow("empty text") << "" << 3 << false << QStringList();
    // A piece keeps its line feed, and a feed at the end of the text starts no further piece.
    QTest::newRow("two lines") << "a\nb" << 5 << true << QStringList({"a\n", "b"});
    QTest::newRow("capped") << "a\nb\nc" << 2 << true << QStringList({"a\n", "b\n"});
    QTest::newRow("cap of zero") << "a" << 0 << true << QStringList();
    QTest::newRow("trailing feed") << "a\n" << 3 << true << QStringList({"a\n"});
    QTest::newRow("long line is not cut") << "a very long header text" << 1 << true
                                          << QStringList({"a very long header text"});
}

void TestBiasPainters::split()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(bool, hasList);
    QFETCH(QStringList, pieces);
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter painter(&image);
    auto pPieces = CBiasPainterHelper::splitStringInLines(painter, text, maxLines, 1, 1);
    QCOMPARE(bool(pPieces), hasList);
    if (!pPieces)
        return;
    QStringList got;
    for (const std::wstring& piece : *pPieces)
        got << QString::fromStdWString(piece);
    QCOMPARE(got, pieces);
}

void TestBiasPainters::painterChoice_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("painter");
    // Two items mean one line and three mean two; the rows with 4 and 7 go to the many-line
    // classes. An empty name stands for no painter.
    QTest::newRow("0, 2") << 0 << 2 << "CLeftTop1LinePainter";
    QTest::newRow("0, 3") << 0 << 3 << "CLeftTop2LinePainter";
    QTest::newRow("0, 7") << 0 << 7 << "CLeftTopMultLinePainter";
    QTest::newRow("1, 2") << 1 << 2 << "CLeftBottom1LinePainter";
    QTest::newRow("1, 3") << 1 << 3 << "CLeftBottom2LinePainter";
    QTest::newRow("1, 4") << 1 << 4 << "CLeftBottomMultLinePainter";
    QTest::newRow("one item") << 0 << 1 << "";
    QTest::newRow("direction 2") << 2 << 2 << "";
}

void TestBiasPainters::painterChoice()
{
    QFETCH(int, direction);
    QFETCH(int, items);
    QFETCH(QString, painter);
    std::vector<QString> vecItems(static_cast<size_t>(items));
    std::unique_ptr<CBiasPainter> pPainter = makeBiasPainter(&direction, &vecItems);
    QString strName;
    // A null painter fails every cast and leaves the name empty. The checks are not chained by
    // else, so if one class derived from another the last match would win.
    if (dynamic_cast<CLeftTop1LinePainter*>(pPainter.get())) strName = "CLeftTop1LinePainter";
    if (dynamic_cast<CLeftTop2LinePainter*>(pPainter.get())) strName = "CLeftTop2LinePainter";
    if (dynamic_cast<CLeftTopMultLinePainter*>(pPainter.get())) strName = "CLeftTopMultLinePainter";
    if (dynamic_cast<CLeftBottom1LinePainter*>(pPainter.get())) strName = "CLeftBottom1LinePainter";
    if (dynamic_cast<CLeftBottom2LinePainter*>(pPainter.get())) strName = "CLeftBottom2LinePainter";
    if (dynamic_cast<CLeftBottomMultLinePainter*>(pPainter.get())) strName = "CLeftBottomMultLinePainter";
    QCOMPARE(strName, painter);
    // getLineNumber gives the count of items, not of drawn lines: 3 for a two-line painter.
    if (pPainter)
        QCOMPARE(pPainter->getLineNumber(), items);
}

void TestBiasPainters::rasterShowsLine()
{
    QImage image(100, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    int nDirection = 0;
    std::vector<QString> items{"Month", "Region"};
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setRenderHint(QPainter::Antialiasing);
        makeBiasPainter(&nDirection, &items)->paint(painter, QRect(0, 0, 99, 39), Qt::black);
    }
    image.save(QDir::temp().filePath("bias.png"));
    // At x = 50 the diagonal passes close to y = 20. Antialiasing spreads it over neighbouring
    // pixels, so a gray below 160 is enough and pure black is not asked for.
    QVERIFY(qGray(image.pixel(50, 20)) < 160);
    // Inside each triangle, clear of the line and of the texts.
    QCOMPARE(image.pixel(5, 5), QColor(Qt::white).rgb());
    QCOMPARE(image.pixel(95, 35), QColor(Qt::white).rgb());
}

QTEST_MAIN(TestBiasPainters)
#include "tst_biaspainters.moc"
