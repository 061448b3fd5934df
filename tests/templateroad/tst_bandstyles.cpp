// Box fill, border colour and border sides in every band of a template, as the
// printed page shows them: one fixture with the same four boxes in each band is
// laid out, painted into a PDF and read back at 96 dpi; each case probes one
// box of one band at known places.

#include "reportpdf.h"
#include "rendertestutil.h"
#include "testsupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using VogTest::FixturePath;

namespace {

// The fixture's colours (template 0xBBGGRR 16760976 and 255) and geometry.
const QColor kFill(0x90, 0xC0, 0xFF);
const QColor kBorder(Qt::red);
const double kBoxWidth = 1800 / 15.0;   // pixels
const double kBoxHeight = 450 / 15.0;
const double kDetailRowHeight = 900 / 15.0;   // a detail cell is as high as its row
const int kStripHalf = 4;                // a strip runs this far either side of an edge
const int kColorTolerance = 60;

enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8 };   // the bits of BorderDirection
const int kSidesNotProbed = -1;

// The box of the given height whose text is the word, in pixels: the text is
// centred in its box.
QRectF BoxOf(const QVector<RenderTest::PdfWord>& words, const QString& strWord, double dHeight)
{
    for (const RenderTest::PdfWord& word : words) {
        if (word.strText != strWord)
            continue;
        const QPointF centre = word.box.center() * (96.0 / 72.0);
        return QRectF(centre.x() - kBoxWidth / 2, centre.y() - dHeight / 2, kBoxWidth, dHeight);
    }
    return QRectF();
}

// The pixels along the middle of one edge of the box, kStripHalf either side of it.
QRect EdgeStrip(const QRectF& box, Side side)
{
    const int nAlongX = qRound(box.left() + box.width() * 0.2);
    const int nAlongY = qRound(box.top() + box.height() * 0.2);
    const int nLengthX = qRound(box.width() * 0.6);
    const int nLengthY = qRound(box.height() * 0.6);
    switch (side) {
    case Left:
        return QRect(qRound(box.left()) - kStripHalf, nAlongY, 2 * kStripHalf + 1, nLengthY);
    case Right:
        return QRect(qRound(box.right()) - kStripHalf, nAlongY, 2 * kStripHalf + 1, nLengthY);
    case Top:
        return QRect(nAlongX, qRound(box.top()) - kStripHalf, nLengthX, 2 * kStripHalf + 1);
    case Bottom:
        return QRect(nAlongX, qRound(box.bottom()) - kStripHalf, nLengthX, 2 * kStripHalf + 1);
    }
    return QRect();
}

int CountNear(const QImage& image, const QRect& area, const QColor& color)
{
    int nCount = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            nCount += RenderTest::NearColor(image.pixelColor(x, y), color, kColorTolerance) ? 1 : 0;
    return nCount;
}

const char* SideName(Side side)
{
    switch (side) {
    case Left: return "left";
    case Top: return "top";
    case Right: return "right";
    case Bottom: return "bottom";
    }
    return "";
}

}  // namespace

class TestBandStyles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxInBand_data();
    void boxInBand();

private:
    QTemporaryDir m_dir;
    QImage m_page;
    QVector<RenderTest::PdfWord> m_words;
};

void TestBandStyles::initTestCase()
{
    const QDir dir(qEnvironmentVariable("VOG_SCREENSHOT_DIR", m_dir.path()));
    dir.mkpath(".");
    const QString strPdf = dir.filePath("bandstyles.pdf");
    ReportPdf::Figures figures;
    QString strError;
    QVERIFY2(ReportPdf::Run(FixturePath("bandstyles/bands.vxr"), FixturePath("bandstyles/onerecord.json"), strPdf,
                            figures, strError),
             qPrintable(strError));
    QCOMPARE(figures.nPages, 1);
    m_page = RenderTest::PdfRaster(strPdf, 1);
    QVERIFY(!m_page.isNull());
    m_page.save(dir.filePath("bandstyles.png"));   // to look at while a case fails
    m_words = RenderTest::PdfWords(strPdf, 1);
}

void TestBandStyles::boxInBand_data()
{
    QTest::addColumn<QString>("box");       // the box's text: band prefix and box name
    QTest::addColumn<double>("height");     // the box's height in pixels
    QTest::addColumn<QColor>("fill");       // the colour inside the box; invalid: not probed
    QTest::addColumn<int>("sides");         // the sides drawn in the border colour, the others show
                                            // nothing; kSidesNotProbed: not probed

    const int nAll = Left | Top | Right | Bottom;
    const struct
    {
        const char* szName;
        const char* szPrefix;
        double dHeight;
        // Page header, page footer and group bands print working copies of
        // their objects, made blank and then given the template object's
        // properties; BorderDirection is not among them, so their boxes keep
        // a blank object's four sides.
        bool bFourSides;
    } bands[] = {{"report header", "RH", kBoxHeight, false}, {"page header", "PH", kBoxHeight, true},
                 {"group header", "GH", kBoxHeight, true},   {"detail", "DT", kDetailRowHeight, false},
                 {"group footer", "GF", kBoxHeight, true},   {"page footer", "PF", kBoxHeight, true},
                 {"report footer", "RF", kBoxHeight, false}};
    for (const auto& band : bands) {
        const QString strBox = band.szPrefix;
        const double dHeight = band.dHeight;
        const auto direction = [&](int nSides) { return band.bFourSides ? nAll : nSides; };
        QTest::addRow("%s, BackColor", band.szName) << strBox + "shade" << dHeight << kFill << kSidesNotProbed;
        QTest::addRow("%s, BorderColor", band.szName) << strBox + "shade" << dHeight << QColor() << nAll;
        QTest::addRow("%s, top only", band.szName) << strBox + "top" << dHeight << QColor() << direction(Top);
        QTest::addRow("%s, left and right", band.szName)
            << strBox + "sides" << dHeight << QColor() << direction(Left | Right);
        QTest::addRow("%s, no side", band.szName) << strBox + "none" << dHeight << QColor() << direction(0);
    }
}

void TestBandStyles::boxInBand()
{
    QFETCH(QString, box);
    QFETCH(double, height);
    QFETCH(QColor, fill);
    QFETCH(int, sides);

    const QRectF rect = BoxOf(m_words, box, height);
    QVERIFY2(!rect.isNull(), qPrintable(box + " is not on the page"));

    if (fill.isValid()) {
        // Inside, between the border and the text.
        const QRect inside(qRound(rect.left()) + 6, qRound(rect.top()) + 6, 8, 4);
        QVERIFY2(CountNear(m_page, inside, fill) == inside.width() * inside.height(),
                 qPrintable(QString("inside %1 is not %2 but %3")
                                .arg(box, fill.name(), m_page.pixelColor(inside.center()).name())));
    }
    if (sides == kSidesNotProbed)
        return;
    for (Side side : {Left, Top, Right, Bottom}) {
        const QRect strip = EdgeStrip(rect, side);
        if (sides & side) {
            // A line at least as long as the strip, wherever it lies across it.
            QVERIFY2(CountNear(m_page, strip, kBorder) >= qMax(strip.width(), strip.height()),
                     qPrintable(QString("%1: no line in the border colour on the %2 side").arg(box, SideName(side))));
        } else {
            QVERIFY2(CountNear(m_page, strip, Qt::white) == strip.width() * strip.height(),
                     qPrintable(QString("%1: a line on the %2 side, which is not asked for").arg(box, SideName(side))));
        }
    }
}

QTEST_MAIN(TestBandStyles)
#include "tst_bandstyles.moc"
