#include "SecretNames.h"

#include "SecretChars.h"

#include <algorithm>
#include <iterator>

namespace SecretMask {

namespace {

struct SecretName
{
    const char* pszName;   // lower case, without "_", "-" and "."
    ValueSyntax syntax;
};

// The joined forms of compound words stay in the list: "sessionkey" has no
// word start before its "key".
constexpr SecretName kNames[] = {
    {"authid", ValueSyntax::Bare},        {"sessionkey", ValueSyntax::Bare},
    {"vogsessionkey", ValueSyntax::Bare}, {"authorization", ValueSyntax::Authorization},
    {"token", ValueSyntax::Bare},         {"accesstoken", ValueSyntax::Bare},
    {"refreshtoken", ValueSyntax::Bare},  {"password", ValueSyntax::Bare},
    {"passwd", ValueSyntax::Bare},        {"pwd", ValueSyntax::Bare},
    {"secret", ValueSyntax::Bare},        {"clientsecret", ValueSyntax::Bare},
    {"key", ValueSyntax::Bare},           {"apikey", ValueSyntax::Bare},
    {"sign", ValueSyntax::Bare},          {"signature", ValueSyntax::Bare},
    {"ticket", ValueSyntax::Bare},        {"sessionid", ValueSyntax::Bare},
    {"jsessionid", ValueSyntax::Bare},    {"phpsessid", ValueSyntax::Bare},
    {"cookie", ValueSyntax::Cookies},     {"setcookie", ValueSyntax::Cookies},
};
constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
static_assert(sizeof kNames / sizeof kNames[0] <= 32, "one bit per name");

// Each two letters long.
const char16_t* const kChineseNames[] = {u"密码", u"口令", u"密钥", u"秘钥", u"令牌"};

const char* const kAuthorizationSchemes[] = {"basic", "bearer", "digest", "negotiate", "ntlm", "token"};

const char* const kMailLabels[] = {"mailto", "mail", "email", "e-mail", "contact", "from",   "to",
                                   "cc",     "bcc",  "reply-to", "sender", "recipient", "support"};

constexpr int kLongestName = 13;   // "authorization", "vogsessionkey"

// For each place counted from a name's end and each ASCII character, the
// names that have it there; for each length, the names that long.
struct NameTables
{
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

bool IsAsciiUpper(QChar c)
{
    return c.unicode() >= 'A' && c.unicode() <= 'Z';
}

template <int N>
bool IsInList(const QStringRef& word, const char* const (&list)[N])
{
    return std::any_of(std::begin(list), std::end(list), [&word](const char* pszListed) {
        return word.compare(QLatin1String(pszListed), Qt::CaseInsensitive) == 0;
    });
}

}  // namespace

bool IsSecretKey(QStringView key)
{
    // The name is the key's last word, as the free text masking finds it.
    const bool bChinese = !key.isEmpty() && IsChineseLetter(key.back());
    const auto inName = [bChinese](QChar c) { return bChinese ? IsChineseLetter(c) : SecretNameReader::IsNameChar(c); };
    int nName = key.size();
    while (nName > 0 && inName(key.at(nName - 1)))
        --nName;
    if (nName > 0 && key.at(nName - 1) == QLatin1Char('/'))
        return false;   // a path's last name ("config/passwd")
    const QStringView name = key.mid(nName);
    if (bChinese)
        return EndsWithChineseSecretName(name);
    SecretNameReader reader;
    for (const QChar c : name)
        reader.Add(c);
    ValueSyntax syntax = ValueSyntax::Bare;
    return reader.IsSecret(syntax);
}

bool IsAuthorizationScheme(const QStringRef& scheme)
{
    return IsInList(scheme, kAuthorizationSchemes);
}

bool IsMailLabel(const QStringRef& label)
{
    return IsInList(label, kMailLabels);
}

bool EndsWithChineseSecretName(QStringView run)
{
    if (run.size() < 2)
        return false;
    const ushort first = run.at(run.size() - 2).unicode();
    const ushort second = run.at(run.size() - 1).unicode();
    return std::any_of(std::begin(kChineseNames), std::end(kChineseNames),
                       [first, second](const char16_t* pszName) { return pszName[0] == first && pszName[1] == second; });
}

void SecretNameReader::Add(QChar c)
{
    if (IsSeparator(c)) {
        // A separator stands between words of two letters or more ("api_key",
        // not "t-o-k-e-n"): no secret word reaches back over another.
        if (m_nWordLength < 2)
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
    m_wordStarts = (m_wordStarts << 1) | (bWordStart ? 1 : 0);
    m_tail[m_nLength % kTail] = bUpper ? static_cast<ushort>(c.unicode() - 'A' + 'a') : c.unicode();
    ++m_nLength;
    ++m_nWordLength;
    m_bAfterSeparator = false;
    m_bUpperBeforeLast = m_bLastUpper;
    m_bLastUpper = bUpper;
    m_bLastLower = !bUpper;   // a small letter or a digit
}

bool SecretNameReader::IsSecret(ValueSyntax& syntax) const
{
    quint32 candidates = (quint32(1) << kNameCount) - 1;
    for (int i = 0; i < kLongestName && i < m_nLength; ++i) {
        const int nIndex = m_nLength - 1 - i;
        candidates &= kTables.havingFromEnd[i][m_tail[nIndex % kTail]];
        if (candidates == 0)
            return false;
        const quint32 complete = candidates & kTables.ofLength[i + 1];
        if (complete != 0 && nIndex >= m_nMatchFrom && ((m_wordStarts >> i) & 1) != 0) {
            for (int n = 0; n < kNameCount; ++n) {
                if (complete & (quint32(1) << n)) {
                    syntax = kNames[n].syntax;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace SecretMask
