/*
 * Checks a data JSON in a single pass and keeps it as text with one offset per non-empty row. Read
 * drives a Scanner through the text: List and Members handle brackets, commas and keys and call
 * back for the items. The first failure ends the whole read, since the scanner does not step back.
 * Later, ForEachCell sets a new Scanner on a row's offset and reads its cells again, without
 * checking, for RowCells and RowTextCells; this relies on m_Text and m_RowStarts coming from the
 * same successful Read.
 */
#include "model/VXReport/VXRReport/data/DataSetText.h"

#include <charconv>
#include <cmath>

namespace {

// Longest number text taken here; a longer one is left to Qt's reader.
const int kMaxNumberChars = 64;

struct Span
{
    const char* pBegin = nullptr;
    const char* pEnd = nullptr;
    // The second test refuses a mere prefix: "na" equals "name" over its 2 characters, but
    // szText[2] is 'm', not the end.
    bool Is(const char* szText) const { return qstrncmp(pBegin, szText, int(pEnd - pBegin)) == 0 && !szText[pEnd - pBegin]; }
};

// Moves forward only, never past m_pEnd. After a failed String, Number, Cell or List the position
// may lie inside the refused item, so the caller must give up.
class Scanner
{
public:
    Scanner(const char* pBegin, const char* pEnd) : m_p(pBegin), m_pEnd(pEnd) {}

    const char* At() const { return m_p; }
    bool AtEnd() const { return m_p == m_pEnd; }
    // The '\0' at the end matches no token, so callers need no end check of their own.
    char Peek() const { return m_p < m_pEnd ? *m_p : '\0'; }
    void SkipSpace()
    {
        while (m_p < m_pEnd && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_p;
        return true;
    }
    bool TakeWord(const char* szWord)
    {
        const int nLength = int(qstrlen(szWord));
        if (m_pEnd - m_p < nLength || qstrncmp(m_p, szWord, nLength) != 0)
            return false;
        m_p += nLength;
        return true;
    }

    // cOpen item, item, .. cClose, with spaces between; the list may be empty.
    template <typename ReadItem>
    bool List(char cOpen, char cClose, ReadItem readItem)
    {
        if (!Take(cOpen))
            return false;
        SkipSpace();
        if (Take(cClose))
            return true;
        for (;;) {
            // An item must follow each comma, so "[1,]" is refused here: no cell starts with "]".
            if (!readItem())
                return false;
            SkipSpace();
            if (Take(cClose))
                return true;
            if (!Take(','))
                return false;
            SkipSpace();
        }
    }

    // {"key": value, ..}: readValue(key) reads each value.
    template <typename ReadValue>
    bool Members(ReadValue readValue)
    {
        return List('{', '}', [this, &readValue] {
            Span key;
            if (!String(key))
                return false;
            SkipSpace();
            if (!Take(':'))
                return false;
            SkipSpace();
            return readValue(key);
        });
    }

    // A text without escapes or control characters, in UTF-8 that any
    // decoder reads alike.
    bool String(Span& text)
    {
        if (!Take('"'))
            return false;
        text.pBegin = m_p;
        while (m_p < m_pEnd) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                text.pEnd = m_p++;
                return true;
            }
            if (c < 0x20 || c == '\\')
                return false;
            if (c < 0x80)
                ++m_p;
            else if (!Utf8Char())
                return false;
        }
        return false;
    }

    // A JSON number, finite, whose value Qt's reader gives alike.
    bool Number(double& dValue)
    {
        const char* pStart = m_p;
        Take('-');
        // After a leading 0 no further digit is taken: "01" reads as 0, and the list then refuses
        // the "1" for want of a comma or bracket.
        if (!Take('0') && !Digits())
            return false;
        if (Take('.') && !Digits())
            return false;
        if (Take('e') || Take('E')) {
            if (!Take('+'))
                Take('-');
            if (!Digits())
                return false;
        }
        if (m_p - pStart > kMaxNumberChars)
            return false;
        // Correctly rounded, as Qt's reader is; a value out of range either
        // way (too large, or too small for even the least subnormal) is an
        // error here and is left to that reader.
        const std::from_chars_result result = std::from_chars(pStart, m_p, dValue);
        // Qt's reader keeps a whole number as an integer, so a negative zero
        // loses its sign there.
        return result.ec == std::errc() && result.ptr == m_p && std::isfinite(dValue)
               && !(dValue == 0 && std::signbit(dValue));
    }

    // A cell: a text, a number, true, false or null.
    bool Cell(CDataSetText::Cell& cell)
    {
        switch (Peek()) {
        case '"': {
            Span text;
            if (!String(text))
                return false;
            cell.kind = CDataSetText::Cell::Text;
            cell.pText = text.pBegin;
            cell.nTextSize = int(text.pEnd - text.pBegin);
            return true;
        }
        case 't':
            cell.kind = CDataSetText::Cell::True;
            return TakeWord("true");
        case 'f':
            cell.kind = CDataSetText::Cell::False;
            return TakeWord("false");
        case 'n':
            cell.kind = CDataSetText::Cell::Null;
            return TakeWord("null");
        // Also reached for "]" or the end of the text; Number refuses these for want of a digit.
        default:
            cell.kind = CDataSetText::Cell::Number;
            return Number(cell.dNumber);
        }
    }

private:
    bool Digits()
    {
        const char* pStart = m_p;
        while (m_p < m_pEnd && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > pStart;
    }

    // One multi-byte character: the shortest form, no surrogate, at most
    // U+10FFFF, and no noncharacter (readers differ on those).
    bool Utf8Char()
    {
        const auto c = static_cast<unsigned char>(*m_p);
        int nMore = 0;
        uint nCode = 0;
        // 0xC0 and 0xC1 could start only overlong forms, so two-byte characters begin at 0xC2.
        if (c >= 0xC2 && c <= 0xDF) {
            nMore = 1;
            nCode = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nMore = 2;
            nCode = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            nMore = 3;
            nCode = c & 0x07;
        } else {
            return false;
        }
        if (m_pEnd - m_p <= nMore)
            return false;
        for (int i = 1; i <= nMore; ++i) {
            const auto next = static_cast<unsigned char>(m_p[i]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each further byte adds 6 bits: E5 AE 8B gives 5, then 0x16E, then 0x5B8B.
            nCode = (nCode << 6) | (next & 0x3F);
        }
        const uint nLowest = nMore == 1 ? 0x80 : nMore == 2 ? 0x800 : 0x10000;
        // The last test ignores the plane: U+FFFE and U+1FFFF both leave 0xFFFE under the mask.
        if (nCode < nLowest || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF)
            || (nCode >= 0xFDD0 && nCode <= 0xFDEF) || (nCode & 0xFFFE) == 0xFFFE)
            return false;
        m_p += nMore + 1;
        return true;
    }

    const char* m_p;
    const char* const m_pEnd;
};

// [{"name": .., "type": ..}, ..]: every element an object with a text name
// and at most a number type.
bool ReadFields(Scanner& scanner, QVector<CDataSetText::Field>& fields)
{
    return scanner.List('[', ']', [&scanner, &fields] {
        CDataSetText::Field field;
        bool bName = false;
        bool bType = false;
        const bool bRead = scanner.Members([&](const Span& key) {
            Span name;
            // A repeated key, an unknown one or a value of the wrong kind falls through to the
            // false below, which refuses the whole text, not just this field.
            if (key.Is("name") && !bName && scanner.String(name)) {
                bName = true;
                field.strName = QString::fromUtf8(name.pBegin, int(name.pEnd - name.pBegin));
                return true;
            }
            if (key.Is("type") && !bType && scanner.Number(field.dType)) {
                bType = true;
                field.bNumberType = true;
                return true;
            }
            return false;
        });
        if (!bRead || !bName)
            return false;
        fields.append(field);
        return true;
    });
}

// [[cell, ..], ..]: notes where each non-empty row's first cell starts.
bool ReadRows(Scanner& scanner, const char* pText, QVector<int>& rowStarts)
{
    return scanner.List('[', ']', [&scanner, pText, &rowStarts] {
        bool bFirstCell = true;
        return scanner.List('[', ']', [&] {
            if (bFirstCell) {
                // Offsets count from the start of the whole text: if it begins
                // {"datas":[[1,2],[],[3]] the starts are 11 and 20, and the empty row adds none.
                rowStarts.append(int(scanner.At() - pText));
                bFirstCell = false;
            }
            CDataSetText::Cell cell;
            return scanner.Cell(cell);
        });
    });
}

}  // namespace

bool CDataSetText::Read(const QByteArray& text, QVector<Field>& fields)
{
    // Clearing first and filling locals leaves nothing kept, and the caller's fields untouched,
    // when the text is refused.
    clear();
    QVector<Field> readFields;
    QVector<int> rowStarts;
    Scanner scanner(text.constData(), text.constData() + text.size());
    bool bFields = false;
    bool bDatas = false;
    scanner.SkipSpace();
    const bool bRead = scanner.Members([&](const Span& key) {
        // The two keys may come in either order; a second "fields" or any other key ends in the
        // false below.
        if (key.Is("fields") && !bFields) {
            bFields = true;
            return ReadFields(scanner, readFields);
        }
        if (key.Is("datas") && !bDatas) {
            bDatas = true;
            return ReadRows(scanner, text.constData(), rowStarts);
        }
        return false;
    });
    if (!bRead)
        return false;
    scanner.SkipSpace();
    if (!scanner.AtEnd() || !bFields || !bDatas)
        return false;
    // QByteArray shares its data, so no text is copied here; the offsets hold for m_Text as they
    // did for text.
    m_Text = text;
    m_RowStarts = rowStarts;
    fields = readFields;
    return true;
}

// Calls takeCell for each cell of a kept row, from left to right. nRow counts kept rows only: of
// [[1],[],[2]] row 1 is [2]. Outside the range takeCell is not called.
template <typename TakeCell>
void CDataSetText::ForEachCell(int nRow, TakeCell takeCell) const
{
    if (nRow < 0 || nRow >= m_RowStarts.size())
        return;
    // Read checked the row: it is cells separated by commas up to its "]".
    Scanner scanner(m_Text.constData() + m_RowStarts.at(nRow), m_Text.constData() + m_Text.size());
    for (;;) {
        Cell cell;
        scanner.Cell(cell);
        takeCell(cell);
        scanner.SkipSpace();
        // Only the row's "]" can stand here otherwise, so the loop ends with the row although the
        // scanner's range runs to the end of the text.
        if (!scanner.Take(','))
            return;
        scanner.SkipSpace();
    }
}

void CDataSetText::RowCells(int nRow, QVector<QVariant>& cells) const
{
    // Cleared before ForEachCell tests the range, so a row out of range gives an empty list, not
    // the cells of an earlier call.
    cells.clear();
    ForEachCell(nRow, [&cells](const Cell& cell) {
        switch (cell.kind) {
        case Cell::Text:
            cells.append(QString::fromUtf8(cell.pText, cell.nTextSize));
            break;
        case Cell::True:
        case Cell::False:
            cells.append(cell.kind == Cell::True);
            break;
        case Cell::Number:
            cells.append(cell.dNumber);
            break;
        case Cell::Null:
            // An invalid value holds the place, so the cells after a null keep their positions.
            cells.append(QVariant());
            break;
        }
    });
}

void CDataSetText::RowTextCells(int nRow, QVector<Cell>& cells) const
{
    cells.clear();
    ForEachCell(nRow, [&cells](const Cell& cell) { cells.append(cell); });
}

void CDataSetText::clear()
{
    m_Text.clear();
    m_RowStarts.clear();
    // QVector may keep its capacity after clear; squeeze gives back the memory of a large data
    // set's offsets.
    m_RowStarts.squeeze();
}
