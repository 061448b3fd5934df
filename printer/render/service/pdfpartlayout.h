#pragma once
// Where the objects of a PDF written by Qt's PDF engine lie, and its pages.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// Read from the part's xref table, trailer, catalog and page tree. Strict: a
// PDF the engine would not write is refused, and no byte outside the part is
// ever read.
struct PdfPartLayout
{
    struct Object
    {
        int nNumber = 0;
        int nBegin = 0;   // offset of "N 0 obj"
        int nBody = 0;    // just after "obj"
        int nEnd = 0;     // the next object's offset, or the xref table's
    };

    int nHeaderEnd = 0;   // the header lines end where the first object begins
    int nSize = 0;        // objects are numbered below it
    int nInfo = 0;        // 0: none
    int nCatalog = 0;
    int nPageTree = 0;
    std::vector<Object> objects;   // in file order
    std::vector<int> pages;        // the page objects' numbers, in page order
    // The pages' annotation arrays and the annotations in them: each belongs
    // to one page, even where two are equal in every byte.
    std::vector<int> annotations;
    int nProcSetBegin = 0;         // the page tree's /ProcSet value; empty when it has none
    int nProcSetEnd = 0;
    int nIdBegin = 0;              // the trailer's /ID value (PDF/A); empty when it has none
    int nIdEnd = 0;

    // False with a short reason (a phrase after the part's name) when the
    // bytes are no PDF as the engine writes it.
    bool Read(const QByteArray& bytes, QString& strReason);
    // The information, catalog and page tree: the objects of the document as
    // a whole rather than of its pages.
    bool IsDocumentObject(int nNumber) const;
    // Appends the object's text after "N 0 obj" to text with every reference
    // "n 0 R" renumbered to newNumberOf(n), up to its "stream" keyword or, for
    // an object without stream, its "endobj"; nRest is where the appended
    // text stops, the rest being copied as it is. False when the text is no
    // PDF syntax or refers to an object without new number (newNumberOf
    // gives 0).
    bool AppendRenumbered(const QByteArray& bytes, const Object& object,
                          const std::function<int(int)>& newNumberOf, QByteArray& text, int& nRest) const;
    // The object text with each literal string written as a hex string of
    // the bytes the engine meant. The engine escapes only "(", ")" and "\"
    // and writes every other byte as it is, a carriage return among them
    // (in the UTF-16 of U+670D, U+4E0D, U+7A0D), which readers take for a
    // line feed; a hex string reads the same in every reader.
    static QByteArray WithHexStrings(const QByteArray& text);
    const Object* Find(int nNumber) const;
    // The character map (/ToUnicode) of a composite font (/Subtype /Type0);
    // 0 when the object is none or has none.
    int CharacterMapOfFont(const QByteArray& bytes, const Object& object) const;
    // Where the data of an unfiltered stream object lies; false when the
    // object is no stream, is filtered or its /Length misses its "endstream".
    bool PlainStreamData(const QByteArray& bytes, const Object& object, int& nData, int& nLength) const;

private:
    bool ReadXref(const QByteArray& bytes, int nXref, int nStartxref, int& nTrailer);
    bool ReadObjects(const QByteArray& bytes, int nXref);
    bool ReadPageTree(const QByteArray& bytes);
    bool ReadAnnotations(const QByteArray& bytes, int nPage);
    std::vector<int> m_indexOf;   // by number: index into objects, -1 when absent
};
