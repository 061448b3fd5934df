// Joining PDFs written by the PDF engine, each with some pages of a document:
// the joined file reads without complaint, holds every page at its place,
// drawn as one writer would draw it, a picture every part holds embedded once
// and nothing of the pages a part drew for itself alone; damaged parts and
// wrong page positions are refused with their reason.

#include "render/service/charactermap.h"
#include "render/service/pdfpartjoiner.h"
#include "rendertestutil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace RenderTest;

namespace {

const int kPages = 7;
const int kLandscapePage = 5;
const int kLinkPage = 3;
const QString kLinkUrl = QStringLiteral("https://example.com/joined");

QString ChineseText(int nPage)
{
    return QStringLiteral("第%1页").arg(nPage + 1);
}

QString LatinText(int nPage)
{
    return QStringLiteral("Latin page %1").arg(nPage + 1);
}

// Page nPage of the document: a Chinese and a Latin line in two fonts, a
// picture on every other page, a link on one page, one page landscape.
void PaintPage(QPainter& painter, int nPage)
{
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 20));
    painter.drawText(QRect(40, 40, 500, 40), Qt::AlignLeft, ChineseText(nPage));
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
    painter.drawText(QRect(40, 100, 500, 40), Qt::AlignLeft, LatinText(nPage));
    if (nPage % 2 == 0) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(nPage * 50, 200, 220));
        QPainter imagePainter(&image);
        imagePainter.fillRect(10, 10, 40, 30, Qt::black);
        painter.drawImage(QRect(40, 160, 240, 160), image);
    }
    if (nPage == kLinkPage) {
        // The text layout hands anchors to the PDF engine as link annotations.
        QTextDocument document;
        document.setHtml(QStringLiteral("<a href=\"%1\">link</a>").arg(kLinkUrl));
        painter.save();
        painter.translate(40, 360);
        document.drawContents(&painter);
        painter.restore();
    }
}

// A page a part draws for itself alone, left out of the joined document:
// texts in both fonts, and a picture no other page has.
void PaintLeftOutPage(QPainter& painter)
{
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 20));
    painter.drawText(QRect(40, 40, 500, 40), Qt::AlignLeft, QStringLiteral("留出的页"));
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
    painter.drawText(QRect(40, 100, 500, 40), Qt::AlignLeft, QStringLiteral("left out"));
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    painter.drawImage(QRect(40, 160, 180, 120), image);
}

QPageLayout LayoutOf(int nPage)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       nPage == kLandscapePage ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// A PDF written by one writer holding the given pages in this order
// (PdfPartJoiner::kLeftOut: a page left out), with the title given.
QByteArray WritePart(const QVector<int>& pages, const QString& strTitle = QString())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    writer.setTitle(strTitle);
    writer.setPageLayout(LayoutOf(pages.value(0)));
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(LayoutOf(pages.at(i)));
            writer.newPage();
        }
        if (pages.at(i) == PdfPartJoiner::kLeftOut)
            PaintLeftOutPage(painter);
        else
            PaintPage(painter, pages.at(i));
    }
    painter.end();
    return buffer.data();
}

// The whole PDF as text, its zero bytes included.
QString Latin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

// The first capture of every match of the pattern in the PDF's bytes.
QSet<QString> Captured(const QRegularExpression& pattern, const QByteArray& bytes)
{
    QSet<QString> captured;
    for (auto it = pattern.globalMatch(Latin1(bytes)); it.hasNext();)
        captured.insert(it.next().captured(1));
    return captured;
}

bool WriteFile(const QString& strPath, const QByteArray& bytes)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// nCount ranges of one code each, from code nFirst on, as the engine writes them.
QByteArray OneCodeRanges(int nFirst, int nCount)
{
    QByteArray ranges;
    for (int nCode = nFirst; nCode < nFirst + nCount; ++nCode)
        ranges += QString::asprintf("<%04X> <%04X> <%04X>\n", nCode, nCode, 0x4E00 + nCode).toLatin1();
    return ranges;
}

std::vector<PdfPartJoiner::Part> PartsOf(const QVector<QByteArray>& bytes, const QVector<QVector<int>>& positions)
{
    std::vector<PdfPartJoiner::Part> parts;
    for (int i = 0; i < bytes.size(); ++i)
        parts.push_back({bytes.at(i), std::vector<int>(positions.at(i).begin(), positions.at(i).end()), nullptr});
    return parts;
}

}  // namespace

class TestPdfPartJoiner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void joinsPagesInDocumentOrder_data();
    void joinsPagesInDocumentOrder();
    void sharesEqualObjectsOnce();
    void equalFontsUnderOtherNamesOnce();
    void annotationsStayWithTheirPage();
    void leftOutPagesAreNotWritten();
    void characterMapsAreComparedByTheirEntries_data();
    void characterMapsAreComparedByTheirEntries();
    void characterMapAsTheEngineMeantIt_data();
    void characterMapAsTheEngineMeantIt();
    void titleEscapesReadAsThePdfSyntaxSays_data();
    void titleEscapesReadAsThePdfSyntaxSays();
    void refusesDamagedPartsAndWrongPositions_data();
    void refusesDamagedPartsAndWrongPositions();
    void reportsWriteFailure();

private:
    QTemporaryDir m_dir;
    QVector<QImage> m_referencePages;   // each page as one writer draws it
};

void TestPdfPartJoiner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString strReference = m_dir.filePath(QStringLiteral("reference.pdf"));
    QFile file(strReference);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(WritePart({0, 1, 2, 3, 4, 5, 6}));
    file.close();
    m_referencePages = PdfRasters(strReference);
    QCOMPARE(m_referencePages.size(), kPages);
    QVERIFY(m_referencePages.at(kLandscapePage).width() > m_referencePages.at(kLandscapePage).height());
}

void TestPdfPartJoiner::joinsPagesInDocumentOrder_data()
{
    QTest::addColumn<QVector<QVector<int>>>("positions");   // of each part's pages

    QTest::newRow("two parts, pages interleaved") << QVector<QVector<int>>{{0, 2, 3, 6}, {1, 4, 5}};
    QTest::newRow("three parts, one with one page") << QVector<QVector<int>>{{6, 0}, {3}, {5, 1, 2, 4}};
    QTest::newRow("one part in order") << QVector<QVector<int>>{{0, 1, 2, 3, 4, 5, 6}};
    QTest::newRow("one part out of order") << QVector<QVector<int>>{{4, 6, 5, 0, 3, 1, 2}};
}

void TestPdfPartJoiner::joinsPagesInDocumentOrder()
{
    QFETCH(QVector<QVector<int>>, positions);
    QVector<QByteArray> bytes;
    for (const QVector<int>& pages : positions)
        bytes << WritePart(pages);

    const QString strJoined = m_dir.filePath(QStringLiteral("joined.pdf"));
    QFile file(strJoined);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf(bytes, positions), file, strError), qPrintable(strError));
    file.close();

    QCOMPARE(PdfErrors(strJoined), QString());
    QCOMPARE(PdfPageCount(strJoined), kPages);
    const QStringList texts = PdfPageTexts(strJoined);
    const QVector<QImage> pages = PdfRasters(strJoined);
    QCOMPARE(texts.size(), kPages);
    QCOMPARE(pages.size(), kPages);
    for (int i = 0; i < kPages; ++i) {
        const QString& strText = texts.at(i);
        QVERIFY2(strText.contains(ChineseText(i)) && strText.contains(LatinText(i)), qPrintable(strText));
        QCOMPARE(pages.at(i), m_referencePages.at(i));
    }
    QCOMPARE(PdfLinks(strJoined), QStringList{QStringLiteral("%1 %2").arg(kLinkPage + 1).arg(kLinkUrl)});
}

// Every part holds the same pages with the same picture, transparent so that
// it has a mask: the joined file embeds picture and mask once, and the equal
// pages stay pages of their own.
void TestPdfPartJoiner::sharesEqualObjectsOnce()
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(0, 120, 200, 140));
    QPainter(&picture).fillRect(8, 8, 20, 20, Qt::red);
    const auto writeSamePages = [&picture](int nPages) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        QPainter painter(&writer);
        for (int i = 0; i < nPages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawImage(QRect(40, 40, 128, 96), picture);
            painter.drawText(QRect(40, 200, 300, 40), Qt::AlignLeft, QStringLiteral("the same page"));
        }
        painter.end();
        return buffer.data();
    };
    const QByteArray part = writeSamePages(2);
    const QString strJoined = m_dir.filePath(QStringLiteral("shared.pdf"));
    QFile file(strJoined);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf({part, part, part}, {{0, 3}, {1, 4}, {2, 5}}), file, strError),
             qPrintable(strError));
    file.close();

    QCOMPARE(PdfErrors(strJoined), QString());
    QCOMPARE(PdfPageCount(strJoined), 6);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray joined = file.readAll();
    QCOMPARE(joined.count("/Subtype /Image"), part.count("/Subtype /Image"));
    QVERIFY(part.count("/Subtype /Image") >= 2);
    const QByteArray kids = joined.mid(joined.indexOf("/Kids"), joined.indexOf("/Count") - joined.indexOf("/Kids"));
    QCOMPARE(Captured(QRegularExpression(QStringLiteral("(\\d+) 0 R")), kids).size(), 6);

    const QString strOne = m_dir.filePath(QStringLiteral("one.pdf"));
    QVERIFY(WriteFile(strOne, part));
    const QImage expected = PdfRaster(strOne, 1);
    const QVector<QImage> pages = PdfRasters(strJoined);
    QCOMPARE(pages.size(), 6);
    for (const QImage& page : pages)
        QCOMPARE(page, expected);
}

// The same text in two parts whose objects are numbered differently (one
// draws a picture first): the engine names each font subset after its
// descriptor's number, yet the joined file embeds the font once, under a
// subset name of its own number.
void TestPdfPartJoiner::equalFontsUnderOtherNamesOnce()
{
    const auto writeText = [](bool bPictureFirst) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(96);
        QPainter painter(&writer);
        if (bPictureFirst) {
            QImage image(16, 16, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            painter.drawImage(QRect(40, 300, 32, 32), image);
        }
        painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 20));
        painter.drawText(QRect(40, 40, 500, 40), Qt::AlignLeft, QStringLiteral("同一段文字 same text"));
        painter.end();
        return buffer.data();
    };
    const QByteArray plain = writeText(false);
    const QByteArray shifted = writeText(true);
    const QRegularExpression subsetName(QStringLiteral("/FontName /(Q[A-Z]{5})\\+"));
    const QString strPlainName = subsetName.match(Latin1(plain)).captured(1);
    QVERIFY(!strPlainName.isEmpty());
    QVERIFY(strPlainName != subsetName.match(Latin1(shifted)).captured(1));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf({plain, shifted}, {{1}, {0}}), out, strError), qPrintable(strError));
    const QByteArray joined = out.data();
    QCOMPARE(joined.count("/Type /FontDescriptor"), 1);
    QCOMPARE(joined.count("/FontFile2"), 1);
    // The name is made of the descriptor's number in the joined file.
    const QRegularExpressionMatch name = subsetName.match(Latin1(joined));
    QVERIFY(name.hasMatch());
    const QString strBefore = Latin1(joined.left(joined.indexOf("/Type /FontDescriptor")));
    const int nDescriptor =
        strBefore.split(QLatin1Char('\n')).filter(QStringLiteral(" 0 obj")).last().section(QLatin1Char(' '), 0, 0).toInt();
    QString strExpected = QStringLiteral("Q");
    for (int i = 0, n = nDescriptor; i < 5; ++i, n /= 26)
        strExpected += QLatin1Char(static_cast<char>('A' + n % 26));
    QCOMPARE(name.captured(1), strExpected);

    const QString strJoined = m_dir.filePath(QStringLiteral("fonts.pdf"));
    QVERIFY(WriteFile(strJoined, joined));
    QCOMPARE(PdfErrors(strJoined), QString());
    QVERIFY(PdfText(strJoined, 1).contains(QStringLiteral("同一段文字 same text")));
    QVERIFY(PdfText(strJoined, 2).contains(QStringLiteral("同一段文字 same text")));
}

// Two parts with the same page, a link on it: the pages' annotations are
// equal in every byte, yet an annotation belongs to one page, so each page
// keeps an annotation array and a link of its own.
void TestPdfPartJoiner::annotationsStayWithTheirPage()
{
    const QByteArray part = WritePart({kLinkPage});
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf({part, part, part}, {{0}, {1}, {2}}), out, strError), qPrintable(strError));
    const QByteArray joined = out.data();
    QCOMPARE(joined.count("/Subtype /Link"), 3 * part.count("/Subtype /Link"));
    QVERIFY(part.count("/Subtype /Link") >= 1);
    QCOMPARE(Captured(QRegularExpression(QStringLiteral("/Annots (\\d+) 0 R")), joined).size(), 3);

    const QString strJoined = m_dir.filePath(QStringLiteral("links.pdf"));
    QVERIFY(WriteFile(strJoined, joined));
    QCOMPARE(PdfErrors(strJoined), QString());
    QCOMPARE(PdfLinks(strJoined), (QStringList{QStringLiteral("1 %1").arg(kLinkUrl), QStringLiteral("2 %1").arg(kLinkUrl),
                                               QStringLiteral("3 %1").arg(kLinkUrl)}));
}

// Pages a part drew for itself alone are not written, nor what only they
// refer to: the joined file holds the objects that joining the same parts
// without those pages gives.
void TestPdfPartJoiner::leftOutPagesAreNotWritten()
{
    const int nOut = PdfPartJoiner::kLeftOut;
    const auto join = [](const QVector<QVector<int>>& positions, QByteArray& joined) {
        QVector<QByteArray> bytes;
        for (const QVector<int>& pages : positions)
            bytes << WritePart(pages);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString strError;
        const bool bJoined = PdfPartJoiner::Join(PartsOf(bytes, positions), out, strError);
        joined = out.data();
        return bJoined ? QString() : strError;
    };
    QByteArray joined;
    QCOMPARE(join({{nOut, 0, 2, nOut}, {1, nOut, 3}}, joined), QString());
    QByteArray withoutLeftOut;
    QCOMPARE(join({{0, 2}, {1, 3}}, withoutLeftOut), QString());

    const QRegularExpression pageObject(QStringLiteral("\\n(\\d+) 0 obj\\n<<\\n/Type /Page\\n"));
    QCOMPARE(Captured(pageObject, joined).size(), 4);
    QCOMPARE(joined.count("/Subtype /Image"), withoutLeftOut.count("/Subtype /Image"));
    QCOMPARE(joined.count(" 0 obj"), withoutLeftOut.count(" 0 obj"));
    const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
    QCOMPARE(Captured(size, joined), Captured(size, withoutLeftOut));

    const QString strJoined = m_dir.filePath(QStringLiteral("left-out.pdf"));
    QVERIFY(WriteFile(strJoined, joined));
    QCOMPARE(PdfErrors(strJoined), QString());
    QCOMPARE(PdfPageCount(strJoined), 4);
    const QVector<QImage> pages = PdfRasters(strJoined);
    QCOMPARE(pages.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pages.at(i), m_referencePages.at(i));
}

void TestPdfPartJoiner::characterMapsAreComparedByTheirEntries_data()
{
    QTest::addColumn<QByteArray>("changedRange");   // the second part's first character map range
    QTest::addColumn<int>("extraFonts");

    QTest::newRow("the same map") << QByteArray("<0000> <0000> <0000>") << 0;
    QTest::newRow("another entry, same size") << QByteArray("<0000> <0000> <0001>") << 1;
    QTest::newRow("another size") << QByteArray("<0000> <0000> <00001>") << 1;
}

// Two parts' equal fonts are one font only where their character maps have
// the same entries.
void TestPdfPartJoiner::characterMapsAreComparedByTheirEntries()
{
    QFETCH(QByteArray, changedRange);
    QFETCH(int, extraFonts);
    const QByteArray part = WritePart({0});
    const QByteArray firstRange("<0000> <0000> <0000>");
    const int nMap = part.indexOf(firstRange);
    QVERIFY(nMap > 0);
    QByteArray changed = part;
    changed.replace(nMap, firstRange.size(), changedRange);
    if (changed.size() != part.size()) {
        // The xref table then follows: the offsets after the map shift.
        const int nShift = changed.size() - part.size();
        const int nXref = changed.lastIndexOf("\nxref\n") + 1;
        QByteArray table = changed.mid(nXref);
        const QRegularExpression entry(QStringLiteral("(\\d{10}) 00000 n"));
        QString strTable = Latin1(table);
        for (auto it = entry.globalMatch(Latin1(table)); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const qint64 nOffset = match.captured(1).toLongLong();
            if (nOffset > nMap)
                strTable.replace(match.capturedStart(1), 10, QStringLiteral("%1").arg(nOffset + nShift, 10, 10, QLatin1Char('0')));
        }
        const int nStart = strTable.indexOf(QStringLiteral("startxref\n")) + 10;
        const int nEnd = strTable.indexOf(QLatin1Char('\n'), nStart);
        strTable.replace(nStart, nEnd - nStart, QString::number(nXref));
        // The map's own /Length and its length object are not read by the joiner.
        changed = changed.left(nXref) + strTable.toLatin1();
    }

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf({part, changed}, {{0}, {1}}), out, strError), qPrintable(strError));
    QCOMPARE(out.data().count("/Subtype /Type0"), part.count("/Subtype /Type0") + extraFonts);
    QCOMPARE(out.data().count("/FontFile2"), part.count("/FontFile2"));
}

void TestPdfPartJoiner::characterMapAsTheEngineMeantIt_data()
{
    QTest::addColumn<QByteArray>("map");        // as the engine wrote it
    QTest::addColumn<QByteArray>("repaired");   // empty: not a map as the engine writes it

    const QByteArray header("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    const QByteArray trailer("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    const QByteArray first("<0000> <0000> <0000>\n<0001> <0002> <4E00>\n");
    const QByteArray second("<0003> <0003> [<4E05> ]\n<0004> <0005> <4E07>\n");
    // Each later block begins with as many stray bytes as the block before held.
    const QByteArray stray = QByteArray("\0Q\x8e\x96\x8dU\0\0", 8) + first.mid(8);
    QTest::newRow("one block") << header + "2 beginbfrange\n" + first + "endbfrange\n" + trailer
                               << header + "2 beginbfrange\n" + first + "endbfrange\n" + trailer;
    QTest::newRow("stray bytes before the second block")
        << header + "2 beginbfrange\n" + first + "endbfrange\n2 beginbfrange\n" + stray + second + "endbfrange\n" + trailer
        << header + "4 beginbfrange\n" + first + second + "endbfrange\n" + trailer;
    // Blocks of one-code ranges as the engine writes them: each later block
    // begins with all the block before held, its stray bytes and its ranges.
    const auto engineBlocks = [&](const QVector<int>& rangesPerBlock) {
        QByteArray map = header;
        QByteArray before;
        int nCode = 0;
        for (const int nRanges : rangesPerBlock) {
            const QByteArray ranges = OneCodeRanges(nCode, nRanges);
            nCode += nRanges;
            map += QByteArray::number(nRanges) + " beginbfrange\n" + before + ranges + "endbfrange\n";
            before += ranges;
        }
        return map + trailer;
    };
    // nRanges such ranges in blocks of at most a hundred.
    const auto repairedBlocks = [&](int nRanges) {
        QByteArray map = header;
        for (int nFirst = 0; nFirst < nRanges; nFirst += 100) {
            const int nBlock = qMin(100, nRanges - nFirst);
            map += QByteArray::number(nBlock) + " beginbfrange\n" + OneCodeRanges(nFirst, nBlock) + "endbfrange\n";
        }
        return map + trailer;
    };
    QTest::newRow("three blocks") << engineBlocks({2, 3, 2}) << repairedBlocks(7);
    QTest::newRow("more than a hundred ranges") << engineBlocks({101, 101, 48}) << repairedBlocks(250);
    QTest::newRow("ranges going back") << header + "2 beginbfrange\n" + second + first + "endbfrange\n" + trailer
                                       << QByteArray();
    QTest::newRow("no ranges' end") << header + "2 beginbfrange\n" + first + trailer << QByteArray();
}

void TestPdfPartJoiner::characterMapAsTheEngineMeantIt()
{
    QFETCH(QByteArray, map);
    QFETCH(QByteArray, repaired);
    QByteArray written;
    QCOMPARE(charactermap::Repair(map.constData(), map.size(), written), !repaired.isEmpty());
    if (!repaired.isEmpty())
        QCOMPARE(written, repaired);
}

void TestPdfPartJoiner::titleEscapesReadAsThePdfSyntaxSays_data()
{
    // Eight bytes of escapes in place of the eight the engine wrote for "BCDE"
    // in UTF-16, so the part's offsets stay right.
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QString>("title");
    QTest::newRow("octal escapes of three digits") << QByteArray("\\000\\102") << QStringLiteral("AB");
    QTest::newRow("octal escapes of one and three digits") << QByteArray("\\0B\\000C") << QStringLiteral("ABC");
    QTest::newRow("a digit after three octal ones") << QByteArray("\\00042\\0") << QStringLiteral("A4\u3200");
}

// The joiner writes the first part's strings as hex strings of the bytes the
// engine meant; a string holding octal escapes (as other writers write them)
// reads as the PDF syntax says.
void TestPdfPartJoiner::titleEscapesReadAsThePdfSyntaxSays()
{
    QFETCH(QByteArray, escaped);
    QFETCH(QString, title);
    QByteArray part = WritePart({0, 1}, QStringLiteral("ABCDE"));
    const QByteArray written("\0B\0C\0D\0E", 8);
    const int nAt = part.indexOf(written);
    QVERIFY2(nAt > 0, "the engine wrote the title otherwise");
    part.replace(nAt, written.size(), escaped);

    const QString strJoined = m_dir.filePath(QStringLiteral("titled.pdf"));
    QFile file(strJoined);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString strError;
    QVERIFY2(PdfPartJoiner::Join(PartsOf({part, WritePart({2})}, {{0, 1}, {2}}), file, strError),
             qPrintable(strError));
    file.close();
    QCOMPARE(PdfErrors(strJoined), QString());
    QCOMPARE(PdfTitle(strJoined), title);
}

void TestPdfPartJoiner::refusesDamagedPartsAndWrongPositions_data()
{
    QTest::addColumn<QVector<QByteArray>>("parts");
    QTest::addColumn<QVector<QVector<int>>>("positions");
    QTest::addColumn<QString>("error");

    const QVector<int> pagesA{0, 2, 3, 6};
    const QVector<int> pagesB{1, 4, 5};
    const QByteArray partA = WritePart(pagesA);
    const QByteArray partB = WritePart(pagesB);
    const QString strPrefix = QStringLiteral("PDF分段无法合并：");
    QByteArray shifted = partA;
    shifted.insert(partA.indexOf("\n1 0 obj") + 1, ' ');
    QByteArray wrongXref = partA;
    wrongXref.replace(partA.lastIndexOf("startxref"), 100, "startxref\n9\n%%EOF\n");
    // A page object whose dictionary never ends: the same length keeps the
    // offsets right.
    QByteArray badPage = partB;
    const int nPageType = partB.indexOf(" 0 obj\n<<\n/Type /Page\n");
    const int nPageStart = partB.lastIndexOf('\n', nPageType) + 1;
    const QByteArray pageNumber = partB.mid(nPageStart, nPageType - nPageStart);
    badPage.replace(partB.indexOf("/Type /Page\n", nPageType), 12, "/Type (Page\n");

    QTest::newRow("no parts") << QVector<QByteArray>{} << QVector<QVector<int>>{} << strPrefix + "没有分段";
    QTest::newRow("not a PDF") << QVector<QByteArray>{partA, "<html></html>"} << QVector<QVector<int>>{pagesA, pagesB}
                               << strPrefix + "第2段不是PDF";
    QTest::newRow("cut in half") << QVector<QByteArray>{partA.left(partA.size() / 2), partB}
                                 << QVector<QVector<int>>{pagesA, pagesB} << strPrefix + "第1段不完整";
    QTest::newRow("cut in the xref table")
        << QVector<QByteArray>{partA, partB.left(partB.lastIndexOf("trailer"))}
        << QVector<QVector<int>>{pagesA, pagesB} << strPrefix + "第2段不完整";
    QTest::newRow("cut before %%EOF")
        << QVector<QByteArray>{partA, partB.left(partB.lastIndexOf("%%EOF"))}
        << QVector<QVector<int>>{pagesA, pagesB} << strPrefix + "第2段不完整";
    QTest::newRow("xref table not where it is said") << QVector<QByteArray>{wrongXref, partB}
                                                     << QVector<QVector<int>>{pagesA, pagesB}
                                                     << strPrefix + "第1段的交叉引用表有误";
    QTest::newRow("objects not where the xref table says") << QVector<QByteArray>{shifted, partB}
                                                           << QVector<QVector<int>>{pagesA, pagesB}
                                                           << strPrefix + "第1段的对象表有误";
    QTest::newRow("object of bad syntax")
        << QVector<QByteArray>{partA, badPage} << QVector<QVector<int>>{pagesA, pagesB}
        << strPrefix + QStringLiteral("第2段的对象%1有误").arg(QString::fromLatin1(pageNumber));
    QTest::newRow("fewer positions than pages") << QVector<QByteArray>{partA, partB}
                                                << QVector<QVector<int>>{{0, 2, 3}, pagesB}
                                                << strPrefix + "第1段有4页，却有3个页位置";
    QTest::newRow("more positions than pages") << QVector<QByteArray>{partA, partB}
                                               << QVector<QVector<int>>{pagesA, {1, 4, 5, 7}}
                                               << strPrefix + "第2段有3页，却有4个页位置";
    QTest::newRow("position missing") << QVector<QByteArray>{partA, partB}
                                      << QVector<QVector<int>>{pagesA, {1, 4, 7}}
                                      << strPrefix + "页位置7不在0到6之间";
    QTest::newRow("position doubled") << QVector<QByteArray>{partA, partB}
                                      << QVector<QVector<int>>{pagesA, {1, 4, 3}}
                                      << strPrefix + "页位置3出现了两次";
    QTest::newRow("negative position") << QVector<QByteArray>{partA, partB}
                                       << QVector<QVector<int>>{pagesA, {1, -2, 5}}
                                       << strPrefix + "页位置-2不在0到6之间";
}

void TestPdfPartJoiner::refusesDamagedPartsAndWrongPositions()
{
    QFETCH(QVector<QByteArray>, parts);
    QFETCH(QVector<QVector<int>>, positions);
    QFETCH(QString, error);

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString strError;
    QVERIFY(!PdfPartJoiner::Join(PartsOf(parts, positions), out, strError));
    QCOMPARE(strError, error);
}

void TestPdfPartJoiner::reportsWriteFailure()
{
    // A device that takes no byte, like a full disk.
    QFile full(QStringLiteral("/dev/full"));
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QString strError;
    QVERIFY(!PdfPartJoiner::Join(PartsOf({WritePart({1, 0})}, {{1, 0}}), full, strError));
    QCOMPARE(strError, QStringLiteral("PDF分段无法合并：写入失败：No space left on device"));
}

QTEST_MAIN(TestPdfPartJoiner)
#include "tst_pdfpartjoiner.moc"
