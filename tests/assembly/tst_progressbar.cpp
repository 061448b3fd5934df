// Progress bar cells: the canvas, how far the bar reaches, the track, the
// gradient, clamped ratios and the picture's alignment.

#include "model/pages/VXPObject.h"
#include "model/pages/VXPPicture.h"
#include "result/painter/CProgressBarImage.h"
#include "result/CExcelRptCell.h"

#include <QImage>
#include <QtTest>

namespace {

const unsigned long long kBlue = 0xFF0000;    // 0x00BBGGRR
const unsigned long long kGreen = 0x00FF00;

// With these defaults the canvas is 100 by 10: the cell's width less 2, and the bar's own height.
// An upright bar takes nBarWidth and the cell's height less 2 instead. nTrack 0 leaves the canvas
// transparent beyond the bar.
struct BarCase
{
    int nPlace = 0;
    double dWidth = 102;
    double dHeight = 20;
    int nBarWidth = 8;
    int nBarHeight = 10;
    int nRadius = 3;
    float fMin = 0;
    float fMax = 100;
    QString strValue = "50";
    unsigned long long nTrack = 0;
};

// The label is off so that no text covers the probed pixels. dWidth and dHeight are not stored in
// the cell; the test hands them to apply.
void setUp(CExcelRptCell& cell, const BarCase& c)
{
    cell.setProgressbarPlaceType(c.nPlace);
    cell.setProgressbarWidth(c.nBarWidth);
    cell.setProgressbarHeight(c.nBarHeight);
    cell.setProgressbarBorderRadius(c.nRadius);
    cell.setProgressbarMinValue(c.fMin);
    cell.setProgressbarMaxValue(c.fMax);
    cell.setProgressbarColor(kBlue);
    cell.setProgressbarBgColor(c.nTrack);
    cell.setProgressbarShowLabel(false);
    cell.SetValue(c.strValue.toStdString());
}

} // namespace

// Lets QtTest carry a BarCase in a data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(BarCase)

class TestProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void bar_data();
    void bar();
    void ratio_data();
    void ratio();
    void gradientFades();
    void alignment_data();
    void alignment();
    void labelDrawn();
};

void TestProgressBar::bar_data()
{
    QTest::addColumn<BarCase>("barCase");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<QPoint>("near");         // a probe near the bar's start
    QTest::addColumn<QRgb>("nearColour");
    QTest::addColumn<QPoint>("far");          // a probe beyond the bar's end
    QTest::addColumn<QRgb>("farColour");
    const QRgb blue = QColor(Qt::blue).rgba();
    const QRgb green = QColor(Qt::green).rgba();

    BarCase half;
    // 50 is half of 0 to 100, so on a canvas 100 wide the probes at 50 and 52 lie on either side
    // of the bar's end.
    QTest::newRow("half, straight end at 51") << half << QSize(100, 10) << QPoint(50, 5) << blue
                                              << QPoint(52, 5) << QRgb(0);
    BarCase over = half;
    over.strValue = "120";
    // 120 is clamped to the maximum. The far probe is the corner pixel, which stays clear because
    // the bar's ends are rounded.
    QTest::newRow("over the maximum: whole track") << over << QSize(100, 10) << QPoint(97, 5) << blue
                                                   << QPoint(0, 0) << QRgb(0);
    BarCase text = half;
    text.strValue = "n/a";
    text.nTrack = kGreen;
    // Text that is no number counts as 0, here the minimum, so the bar has no length and both
    // probes hit the track.
    QTest::newRow("not a number shows the track") << text << QSize(100, 10) << QPoint(1, 5) << green
                                                  << QPoint(50, 5) << green;
    BarCase below = text;
    below.strValue = "-50";
    QTest::newRow("below the minimum is empty") << below << QSize(100, 10) << QPoint(1, 5) << green
                                                << QPoint(50, 5) << green;
    BarCase vertical = half;
    vertical.nPlace = 1;
    // Upright, the canvas is 8 wide and 52 - 2 = 50 high. Since y grows downwards, a half-full bar
    // covers y 30 but not y 20.
    vertical.dWidth = 20;
    vertical.dHeight = 52;
    QTest::newRow("vertical grows upwards") << vertical << QSize(8, 50) << QPoint(4, 30) << blue
                                            << QPoint(4, 20) << QRgb(0);
}

void TestProgressBar::bar()
{
    QFETCH(BarCase, barCase);
    QFETCH(QSize, canvas);
    QFETCH(QPoint, near);
    QFETCH(QRgb, nearColour);
    QFETCH(QPoint, far);
    QFETCH(QRgb, farColour);
    CExcelRptCell cell;
    setUp(cell, barCase);
    VXPObject text;
    VXPPicture picture;
    std::unique_ptr<QImage> pImage = CProgressBarImage::apply(cell, barCase.dWidth, barCase.dHeight, text, picture);
    // The picture refers to the same image that apply returns to the caller, so pImage must be
    // kept for as long as the picture's image is used.
    QCOMPARE(picture.getImage(), pImage.get());
    QCOMPARE(pImage->size(), canvas);
    // fromRgba keeps the alpha, so a transparent pixel is not taken for opaque black.
    QCOMPARE(QColor::fromRgba(pImage->pixel(near)), QColor::fromRgba(nearColour));
    QCOMPARE(QColor::fromRgba(pImage->pixel(far)), QColor::fromRgba(farColour));
}

// The ratio is (value - min) / (max - min), held between 0 and 1: for -10 to 10, text reads 0 and
// gives 10 / 20 = 0.5. The lower bound has to win over the upper one: with both at 5 a value of 5
// gives 0, and with bounds 100 and 0 a value of 50 gives 0 although the plain formula says 0.5.
void TestProgressBar::ratio_data()
{
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<QString>("value");
    QTest::addColumn<float>("ratio");
    QTest::newRow("half") << 0.f << 100.f << "50" << 0.5f;
    QTest::newRow("over") << 0.f << 100.f << "120" << 1.f;
    QTest::newRow("under") << 10.f << 20.f << "0" << 0.f;
    QTest::newRow("text reads 0") << -10.f << 10.f << "N/A" << 0.5f;
    QTest::newRow("equal bounds, value above") << 5.f << 5.f << "6" << 1.f;
    QTest::newRow("equal bounds, value at them") << 5.f << 5.f << "5" << 0.f;
    QTest::newRow("reversed bounds, value between") << 100.f << 0.f << "50" << 0.f;
}

void TestProgressBar::ratio()
{
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(QString, value);
    QFETCH(float, ratio);
    CExcelRptCell cell;
    cell.setProgressbarMinValue(min);
    cell.setProgressbarMaxValue(max);
    cell.SetValue(value.toStdString());
    QCOMPARE(CProgressBarImage::ratio(cell), ratio);
}

void TestProgressBar::gradientFades()
{
    CExcelRptCell cell;
    setUp(cell, BarCase());
    cell.setProgressbarFillType(1);
    VXPObject text;
    VXPPicture picture;
    std::unique_ptr<QImage> pImage = CProgressBarImage::apply(cell, 102, 20, text, picture);
    const QColor left = QColor::fromRgba(pImage->pixel(6, 5));
    const QColor right = QColor::fromRgba(pImage->pixel(50, 5));
    // Over opaque white the fading bar stays opaque but pales towards white.
    QCOMPARE(left.alpha(), 255);
    QCOMPARE(right.alpha(), 255);
    // Pure blue has red 0 and white has red 255, so the red channel tells how far the bar has
    // paled: almost none at x 6, a little under half at x 50.
    QVERIFY2(left.red() < 20, qPrintable(left.name()));
    QVERIFY2(right.red() > 100 && right.red() < 140, qPrintable(right.name()));
}

// With the label on, the picture takes over the vertical bits of the text's alignment: 0x24 holds
// 0x20, giving 32, and 0x41 holds 0x40, giving 64. Without such a bit, or with the label off, it
// gets 32.
void TestProgressBar::alignment_data()
{
    QTest::addColumn<bool>("showLabel");
    QTest::addColumn<uint>("align");
    QTest::addColumn<int>("vAlign");
    QTest::newRow("0x24") << true << 0x24u << 32;
    QTest::newRow("0x41") << true << 0x41u << 64;
    QTest::newRow("0x10") << true << 0x10u << 16;
    QTest::newRow("no vertical bit") << true << 0x04u << 32;
    QTest::newRow("label off") << false << 0x41u << 32;
}

void TestProgressBar::alignment()
{
    QFETCH(bool, showLabel);
    QFETCH(uint, align);
    QFETCH(int, vAlign);
    CExcelRptCell cell;
    setUp(cell, BarCase());
    cell.setProgressbarShowLabel(showLabel);
    VXPObject text;
    text.setAlign(align);
    VXPPicture picture;
    picture.setHAlign(QjAlignRight);
    std::unique_ptr<QImage> pImage = CProgressBarImage::apply(cell, 102, 20, text, picture);
    QCOMPARE(int(picture.getVAlign()), vAlign);
    QCOMPARE(int(picture.getHAlign()), 2);
    QCOMPARE(int(picture.getPicLayout()), 0);
}

void TestProgressBar::labelDrawn()
{
    CExcelRptCell cell;
    BarCase big;
    big.dHeight = 40;
    big.nBarHeight = 30;
    big.strValue = "88";
    setUp(cell, big);
    // A light bar under black text, so that dark pixels can only come from the label.
    cell.setProgressbarColor(0x00FFFF);   // yellow
    cell.setProgressbarShowLabel(true);
    VXPObject text;
    text.setFontSize(14);
    text.setForeColor(0);
    VXPPicture picture;
    std::unique_ptr<QImage> pImage = CProgressBarImage::apply(cell, 102, 40, text, picture);
    pImage->save(QDir::temp().filePath("bar.png"));
    int nDark = 0;
    // At 88 percent the bar reaches past these 40 columns. The alpha test is needed because a
    // fully transparent pixel also has grey value 0; the low limit of 5 leaves room for
    // differences between fonts.
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < pImage->height(); ++y)
            nDark += qGray(pImage->pixel(x, y)) < 80 && qAlpha(pImage->pixel(x, y)) > 200;
    }
    QVERIFY(nDark > 5);
}

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
