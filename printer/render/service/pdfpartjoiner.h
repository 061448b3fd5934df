#pragma once
// Joins PDF documents written by Qt's PDF engine, each holding some pages of
// one document, into one PDF with every page at its place.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// Pages painted on several threads land in several PDFs, one per thread (a
// "part"), each holding the pages its thread happened to paint. The joiner
// renumbers every object of every part into one document, writes an object
// equal in every byte to one written before only once (but for a font
// subset's name, and never a page or its annotations), keeps the first
// part's document information (its strings written as hex strings, so that
// every reader reads the title the engine meant) and catalog, and writes one
// page tree with the pages in document order. A part's page may be left out
// (one the part drew for itself alone), and with it what only that page
// refers to. Each font's character map is written as the engine meant it
// (charactermap.h). Stream data is copied byte for byte, so nothing is
// compressed again. Only the engine's own output is read: a classic xref
// table, every object of generation 0, one flat page tree.
class PdfPartJoiner
{
public:
    // The position of a part's page that is not in the joined document.
    static constexpr int kLeftOut = -1;
    struct Part
    {
        QByteArray bytes;                // a whole PDF as QPdfWriter wrote it
        // [i]: 0-based place in the joined document of the part's i-th page, or kLeftOut
        std::vector<int> pagePositions;
        std::shared_ptr<void> storage;   // keeps the bytes' storage alive where they are not their own (a mapped file)
    };
    // Writes the joined document to `out` (already open for writing, empty;
    // a buffered file is to be flushed and checked by the caller).
    // False with the reason in strError when a part is not a PDF as the engine
    // writes it, its page count differs from its positions, or the positions
    // of all parts, those left out aside, are not 0..N-1 each once; nothing is
    // then guaranteed about `out`.
    static bool Join(const std::vector<Part>& parts, QIODevice& out, QString& strError);
};
