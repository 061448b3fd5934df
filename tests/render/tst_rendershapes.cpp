// Filled areas, outlines, lines, images and the drawing passes, probed in the
// raster of the PDF page the renderer wrote.

#include "GlobalData.h"
#include "PrintObject/Page.h"
#include "PrintObject/Paper.h"
#include "PrintObject/PrintReport.h"
#include "render/service/PrintRenderService.h"
#include "rendertestutil.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace RenderTest;

namespace {

// Pure channel values, so a swap of red and blue in the renderer fails a probe outright instead of
// passing as a slight shade.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// A black square far from the shapes: with it on the page, white where a
// shape is left out is not the white of a page that was never painted.
const QRect kWitness(640, 1000, 40, 40);
// Pixels by which the ink of a shape may reach past its edges (smoothing, line caps).
const int kInkSlack = 3;

QImage Solid(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// 200 x 100: four bands of 50 columns, red, green, blue, black.
QImage Bands()
{
    // A new QImage holds undefined pixels; the four bands cover columns 0 to 199 and leave none
    // unset. Band i starts at column i * 50, so column 75 is green and column 175 is black.
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    const QColor colors[] = {kRed, kGreen, kBlue, kBlack};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(i * 50, 0, 50, 100), colors[i]);
    return image;
}

// Red sits in the low byte of the colour, so 0x0000FF draws red. One flag sets the heads at both
// ends. The object is new and is not freed here.
LineObject* Line(const QPointF& from, const QPointF& to, double dWidth, bool bArrows, bool bTableLine)
{
    auto* pLine = new LineObject;
    pLine->setX1(from.x());
    pLine->setY1(from.y());
    pLine->setX2(to.x());
    pLine->setY2(to.y());
    pLine->setBorderWidth(dWidth);
    pLine->setColor(0x0000FF);
    pLine->setArrowBegin(bArrows);
    pLine->setArrowEnd(bArrows);
    pLine->setTableLine(bTableLine);
    return pLine;
}

// Works for shape classes that share these setters, here Ellipse and RoundedRect. No colour is
// set; passesAndOffsets expects black edges with nothing inside.
template <typename T>
T* Outline(const QRect& rect)
{
    auto* pOutline = new T;
    pOutline->setLeft(rect.left());
    pOutline->setTop(rect.top());
    pOutline->setWidth(rect.width());
    pOutline->setHeight(rect.height());
    pOutline->setBorderWidth(2);
    return pOutline;
}

// Black has the same bytes whichever end red is stored at, so the witness does not depend on the
// colour order that the area rows test.
PolygonObject* Witness()
{
    return MakeArea(kWitness, 0xFF000000);
}

QString Describe(const QColor& color)
{
    return QStringLiteral("(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QString Describe(const QRect& rect)
{
    if (rect.isNull())
        return QStringLiteral("nowhere");
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Compares the four edges one by one, so a shape of the right size in the wrong place fails. For
// 200,200 100x100 the right edge is 299: ink up to 302 passes, ink up to 303 does not.
bool NearRect(const QRect& actual, const QRect& expected)
{
    // A null rectangle has edges 0 and -1, so without this case a speck of ink at the page origin
    // would pass for no ink.
    if (actual.isNull() || expected.isNull())
        return actual.isNull() == expected.isNull();
    return qAbs(actual.left() - expected.left()) <= kInkSlack && qAbs(actual.top() - expected.top()) <= kInkSlack
           && qAbs(actual.right() - expected.right()) <= kInkSlack
           && qAbs(actual.bottom() - expected.bottom()) <= kInkSlack;
}

}  // namespace

// Each test builds print objects, has them painted to a PDF and looks at the pixels of the result.
// Most go through Paint, then Probe for single points and ExpectInk for the extent of the ink; the
// last test compares file sizes instead. A failed check inside Probe or ExpectInk returns from
// that helper alone, so the calling test runs on to its next statement.
class TestRenderShapes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitStore(); }
    void areas_data();
    void areas();
    void gradients_data();
    void gradients();
    void images_data();
    void images();
    void lines_data();
    void lines();
    void passesAndOffsets();
    void printHiddenOnlyInPreview_data();
    void printHiddenOnlyInPreview();
    void storedLayoutMovesNamedObjects();
    void bookTemplateDrawsNoImage();
    void repeatedImageEmbeddedOnce();

private:
    // Paints one page of the objects on a PDF in print mode (or as the preview
    // when printMode is false) and returns its raster.
    QImage Paint(const QVector<VXPrintObject*>& objects,
                 const std::function<void(PrintRenderService&)>& configure = nullptr);
    void Probe(const QImage& raster, const QPoint& point, const QColor& expected);
    // The page shows the witness, and apart from it ink exactly within the
    // shape's bounds (none for a null rectangle).
    void ExpectInk(const QImage& raster, const QRect& shape);

    // Paint writes the same file name on each call and replaces the previous PDF, so a raster has
    // to be read before the next paint, as Paint itself does.
    QTemporaryDir m_dir;
};

QImage TestRenderShapes::Paint(const QVector<VXPrintObject*>& objects,
                               const std::function<void(PrintRenderService&)>& configure)
{
    PrintRenderService renderer;
    SetUpRenderer(renderer, ReportOf({PageOf(objects)}), 1);
    // Runs after the set-up and before painting: the paper is already there for a callback that
    // changes its margins, and a print mode or file type set here holds for this paint. The
    // preview is chosen this way, with setPrintMode(false).
    if (configure)
        configure(renderer);
    const QString strPath = m_dir.filePath(QStringLiteral("shapes.pdf"));
    QPrinter printer;
    SetUpPdfPrinter(printer, strPath);
    if (!renderer.paint(&printer, false)) {
        qWarning("paint failed: %s", qPrintable(renderer.getLastError()));
        // The null image carries the failure to the test: Probe reports it as a missing raster.
        return QImage();
    }
    return PdfRaster(strPath, 1);
}

void TestRenderShapes::Probe(const QImage& raster, const QPoint& point, const QColor& expected)
{
    // Without this check a null raster would give an invalid colour, and the message would blame
    // the shape instead of the paint.
    QVERIFY2(!raster.isNull(), "no raster of the PDF page");
    const QColor actual = raster.pixelColor(point);
    QVERIFY2(NearColor(actual, expected),
             qPrintable(QStringLiteral("at (%1, %2): %3, expected %4")
                            .arg(point.x()).arg(point.y()).arg(Describe(actual), Describe(expected))));
}

// Checks the witness first, then wipes it from a copy and measures what is left. A test that calls
// this must have put Witness() on its page.
void TestRenderShapes::ExpectInk(const QImage& raster, const QRect& shape)
{
    Probe(raster, kWitness.center(), kBlack);
    QImage rest = raster;
    // The wiped square is grown by the slack to 46x46 from 637,997, so smoothed edges of the
    // witness do not count as ink. The temporary painter ends with this statement, before the
    // pixels are read; the caller's raster stays as it was, since QImage copies on write.
    QPainter(&rest).fillRect(kWitness.adjusted(-kInkSlack, -kInkSlack, kInkSlack, kInkSlack), Qt::white);
    const QRect ink = InkBounds(rest);
    QVERIFY2(NearRect(ink, shape),
             qPrintable(QStringLiteral("ink %1, expected %2").arg(Describe(ink), Describe(shape))));
}

void TestRenderShapes::areas_data()
{
    QTest::addColumn<quint64>("backColor");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<QRect>("ink");

    const QPoint centre(250, 250);
    const QRect area(200, 200, 100, 100);
    // A null rectangle stands for no ink in NearRect.
    const QRect none;
    QTest::newRow("top byte 0 draws nothing") << quint64(0x00FF0000) << 0 << 0 << centre << kWhite << none;
    // A top byte of 1 already gives full blue: the byte switches the fill on and does not act as a
    // degree of opacity. The blue value is in the third byte, where red would be in the usual RGB
    // order.
    QTest::newRow("top byte 1, FF0000 is blue") << quint64(0x01FF0000) << 0 << 0 << centre << kBlue << area;
    QTest::newRow("red is the low byte") << quint64(0xFF0000FF) << 0 << 0 << centre << kRed << area;
    QTest::newRow("style 1 draws nothing") << quint64(0xFF0000FF) << 1 << 0 << centre << kWhite << none;
    QTest::newRow("unknown style draws nothing") << quint64(0xFF0000FF) << 9 << 0 << centre << kWhite << none;
    // One pixel inside the corner. The rounded row probes the same point and expects white, so the
    // pair tells shape 0 from shape 1.
    QTest::newRow("rectangle corner") << quint64(0xFF0000FF) << 0 << 0 << QPoint(201, 201) << kRed << area;
    QTest::newRow("ellipse centre") << quint64(0xFF0000FF) << 0 << 2 << centre << kRed << area;
    // The point lies 48 pixels left of and above the centre, about 68 away and beyond the radius
    // of 50. The ink rectangle is still the full area, because the ellipse touches the four sides.
    QTest::newRow("ellipse leaves the corner")
        << quint64(0xFF0000FF) << 0 << 2 << QPoint(202, 202) << kWhite << area;
    QTest::newRow("rounded corner") << quint64(0xFF0000FF) << 0 << 1 << QPoint(201, 201) << kWhite << area;
}

void TestRenderShapes::areas()
{
    QFETCH(quint64, backColor);
    QFETCH(int, style);
    QFETCH(int, shape);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);
    QFETCH(QRect, ink);

    const QImage raster = Paint({MakeArea(QRect(200, 200, 100, 100), backColor, style, shape), Witness()});
    Probe(raster, probe, expected);
    ExpectInk(raster, ink);
}

void TestRenderShapes::gradients_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");

    // The probes sit one pixel inside opposite edges, where the mix is still almost pure. With the
    // direction ignored, the probes of one row would both fall halfway through the gradient.
    QTest::newRow("top to bottom") << 0 << QPoint(250, 201) << QPoint(250, 298);
    QTest::newRow("left to right") << 1 << QPoint(201, 250) << QPoint(298, 250);
}

void TestRenderShapes::gradients()
{
    QFETCH(int, direction);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);

    // The top byte of the plain colour does not matter for a gradient.
    PolygonObject* pArea = MakeArea(QRect(200, 200, 100, 100), 0);
    // Style 2 selects the gradient from colour 1 to colour 2. With red in the low byte it runs
    // from red to blue, and the plain colour of 0 would draw nothing in style 0.
    pArea->setBgColorStyle(2);
    pArea->setBgColor1(0x0000FF);
    pArea->setBgColor2(0xFF0000);
    pArea->setBgDirection(direction);
    const QImage raster = Paint({pArea, Witness()});
    Probe(raster, start, kRed);
    Probe(raster, end, kBlue);
    ExpectInk(raster, QRect(200, 200, 100, 100));
}

// Expected colours come from the column of Bands() that lands under a probe. In the first row the
// 200 pixel image is centred on a 100 pixel box and starts at x 50, so x 125 shows column 75,
// green, and x 175 shows column 125, blue. x 205 is outside the box and must stay white.
void TestRenderShapes::images_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QVector<QPoint>>("probes");
    QTest::addColumn<QVector<QColor>>("colors");
    QTest::addColumn<QRect>("ink");

    // The image is 200 x 100 pixels.
    QTest::newRow("actual size, centred, cut to the box")
        << 0 << QRect(100, 100, 100, 100) << QVector<QPoint>{{125, 150}, {175, 150}, {205, 150}}
        << QVector<QColor>{kGreen, kBlue, kWhite} << QRect(100, 100, 100, 100);
    // The image starts at 100 + (300 - 200) / 2 = 150 and 100 + (300 - 100) / 2 = 200. x 175 is
    // column 25, red, and x 325 is column 175, black; the two white probes lie just left of it and
    // just above it.
    QTest::newRow("actual size, centred in a larger box")
        << 0 << QRect(100, 100, 300, 300) << QVector<QPoint>{{175, 250}, {325, 250}, {145, 250}, {175, 195}}
        << QVector<QColor>{kRed, kBlack, kWhite, kWhite} << QRect(150, 200, 200, 100);
    // The width limits the scale to one half, giving 100x50 pixels centred from y 125. x 137 is
    // then column 74, green, and y 120 is still blank.
    QTest::newRow("scaled keeping the aspect ratio")
        << 3 << QRect(100, 100, 100, 100) << QVector<QPoint>{{112, 150}, {137, 150}, {112, 120}, {187, 150}}
        << QVector<QColor>{kRed, kGreen, kWhite, kBlack} << QRect(100, 125, 100, 50);
    // The width doubles and the height stays: x 250 is column 150 / 2 = 75, green, and x 450 is
    // column 175, black.
    QTest::newRow("stretched") << 2 << QRect(100, 100, 400, 100)
                               << QVector<QPoint>{{150, 110}, {250, 190}, {450, 150}}
                               << QVector<QColor>{kRed, kGreen, kBlack} << QRect(100, 100, 400, 100);
    // Two copies fit, starting at x 100 and x 300. x 325 is column 25 of the second copy, red
    // again, where a stretched image would show blue.
    QTest::newRow("tiled") << 1 << QRect(100, 100, 400, 100)
                           << QVector<QPoint>{{125, 150}, {325, 150}, {225, 150}}
                           << QVector<QColor>{kRed, kRed, kBlue} << QRect(100, 100, 400, 100);
    QTest::newRow("unknown layout draws nothing")
        << 7 << QRect(100, 100, 200, 100) << QVector<QPoint>{{125, 150}} << QVector<QColor>{kWhite} << QRect();
}

void TestRenderShapes::images()
{
    QFETCH(int, layout);
    QFETCH(QRect, box);
    QFETCH(QVector<QPoint>, probes);
    QFETCH(QVector<QColor>, colors);
    QFETCH(QRect, ink);

    // MakeImage receives the address of this image, so it is kept alive until painting is over.
    QImage bands = Bands();
    const QImage raster = Paint({MakeImage(&bands, box, layout, 2, 32), Witness()});
    for (int i = 0; i < probes.size(); ++i)
        Probe(raster, probes.at(i), colors.at(i));
    ExpectInk(raster, ink);
}

void TestRenderShapes::lines_data()
{
    QTest::addColumn<bool>("arrows");
    QTest::addColumn<bool>("tableLine");
    QTest::addColumn<bool>("gridlines");
    QTest::addColumn<QColor>("onLine");
    QTest::addColumn<QColor>("besideStart");
    QTest::addColumn<QColor>("besideEnd");
    QTest::addColumn<QRect>("ink");

    // A line of width 4 along y 400 takes rows 398 to 401.
    const QRect line(100, 398, 200, 4);
    // The heads reach 5 pixels to either side of y 400, rows 395 to 404, and do not lengthen the
    // line.
    const QRect withHeads(100, 395, 200, 10);
    // Grid lines are off here too, yet the line is drawn: the switch concerns table lines, as the
    // last row shows.
    QTest::newRow("plain") << false << false << false << kRed << kWhite << kWhite << line;
    QTest::newRow("arrows point outwards") << true << false << false << kRed << kRed << kRed << withHeads;
    QTest::newRow("table line with grid lines") << false << true << true << kRed << kWhite << kWhite << line;
    QTest::newRow("table line without grid lines")
        << false << true << false << kWhite << kWhite << kWhite << QRect();
}

void TestRenderShapes::lines()
{
    QFETCH(bool, arrows);
    QFETCH(bool, tableLine);
    QFETCH(bool, gridlines);
    QFETCH(QColor, onLine);
    QFETCH(QColor, besideStart);
    QFETCH(QColor, besideEnd);
    QFETCH(QRect, ink);

    // Width 4: heads of size 10, their bases 8.66 pixels in from the ends and
    // 5 pixels either side of the line, which covers 398 to 402.
    const QImage raster = Paint({Line(QPointF(100, 400), QPointF(300, 400), 4, arrows, tableLine), Witness()},
                                [&](PrintRenderService& renderer) { renderer.setShowGridline(gridlines); });
    Probe(raster, QPoint(200, 399), onLine);
    // About 7.5 pixels from the tip the head is 7.5 / 8.66 * 5 = 4.3 pixels wide on each side,
    // enough to cover row 403, which the bare line does not reach. A head pointing inwards would
    // be under 1 pixel wide here and leave the point white.
    Probe(raster, QPoint(107, 403), besideStart);
    Probe(raster, QPoint(292, 403), besideEnd);
    // Row 406 is outside the heads as well, so a head drawn too large fails here.
    Probe(raster, QPoint(107, 406), kWhite);
    ExpectInk(raster, ink);
}

// Objects overlap on purpose, and the colour on top shows which pass came last. There is no
// witness on this page; the coloured and black probes prove that it was painted.
void TestRenderShapes::passesAndOffsets()
{
    QImage red = Solid(QSize(20, 20), kRed);
    QImage green = Solid(QSize(60, 60), kGreen);
    QImage blue = Solid(QSize(60, 60), kBlue);
    // One centimetre margins move every object but the sheet background by 37 pixels.
    const auto withMargins = [](PrintRenderService& renderer) {
        // At 96 pixels per inch a centimetre is 37.8 pixels, cut to 37. An object placed at 100 is
        // therefore probed from 137, and one at 300 from 337.
        renderer.getPaper()->setMarginLeft(1);
        renderer.getPaper()->setMarginTop(1);
    };
    // The floating image comes first in the list and must still end on top of the text and the
    // area, so list order does not decide it.
    const QImage raster = Paint(
        {MakeImage<FloatElementImageObject>(&green, QRect(100, 100, 60, 60)),
         MakeText(QStringLiteral("█████"), QRect(100, 100, 60, 60)), MakeArea(QRect(100, 100, 60, 60), 0xFF000000),
         MakeImage<SheetBackImageObject>(&red, QRect(0, 0, 20, 20), 0, 1, 0x10),
         MakeArea(QRect(300, 100, 60, 60), 0xFF0000FF), MakeImage(&blue, QRect(300, 100, 60, 60)),
         Outline<Ellipse>(QRect(100, 300, 100, 50)), Outline<RoundedRect>(QRect(300, 300, 100, 50))},
        withMargins);
    // Moved by the margins, the background would start at 37 and leave this point white.
    Probe(raster, QPoint(5, 5), kRed);               // background at the page origin
    Probe(raster, QPoint(137 + 30, 137 + 30), kGreen);   // floating image over text and area
    Probe(raster, QPoint(337 + 30, 137 + 30), kBlue);    // image over area
    Probe(raster, QPoint(137, 337 + 25), kBlack);        // ellipse's left end, moved
    Probe(raster, QPoint(137 + 50, 337 + 25), kWhite);   // outlines are not filled
    Probe(raster, QPoint(337 + 50, 337), kBlack);        // rounded rectangle's top edge, moved
    Probe(raster, QPoint(337 + 50, 337 + 25), kWhite);
}

void TestRenderShapes::printHiddenOnlyInPreview_data()
{
    QTest::addColumn<bool>("printMode");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<QRect>("ink");

    QTest::newRow("print leaves it out") << true << kWhite << QRect();
    QTest::newRow("preview shows it") << false << kRed << QRect(200, 200, 100, 100);
}

void TestRenderShapes::printHiddenOnlyInPreview()
{
    QFETCH(bool, printMode);
    QFETCH(QColor, expected);
    QFETCH(QRect, ink);

    PolygonObject* pHidden = MakeArea(QRect(200, 200, 100, 100), 0xFF0000FF);
    // The flag belongs to the object, while the print mode of the renderer decides whether it
    // takes effect.
    pHidden->setPrintHide(true);
    const QImage raster =
        Paint({pHidden, Witness()}, [&](PrintRenderService& renderer) { renderer.setPrintMode(printMode); });
    Probe(raster, QPoint(250, 250), expected);
    ExpectInk(raster, ink);
}

void TestRenderShapes::storedLayoutMovesNamedObjects()
{
    QImage red = Solid(QSize(50, 50), kRed);
    ImageObject* pLogo = MakeImage(&red, QRect(100, 100, 50, 50));
    // The stored position is matched by this name; the position given to MakeImage is the one that
    // must be overridden.
    pLogo->setName(QStringLiteral("logo"));
    globalData.positionXml =
        QStringLiteral("<objects fileversion=\"1.0.0\"><object name=\"logo\" left=\"300\" top=\"400\" "
                       "width=\"50\" height=\"50\"/></objects>");
    const QImage raster = Paint({pLogo, Witness()});
    // globalData is shared by the tests, so a layout left here would still be set when the next
    // one paints.
    globalData.positionXml.clear();
    Probe(raster, QPoint(325, 425), kRed);
    // The centre of the old place has to be blank: the image is moved, not drawn twice.
    Probe(raster, QPoint(125, 125), kWhite);
    ExpectInk(raster, QRect(300, 400, 50, 50));
}

void TestRenderShapes::bookTemplateDrawsNoImage()
{
    QImage red = Solid(QSize(50, 50), kRed);
    // Covers an ordinary image and a sheet background. The witness is an area and must still
    // appear, so the file type suppresses images and not the whole page.
    const QImage raster = Paint(
        {MakeImage(&red, QRect(100, 100, 50, 50)), MakeImage<SheetBackImageObject>(&red, QRect(0, 0, 50, 50)),
         Witness()},
        [](PrintRenderService& renderer) { renderer.setFileType(PrintDataSourceBook); });
    Probe(raster, QPoint(125, 125), kWhite);
    Probe(raster, QPoint(25, 25), kWhite);
    ExpectInk(raster, QRect());
}

void TestRenderShapes::repeatedImageEmbeddedOnce()
{
    // Noise does not compress, so every embedded copy would show in the size.
    QImage noise(400, 400, QImage::Format_RGB32);
    // A fixed seed gives the same noise on each run; the unsigned multiplication wraps at 32 bits
    // by definition.
    quint32 nSeed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            nSeed = nSeed * 1103515245u + 12345u;
            // The shift drops the low byte, whose bits repeat soonest in this kind of generator,
            // and the upper 24 bits become the colour.
            noise.setPixel(x, y, 0xFF000000u | (nSeed >> 8));
        }
    }
    // Returns the size of a PDF with the given number of pages. The page count is part of the file
    // name, so the long document is still there for the checks below.
    const auto pdfSize = [&](int nPages) {
        QVector<std::shared_ptr<Page>> pages;
        for (int i = 0; i < nPages; ++i) {
            // Every page has its own background object, but they share one QImage; the text
            // differs from page to page.
            pages << PageOf({MakeImage<SheetBackImageObject>(&noise, QRect(0, 0, 400, 400)),
                             MakeText(QStringLiteral("page %1").arg(i + 1), QRect(100, 500, 200, 30))});
        }
        PrintRenderService renderer;
        SetUpRenderer(renderer, ReportOf(pages), nPages);
        const QString strPath = m_dir.filePath(QStringLiteral("pages%1.pdf").arg(nPages));
        QPrinter printer;
        SetUpPdfPrinter(printer, strPath);
        // QVERIFY cannot stand here, as it returns without a value from a lambda that returns the
        // size.
        if (!renderer.paint(&printer, false))
            qWarning("paint failed: %s", qPrintable(renderer.getLastError()));
        return QFileInfo(strPath).size();
    };
    const qint64 nOne = pdfSize(1);
    const qint64 nMany = pdfSize(200);
    qInfo("PDF with one background image: 1 page %lld bytes, 200 pages %lld bytes", nOne, nMany);
    const QString strMany = m_dir.filePath(QStringLiteral("pages200.pdf"));
    // Makes sure the file is not small merely because pages are absent.
    QCOMPARE(PdfPageCount(strMany), 200);
    QFile file(strMany);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so the spelling has to match the PDF writer's, including the space.
    QCOMPARE(file.readAll().count("/Subtype /Image"), 1);
    // One page is nearly all noise, so a second copy would about double the file. The limit leaves
    // the other 199 pages of text less room than one more copy.
    QVERIFY2(nMany < 2 * nOne, qPrintable(QStringLiteral("%1 bytes").arg(nMany)));
}

QTEST_MAIN(TestRenderShapes)
#include "tst_rendershapes.moc"
