#pragma once
// A JSON text read once and checked as QJsonDocument::fromJson reads it (its
// UTF-8): an object or array at the top, at most 1024 levels deep, strings with
// JSON's escapes (an unknown one stands for its letter, "\q" is "q"; one
// byte order mark at the start of a string without escapes left out), numbers
// a double holds, nothing after the top but white space. What a writer of the
// text needs is kept: the members of each object whose keys are out of order,
// or repeated, in the order a QJsonObject keeps them, by key, the last of
// equal keys (those of the other objects stand in that order in the text).
// The values themselves are read again where they stand, by the functions
// below, when they are written.
//
// QJsonDocument makes a tree of the whole text and writes it anew; a caller
// that copies the text with a few values replaced does in one pass over it,
// and one more over what it writes, what the tree costs many times over.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class JsonOutline
{
public:
    explicit JsonOutline(const QString& strText);

    bool IsValid() const { return m_bValid; }
    // Where the top object or array begins.
    int Top() const { return m_nTop; }

    struct Member
    {
        int nKey;      // the key, decoded: in the text, or in the keys decoded apart
        int nKeyLength;
        bool bKeyInText;
        int nValue;    // where its value begins
    };
    // The members of the object that begins at nPos in key order, and where
    // the object ends; none when its members stand in key order in the text.
    struct Members
    {
        const Member* pBegin = nullptr;
        const Member* pEnd = nullptr;
        int nEnd = 0;   // after its "}"
        const Member* begin() const { return pBegin; }
        const Member* end() const { return pEnd; }
    };
    bool Reordered(int nPos, Members& members) const;
    QStringView Key(const Member& member) const;

    // The letter of JSON's short escape of c ('n' for a line feed), or
    // QChar() where it has none.
    static QChar EscapeLetter(QChar c);
    // Each calls visit for each member of the object at nPos in key order
    // (its key and where its value begins), or each element of the array at
    // nPos, in turn, bFirst for the first; visit returns where the value ends,
    // and each returns where the object or array ends.
    int ForEachMember(int nPos, const std::function<int(QStringView key, int nValue, bool bFirst)>& visit) const;
    int ForEachElement(int nPos, const std::function<int(int nValue, bool bFirst)>& visit) const;
    // Each appends what QJsonDocument writes compact: the text as a string;
    // the null, true, false or number at nPos, returning where it ends (a
    // number as the double it reads as: "1.50" as "1.5", "1e2" as "100").
    static void AppendString(QString& strOut, QStringView text);
    int AppendScalar(QString& strOut, int nPos) const;

    QChar At(int nPos) const { return nPos < m_nLength ? Char(nPos) : QChar(); }
    // The characters read so far, each time it was read: what the tests count.
    qint64 Reads() const { return m_nReads; }
    QStringView Text(int nPos, int nEnd) const { return QStringView(m_pText + nPos, nEnd - nPos); }
    int SkipSpace(int nPos) const;
    // After the value at nPos.
    int ValueEnd(int nPos) const;
    // The string whose opening quote is at nPos, decoded, and where it ends
    // (after its closing quote). Its characters stand as they are in the text
    // when it holds no escape.
    QString String(int nPos, int& nEnd) const;
    // After the number at nPos, and its value.
    int NumberEnd(int nPos) const;
    double Number(int nPos, int nEnd, bool* pOk = nullptr) const;
    // The next element's or member's start after the value that ended at nPos,
    // or -1 at the end of its array or object.
    int NextElement(int nPos) const;

private:
    static const int kMostDepth = 1024;

    QChar Char(int nPos) const
    {
        ++m_nReads;
        return m_pText[nPos];
    }

    bool ReadValue(int& nPos, int nDepth);
    bool ReadObject(int& nPos, int nDepth);
    bool ReadArray(int& nPos, int nDepth);
    // Where the characters of the string from its opening quote at nQuote to
    // nEnd (after its closing quote) begin as QJsonDocument reads them: it
    // reads a string without escapes as UTF-8 text, which drops a byte order
    // mark at its start ("\uFEFFauthId" is the key "authId").
    int CharactersStart(int nQuote, int nEnd) const;
    // A string from its opening quote at nPos to after its closing quote;
    // bPlain receives whether it holds its characters as they are.
    bool ReadString(int& nPos, bool& bPlain) const;
    bool ReadNumber(int& nPos) const;
    bool ReadWord(int& nPos, const char* pszWord) const;
    // The members read since nFirst, as those of the object from nOpen to
    // nEnd: sorted by key, the last of equal keys kept, where they are not.
    void KeepMembers(int nOpen, int nEnd, size_t nFirst);

    const QChar* m_pText;
    int m_nLength;
    mutable qint64 m_nReads = 0;
    bool m_bValid = false;
    int m_nTop = 0;
    QString m_strKeys;                 // keys that hold escapes, decoded
    std::vector<Member> m_reading;     // members of the objects being read
    std::vector<Member> m_members;     // of the objects reordered, each object's together
    struct Object
    {
        int nOpen;   // its "{"
        int nEnd;    // after its "}"
        int nFirst;  // its first member in m_members
        int nCount;
    };
    std::vector<Object> m_objects;     // reordered, in the order they begin
};
