#pragma once
// Keeps the fonts of a threaded PDF export's parts equal, so that the joined
// document embeds each font once.
//
// A PDF writer embeds of each font the glyphs its pages used, numbered in the
// order it first met them. Parts painted on several threads meet glyphs in
// different orders, so each would embed a font of its own. Instead the worker
// lays a page's texts out before it paints the page (learning the glyphs);
// the glyphs its writer lacks join the run's shared order of their font, and
// the worker hands its writer every glyph of that order it has not handed yet,
// in that order, drawn on a page of the part's own that the joiner leaves out,
// so no glyph is drawn on a page of the document but those the page shows.
// Each part's font is so a beginning of the shared order; once every page is
// painted, each part is handed the rest. Every part then embeds the same font
// in the same bytes, and the joiner writes it once.

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QSet>
#include <QVector>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class QPainter;
class QTextLayout;

// The order of one export run, shared by its workers.
class SharedGlyphOrder
{
public:
    // Adds the glyphs of the face that its order lacks, in the order given,
    // and appends to `later` the order's glyphs from place nFrom on.
    void AddAndRead(const QByteArray& face, const QVector<quint32>& glyphs, int nFrom, QVector<quint32>& later);

private:
    struct Order
    {
        QVector<quint32> glyphs;
        QSet<quint32> known;
    };
    std::mutex m_mutex;
    QHash<QByteArray, Order> m_orders;
};

// One worker's side: what its writer was handed of each face.
class PartGlyphs
{
public:
    explicit PartGlyphs(SharedGlyphOrder& order) : m_order(order) {}
    PartGlyphs(const PartGlyphs&) = delete;
    PartGlyphs& operator=(const PartGlyphs&) = delete;

    // Notes the glyphs of a laid-out text that the writer was not handed yet.
    void Learn(const QTextLayout& layout);
    bool HasLearned() const { return !m_learned.empty(); }
    // On a page the joiner leaves out: hands the writer the shared order of
    // each face up to the glyphs learned.
    void HandLearned(QPainter& painter);
    // After the run's last page is painted, on a page the joiner leaves out:
    // every face the part used gets the rest of its order.
    void Complete(QPainter& painter);

private:
    struct Face
    {
        QByteArray key;
        QRawFont font;         // one of the worker's fonts of the face: its glyphs are drawn with it
        int nHanded = 0;       // the beginning of the order the writer has
        QSet<quint32> handed;  // its glyphs
        QVector<quint32> learned;   // not handed yet, in the order met
    };

    Face& FaceOf(const QRawFont& font);
    // Takes the face's order past what was handed, with `glyphs` added to it.
    void CatchUp(QPainter& painter, Face& face, const QVector<quint32>& glyphs);
    static void Hand(QPainter& painter, const QRawFont& font, const QVector<quint32>& glyphs);

    SharedGlyphOrder& m_order;
    std::vector<std::unique_ptr<Face>> m_faces;
    std::vector<Face*> m_learned;   // faces with learned glyphs, in the order met
    QHash<QByteArray, Face*> m_faceOfKey;
    QHash<QRawFont, Face*> m_faceOfFont;   // fonts of the worker's thread, any size
};
