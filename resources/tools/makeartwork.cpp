// Draws the programs' icons and pictures and writes them below the folder given
// as the only argument (the resources folder). Run it again after changing a
// drawing: cmake --build <build> --target vogartwork && <build>/resources/vogartwork resources
//
// Only shapes, no text: the output does not depend on the fonts of the machine.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextStream>

#include <functional>

namespace {

using Drawing = std::function<void(QPainter&, double)>;   // paints into a square of the given side

const QColor kServiceBlue(0x1e, 0x6f, 0xd9);
const QColor kClientTeal(0x13, 0x8d, 0x7a);
const QColor kGrey(0x8a, 0x8f, 0x96);
const QColor kDark(0x33, 0x3a, 0x44);
const QColor kPaper(0xfa, 0xfa, 0xfa);

// draw receives dSide as given, independent of the image size. Square pictures pass their side and
// scale to it; the fixed-size ones pass 0, ignore the parameter and use pixel coordinates.
QImage Paint(int nWidth, int nHeight, const QColor& background, const Drawing& draw, double dSide)
{
    QImage image(nWidth, nHeight, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, dSide);
    return image;
}

QImage PaintSquare(int nSide, const Drawing& draw)
{
    // The transparent ground gives untouched pixels alpha 0, which PNG files keep and WriteIco
    // turns into mask bits.
    return Paint(nSide, nSide, Qt::transparent, draw, nSide);
}

// A white printer filling most of a square of side s.
void DrawPrinter(QPainter& p, double s, const QColor& ink)
{
    // Coordinates lie on a grid of 16 units: one unit is 1 pixel at s = 16 and 4 pixels at s = 64.
    const double u = s / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5 * u, 2.5 * u, 7 * u, 4 * u));                     // paper going in
    p.drawRoundedRect(QRectF(2 * u, 6 * u, 12 * u, 6 * u), u, u);         // body
    // Callers pass the colour of the badge behind as ink, so slot and lamp look like openings in
    // the white body.
    p.setBrush(ink);
    p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 1 * u));                        // slot
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5 * u, 11 * u, 7 * u, 3 * u));                      // paper coming out
    p.setBrush(ink);
    p.drawEllipse(QPointF(12 * u, 8 * u), 0.6 * u, 0.6 * u);               // lamp
}

void DrawBadgeSquare(QPainter& p, double s, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The half-pixel inset leaves the outermost pixels half covered, which antialiasing renders as
    // a soft edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 8, s / 8);
}

void DrawServiceIcon(QPainter& p, double s)
{
    DrawBadgeSquare(p, s, kServiceBlue);
    DrawPrinter(p, s, kServiceBlue);
}

void DrawFailIcon(QPainter& p, double s)
{
    DrawBadgeSquare(p, s, kGrey);
    DrawPrinter(p, s, kGrey);
    // The round caps reach half the pen width, s / 16, past the end points: 0.92 + 0.0625 stays
    // below 1, so the cross is not cut off.
    QPen pen(QColor(0xd9, 0x1e, 0x1e), s / 8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(0.62 * s, 0.62 * s), QPointF(0.92 * s, 0.92 * s));
    p.drawLine(QPointF(0.92 * s, 0.62 * s), QPointF(0.62 * s, 0.92 * s));
}

void DrawWarningIcon(QPainter& p, double s)
{
    DrawServiceIcon(p, s);
    QPolygonF triangle;
    triangle << QPointF(0.75 * s, 0.5 * s) << QPointF(1.0 * s - 0.5, 0.98 * s) << QPointF(0.5 * s, 0.98 * s);
    // Widths have a floor of 1 pixel, as s / 32 would be only 0.5 at size 16; at 64 it is 2.
    p.setPen(QPen(kDark, qMax(1.0, s / 32)));
    p.setBrush(QColor(0xf5, 0xc5, 0x18));
    p.drawPolygon(triangle);
    p.setPen(QPen(kDark, qMax(1.0, s / 16), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.75 * s, 0.65 * s), QPointF(0.75 * s, 0.83 * s));
    // A point drawn with a round cap is a disc as wide as the pen, which makes the dot of the
    // exclamation mark.
    p.drawPoint(QPointF(0.75 * s, 0.91 * s));
}

void DrawClientIcon(QPainter& p, double s)
{
    DrawBadgeSquare(p, s, kClientTeal);
    DrawPrinter(p, s, kClientTeal);
}

// A sheet with a folded corner.
void DrawSheet(QPainter& p, const QRectF& r, const QColor& fill)
{
    // The cut takes a quarter of the width from both edges, so a 20-pixel page loses 5 by 5 pixels
    // at its top right.
    const double fold = r.width() / 4;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    // Pen and brush stay set afterwards, so callers that draw on set their own.
    p.setPen(QPen(kDark, 1.5));
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawArrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    // The helper line runs backwards from the tip. Copies keep that start when length and angle
    // change, so both wings begin at the tip and lean 35 degrees to either side of the shaft; for
    // width 3 they are 6.6 pixels long.
    const QLineF line(to, from);
    QLineF wing1 = line;
    wing1.setLength(width * 2.2);
    wing1.setAngle(line.angle() + 35);
    QLineF wing2 = line;
    wing2.setLength(width * 2.2);
    wing2.setAngle(line.angle() - 35);
    p.drawLine(wing1);
    p.drawLine(wing2);
}

void DrawTriangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& colour)
{
    // Without a pen the triangle keeps exactly its given corners; the pen remains off for whatever
    // is drawn next.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF() << a << b << c);
}

void DrawMagnifier(QPainter& p, double s, bool bPlus)
{
    p.setPen(QPen(kDark, s / 10));
    p.setBrush(QColor(0xe8, 0xf1, 0xfb));
    p.drawEllipse(QPointF(0.42 * s, 0.42 * s), 0.28 * s, 0.28 * s);
    p.setPen(QPen(kDark, s / 7, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.21 * sqrt(2), about 0.297, of s from the lens centre. The ring covers
    // 0.23 to 0.33, so the two join without a gap.
    p.drawLine(QPointF(0.63 * s, 0.63 * s), QPointF(0.88 * s, 0.88 * s));
    p.setPen(QPen(kServiceBlue, s / 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0.30 * s, 0.42 * s), QPointF(0.54 * s, 0.42 * s));
    if (bPlus)
        p.drawLine(QPointF(0.42 * s, 0.30 * s), QPointF(0.42 * s, 0.54 * s));
}

void DrawCurvedArrow(QPainter& p, double s, bool bLeft)
{
    // dir mirrors each x about the middle. With 1 the curve starts at 0.8 s and the head points to
    // 0.1 s; with -1 they are at 0.2 s and 0.9 s.
    const double dir = bLeft ? 1 : -1;
    const double cx = s / 2;
    QPainterPath path;
    path.moveTo(cx + dir * 0.3 * s, 0.78 * s);
    path.cubicTo(cx + dir * 0.42 * s, 0.40 * s, cx - dir * 0.05 * s, 0.25 * s, cx - dir * 0.22 * s, 0.40 * s);
    p.setPen(QPen(kServiceBlue, s / 9, Qt::SolidLine, Qt::RoundCap));
    // An open path would be filled as if closed, so the brush must be off.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    DrawTriangle(p, QPointF(cx - dir * 0.40 * s, 0.48 * s), QPointF(cx - dir * 0.12 * s, 0.22 * s),
                 QPointF(cx - dir * 0.08 * s, 0.56 * s), kServiceBlue);
}

// Toolbar pictures, 32 x 32.
const struct {
    const char* pszName;
    Drawing draw;
} kToolbar[] = {
    {"printer.png", [](QPainter& p, double s) {
         p.setPen(QPen(kDark, 1.5));
         p.setBrush(kPaper);
         p.drawRect(QRectF(0.28 * s, 0.12 * s, 0.44 * s, 0.28 * s));
         p.setBrush(kGrey);
         p.drawRoundedRect(QRectF(0.1 * s, 0.38 * s, 0.8 * s, 0.36 * s), 2, 2);
         p.setBrush(kPaper);
         p.drawRect(QRectF(0.28 * s, 0.64 * s, 0.44 * s, 0.24 * s));
         // At side 32 the lamp's radius is 1.28 pixels, so a 1.5-pixel outline would swallow most
         // of it.
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0x2e, 0xa0, 0x43));
         p.drawEllipse(QPointF(0.78 * s, 0.48 * s), 0.04 * s, 0.04 * s);
     }},
    {"pageconf.png", [](QPainter& p, double s) {
         DrawSheet(p, QRectF(0.18 * s, 0.08 * s, 0.56 * s, 0.8 * s), kPaper);
         p.setPen(QPen(kServiceBlue, 1.5, Qt::DashLine));
         p.setBrush(Qt::NoBrush);
         p.drawRect(QRectF(0.28 * s, 0.22 * s, 0.36 * s, 0.54 * s));
         DrawArrow(p, QPointF(0.62 * s, 0.92 * s), QPointF(0.92 * s, 0.92 * s), kDark, 2);
     }},
    {"export.png", [](QPainter& p, double s) {
         DrawSheet(p, QRectF(0.1 * s, 0.1 * s, 0.55 * s, 0.78 * s), kPaper);
         DrawArrow(p, QPointF(0.4 * s, 0.55 * s), QPointF(0.92 * s, 0.55 * s), kClientTeal, 3);
     }},
    {"first.png", [](QPainter& p, double s) {
         p.setPen(Qt::NoPen);
         p.setBrush(kServiceBlue);
         p.drawRect(QRectF(0.2 * s, 0.22 * s, 0.1 * s, 0.56 * s));
         DrawTriangle(p, QPointF(0.32 * s, 0.5 * s), QPointF(0.8 * s, 0.22 * s), QPointF(0.8 * s, 0.78 * s), kServiceBlue);
     }},
    {"up.png", [](QPainter& p, double s) {
         // The tip is on the left here and on the right in down.png, whatever the names suggest.
         DrawTriangle(p, QPointF(0.25 * s, 0.5 * s), QPointF(0.75 * s, 0.22 * s), QPointF(0.75 * s, 0.78 * s), kServiceBlue);
     }},
    {"down.png", [](QPainter& p, double s) {
         DrawTriangle(p, QPointF(0.75 * s, 0.5 * s), QPointF(0.25 * s, 0.22 * s), QPointF(0.25 * s, 0.78 * s), kServiceBlue);
     }},
    {"end.png", [](QPainter& p, double s) {
         // Mirror image of first.png: each x becomes 1 - x, so the tip moves from 0.32 to 0.68 and
         // the bar from 0.2..0.3 to 0.7..0.8.
         DrawTriangle(p, QPointF(0.68 * s, 0.5 * s), QPointF(0.2 * s, 0.22 * s), QPointF(0.2 * s, 0.78 * s), kServiceBlue);
         p.setPen(Qt::NoPen);
         p.setBrush(kServiceBlue);
         p.drawRect(QRectF(0.7 * s, 0.22 * s, 0.1 * s, 0.56 * s));
     }},
    // The preview's "zoom_out" action is the one that enlarges ("放大"): plus.
    {"zoom_out.png", [](QPainter& p, double s) { DrawMagnifier(p, s, true); }},
    {"zoom_in.png", [](QPainter& p, double s) { DrawMagnifier(p, s, false); }},
    {"refresh.png", [](QPainter& p, double s) {
         p.setPen(QPen(kClientTeal, s / 9, Qt::SolidLine, Qt::RoundCap));
         p.setBrush(Qt::NoBrush);
         // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arc
         // starts at the top and runs over left and bottom to the right, which leaves the upper
         // right quarter open for the arrow head.
         p.drawArc(QRectF(0.2 * s, 0.2 * s, 0.6 * s, 0.6 * s), 90 * 16, 270 * 16);
         DrawTriangle(p, QPointF(0.42 * s, 0.06 * s), QPointF(0.66 * s, 0.2 * s), QPointF(0.42 * s, 0.34 * s), kClientTeal);
     }},
    {"readtemplate.png", [](QPainter& p, double s) {
         p.setPen(QPen(kDark, 1.5));
         p.setBrush(QColor(0xf2, 0xc0, 0x4e));
         QPainterPath folder;
         folder.moveTo(0.08 * s, 0.25 * s);
         folder.lineTo(0.38 * s, 0.25 * s);
         folder.lineTo(0.45 * s, 0.33 * s);
         folder.lineTo(0.92 * s, 0.33 * s);
         folder.lineTo(0.92 * s, 0.82 * s);
         folder.lineTo(0.08 * s, 0.82 * s);
         folder.closeSubpath();
         p.drawPath(folder);
     }},
    {"edit.png", [](QPainter& p, double s) {
         p.setPen(QPen(kDark, 1.5));
         p.setBrush(QColor(0xf2, 0xc0, 0x4e));
         p.save();
         // Moving the origin first makes the rotation turn about the middle of the picture; with
         // the order swapped the pencil would swing about the top left corner.
         p.translate(0.5 * s, 0.5 * s);
         p.rotate(45);
         p.drawRect(QRectF(-0.1 * s, -0.4 * s, 0.2 * s, 0.62 * s));
         p.setBrush(kDark);
         p.drawPolygon(QPolygonF() << QPointF(-0.1 * s, 0.22 * s) << QPointF(0.1 * s, 0.22 * s) << QPointF(0, 0.4 * s));
         p.restore();
     }},
    {"apply.png", [](QPainter& p, double s) {
         p.setPen(QPen(QColor(0x2e, 0xa0, 0x43), s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.drawPolyline(QPolygonF() << QPointF(0.2 * s, 0.52 * s) << QPointF(0.42 * s, 0.74 * s) << QPointF(0.82 * s, 0.28 * s));
     }},
    {"cancel.png", [](QPainter& p, double s) {
         p.setPen(QPen(QColor(0xd9, 0x1e, 0x1e), s / 7, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(0.25 * s, 0.25 * s), QPointF(0.75 * s, 0.75 * s));
         p.drawLine(QPointF(0.75 * s, 0.25 * s), QPointF(0.25 * s, 0.75 * s));
     }},
    {"undo.png", [](QPainter& p, double s) { DrawCurvedArrow(p, s, true); }},
    {"redo.png", [](QPainter& p, double s) { DrawCurvedArrow(p, s, false); }},
};

// A grid of 2 x 2 small pages with the path the pages are printed in.
QImage PaintPageOrder(bool bColumnsFirst)
{
    return Paint(74, 47, Qt::white, [bColumnsFirst](QPainter& p, double) {
        const QRectF pages[] = {{8, 4, 20, 17}, {40, 4, 20, 17}, {8, 26, 20, 17}, {40, 26, 20, 17}};
        for (const QRectF& r : pages)
            DrawSheet(p, r, kPaper);
        const QPointF c0 = pages[0].center(), c1 = pages[1].center(), c2 = pages[2].center(), c3 = pages[3].center();
        // By columns the path is 0, 2, 1, 3, with a diagonal from lower left to upper right; by
        // rows it is 0, 1, 2, 3, with the diagonal the other way.
        const QPointF second = bColumnsFirst ? c2 : c1, third = bColumnsFirst ? c1 : c2;
        p.setPen(QPen(QColor(0xd9, 0x1e, 0x1e), 1.5));
        p.drawPolyline(QPolygonF() << c0 << second << third);
        DrawArrow(p, third, c3, QColor(0xd9, 0x1e, 0x1e), 1.5);
    }, 0);
}

QImage PaintOrientation(int nWidth, int nHeight)
{
    return Paint(nWidth, nHeight, Qt::white, [nWidth, nHeight](QPainter& p, double) {
        DrawSheet(p, QRectF(2, 2, nWidth - 4, nHeight - 4), kPaper);
        p.setPen(QPen(kGrey, 1));
        // One line every 4 pixels: a height of 31 gives y = 8 to 24, five lines; a height of 23
        // gives 8, 12 and 16.
        for (int y = 8; y < nHeight - 5; y += 4)
            p.drawLine(QPointF(5, y), QPointF(nWidth - 6, y));
    }, 0);
}

QImage PaintPrintDialogPicture()
{
    return Paint(199, 73, Qt::white, [](QPainter& p, double) {
        // The shift applies to the badge alone; restore returns to image coordinates for the
        // sheets and the arrow.
        p.save();
        p.translate(8, 4);
        DrawBadgeSquare(p, 64, kServiceBlue);
        DrawPrinter(p, 64, kServiceBlue);
        p.restore();
        // Each sheet starts 10 to the right and 8 lower but is 8 shorter, so the three share the
        // bottom edge at y = 62.
        for (int i = 0; i < 3; ++i)
            DrawSheet(p, QRectF(96 + i * 10, 10 + i * 8, 40, 52 - i * 8), kPaper);
        DrawArrow(p, QPointF(76, 36), QPointF(92, 36), kDark, 2);
    }, 0);
}

void DrawOutbox(QPainter& p, double s)
{
    p.setPen(QPen(kDark, qMax(1.0, s / 24)));
    p.setBrush(QColor(0xc8, 0x9b, 0x5a));
    p.drawRect(QRectF(0.12 * s, 0.5 * s, 0.76 * s, 0.42 * s));
    // The shaft starts inside the box, whose top is at 0.5 s, so it has to be drawn after it.
    DrawArrow(p, QPointF(0.5 * s, 0.62 * s), QPointF(0.5 * s, 0.1 * s), kClientTeal, qMax(1.5, s / 10));
}

// Windows icon file with one 32-bit image per size.
bool WriteIco(const QString& strPath, const Drawing& draw, QString& strError)
{
    // Width and height take one byte each in the directory, so a size must stay below 256.
    const int sizes[] = {16, 32, 48, 64};
    // The images are built in memory first, because the directory before them needs their sizes
    // and offsets.
    QList<QByteArray> entries;
    for (int nSide : sizes) {
        const QImage image = PaintSquare(nSide, draw);
        QByteArray data;
        QDataStream out(&data, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        // Mask rows hold one bit per pixel, padded to 4 bytes: 16 and 32 need 4 bytes, 48 and 64
        // need 8.
        const int nMaskRowBytes = ((nSide + 31) / 32) * 4;
        // The height counts the colour rows and the transparency mask rows.
        out << quint32(40) << qint32(nSide) << qint32(2 * nSide) << quint16(1) << quint16(32)
            << quint32(0) << quint32(nSide * nSide * 4 + nMaskRowBytes * nSide)
            << qint32(0) << qint32(0) << quint32(0) << quint32(0);
        for (int y = nSide - 1; y >= 0; --y) {   // bottom row first
            for (int x = 0; x < nSide; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Blue comes first and alpha last, the order of a 32-bit pixel in the file. At 4
                // bytes per pixel the rows need no padding.
                out << quint8(qBlue(pixel)) << quint8(qGreen(pixel)) << quint8(qRed(pixel)) << quint8(qAlpha(pixel));
            }
        }
        for (int y = nSide - 1; y >= 0; --y) {
            QByteArray row(nMaskRowBytes, '\0');
            for (int x = 0; x < nSide; ++x) {
                // Only alpha 0 is masked; partly transparent edge pixels rely on their alpha byte.
                // The leftmost pixel has the highest bit: x = 10 sets 0x20 in byte 1.
                if (qAlpha(image.pixel(x, y)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            // The stream operator would put a length before the bytes, so they are written raw.
            out.writeRawData(row.constData(), row.size());
        }
        entries.append(data);
    }

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(entries.size());
    // 6 bytes of header and 16 per entry put the first image at 70. The 16-pixel image takes 40 +
    // 1024 + 64 = 1128 bytes, so the second starts at 1198.
    quint32 nOffset = 6 + 16 * entries.size();
    for (int i = 0; i < entries.size(); ++i) {
        out << quint8(sizes[i]) << quint8(sizes[i]) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(entries[i].size()) << quint32(nOffset);
        nOffset += entries[i].size();
    }
    for (const QByteArray& entry : entries)
        out.writeRawData(entry.constData(), entry.size());

    QFile ico(strPath);
    // A short write counts as failure, like a file that cannot be opened.
    if (!ico.open(QIODevice::WriteOnly) || ico.write(file) != file.size()) {
        strError = QString("cannot write %1: %2").arg(strPath, ico.errorString());
        return false;
    }
    return true;
}

bool SaveImage(const QImage& image, const QString& strPath, QString& strError)
{
    // QImage picks the format from the suffix and reports no reason for a failure, so the message
    // names only the path.
    if (image.save(strPath))
        return true;
    strError = QString("cannot write %1").arg(strPath);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: vogartwork <resources folder>\n";
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath makes missing parents and also succeeds for existing folders, so repeated runs work.
    if (!root.mkpath("image") || !root.mkpath("images/res")) {
        err << "cannot make the folders below " << root.path() << "\n";
        return 1;
    }

    QString strError;
    // The chain stops at the first failure, so strError keeps that message. The two title.ico
    // differ: blue in image, teal in images/res. The bitmaps drop their alpha channel, which loses
    // nothing because their ground is opaque white.
    bool bOk = WriteIco(root.filePath("image/connsuc.ico"), DrawServiceIcon, strError)
               && WriteIco(root.filePath("image/connfail.ico"), DrawFailIcon, strError)
               && WriteIco(root.filePath("image/connerr.ico"), DrawWarningIcon, strError)
               && WriteIco(root.filePath("image/title.ico"), DrawServiceIcon, strError)
               && WriteIco(root.filePath("images/res/title.ico"), DrawClientIcon, strError)
               && WriteIco(root.filePath("images/res/outbox.ico"), DrawOutbox, strError)
               && SaveImage(PaintPrintDialogPicture().convertToFormat(QImage::Format_RGB888),
                            root.filePath("images/res/print01.bmp"), strError)
               && SaveImage(PaintOrientation(25, 31).convertToFormat(QImage::Format_RGB888),
                            root.filePath("images/res/page_V.bmp"), strError)
               && SaveImage(PaintOrientation(31, 23).convertToFormat(QImage::Format_RGB888),
                            root.filePath("images/res/page_H.bmp"), strError)
               && SaveImage(PaintPageOrder(true).convertToFormat(QImage::Format_RGB888),
                            root.filePath("images/res/order_Col.bmp"), strError)
               && SaveImage(PaintPageOrder(false).convertToFormat(QImage::Format_RGB888),
                            root.filePath("images/res/order_Row.bmp"), strError);
    for (const auto& picture : kToolbar) {
        if (!bOk)
            break;
        bOk = SaveImage(PaintSquare(32, picture.draw), root.filePath(QString("images/res/") + picture.pszName), strError);
    }
    if (!bOk) {
        err << strError << "\n";
        return 1;
    }
    return 0;
}
