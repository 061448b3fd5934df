// pdfjoinerseeds FOLDER: writes the seed inputs of the pdfjoiner fuzz target,
// parts as the PDF export's workers write them (QPdfWriter at 96 dots per
// inch): pages with Chinese and Latin text in two fonts, a picture every part
// holds, a link, one page landscape, framed as pdfjoinerinput.h describes.
//
// Built on demand: cmake --build build --target pdfjoinerseeds

#include "pdfjoinerinput.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

const int kLinkPage = 1;
const int kLandscapePage = 4;

// The picture every part paints: equal bytes in every part, written once in the joined file.
QImage Picture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.fillRect(4, 4, 12, 8, Qt::yellow);
    return image;
}

QPageLayout LayoutOf(int nPage)
{
    return QPageLayout(QPageSize(QPageSize::A5),
                       nPage == kLandscapePage ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// Short texts in two small fonts: every glyph and font adds to the parts, and
// the seeds (and what the fuzzer derives from them) are to stay small.
void PaintPage(QPainter& painter, int nPage)
{
    painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 16));
    painter.drawText(QRect(30, 30, 400, 30), Qt::AlignLeft, QStringLiteral("第%1页").arg(nPage + 1));
    const QFont latin(QStringLiteral("DejaVu Serif"), 11);
    painter.setFont(latin);
    painter.drawText(QRect(30, 70, 400, 30), Qt::AlignLeft, QStringLiteral("Page %1").arg(nPage + 1));
    painter.drawImage(QRect(30, 110, 128, 96), Picture());
    if (nPage == kLinkPage) {
        // The text layout hands an anchor to the PDF engine as a link annotation.
        QTextDocument document;
        document.setDefaultFont(latin);
        document.setHtml(QStringLiteral("<a href=\"https://example.com/p\">Page</a>"));
        painter.save();
        painter.translate(30, 230);
        document.drawContents(&painter);
        painter.restore();
    }
}

// One part: the document pages given, in this order.
QByteArray WritePart(const std::vector<int>& pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(96);
    writer.setTitle(QStringLiteral("seed"));
    writer.setPageLayout(LayoutOf(pages.front()));
    QPainter painter(&writer);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(LayoutOf(pages[i]));
            writer.newPage();
        }
        PaintPage(painter, pages[i]);
    }
    painter.end();
    return buffer.data();
}

// The input of parts with these page counts, each page painted with the
// content of the place the seed gives it.
QByteArray Input(const std::vector<int>& pageCounts, uint8_t nSeed)
{
    int nPages = 0;
    for (const int nCount : pageCounts)
        nPages += nCount;
    const std::vector<int> places = vog::fuzz::joinerinput::ShuffledPlaces(nPages, nSeed);
    std::vector<QByteArray> parts;
    int nNext = 0;
    for (const int nCount : pageCounts) {
        std::vector<int> pages;
        for (int i = 0; i < nCount; ++i)
            pages.push_back(places[static_cast<size_t>(nNext++)]);
        parts.push_back(WritePart(pages));
    }
    return vog::fuzz::WriteJoinerInput(parts, pageCounts, nSeed);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: pdfjoinerseeds FOLDER\n");
        return 2;
    }
    const QDir folder(app.arguments().at(1));
    const struct
    {
        const char* pszName;
        std::vector<int> pageCounts;
        uint8_t nSeed;
    } seeds[] = {
        {"seed-one-part-three-pages", {3}, 0},
        {"seed-two-parts", {2, 2}, 7},
        {"seed-three-parts", {2, 2, 2}, 42},
        {"seed-two-parts-landscape", {3, 2}, 200},
    };
    for (const auto& seed : seeds) {
        QFile file(folder.filePath(QString::fromLatin1(seed.pszName)));
        const QByteArray input = Input(seed.pageCounts, seed.nSeed);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
            std::fprintf(stderr, "pdfjoinerseeds: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
