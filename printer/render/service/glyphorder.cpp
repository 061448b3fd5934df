#include "render/service/glyphorder.h"

#include <QCryptographicHash>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>


namespace {

// A face by the font file the PDF writer embeds it from, the same on every
// thread (a font object is only valid on the thread that made it; two sizes
// share one embedded font): the file's own tables. A bold the engine makes by
// emboldening a regular face is drawn from that face's file, and the writer
// embeds one font for both, so both draw on one order. A face without tables
// (a Type 1 font) is told by its family and the style of its file (the style
// name the font database gives the file, not the weight asked for): the
// regular and bold files of such a family are two, and the bold the engine
// makes of a face without one (D050000L, Z003) is its regular file's.
QByteArray FaceKey(const QRawFont& font)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QByteArray head = font.fontTable("head");
    if (!head.isEmpty()) {
        hash.addData(head);
        hash.addData(font.fontTable("name"));
        return hash.result();
    }
    for (const QString& strName : {font.familyName(), font.styleName()}) {
        hash.addData(strName.toUtf8());
        hash.addData("\0", 1);
    }
    return hash.result();
}

}  // namespace

void SharedGlyphOrder::AddAndRead(const QByteArray& face, const QVector<quint32>& glyphs, int nFrom,
                                  QVector<quint32>& later)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Order& order = m_orders[face];
    for (const quint32 nGlyph : glyphs) {
        if (!order.known.contains(nGlyph)) {
            order.known.insert(nGlyph);
            order.glyphs.append(nGlyph);
        }
    }
    // Copied, not shared: the next worker's append would test the shared
    // array's count without ordering against this worker's reads of it.
    later.reserve(later.size() + qMax(0, order.glyphs.size() - nFrom));
    for (int i = nFrom; i < order.glyphs.size(); ++i)
        later.append(order.glyphs.at(i));
}

void PartGlyphs::Learn(const QTextLayout& layout)
{
    for (const QGlyphRun& run : layout.glyphRuns()) {
        Face& face = FaceOf(run.rawFont());
        for (const quint32 nGlyph : run.glyphIndexes()) {
            // Most glyphs the writer has already. One learned twice joins the order once.
            if (face.handed.contains(nGlyph))
                continue;
            if (face.learned.isEmpty())
                m_learned.push_back(&face);
            face.learned.append(nGlyph);
        }
    }
}

void PartGlyphs::HandLearned(QPainter& painter)
{
    for (Face* pFace : m_learned) {
        CatchUp(painter, *pFace, pFace->learned);
        pFace->learned.clear();
    }
    m_learned.clear();
}

void PartGlyphs::Complete(QPainter& painter)
{
    HandLearned(painter);
    for (const auto& pFace : m_faces)
        CatchUp(painter, *pFace, {});
}

PartGlyphs::Face& PartGlyphs::FaceOf(const QRawFont& font)
{
    const auto known = m_faceOfFont.constFind(font);
    if (known != m_faceOfFont.constEnd())
        return **known;
    const QByteArray key = FaceKey(font);
    Face*& pFace = m_faceOfKey[key];
    if (!pFace) {
        m_faces.push_back(std::make_unique<Face>());
        pFace = m_faces.back().get();
        pFace->key = key;
        pFace->font = font;
    }
    m_faceOfFont.insert(font, pFace);
    return *pFace;
}

void PartGlyphs::CatchUp(QPainter& painter, Face& face, const QVector<quint32>& glyphs)
{
    QVector<quint32> later;
    m_order.AddAndRead(face.key, glyphs, face.nHanded, later);
    if (later.isEmpty())
        return;
    Hand(painter, face.font, later);
    face.nHanded += later.size();
    for (const quint32 nGlyph : later)
        face.handed.insert(nGlyph);
}

void PartGlyphs::Hand(QPainter& painter, const QRawFont& font, const QVector<quint32>& glyphs)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(QVector<QPointF>(glyphs.size()));
    // Unclipped, untransformed and with a pen: a writer leaves out text
    // that is clipped away or drawn without a pen. Where on the page does
    // not matter: the page is left out.
    painter.save();
    painter.resetTransform();
    painter.setClipping(false);
    painter.setPen(QPen(Qt::black));
    painter.drawGlyphRun(QPointF(0, 0), run);
    painter.restore();
}
