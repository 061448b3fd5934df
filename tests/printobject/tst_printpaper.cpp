// Paper: the paper-size table, printable sizes, taking a template's paper and
// the paper XML written and read back.

#include "GlobalData.h"
#include "PrintObject/Paper.h"
#include "model/CVXPaper.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// A paper with every field away from its default.
Paper FilledPaper()
{
    // Returned by value, so a test may change its copy and call the function again for an
    // untouched one to compare with.
    Paper paper;
    paper.setOrientation(2);
    paper.setPaperSize(QPageSize::Custom);
    paper.setPaperSizeName(QStringLiteral("用户定义大小"));
    // Sizes and margins are in centimetres. For orientation 2 the width is already the longer
    // side, 29.7 against 21.0.
    paper.setPaperWidth(29.7f);
    paper.setPaperHeight(21.0f);
    // Values such as 1.905 have no exact float form, which lets the round trip show that they come
    // back unchanged and in short decimal form.
    paper.setMarginLeft(1.905f);
    paper.setMarginRight(1.8f);
    paper.setMarginTop(0.5f);
    paper.setMarginBottom(2.25f);
    paper.setArbitrary(true);
    paper.setHCenter(true);
    // Differs from the horizontal flag, so that mixing up the two when writing or reading would
    // show.
    paper.setVCenter(false);
    // Holds a quote, angle brackets and an ampersand, so the name survives only if the XML escapes
    // it.
    paper.setPrinterName(QStringLiteral("queue <\"one\"> & two"));
    paper.setDisplayPrinterName(QStringLiteral("打印机"));
    paper.setHPaging(true);
    paper.setPrintOrderType(QjPrintOrderColumnsThenPages);
    paper.setPagingType(QjPagingByServer);
    return paper;
}

// Compares two papers getter by getter. Pass false for bWithPrinter when the XML was handled
// without printer names, as the two papers may then differ in them. A failed comparison ends this
// helper but not the calling test.
void CompareSettings(const Paper& actual, const Paper& expected, bool bWithPrinter)
{
    QCOMPARE(actual.getOrientation(), expected.getOrientation());
    QCOMPARE(actual.getPaperSize(), expected.getPaperSize());
    QCOMPARE(actual.getPaperSizeName(), expected.getPaperSizeName());
    QCOMPARE(actual.getPaperWidth(), expected.getPaperWidth());
    QCOMPARE(actual.getPaperHeight(), expected.getPaperHeight());
    QCOMPARE(actual.getMarginLeft(), expected.getMarginLeft());
    QCOMPARE(actual.getMarginRight(), expected.getMarginRight());
    QCOMPARE(actual.getMarginTop(), expected.getMarginTop());
    QCOMPARE(actual.getMarginBottom(), expected.getMarginBottom());
    QCOMPARE(actual.getArbitrary(), expected.getArbitrary());
    QCOMPARE(actual.getHCenter(), expected.getHCenter());
    QCOMPARE(actual.getVCenter(), expected.getVCenter());
    if (bWithPrinter) {
        QCOMPARE(actual.getPrinterName(), expected.getPrinterName());
        QCOMPARE(actual.getDisplayPrinterName(), expected.getDisplayPrinterName());
    }
    QCOMPARE(actual.getHPaging(), expected.getHPaging());
    QCOMPARE(actual.getPrintOrderType(), expected.getPrintOrderType());
    QCOMPARE(actual.getPagingType(), expected.getPagingType());
}

}  // namespace

// The tests follow a paper through its life: codes turned into Qt page sizes, settings written as
// XML and read back, printable sizes worked out, and a template's paper taken over. No state is
// kept between tests. FilledPaper supplies a paper whose settings are easy to recognise, and
// CompareSettings checks a result against it.
class TestPrintPaper : public QObject
{
    Q_OBJECT

private slots:
    void convertPaperSize_data();
    void convertPaperSize();
    void convertPaperSizeLogsCode();
    void newPaperWritesDefaults();
    void roundTrip_data();
    void roundTrip();
    void readNotXmlChangesNothing();
    void readBareElementGivesDefaults();
    void readBooleans_data();
    void readBooleans();
    void readUnknownPaperSize();
    void pixelSizes();
    void availableSize_data();
    void availableSize();
    void takeTemplatePaper_data();
    void takeTemplatePaper();
    void takeTemplatePaperTwice();
};

void TestPrintPaper::convertPaperSize_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QPageSize::PageSizeId>("size");
    // Pairs a template's paper code with the Qt page size expected for it. The codes missing
    // between 1 and 70 are listed as unmapped further down, so a new mapping means moving its code
    // from that list to this one.
    const QVector<QPair<int, QPageSize::PageSizeId>> mapped = {
        {1, QPageSize::Letter}, {2, QPageSize::LetterSmall}, {3, QPageSize::Tabloid}, {4, QPageSize::Ledger},
        {5, QPageSize::Legal}, {6, QPageSize::Statement}, {7, QPageSize::Executive}, {8, QPageSize::A3},
        {9, QPageSize::A4}, {10, QPageSize::A4Small}, {11, QPageSize::A5}, {12, QPageSize::B4},
        {13, QPageSize::B5}, {14, QPageSize::Folio}, {15, QPageSize::Quarto}, {16, QPageSize::Imperial10x14},
        {18, QPageSize::Note}, {19, QPageSize::Envelope9}, {20, QPageSize::Comm10E}, {21, QPageSize::Envelope11},
        {22, QPageSize::Envelope12}, {23, QPageSize::Envelope14}, {27, QPageSize::DLE}, {28, QPageSize::C5E},
        {29, QPageSize::EnvelopeC3}, {30, QPageSize::EnvelopeC4}, {31, QPageSize::EnvelopeC6},
        {32, QPageSize::EnvelopeC65}, {33, QPageSize::EnvelopeB4}, {34, QPageSize::EnvelopeB5},
        {35, QPageSize::EnvelopeB6}, {37, QPageSize::EnvelopeMonarch}, {38, QPageSize::EnvelopePersonal},
        {44, QPageSize::Imperial9x11}, {45, QPageSize::Imperial10x11}, {46, QPageSize::Imperial15x11},
        {47, QPageSize::EnvelopeInvite}, {50, QPageSize::LetterExtra}, {51, QPageSize::LegalExtra},
        {52, QPageSize::TabloidExtra}, {53, QPageSize::A4Extra}, {59, QPageSize::LetterPlus},
        {60, QPageSize::A4Plus}, {63, QPageSize::A3Extra}, {64, QPageSize::A5Extra}, {65, QPageSize::B5Extra},
        {66, QPageSize::A2}, {70, QPageSize::A6},
    };
    // The code becomes part of the row name, so a failure names the code at once.
    for (const auto& row : mapped)
        QTest::addRow("code %d", row.first) << row.first << row.second;
    // The numbers Qt gives these names, as stored in paper XML.
    QCOMPARE(int(QPageSize::A4), 0);
    // If these enum values shifted, paper XML saved earlier would be read as another size:
    // paperSize="0" has to go on meaning A4.
    QCOMPARE(int(QPageSize::Custom), 30);
    QCOMPARE(int(QPageSize::EnvelopePersonal), 101);

    // The gaps between 1 and 70, followed by values outside that range. All of them must give
    // Custom instead of failing.
    const int unmapped[] = {17, 24, 25, 26, 36, 39, 40, 41, 42, 43, 48, 49, 54, 55, 56, 57, 58, 61, 62, 67, 68, 69,
                            0, 71, -1, 256};
    for (int nCode : unmapped)
        QTest::addRow("code %d, custom", nCode) << nCode << QPageSize::Custom;
}

void TestPrintPaper::convertPaperSize()
{
    QFETCH(int, code);
    QFETCH(QPageSize::PageSizeId, size);
    QCOMPARE(Paper::ConvertPaperSize(code), size);
}

void TestPrintPaper::convertPaperSizeLogsCode()
{
    // Has to exist before the call, since it gathers the messages logged while it is alive.
    VogTest::MessageCapture capture;
    // The returned size is of no interest here; the call is made for the message it logs.
    Paper::ConvertPaperSize(11);
    QVERIFY2(capture.Contains(QStringLiteral("size= 11")), qPrintable(capture.Messages().join('\n')));
}

void TestPrintPaper::newPaperWritesDefaults()
{
    Paper paper;
    QVERIFY(paper.getPaperSizeName().isEmpty());
    // Write must replace what the string holds. If it appended, this text would show up in the
    // comparison below.
    QString strXml = QStringLiteral("left over");
    QVERIFY(paper.Write(strXml, true));
    // Compares the full text, so the order of the attributes is fixed too. Adding an attribute to
    // Write means changing this expectation.
    QCOMPARE(strXml, QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<paper orientation=\"1\" paperSize=\"0\" paperSizeName=\"A4\" paperWidth=\"0\" paperHeight=\"0\""
        " marginLeft=\"0\" marginRight=\"0\" marginTop=\"0\" marginBottom=\"0\" arbitrary=\"0\" hCenter=\"0\""
        " vCenter=\"0\" printerName=\"\" displayPrinterName=\"\" hPaging=\"0\" order=\"0\" pagingType=\"1\"/>\n"));
    // Write changes the paper as well: the empty size name has been filled in from the page size,
    // here A4.
    QCOMPARE(paper.getPaperSizeName(), QStringLiteral("A4"));

    QVERIFY(paper.Write(strXml, false));
    QVERIFY(!strXml.contains(QStringLiteral("printerName")));
}

void TestPrintPaper::roundTrip_data()
{
    QTest::addColumn<bool>("withPrinter");
    QTest::newRow("with printer names") << true;
    QTest::newRow("without printer names") << false;
}

void TestPrintPaper::roundTrip()
{
    QFETCH(bool, withPrinter);
    // Not const, because Write may fill in the size name of the paper it writes.
    Paper written = FilledPaper();
    QString strXml;
    QVERIFY(written.Write(strXml, withPrinter));
    // A float is written in its short decimal form, 1.905 and not 1.90499997, and a whole number
    // such as 21 gets no decimals.
    QVERIFY(strXml.contains(QStringLiteral("marginLeft=\"1.905\"")));
    QVERIFY(strXml.contains(QStringLiteral("paperWidth=\"29.7\"")));
    QVERIFY(strXml.contains(QStringLiteral("paperHeight=\"21\"")));

    Paper read;
    // A marker to see whether Read touches the printer name. When reading without printer names it
    // must still be there afterwards.
    read.setPrinterName(QStringLiteral("kept"));
    QVERIFY(read.Read(strXml, withPrinter));
    CompareSettings(read, written, withPrinter);
    if (!withPrinter)
        QCOMPARE(read.getPrinterName(), QStringLiteral("kept"));

    QString strAgain;
    QVERIFY(read.Write(strAgain, withPrinter));
    // Writing the paper just read gives the same text again, so repeated saving and loading does
    // not let the values drift.
    QCOMPARE(strAgain, strXml);
}

void TestPrintPaper::readNotXmlChangesNothing()
{
    Paper paper = FilledPaper();
    // The element is never closed. Read returns false, and although an orientation was legible
    // before the break, the paper keeps its own.
    QVERIFY(!paper.Read(QStringLiteral("<paper orientation=\"1\""), true));
    // An empty text counts as not being XML too, not as a paper with default values.
    QVERIFY(!paper.Read(QString(), true));
    CompareSettings(paper, FilledPaper(), true);
}

void TestPrintPaper::readBareElementGivesDefaults()
{
    Paper paper = FilledPaper();
    // The name of the root element is not checked. Missing attributes set their fields to the
    // defaults and do not keep the earlier values, so a full paper is reset by this call.
    QVERIFY(paper.Read(QStringLiteral("<settings/>"), false));
    Paper defaults;
    // A new paper has an empty size name, whereas Read fills it in from the page size. The
    // expected paper needs the name set by hand to match.
    defaults.setPaperSizeName(QStringLiteral("A4"));
    CompareSettings(paper, defaults, false);
    // With false, Read leaves the printer name alone even while it resets the other settings.
    QCOMPARE(paper.getPrinterName(), FilledPaper().getPrinterName());

    // An empty attribute counts like a missing one: the name becomes A4 and the orientation 1.
    // With true, missing printer names are now emptied.
    QVERIFY(paper.Read(QStringLiteral("<paper paperSizeName=\"\" orientation=\"\"/>"), true));
    QCOMPARE(paper.getPaperSizeName(), QStringLiteral("A4"));
    QCOMPARE(paper.getOrientation(), short(1));
    QVERIFY(paper.getPrinterName().isEmpty());
    QVERIFY(paper.getDisplayPrinterName().isEmpty());
}

// A flag is false when its text is empty or is 0 once blanks are trimmed. Other text counts as
// true, even the word "false".
void TestPrintPaper::readBooleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    QTest::newRow("0") << "0" << false;
    QTest::newRow("0 with blanks") << " 0 " << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("false from another tool") << "false" << true;
    QTest::newRow("empty") << "" << false;
}

void TestPrintPaper::readBooleans()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    Paper paper;
    // One arg call replaces every %1, so the four flags receive the same text.
    const QString strXml = QStringLiteral("<paper hCenter=\"%1\" vCenter=\"%1\" arbitrary=\"%1\" hPaging=\"%1\"/>").arg(text);
    QVERIFY(paper.Read(strXml, true));
    QCOMPARE(paper.getHCenter(), value);
    QCOMPARE(paper.getVCenter(), value);
    QCOMPARE(paper.getArbitrary(), value);
    QCOMPARE(paper.getHPaging(), value);
}

void TestPrintPaper::readUnknownPaperSize()
{
    // An identifier Qt has no size for would index past its table when measured.
    Paper paper;
    // The unknown number is replaced by A4 while the orientation from the same element is kept.
    QVERIFY(paper.Read(QStringLiteral("<paper paperSize=\"100000\" orientation=\"2\"/>"), true));
    QCOMPARE(paper.getPaperSize(), QPageSize::A4);
    // The long side of A4 at 96 dpi, which is the width in landscape. The margins are 0 here, so
    // nothing is taken off.
    QCOMPARE(paper.availableWidth(), 1123.0f);
}

// Pixels are centimetres times 10, divided by 25.4, times 96. So 2.54 cm is one inch and gives 96,
// 1.27 cm gives 48 and 0.254 cm gives 9.6.
void TestPrintPaper::pixelSizes()
{
    Paper paper;
    paper.setPaperWidth(2.54f);
    paper.setPaperHeight(29.7f);
    // The pixel getters for the margins follow the print margins set here; the ordinary margins
    // are not set in this test.
    paper.setPrintMarginLeft(1.27f);
    paper.setPrintMarginTop(0.254f);
    QCOMPARE(paper.getPaperWidthPixel(), 96.0f);
    // Repeats the calculation in the same steps, times 10 in float and the rest in double, so that
    // both sides round alike. The result is about 1122.52.
    QCOMPARE(paper.getPaperHeightPixel(), static_cast<float>(static_cast<double>(29.7f * 10.0f) / 25.4 * 96));
    QCOMPARE(paper.getMarginLeftWidthPixel(), 48.0f);
    QCOMPARE(paper.getMarginTopWidthPixel(), 9.6f);
}

void TestPrintPaper::availableSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    // Custom 20 x 10 cm with 2 cm margins all round.
    QTest::newRow("custom") << int(QPageSize::Custom) << 1 << false << 604.724 << 226.772;
    // Centring leaves the margins out of the sum: the full 20 cm are 755.906 pixels and the full
    // 10 cm are 377.953.
    QTest::newRow("custom centred") << int(QPageSize::Custom) << 1 << true << 755.906 << 377.953;
    // Custom sizes are oriented already: landscape turns nothing.
    QTest::newRow("custom landscape") << int(QPageSize::Custom) << 2 << false << 604.724 << 226.772;
    // Qt gives A4 at 96 dpi as 793 x 1123 whole pixels.
    QTest::newRow("A4 portrait") << int(QPageSize::A4) << 1 << false << 793 - 151.181 << 1123 - 151.181;
    // A standard size is turned for landscape: 1123 becomes the width and 793 the height before
    // the margins come off.
    QTest::newRow("A4 landscape") << int(QPageSize::A4) << 2 << false << 1123 - 151.181 << 793 - 151.181;
    QTest::newRow("A4 landscape centred") << int(QPageSize::A4) << 2 << true << 1123.0 << 793.0;
}

void TestPrintPaper::availableSize()
{
    QFETCH(int, size);
    QFETCH(int, orientation);
    QFETCH(bool, centred);
    QFETCH(double, width);
    QFETCH(double, height);
    Paper paper;
    paper.setPaperSize(static_cast<QPageSize::PageSizeId>(size));
    paper.setOrientation(static_cast<short>(orientation));
    // These 20 x 10 cm count for the custom rows only. The A4 rows must ignore them and take their
    // size from the page size.
    paper.setPaperWidth(20);
    paper.setPaperHeight(10);
    paper.setMarginLeft(2);
    paper.setMarginRight(2);
    paper.setMarginTop(2);
    paper.setMarginBottom(2);
    // One column drives both flags, though the first concerns the width and the second the height.
    paper.setHCenter(centred);
    paper.setVCenter(centred);
    // The expected values are rounded to three decimals, so a tolerance of 0.001 is used instead
    // of an exact comparison.
    QVERIFY2(qAbs(paper.availableWidth() - width) < 0.001, qPrintable(QString::number(paper.availableWidth())));
    QVERIFY2(qAbs(paper.availableHeight() - height) < 0.001, qPrintable(QString::number(paper.availableHeight())));
}

void TestPrintPaper::takeTemplatePaper_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QPageSize::PageSizeId>("size");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("name");
    // The template paper is 10 x 20 cm; only custom sizes use it.
    QTest::newRow("A4 portrait") << 9 << 1 << QPageSize::A4 << 21.0f << 29.7f << "A4";
    // The two sides change places for landscape, so the stored width is the side that lies across.
    QTest::newRow("A4 landscape") << 9 << 2 << QPageSize::A4 << 29.7f << 21.0f << "A4";
    QTest::newRow("Letter") << 1 << 1 << QPageSize::Letter << 21.59f << 27.94f << "Letter";
    // Code 256 has no Qt size and becomes Custom, which takes the template's own 10 x 20 cm.
    QTest::newRow("custom portrait") << 256 << 1 << QPageSize::Custom << 10.0f << 20.0f << "用户定义大小";
    // The template gives its sides upright, so taking it over turns 10 x 20 into 20 x 10. From
    // then on the custom size counts as already oriented.
    QTest::newRow("custom landscape") << 256 << 2 << QPageSize::Custom << 20.0f << 10.0f << "用户定义大小";
}

void TestPrintPaper::takeTemplatePaper()
{
    QFETCH(int, code);
    QFETCH(int, orientation);
    QFETCH(QPageSize::PageSizeId, size);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(QString, name);

    CVXPaper vxPaper;
    vxPaper.setPaperSize(static_cast<short>(code));
    vxPaper.setOrientation(static_cast<short>(orientation));
    vxPaper.setPaperWidth(10);
    vxPaper.setPaperHeight(20);
    vxPaper.setMarginLeft(1.1f);
    vxPaper.setMarginRight(1.2f);
    vxPaper.setMarginTop(1.3f);
    vxPaper.setMarginBottom(1.4f);
    vxPaper.setHCenter(true);
    vxPaper.setVCenter(true);
    // Set to true on purpose: the paper must not take this flag over, and the check below expects
    // it to be false.
    vxPaper.setArbitrary(true);
    // The paper's printer name comes from the template's driver name. The template's printer name
    // set on the next line must not show up.
    vxPaper.setDriverName(QStringLiteral("queue"));
    vxPaper.setPrinterName(QStringLiteral("never consulted"));
    vxPaper.setHPaging(true);
    vxPaper.setPrintOrderType(QjPrintOrderColumnsThenPages);
    vxPaper.setPagingType(QjPagingByServer);

    Paper paper;
    paper.setVXPaper(vxPaper);
    QCOMPARE(paper.getPaperSize(), size);
    QCOMPARE(paper.getOrientation(), short(orientation));
    QCOMPARE(paper.getPaperWidth(), width);
    QCOMPARE(paper.getPaperHeight(), height);
    QCOMPARE(paper.getPaperSizeName(), name);
    QCOMPARE(paper.getMarginLeft(), 1.1f);
    QCOMPARE(paper.getMarginRight(), 1.2f);
    QCOMPARE(paper.getMarginTop(), 1.3f);
    QCOMPARE(paper.getMarginBottom(), 1.4f);
    QVERIFY(paper.getHCenter());
    QVERIFY(paper.getVCenter());
    QVERIFY(!paper.getArbitrary());
    QCOMPARE(paper.getPrinterName(), QStringLiteral("queue"));
    QVERIFY(paper.getHPaging());
    QCOMPARE(paper.getPrintOrderType(), QjPrintOrderColumnsThenPages);
    QCOMPARE(paper.getPagingType(), QjPagingByServer);

    QString strXml;
    QVERIFY(paper.Write(strXml, true));
    // Taking a template also stores its XML with the printer names included, and the stored text
    // equals what Write gives for the same paper.
    QCOMPARE(paper.getRawXml(), strXml);
}

void TestPrintPaper::takeTemplatePaperTwice()
{
    CVXPaper first;
    // Code 8 is A3 and code 11 below is A5, so the two papers are easy to tell apart in the XML.
    first.setPaperSize(8);
    CVXPaper second;
    second.setPaperSize(11);
    second.setOrientation(2);

    Paper paper;
    paper.setVXPaper(first);
    paper.setVXPaper(second);
    // The second call must replace the stored XML. If the texts were joined, there would be two
    // declarations and the result could not be read.
    QCOMPARE(paper.getRawXml().count(QStringLiteral("<?xml")), 1);
    QVERIFY(paper.getRawXml().contains(QStringLiteral("paperSizeName=\"A5\"")));

    Paper fromRaw;
    // The stored XML is enough to rebuild the paper, printer names included.
    QVERIFY(fromRaw.Read(paper.getRawXml(), true));
    CompareSettings(fromRaw, paper, true);
}

// No GUI application is started, so the page sizes have to be worked out without a screen or a
// printer.
QTEST_GUILESS_MAIN(TestPrintPaper)
#include "tst_printpaper.moc"
