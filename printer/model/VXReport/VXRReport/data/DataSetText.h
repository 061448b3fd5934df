#pragma once
// A data JSON of the plain shape a report server sends, read without a JSON
// tree: a tree of a large data set costs more time and memory than loading
// its rows into the in-memory table.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

// Reads {"fields": [{"name": .., "type": ..}, ..], "datas": [[..], ..]} in
// which every field has a name, every row is an array of plain values (texts
// without escapes, numbers, true, false, null) and nothing else is present.
// The text is checked whole, and the rows are kept as text: a row's cells are
// decoded when they are asked for.
//
// Anything outside that shape, or anything Qt's JSON reader might read
// otherwise (an escape, a number out of range, a noncharacter), is refused,
// and the caller reads the text with Qt's reader instead: what is accepted
// here is exactly what that reader would give.
class CDataSetText
{
public:
    struct Field
    {
        QString strName;
        bool bNumberType = false;   // the element has a "type" that is a number
        double dType = 0;
    };

    // A cell as the text holds it; a text points into the kept text and is
    // valid UTF-8 without escapes, so it is the cell's value as it stands.
    struct Cell
    {
        enum Kind { Null, True, False, Number, Text };
        Kind kind = Null;
        double dNumber = 0;
        const char* pText = nullptr;
        int nTextSize = 0;
    };

    // True with the fields and the rows kept; false (nothing kept) for any
    // text this reader leaves to Qt's reader. Empty rows are left out, as
    // the data set leaves them out.
    bool Read(const QByteArray& text, QVector<Field>& fields);
    int rowCount() const { return m_RowStarts.size(); }
    // The cells of a kept row in order: a JSON null as an invalid QVariant,
    // a number as a double, true and false as bool, a text as QString.
    void RowCells(int nRow, QVector<QVariant>& cells) const;
    // The same cells undecoded: a load that stores texts as UTF-8 takes them
    // as they stand. Valid until the text is read again or cleared.
    void RowTextCells(int nRow, QVector<Cell>& cells) const;
    void clear();

private:
    template <typename TakeCell>
    void ForEachCell(int nRow, TakeCell takeCell) const;

    QByteArray m_Text;
    QVector<int> m_RowStarts;   // offset of each kept row's first cell
};
