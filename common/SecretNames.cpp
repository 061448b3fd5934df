#include "SecretNames.h"

namespace SecretMask {

namespace {

struct SecretName
{
    const char* pszName;   // lower case, without "_" and "-"
    ValueSyntax syntax;
};

constexpr SecretName kNames[] = {
    {"authid", ValueSyntax::Bare},        {"sessionkey", ValueSyntax::Bare},
    {"vogsessionkey", ValueSyntax::Bare}, {"authorization", ValueSyntax::Authorization},
    {"token", ValueSyntax::Bare},         {"accesstoken", ValueSyntax::Bare},
    {"refreshtoken", ValueSyntax::Bare},  {"password", ValueSyntax::Bare},
    {"passwd", ValueSyntax::Bare},        {"pwd", ValueSyntax::Bare},
    {"secret", ValueSyntax::Bare},        {"clientsecret", ValueSyntax::Bare},
    {"apikey", ValueSyntax::Bare},        {"sign", ValueSyntax::Bare},
    {"ticket", ValueSyntax::Bare},        {"jsessionid", ValueSyntax::Bare},
    {"cookie", ValueSyntax::Cookies},     {"setcookie", ValueSyntax::Cookies},
};
constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
static_assert(sizeof kNames / sizeof kNames[0] <= 32, "one bit per name");

const char* const kAuthorizationSchemes[] = {"basic", "bearer", "digest", "negotiate", "ntlm", "token"};

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('-');
}

constexpr int kLongestName = 13;   // "authorization", "vogsessionkey"

// For each place in a name and each ASCII character, the names that have it
// there; for each length, the names that end there.
struct NameTables
{
    quint32 having[kLongestName][128] = {};
    quint32 ending[kLongestName + 1] = {};

    constexpr NameTables()
    {
        for (int i = 0; i < kNameCount; ++i) {
            int n = 0;
            for (; kNames[i].pszName[n] != '\0'; ++n)
                having[n][static_cast<uchar>(kNames[i].pszName[n])] |= quint32(1) << i;
            ending[n] |= quint32(1) << i;
        }
    }
};

// Made while compiling: no masking can run before it exists.
constexpr NameTables kTables;

}  // namespace

int SecretHeaderEnding(const QStringRef& name)
{
    for (const QLatin1String ending : {QLatin1String("key"), QLatin1String("token")}) {
        const int nSeparator = name.size() - ending.size() - 1;
        if (nSeparator >= 0 && IsSeparator(name.at(nSeparator)) && name.endsWith(ending, Qt::CaseInsensitive))
            return ending.size() + 1;
    }
    return 0;
}

bool IsSecretHeaderName(const QStringRef& name)
{
    // "X-", at least one character, and the ending.
    const int nEnding = SecretHeaderEnding(name);
    return nEnding > 0 && name.size() >= 3 + nEnding
           && (name.at(0) == QLatin1Char('x') || name.at(0) == QLatin1Char('X')) && IsSeparator(name.at(1));
}

bool IsSecretKey(const QString& strKey)
{
    if (IsSecretHeaderName(QStringRef(&strKey)))
        return true;
    SecretNameMatch match;
    for (const QChar c : strKey) {
        if (!match.Add(c))
            return false;
    }
    return match.IsComplete();
}

bool IsAuthorizationScheme(const QStringRef& scheme)
{
    for (const char* pszScheme : kAuthorizationSchemes) {
        if (scheme.compare(QLatin1String(pszScheme), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

SecretNameMatch::SecretNameMatch() : m_candidates((quint32(1) << kNameCount) - 1) {}

bool SecretNameMatch::Add(QChar c)
{
    // A separator stands between words of two letters or more ("api_key").
    if (IsSeparator(c)) {
        if (m_nWordLength < 2)
            m_candidates = 0;
        m_nWordLength = 0;
        return m_candidates != 0;
    }
    ++m_nWordLength;
    ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        u = static_cast<ushort>(u - 'A' + 'a');
    m_candidates = u < 128 && m_nLength < kLongestName ? m_candidates & kTables.having[m_nLength][u] : 0;
    ++m_nLength;
    return m_candidates != 0;
}

bool SecretNameMatch::IsComplete() const
{
    return m_nLength <= kLongestName && (m_candidates & kTables.ending[m_nLength]) != 0;
}

ValueSyntax SecretNameMatch::Syntax() const
{
    const quint32 complete = m_nLength <= kLongestName ? m_candidates & kTables.ending[m_nLength] : 0;
    for (int i = 0; i < kNameCount; ++i) {
        if (complete & (quint32(1) << i))
            return kNames[i].syntax;
    }
    return ValueSyntax::Bare;
}

}  // namespace SecretMask
