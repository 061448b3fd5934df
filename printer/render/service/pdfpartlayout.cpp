/*
 * Parses one PDF from its tail inwards: Read goes from startxref to the xref table, the trailer,
 * the bounds of the objects and last the catalog, page tree and annotations, and stops at the
 * first step that fails. Each step needs what the one before it left, so their order is fixed. All
 * syntax goes through one small lexer, which is copied wherever the code must look ahead. The
 * struct keeps offsets and numbers but not the bytes, so the methods that copy or inspect objects
 * afterwards must be given the same bytes that Read saw.
 */
#include "render/service/pdfpartlayout.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The six white-space bytes of PDF, NUL among them. std::isspace would differ: it takes the
// vertical tab and not NUL.
bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A delimiter ends a name, number or keyword without white space between, so "/Kids[4 0 R]" gives
// "/Kids" and then "[".
bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
           || c == '%';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A half-open range of offsets into the lexer's bytes, with no copy of the text. End and Bad
// tokens are empty: nBegin equals nEnd.
struct Token
{
    // Open and Close each stand for several brackets, which is enough to count nesting; code that
    // needs a particular bracket compares the text with Is.
    enum Kind { End, Bad, Integer, Keyword, Name, String, Open, Close };
    Kind kind = End;
    int nBegin = 0;
    int nEnd = 0;
};

// The tokens of PDF syntax in a range of a part's bytes; never reads outside
// the range. Keywords include numbers that are not integers.
class Lexer
{
public:
    // Keeps only a pointer, so the bytes must outlive the lexer and stay unchanged, and nEnd must
    // not exceed their size. A copy costs three members, which makes it the way to look ahead: try
    // on the copy, assign it back on success.
    Lexer(const QByteArray& bytes, int nBegin, int nEnd) : m_p(bytes.constData()), m_nPos(nBegin), m_nEnd(nEnd) {}

    Token Next();
    int Pos() const { return m_nPos; }
    // Compares the whole token, its delimiters included: the string "(R)" does not equal "R", and
    // "/PagesX" does not equal "/Pages".
    bool Is(const Token& token, const char* pszText) const
    {
        const int nLength = static_cast<int>(std::strlen(pszText));
        return token.nEnd - token.nBegin == nLength && std::memcmp(m_p + token.nBegin, pszText, nLength) == 0;
    }
    // The value of an integer token; -1 when it has too many digits.
    int IntegerOf(const Token& token) const
    {
        // Nine digits give at most 999999999, which fits an int, so the loop below cannot
        // overflow. Tokens of another kind give -1 as well.
        if (token.kind != Token::Integer || token.nEnd - token.nBegin > 9)
            return -1;
        int nValue = 0;
        for (int i = token.nBegin; i < token.nEnd; ++i)
            nValue = nValue * 10 + (m_p[i] - '0');
        return nValue;
    }

private:
    Token::Kind LiteralString();
    Token::Kind HexString();

    const char* m_p;
    int m_nPos;
    int m_nEnd;
};

// Skips white space and comments, then takes one token. On End and Bad the position does not move
// past the token, so a further call gives the same again; loops over tokens must stop at both.
Token Lexer::Next()
{
    while (m_nPos < m_nEnd) {
        if (IsWhite(m_p[m_nPos])) {
            ++m_nPos;
        } else if (m_p[m_nPos] == '%') {
            while (m_nPos < m_nEnd && m_p[m_nPos] != '\n' && m_p[m_nPos] != '\r')
                ++m_nPos;
        } else {
            break;
        }
    }
    Token token;
    token.nBegin = m_nPos;
    if (m_nPos < m_nEnd) {
        const char c = m_p[m_nPos];
        // At the last byte of the range NUL stands in for the next one, so "<<" and ">>" are
        // recognised without reading past the end.
        const char next = m_nPos + 1 < m_nEnd ? m_p[m_nPos + 1] : '\0';
        if (c == '(') {
            token.kind = LiteralString();
        } else if (c == '<' && next != '<') {
            token.kind = HexString();
        } else if ((c == '<' && next == '<') || (c == '>' && next == '>')) {
            token.kind = c == '<' ? Token::Open : Token::Close;
            m_nPos += 2;
        } else if (c == '[' || c == '{' || c == ']' || c == '}') {
            token.kind = c == '[' || c == '{' ? Token::Open : Token::Close;
            ++m_nPos;
        } else if (c == ')' || c == '>') {
            token.kind = Token::Bad;
        } else {
            // A name, or a regular token: an integer or a keyword.
            bool bDigits = c != '/';
            ++m_nPos;
            for (; m_nPos < m_nEnd && !IsWhite(m_p[m_nPos]) && !IsDelimiter(m_p[m_nPos]); ++m_nPos)
                bDigits = bDigits && IsDigit(m_p[m_nPos]);
            // The first byte is tested apart because the loop starts at the second: "12" is an
            // Integer, while "-5" and "1.5" become Keywords.
            token.kind = c == '/' ? Token::Name : bDigits && IsDigit(c) ? Token::Integer : Token::Keyword;
        }
    }
    token.nEnd = m_nPos;
    return token;
}

// Counts the depth of the parentheses: in "(a(b)c)" it runs 1, 2, 1, 0, so the whole is one token.
// A string that does not close within the range is Bad, and the position stays at its start.
Token::Kind Lexer::LiteralString()
{
    // Balanced parentheses may stand unescaped inside; a backslash escapes
    // the next byte.
    int nDepth = 0;
    for (int i = m_nPos; i < m_nEnd; ++i) {
        if (m_p[i] == '\\') {
            // Steps over the escaped byte, so that the parenthesis in "(a\)b)" does not change the
            // depth.
            ++i;
        } else if (m_p[i] == '(') {
            ++nDepth;
        } else if (m_p[i] == ')' && --nDepth == 0) {
            m_nPos = i + 1;
            return Token::String;
        }
    }
    return Token::Bad;
}

Token::Kind Lexer::HexString()
{
    for (int i = m_nPos + 1; i < m_nEnd; ++i) {
        if (m_p[i] == '>') {
            m_nPos = i + 1;
            return Token::String;
        }
        // The cast matters: std::isxdigit is undefined for a negative char, which bytes from 0x80
        // up can be.
        if (!IsWhite(m_p[i]) && !std::isxdigit(static_cast<unsigned char>(m_p[i])))
            return Token::Bad;
    }
    return Token::Bad;
}

// Skips one value, a reference "n g R" counting as one; false on bad syntax.
bool SkipValue(Lexer& lexer)
{
    const Token token = lexer.Next();
    switch (token.kind) {
    case Token::Open:
        // Counts nesting without matching the bracket types. A reference inside needs no special
        // care, as its three tokens leave the depth alone.
        for (int nDepth = 1; nDepth > 0;) {
            const Token inner = lexer.Next();
            if (inner.kind == Token::End || inner.kind == Token::Bad)
                return false;
            nDepth += inner.kind == Token::Open ? 1 : inner.kind == Token::Close ? -1 : 0;
        }
        return true;
    case Token::Integer: {
        // An integer may begin a reference, which only the next two tokens tell. They are read on
        // a copy: for "12 0 R" the copy is taken over, for "12 /Next" the lexer stays just after
        // 12.
        Lexer after = lexer;
        const Token generation = after.Next();
        const Token r = after.Next();
        if (generation.kind == Token::Integer && after.Is(r, "R"))
            lexer = after;
        return true;
    }
    case Token::Keyword:
    case Token::Name:
    case Token::String:
        return true;
    default:
        return false;
    }
}

// Puts the lexer, standing before a dictionary, on the value of the key;
// false when the dictionary has no such key or is no dictionary.
bool FindKey(Lexer& lexer, const char* pszKey)
{
    const Token open = lexer.Next();
    if (!lexer.Is(open, "<<"))
        return false;
    for (;;) {
        const Token key = lexer.Next();
        if (key.kind != Token::Name)
            return false;   // the dictionary's end, or bad syntax
        if (lexer.Is(key, pszKey))
            return true;
        if (!SkipValue(lexer))
            return false;
    }
}

// Reads "n 0 R"; nNumber is n.
bool ReadReference(Lexer& lexer, int& nNumber)
{
    const Token number = lexer.Next();
    const Token generation = lexer.Next();
    const Token r = lexer.Next();
    nNumber = lexer.IntegerOf(number);
    return nNumber > 0 && lexer.IntegerOf(generation) == 0 && lexer.Is(r, "R");
}

// The integer a number of exactly nDigits digits at nPos stands for; -1 when
// there is none.
qint64 FixedDigits(const QByteArray& bytes, int nPos, int nDigits)
{
    qint64 nValue = 0;
    for (int i = nPos; i < nPos + nDigits; ++i) {
        if (!IsDigit(bytes[i]))
            return -1;
        nValue = nValue * 10 + (bytes[i] - '0');
    }
    return nValue;
}

// Ten digits of offset, a space, five of generation, a space, the type and two end-of-line bytes:
// 10 + 1 + 5 + 1 + 1 + 2.
const int kXrefEntryLength = 20;

// The byte an escape "\c" stands for, the digits aside.
char EscapedByte(char c)
{
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    default: return c;   // "(", ")", "\\", and any other byte standing for itself
    }
}

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The bytes of a literal string as the engine meant them: an escape reads as
// the PDF syntax says, every other byte, an end of line too, is the string's
// own.
QByteArray LiteralStringBytes(const char* p, const Token& token)
{
    QByteArray value;
    const int nLast = token.nEnd - 1;   // the closing parenthesis
    for (int i = token.nBegin + 1; i < nLast; ++i) {
        if (p[i] != '\\' || i + 1 >= nLast) {
            value += p[i];
            continue;
        }
        const char c = p[++i];
        if (IsOctal(c)) {
            int nCode = c - '0';
            // One to three octal digits make a byte: "\101" gives 1, then 1 * 8 + 0 = 8, then 8 *
            // 8 + 1 = 65, the letter A. A fourth digit belongs to the string itself.
            for (int nDigits = 1; nDigits < 3 && i + 1 < nLast && IsOctal(p[i + 1]); ++nDigits)
                nCode = nCode * 8 + (p[++i] - '0');
            value += static_cast<char>(nCode);
        } else if (c == '\r' || c == '\n') {
            // A line continued: the end of line is no part of the string.
            if (c == '\r' && i + 1 < nLast && p[i + 1] == '\n')
                ++i;
        } else {
            value += EscapedByte(c);
        }
    }
    return value;
}

}  // namespace

// Meant for a fresh object: nInfo and the /ID and /ProcSet ranges are set only when found, so
// values of an earlier call would stay. After a failure the fields may be partly filled.
bool PdfPartLayout::Read(const QByteArray& bytes, QString& strReason)
{
    if (!bytes.startsWith("%PDF-")) {
        strReason = QStringLiteral("不是PDF");
        return false;
    }
    // The engine ends the file with "startxref", the xref table's offset and
    // "%%EOF"; a part cut short lacks them.
    const int nStartxref = bytes.lastIndexOf("startxref");
    // Without "startxref" the search gives -1 and this lexer starts at a meaningless place; the
    // test of nStartxref below discards what it read. Otherwise 9 is the length of the keyword.
    Lexer tail(bytes, nStartxref + 9, bytes.size());
    const Token xref = tail.Next();
    const int nXref = tail.IntegerOf(xref);
    if (nStartxref < 0 || nXref < 0 || bytes.indexOf("%%EOF", xref.nEnd) < 0) {
        strReason = QStringLiteral("不完整");
        return false;
    }
    int nTrailer = 0;
    // The table must lie before "startxref", as both the table and the trailer are read from the
    // range between the two.
    if (nXref >= nStartxref || !ReadXref(bytes, nXref, nStartxref, nTrailer)) {
        strReason = QStringLiteral("的交叉引用表有误");
        return false;
    }
    Lexer trailer(bytes, nTrailer, nStartxref);
    // One lexer for each key, all from the same place, since FindKey only moves forward and the
    // keys may come in any order.
    Lexer info = trailer;
    Lexer id = trailer;
    bool bId = true;
    if (FindKey(id, "/ID")) {
        nIdBegin = id.Pos();
        bId = SkipValue(id);
        nIdEnd = id.Pos();
    }
    // /Root is required, while /Info may be missing, which leaves nInfo at 0. An /Info that is
    // there but is no reference fails the part.
    if (!FindKey(trailer, "/Root") || !ReadReference(trailer, nCatalog)
        || (FindKey(info, "/Info") && !ReadReference(info, nInfo)) || !bId) {
        strReason = QStringLiteral("的文件尾有误");
        return false;
    }
    if (!ReadObjects(bytes, nXref)) {
        strReason = QStringLiteral("的对象表有误");
        return false;
    }
    if (!ReadPageTree(bytes)) {
        strReason = QStringLiteral("的页树有误");
        return false;
    }
    return true;
}

// Takes one object per entry in use, with only its number and start; ReadObjects sets the rest.
// nTrailer is left just after the "trailer" keyword, before its dictionary.
bool PdfPartLayout::ReadXref(const QByteArray& bytes, int nXref, int nStartxref, int& nTrailer)
{
    // One subsection from object 0, entries of exactly 20 bytes.
    Lexer lexer(bytes, nXref, nStartxref);
    const Token keyword = lexer.Next();
    const Token first = lexer.Next();
    const Token size = lexer.Next();
    nSize = lexer.IntegerOf(size);
    if (!lexer.Is(keyword, "xref") || lexer.IntegerOf(first) != 0 || nSize < 1)
        return false;
    int nPos = lexer.Pos();
    while (nPos < nStartxref && IsWhite(bytes[nPos]))
        ++nPos;
    // Checked before anything is sized by the claimed count.
    if (nSize > (nStartxref - nPos) / kXrefEntryLength)
        return false;
    // Stays -1 until ReadObjects fills it, because sorting the objects there changes their
    // indexes. Find gives null for every number until then.
    m_indexOf.assign(nSize, -1);
    objects.clear();
    for (int i = 0; i < nSize; ++i, nPos += kXrefEntryLength) {
        const qint64 nOffset = FixedDigits(bytes, nPos, 10);
        const char type = bytes[nPos + 17];
        if (nOffset < 0 || bytes[nPos + 10] != ' ' || FixedDigits(bytes, nPos + 11, 5) < 0 || bytes[nPos + 16] != ' '
            || (type != 'n' && type != 'f') || !IsWhite(bytes[nPos + 18]) || !IsWhite(bytes[nPos + 19]))
            return false;
        // Object 0 heads the list of free entries and is no object. Free numbers get no Object, so
        // a lookup of one fails as for a number out of range.
        if (i == 0 || type == 'f')
            continue;
        // An object lies before the table, and as nXref is an int, this also makes the cast below
        // lossless.
        if (nOffset >= nXref || FixedDigits(bytes, nPos + 11, 5) != 0)
            return false;
        Object object;
        object.nNumber = i;
        object.nBegin = static_cast<int>(nOffset);
        objects.push_back(object);
    }
    Lexer trailer(bytes, nPos, nStartxref);
    if (!trailer.Is(trailer.Next(), "trailer"))
        return false;
    nTrailer = trailer.Pos();
    return true;
}

bool PdfPartLayout::ReadObjects(const QByteArray& bytes, int nXref)
{
    // The table is ordered by number, but an object's end is known only from its neighbour in the
    // file. Sorted starts 15, 80 and 200 with the table at 350 give the ends 80, 200 and 350.
    std::sort(objects.begin(), objects.end(),
              [](const Object& a, const Object& b) { return a.nBegin < b.nBegin; });
    if (objects.empty())
        return false;
    nHeaderEnd = objects.front().nBegin;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Object& object = objects[i];
        object.nEnd = i + 1 < objects.size() ? objects[i + 1].nBegin : nXref;
        Lexer lexer(bytes, object.nBegin, object.nEnd);
        const Token number = lexer.Next();
        const Token generation = lexer.Next();
        // The number must stand exactly at the offset, not after white space. Two entries with one
        // offset fail here too: the first of them gets an empty range, in which no number is
        // found.
        if (lexer.IntegerOf(number) != object.nNumber || number.nBegin != object.nBegin
            || lexer.IntegerOf(generation) != 0 || !lexer.Is(lexer.Next(), "obj"))
            return false;
        object.nBody = lexer.Pos();
        // Offsets that point into the middle of an object end elsewhere
        // than after "endobj".
        int nLast = object.nEnd;
        while (nLast > object.nBody && IsWhite(bytes[nLast - 1]))
            --nLast;
        // The length is tested first, so that the six bytes compared all lie within the body.
        if (nLast - object.nBody < 6 || std::memcmp(bytes.constData() + nLast - 6, "endobj", 6) != 0)
            return false;
        m_indexOf[object.nNumber] = static_cast<int>(i);
    }
    return true;
}

// Needs the index that ReadObjects built, because each reference is resolved through Find.
bool PdfPartLayout::ReadPageTree(const QByteArray& bytes)
{
    const Object* pCatalog = Find(nCatalog);
    if (pCatalog == nullptr || (nInfo != 0 && Find(nInfo) == nullptr))
        return false;
    Lexer catalog(bytes, pCatalog->nBody, pCatalog->nEnd);
    if (!FindKey(catalog, "/Pages") || !ReadReference(catalog, nPageTree))
        return false;
    const Object* pTree = Find(nPageTree);
    // Catalog, page tree and information must be three different objects, so that each number has
    // one role. With no information nInfo is 0, which equals no object read.
    if (pTree == nullptr || nPageTree == nCatalog || nPageTree == nInfo || nCatalog == nInfo)
        return false;

    // The engine writes a flat tree: its kids are the pages, each once.
    Lexer kids(bytes, pTree->nBody, pTree->nEnd);
    if (!FindKey(kids, "/Kids") || !kids.Is(kids.Next(), "["))
        return false;
    std::vector<char> seen(nSize, 0);
    pages.clear();
    for (;;) {
        // Peeks for the closing bracket on a copy, so that a reference is still unread for the
        // line below. If the bracket is missing, ReadReference fails at the end of the range and
        // the loop stops.
        Lexer next = kids;
        if (next.Is(next.Next(), "]"))
            break;
        int nPage = 0;
        // The order of the tests matters: Find proves that nPage is below nSize before it indexes
        // seen.
        if (!ReadReference(kids, nPage) || Find(nPage) == nullptr || IsDocumentObject(nPage) || seen[nPage])
            return false;
        seen[nPage] = 1;
        pages.push_back(nPage);
    }
    annotations.clear();
    for (const int nPage : pages) {
        if (!ReadAnnotations(bytes, nPage))
            return false;
    }
    Lexer count(bytes, pTree->nBody, pTree->nEnd);
    if (!FindKey(count, "/Count") || count.IntegerOf(count.Next()) != static_cast<int>(pages.size()))
        return false;
    Lexer procSet(bytes, pTree->nBody, pTree->nEnd);
    if (FindKey(procSet, "/ProcSet")) {
        nProcSetBegin = procSet.Pos();
        if (!SkipValue(procSet))
            return false;
        nProcSetEnd = procSet.Pos();
        // FindKey stops right after the key, so the range may start with white space; it is
        // trimmed to begin at the value.
        while (nProcSetBegin < nProcSetEnd && IsWhite(bytes[nProcSetBegin]))
            ++nProcSetBegin;
    }
    return true;
}

// The page's /Annots: an array, or a reference to one; each of its entries
// a reference or a dictionary.
bool PdfPartLayout::ReadAnnotations(const QByteArray& bytes, int nPage)
{
    const Object* pPage = Find(nPage);
    Lexer page(bytes, pPage->nBody, pPage->nEnd);
    if (!FindKey(page, "/Annots"))
        return true;
    // Two copies, because a failed ReadReference has moved its lexer, while an array written in
    // place must be read from its first byte.
    Lexer array = page;
    Lexer reference = page;
    int nArray = 0;
    if (ReadReference(reference, nArray)) {
        const Object* pArray = Find(nArray);
        if (pArray == nullptr || IsDocumentObject(nArray))
            return false;
        // The array object goes into the same list as its annotations. An array written inside the
        // page has no number and adds only its entries.
        annotations.push_back(nArray);
        array = Lexer(bytes, pArray->nBody, pArray->nEnd);
    }
    if (!array.Is(array.Next(), "["))
        return false;
    for (;;) {
        Lexer next = array;
        if (next.Is(next.Next(), "]"))
            return true;
        Lexer entry = array;
        int nAnnotation = 0;
        if (ReadReference(entry, nAnnotation)) {
            if (Find(nAnnotation) == nullptr || IsDocumentObject(nAnnotation))
                return false;
            annotations.push_back(nAnnotation);
            array = entry;
        } else if (!SkipValue(array)) {
            // An entry written in place has no object number, so it is stepped over and not
            // listed.
            return false;
        }
    }
}

bool PdfPartLayout::IsDocumentObject(int nNumber) const
{
    return nNumber == nCatalog || nNumber == nPageTree || (nInfo != 0 && nNumber == nInfo);
}

// Every miss gives 0, which no object has as its number, since the xref table is read from object
// 1 on.
int PdfPartLayout::CharacterMapOfFont(const QByteArray& bytes, const Object& object) const
{
    Lexer subtype(bytes, object.nBody, object.nEnd);
    if (!FindKey(subtype, "/Subtype") || !subtype.Is(subtype.Next(), "/Type0"))
        return 0;
    Lexer map(bytes, object.nBody, object.nEnd);
    int nMap = 0;
    if (!FindKey(map, "/ToUnicode") || !ReadReference(map, nMap) || Find(nMap) == nullptr || IsDocumentObject(nMap))
        return 0;
    return nMap;
}

// nData and nLength are set before the last tests, so they mean something only when it returns
// true.
bool PdfPartLayout::PlainStreamData(const QByteArray& bytes, const Object& object, int& nData, int& nLength) const
{
    Lexer filter(bytes, object.nBody, object.nEnd);
    if (FindKey(filter, "/Filter"))
        return false;
    Lexer length(bytes, object.nBody, object.nEnd);
    if (!FindKey(length, "/Length"))
        return false;
    // /Length may stand in the dictionary or in an object of its own. For "/Length 12 0 R" the
    // lexer is moved to the body of object 12, where the number is the first token.
    Lexer reference = length;
    int nLengthObject = 0;
    if (ReadReference(reference, nLengthObject)) {
        const Object* pLength = Find(nLengthObject);
        if (pLength == nullptr)
            return false;
        length = Lexer(bytes, pLength->nBody, pLength->nEnd);
    }
    nLength = length.IntegerOf(length.Next());
    // The dictionary, then "stream" and an end of line.
    Lexer keyword(bytes, object.nBody, object.nEnd);
    if (nLength < 0 || !SkipValue(keyword) || !keyword.Is(keyword.Next(), "stream"))
        return false;
    nData = keyword.Pos();
    // Accepts a line feed, or a carriage return and a line feed. A carriage return alone is
    // refused, so the data starts just after the line feed.
    if (nData < object.nEnd && bytes[nData] == '\r')
        ++nData;
    if (nData >= object.nEnd || bytes[nData] != '\n')
        return false;
    ++nData;
    // Keeps the end of the data within the object. The lexer below then starts there and must meet
    // "endstream", with white space allowed before it.
    if (nLength > object.nEnd - nData)
        return false;
    Lexer end(bytes, nData + nLength, object.nEnd);
    return end.Is(end.Next(), "endstream");
}

// Copies the text between the strings unchanged, and hex strings with it: "/Title (A\)B)" becomes
// "/Title <412942>". At the first bad token the rewriting stops and the rest is appended as it
// was.
QByteArray PdfPartLayout::WithHexStrings(const QByteArray& text)
{
    QByteArray rewritten;
    Lexer lexer(text, 0, text.size());
    int nCopied = 0;
    for (Token token = lexer.Next(); token.kind != Token::End && token.kind != Token::Bad; token = lexer.Next()) {
        if (token.kind != Token::String || text[token.nBegin] != '(')
            continue;
        rewritten.append(text.constData() + nCopied, token.nBegin - nCopied);
        rewritten += '<' + LiteralStringBytes(text.constData(), token).toHex() + '>';
        nCopied = token.nEnd;
    }
    rewritten.append(text.constData() + nCopied, text.size() - nCopied);
    return rewritten;
}

// Accepts any int, so a failed IntegerOf (-1) can be passed and gives null. The pointer leads into
// objects and holds only as long as that vector is unchanged.
const PdfPartLayout::Object* PdfPartLayout::Find(int nNumber) const
{
    if (nNumber <= 0 || nNumber >= nSize || m_indexOf[nNumber] < 0)
        return nullptr;
    return &objects[m_indexOf[nNumber]];
}

// Copies in runs: nCopied is the end of what was taken over, and text is appended only when a
// reference or the end is reached. If 3 maps to 12, "/Parent 3 0 R" becomes "/Parent 12 0 R". A
// string holding "3 0 R" is one token and stays as it is. On false, text may already hold a part
// of the object.
bool PdfPartLayout::AppendRenumbered(const QByteArray& bytes, const Object& object,
                                     const std::function<int(int)>& newNumberOf, QByteArray& text,
                                     int& nRest) const
{
    Lexer lexer(bytes, object.nBody, object.nEnd);
    Token older;   // the two tokens before the current one
    Token old;
    int nCopied = object.nBody;
    for (;;) {
        const Token token = lexer.Next();
        if (token.kind == Token::End || token.kind == Token::Bad)
            return false;   // every object ends with "endobj"
        // Stops before the stream data, whose bytes are no syntax and could look like tokens or
        // references.
        if (lexer.Is(token, "stream") || lexer.Is(token, "endobj")) {
            text.append(bytes.constData() + nCopied, token.nBegin - nCopied);
            nRest = token.nBegin;
            return true;
        }
        if (lexer.Is(token, "R") && older.kind == Token::Integer && old.kind == Token::Integer) {
            if (lexer.IntegerOf(old) != 0)
                return false;
            const int nNew = newNumberOf(lexer.IntegerOf(older));
            if (nNew <= 0)
                return false;
            text.append(bytes.constData() + nCopied, older.nBegin - nCopied);
            text += QByteArray::number(nNew);
            text += " 0 R";
            nCopied = token.nEnd;
            // Forgets the two numbers just used, so that they cannot be taken for the start of
            // another reference.
            older = old = Token();
            continue;
        }
        older = old;
        old = token;
    }
}
