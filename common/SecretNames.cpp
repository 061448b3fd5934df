/*
 * Tells from a name whether its value is a secret, and from a value whether it looks like one.
 * KindOfKey cuts a key down to its last name and passes a run of Chinese letters to
 * KindOfChineseName, any other name letter by letter to SecretNameReader. The reader stores a
 * lower-case tail and marks of where words begin; Kind then walks back from the last letter,
 * narrowing a set of bits, one per entry of kNames, with the tables in kTables. For a name that
 * also has ordinary uses, the caller can weigh the value with IsShapedLikeSecret.
 */
#include "SecretNames.h"

#include <QtAlgorithms>

#include <algorithm>
#include <iterator>

namespace SecretMask {

namespace {

struct SecretName
{
    const char* pszName;   // lower case, without "_", "-" and "."
    NameKind kind;
    ValueSyntax syntax;
};

constexpr NameKind kSecret = NameKind::Secret;
constexpr NameKind kAlso = NameKind::AlsoOrdinary;
constexpr ValueSyntax kBare = ValueSyntax::Bare;
// Bit i in the tables and in Kind is the entry at index i. The entries differ, so at one length at
// most one can match and their order is free.
constexpr SecretName kNames[] = {
    {"password", kSecret, kBare},   {"passwd", kSecret, kBare},      {"pwd", kSecret, kBare},
    {"secret", kSecret, kBare},     {"token", kSecret, kBare},       {"credential", kSecret, kBare},
    {"credentials", kSecret, kBare}, {"authid", kSecret, kBare},     {"sessionkey", kSecret, kBare},
    {"sessionid", kSecret, kBare},  {"phpsessid", kSecret, kBare},   {"apikey", kSecret, kBare},
    {"secretkey", kSecret, kBare},  {"privatekey", kSecret, kBare},  {"accesskey", kSecret, kBare},
    {"clientkey", kSecret, kBare},  {"authorization", kSecret, ValueSyntax::Authorization},
    {"cookie", kSecret, ValueSyntax::Cookies},
    {"key", kAlso, kBare},          {"ticket", kAlso, kBare},        {"sign", kAlso, kBare},
    {"signature", kAlso, kBare},    {"sig", kAlso, kBare},           {"session", kAlso, kBare},
};
constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
static_assert(kNameCount <= 32, "one bit per name");

const char16_t* const kChineseNames[] = {u"密码", u"口令", u"密钥", u"秘钥", u"私钥", u"令牌", u"授权码", u"验证码"};
// "is": "新密码为：…", "口令是：…".
const char16_t kChineseLinks[] = u"为是";

const char* const kAuthorizationSchemes[] = {"basic", "bearer", "digest", "negotiate", "ntlm", "token"};

const char* const kMailLabels[] = {"mailto", "mail", "email", "e-mail", "contact", "from",   "to",
                                   "cc",     "bcc",  "reply-to", "sender", "recipient", "support"};

// A longer entry in kNames would index past both tables, which constant evaluation rejects, so the
// build fails until this number grows too.
constexpr int kLongestName = 13;   // "authorization"
const int kShortestShapedSecret = 16;

// For each place counted from a name's end and each ASCII character, the
// names that have it there; for each length, the names that long.
struct NameTables
{
    // Place 0 is the last letter: havingFromEnd[0]['y'] holds "key", "apikey" and the others
    // ending in "y". With 128 columns, the reader must be given ASCII characters alone.
    quint32 havingFromEnd[kLongestName][128] = {};
    quint32 ofLength[kLongestName + 1] = {};

    constexpr NameTables()
    {
        for (int i = 0; i < kNameCount; ++i) {
            int n = 0;
            while (kNames[i].pszName[n] != '\0')
                ++n;
            for (int j = 0; j < n; ++j)
                havingFromEnd[j][static_cast<uchar>(kNames[i].pszName[n - 1 - j])] |= quint32(1) << i;
            ofLength[n] |= quint32(1) << i;
        }
    }
};

// Made while compiling: no masking can run before it exists.
constexpr NameTables kTables;


bool IsAsciiUpper(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }

// 0 a digit, 1 a small letter, 2 a capital, 3 anything else.
int ClassOf(QChar c) { return IsAsciiDigit(c) ? 0 : IsAsciiLetter(c) ? (IsAsciiUpper(c) ? 2 : 1) : 3; }

// "550e8400-e29b-41d4-a716-446655440000": an identifier's form.
bool IsUuid(QStringView v)
{
    // The length is tested first so that at() stays in range; the characters between the dashes
    // need not be hex digits.
    const QChar kDash(QLatin1Char('-'));
    return v.size() == 36 && v.at(8) == kDash && v.at(13) == kDash && v.at(18) == kDash && v.at(23) == kDash;
}

template <int N>
bool IsInList(QStringView word, const char* const (&list)[N])
{
    return std::any_of(std::begin(list), std::end(list), [&word](const char* pszListed) {
        return word.compare(QLatin1String(pszListed), Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

NameKind KindOfKey(QStringView key, ValueSyntax* pSyntax)
{
    // The last character picks the script, and the name stops where that script does: "ftp密码" is
    // read as "密码", "my token" as "token".
    const bool bChinese = !key.isEmpty() && IsChineseLetter(key.back());
    const auto inName = [bChinese](QChar c) { return bChinese ? IsChineseLetter(c) : SecretNameReader::IsNameChar(c); };
    int nName = key.size();
    while (nName > 0 && inName(key.at(nName - 1)))
        --nName;
    if (nName > 0 && key.at(nName - 1) == QLatin1Char('/'))
        return NameKind::None;   // a path's last name ("config/passwd")
    if (bChinese)
        return KindOfChineseName(key.mid(nName));
    SecretNameReader reader;
    for (const QChar c : key.mid(nName))
        reader.Add(c);
    // Kind writes the syntax only on a match, so it needs a value beforehand.
    ValueSyntax syntax = ValueSyntax::Bare;
    const NameKind kind = reader.Kind(syntax);
    if (pSyntax)
        *pSyntax = syntax;
    return kind;
}

bool IsShapedLikeSecret(QStringView value)
{
    constexpr AsciiSet kSigns("+/=_.~%-");
    // A slash or a dot alone does not make a path: base64 text may have the one, dotted tokens the
    // other.
    const bool bPath = value.contains(QLatin1Char('/')) && value.contains(QLatin1Char('.'));
    if (value.size() < kShortestShapedSecret || value.front() == QLatin1Char('/') || bPath || IsUuid(value))
        return false;
    // Letters, digits and cases change at every fourth character at least.
    int nChanges = 0;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!IsAsciiAlnum(c) && !kSigns.Has(c))
            return false;
        const int nClass = ClassOf(c);
        // A sign on either side is no change, so "ab_12" has none while "ab12" has one.
        nChanges += i > 0 && nClass != 3 && ClassOf(value.at(i - 1)) != 3 && nClass != ClassOf(value.at(i - 1));
    }
    // 16 characters need 4 changes: "customer00123456" has 1 and fails, "a1b2c3d4e5f6g7h8" has 15
    // and passes.
    return 4 * nChanges >= value.size();
}

bool IsAuthorizationScheme(QStringView scheme) { return IsInList(scheme, kAuthorizationSchemes); }
bool IsMailLabel(QStringView label) { return IsInList(label, kMailLabels); }

NameKind KindOfChineseName(QStringView run)
{
    // One link at most is dropped: "新密码为" becomes "新密码", which ends with "密码". The view is a copy,
    // so the caller's stays whole.
    if (!run.isEmpty() && QStringView(kChineseLinks).contains(run.back()))
        run.chop(1);
    const bool bSecret = std::any_of(std::begin(kChineseNames), std::end(kChineseNames),
                                     [run](const char16_t* pszName) { return run.endsWith(QStringView(pszName)); });
    return bSecret ? NameKind::Secret : NameKind::None;
}

void SecretNameReader::Add(QChar c)
{
    // In "t-o-k-e-n" the last "-" moves m_nMatchFrom to 4, so "token", beginning at 0, is refused.
    // In "api_key" it stays 0 and "apikey" matches across the "_". A second separator in a row
    // finds a word length of 0 and also cuts.
    if (IsSeparator(c)) {
        // A separator stands between words of two letters or more ("api_key",
        // not "t-o-k-e-n"), and a dot between names ("server.key").
        if (m_nWordLength < 2 || c == QLatin1Char('.'))
            m_nMatchFrom = m_nLength;
        m_nWordLength = 0;
        m_bAfterSeparator = true;
        m_bLastUpper = m_bLastLower = m_bUpperBeforeLast = false;
        return;
    }
    const bool bUpper = IsAsciiUpper(c);
    // "DBPassword": the capital before the first small letter after capitals begins a word.
    if (!bUpper && IsAsciiLetter(c) && m_bLastUpper && m_bUpperBeforeLast)
        m_wordStarts |= 1;
    const bool bWordStart = m_bAfterSeparator || (bUpper && m_bLastLower);
    // Bit 0 is now this letter, and older marks move up. The mark for "DBPassword" must be set
    // before this shift, while bit 0 still is the "P". Marks older than 32 letters drop out, as
    // the letters in m_tail do.
    m_wordStarts = (m_wordStarts << 1) | (bWordStart ? 1 : 0);
    m_tail[m_nLength % kTail] = bUpper ? static_cast<ushort>(c.unicode() - 'A' + 'a') : c.unicode();
    ++m_nLength;
    ++m_nWordLength;
    m_bAfterSeparator = false;
    m_bUpperBeforeLast = m_bLastUpper;
    m_bLastUpper = bUpper;
    m_bLastLower = !bUpper;   // a small letter or a digit
}

NameKind SecretNameReader::Kind(ValueSyntax& syntax) const
{
    NameKind kind = NameKind::None;
    quint32 candidates = (quint32(1) << kNameCount) - 1;
    // For "monkey", "key" is complete at i = 2 but no word begins there; "sessionkey" remains a
    // candidate until the "m" at i = 5 empties the set.
    for (int i = 0; i < kLongestName && i < m_nLength && candidates != 0; ++i) {
        const int nIndex = m_nLength - 1 - i;
        candidates &= kTables.havingFromEnd[i][m_tail[nIndex % kTail]];
        const quint32 complete = candidates & kTables.ofLength[i + 1];
        // Each round clears the lowest set bit, whose position is the index in kNames.
        for (quint32 names = nIndex >= m_nMatchFrom ? complete : 0; names != 0; names &= names - 1) {
            const int n = qCountTrailingZeroBits(names);
            // A word of ordinary names counts only where a word of the name begins.
            if (kNames[n].kind == NameKind::AlsoOrdinary && ((m_wordStarts >> i) & 1) == 0)
                continue;
            // A longer secret name may replace an ordinary one, never the reverse: "apiKey" first
            // gives "key", then "apikey".
            if (kind != NameKind::Secret) {
                kind = kNames[n].kind;
                syntax = kNames[n].syntax;
            }
        }
    }
    // "public" as a word of the name: a public key, a token of one.
    for (int i = 0; kind != NameKind::None && i + 6 <= kTail && i + 6 <= m_nLength; ++i) {
        const int nIndex = m_nLength - 6 - i;
        // The "p" must begin a word and so must the letter after the "c", if there is one:
        // "publicKey" passes with i = 3, "republicKey" does not.
        const bool bWholeWord = ((m_wordStarts >> (i + 5)) & 1) && (i == 0 || ((m_wordStarts >> (i - 1)) & 1));
        // The body runs with n = 5 only after all six letters have matched; the None it sets also
        // ends the outer loop.
        for (int n = 0; bWholeWord && n < 6 && m_tail[(nIndex + n) % kTail] == "public"[n]; ++n)
            kind = n == 5 ? NameKind::None : kind;
    }
    return kind;
}

}  // namespace SecretMask
