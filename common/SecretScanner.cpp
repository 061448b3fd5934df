#include "SecretScanner.h"

#include <QStringList>
#include <cstring>

namespace SecretMask {

namespace {

const int kLongestKey = 15;         // "vog_session_key"
const int kLongestIpv6Host = 64;    // between the brackets, a zone name included
const int kLongestPort = 5;

bool IsAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool IsAsciiAlnum(QChar c)
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Whether c is one of the ASCII characters of szSet.
bool IsOneOf(QChar c, const char* szSet)
{
    const ushort u = c.unicode();
    return u != 0 && u < 0x80 && std::strchr(szSet, static_cast<char>(u)) != nullptr;
}

// What no address holds as it stands in a text: white space and control
// characters, quotes, the closing bracket of a text around it, the ASCII a URL
// never holds unencoded, and punctuation and symbols beyond ASCII (full-width
// and CJK punctuation). Letters beyond ASCII go on: a path may be Chinese.
bool EndsAddress(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x20 || c.isSpace())
        return true;
    if (u < 0x80)
        return IsOneOf(c, "\"'<>\\^`{|})");
    return !c.isLetterOrNumber() && !c.isMark();
}

bool IsSchemeChar(QChar c)
{
    return IsAsciiAlnum(c) || IsOneOf(c, "+.-");
}

bool IsUserInfoChar(QChar c)
{
    return IsAsciiAlnum(c) || IsOneOf(c, "._~%!$&*+,;=:-");
}

bool IsHostChar(QChar c)
{
    return IsAsciiAlnum(c) || IsOneOf(c, "._~%-");
}

bool IsKeyChar(QChar c)
{
    return IsAsciiAlnum(c) || c == QLatin1Char('_');
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

const QStringList& SecretKeys()
{
    static const QStringList keys{QStringLiteral("authid"),        QStringLiteral("sessionkey"),
                                  QStringLiteral("vog_session_key"), QStringLiteral("authorization"),
                                  QStringLiteral("token"),         QStringLiteral("access_token"),
                                  QStringLiteral("password"),      QStringLiteral("secret")};
    return keys;
}

// The schemes an authorization value may name before its credentials.
const QStringList& AuthorizationSchemes()
{
    static const QStringList schemes{QStringLiteral("basic"),     QStringLiteral("bearer"),
                                     QStringLiteral("digest"),    QStringLiteral("negotiate"),
                                     QStringLiteral("ntlm"),      QStringLiteral("token")};
    return schemes;
}

}  // namespace

bool IsSecretKey(const QString& strKey)
{
    return SecretKeys().contains(strKey.toLower());
}

QString SecretScanner::Text()
{
    WriteText();
    return m_strOut;
}

QString SecretScanner::LeadingAddress()
{
    const int nAuthority = qMax(0, SchemeEnd(0));
    Copy(0, nAuthority);
    m_nPos = nAuthority;
    WriteAuthorityAndRest(AuthorityEnd(nAuthority));
    WriteText();
    return m_strOut;
}

void SecretScanner::WriteText()
{
    const bool bKeys = m_emFind == Find::AddressesAndKeys;
    int nPlain = m_nPos;   // where the text to copy as it is begins
    while (m_nPos < m_strText.size()) {
        // Every secret begins where a word begins; inside a word nothing is tried.
        if (!IsAsciiAlnum(Before(m_nPos))) {
            Copy(nPlain, m_nPos);
            nPlain = m_nPos;
            if (TakeAddressWithScheme() || TakeAddressWithoutScheme() || (bKeys && TakeKeyValue())) {
                nPlain = m_nPos;
                continue;
            }
        }
        ++m_nPos;
    }
    Copy(nPlain, m_nPos);
}

int SecretScanner::SchemeEnd(int nPos) const
{
    if (!IsAsciiLetter(At(nPos)))
        return -1;
    int nEnd = nPos + 1;
    while (IsSchemeChar(At(nEnd)))
        ++nEnd;
    return m_strText.midRef(nEnd, 3) == QLatin1String("://") ? nEnd + 3 : -1;
}

int SecretScanner::AuthorityEnd(int nPos) const
{
    while (!EndsAddress(At(nPos)) && !IsOneOf(At(nPos), "/?#"))
        ++nPos;
    return nPos;
}

QChar SecretScanner::Before(int nPos) const
{
    // "\n", "\r" or "\t" written out, as in a JSON text ("...\nauthId=..."),
    // stand for white space.
    if (nPos >= 2 && At(nPos - 2) == QLatin1Char('\\') && IsOneOf(At(nPos - 1), "nrt"))
        return QLatin1Char(' ');
    return nPos > 0 ? At(nPos - 1) : QLatin1Char(' ');
}

bool SecretScanner::TakeAddressWithScheme()
{
    if (IsSchemeChar(Before(m_nPos)))
        return false;
    const int nAuthority = SchemeEnd(m_nPos);
    if (nAuthority < 0)
        return false;
    Copy(m_nPos, nAuthority);
    m_nPos = nAuthority;
    WriteAuthorityAndRest(AuthorityEnd(nAuthority));
    return true;
}

// Without a scheme an address is told from other text by its form: user info
// with a password ("u:pw@host"), a user name before a host with a port or a
// path ("u@intranet/x"; "admin@example.test" is a mail address), or a host with
// a dot, brackets or a port before a path ("h.test/x", "host:8080/x"); and only
// where no letter, digit, dot, slash or "@" stands before it, so that file
// paths ("/a/b.c/d"), times ("12:30") and mail addresses stay as they are.
bool SecretScanner::TakeAddressWithoutScheme()
{
    const QChar first = At(m_nPos);
    if (!(IsAsciiAlnum(first) || first == QLatin1Char('['))
        || IsAsciiAlnum(Before(m_nPos)) || IsOneOf(Before(m_nPos), "+.@/%_~-"))
        return false;

    int nHost = m_nPos;
    bool bUserInfo = false;
    bool bPassword = false;
    if (IsAsciiAlnum(first)) {
        const int nRunEnd = UserInfoRunEnd();
        if (At(nRunEnd) == QLatin1Char('@')) {
            bUserInfo = true;
            bPassword = m_strText.midRef(m_nPos, nRunEnd - m_nPos).contains(QLatin1Char(':'));
            nHost = nRunEnd + 1;
        }
    }

    int nEnd = nHost;
    bool bHostOfItsOwn = false;   // not a plain word: dotted or an IPv6 literal
    if (At(nHost) == QLatin1Char('[')) {
        ++nEnd;
        while (nEnd - nHost <= kLongestIpv6Host && (IsHostChar(At(nEnd)) || At(nEnd) == QLatin1Char(':')))
            ++nEnd;
        if (At(nEnd) != QLatin1Char(']') || !m_strText.midRef(nHost, nEnd - nHost).contains(QLatin1Char(':')))
            return false;
        ++nEnd;
        bHostOfItsOwn = true;
    } else {
        while (IsHostChar(At(nEnd)))
            ++nEnd;
        if (nEnd == nHost)
            return false;
        bHostOfItsOwn = m_strText.midRef(nHost, nEnd - nHost).contains(QLatin1Char('.'));
    }

    bool bPort = false;
    if (At(nEnd) == QLatin1Char(':')) {
        int nDigits = 0;
        while (nDigits <= kLongestPort && IsAsciiDigit(At(nEnd + 1 + nDigits)))
            ++nDigits;
        bPort = nDigits > 0 && nDigits <= kLongestPort;
        if (bPort)
            nEnd += 1 + nDigits;
    }

    const bool bPath = At(nEnd) == QLatin1Char('/');
    if (!(bPassword || (bUserInfo && (bPort || bPath)) || ((bHostOfItsOwn || bPort) && bPath)))
        return false;
    if (bUserInfo)
        m_strOut += kHidden;
    Copy(bUserInfo ? nHost - 1 : m_nPos, nEnd);
    m_nPos = nEnd;
    WriteRest();
    return true;
}

int SecretScanner::UserInfoRunEnd()
{
    if (m_nPos < m_nUserRunStart || m_nPos >= m_nUserRunEnd) {
        m_nUserRunStart = m_nPos;
        m_nUserRunEnd = m_nPos;
        while (IsUserInfoChar(At(m_nUserRunEnd)))
            ++m_nUserRunEnd;
    }
    return m_nUserRunEnd;
}

void SecretScanner::WriteAuthorityAndRest(int nEnd)
{
    // "name:password@host": the name alone may be an account. A password may
    // hold an "@" of its own: the host follows the last.
    int nAt = -1;
    for (int i = m_nPos; i < nEnd; ++i) {
        if (At(i) == QLatin1Char('@'))
            nAt = i;
    }
    if (nAt >= 0) {
        m_strOut += kHidden;
        m_nPos = nAt;
    }
    Copy(m_nPos, nEnd);
    m_nPos = nEnd;
    WriteRest();
}

void SecretScanner::WriteRest()
{
    const int nPath = m_nPos;
    while (!EndsAddress(At(m_nPos)) && !IsOneOf(At(m_nPos), "?#"))
        ++m_nPos;
    Copy(nPath, m_nPos);
    if (At(m_nPos) == QLatin1Char('?')) {
        m_strOut += QLatin1Char('?');
        ++m_nPos;
        WriteItems(true);
    }
    if (At(m_nPos) == QLatin1Char('#')) {
        m_strOut += QLatin1Char('#');
        ++m_nPos;
        WriteItems(false);
    }
}

void SecretScanner::WriteItems(bool bQuery)
{
    // A "#" ends a query; inside a fragment it is one more character.
    const char* szNameEnds = bQuery ? "=&#" : "=&";
    const char* szValueEnds = bQuery ? "&#" : "&";
    for (;;) {
        const int nItem = m_nPos;
        m_nPos = ValueEnd(m_nPos, szNameEnds);
        if (At(m_nPos) == QLatin1Char('=')) {
            ++m_nPos;
            Copy(nItem, m_nPos);
            m_nPos = ValueEnd(m_nPos, szValueEnds);
            m_strOut += kHidden;   // an empty value too: whether one was given is not shown
        } else if (m_nPos > nItem) {
            m_strOut += kHidden;   // a bare item may be a token
        }
        if (At(m_nPos) != QLatin1Char('&'))
            return;
        m_strOut += QLatin1Char('&');
        ++m_nPos;
    }
}

int SecretScanner::ValueEnd(int nPos, const char* szEnds) const
{
    for (;;) {
        const QChar c = At(nPos);
        if (EndsAddress(c) || IsOneOf(c, szEnds))
            return nPos;
        if (c.unicode() < 0x80) {
            ++nPos;
            continue;
        }
        int nRunEnd = nPos + 1;
        while (At(nRunEnd).unicode() >= 0x80 && !EndsAddress(At(nRunEnd)))
            ++nRunEnd;
        if (EndsAddress(At(nRunEnd)))
            return nPos;
        nPos = nRunEnd;
    }
}

bool SecretScanner::TakeKeyValue()
{
    if (IsKeyChar(Before(m_nPos)))
        return false;
    // The key with its escapes decoded ("auth\u0049d", "auth%49d"); reading
    // stops past the longest secret key, so a long word costs little.
    QString strKey;
    int nEnd = m_nPos;
    while (strKey.size() <= kLongestKey) {
        const QChar c = At(nEnd);
        if (IsKeyChar(c)) {
            strKey += c;
            nEnd += 1;
        } else if (c == QLatin1Char('\\') && At(nEnd + 1) == QLatin1Char('u') && HexValue(At(nEnd + 2)) >= 0
                   && HexValue(At(nEnd + 3)) >= 0 && HexValue(At(nEnd + 4)) >= 0 && HexValue(At(nEnd + 5)) >= 0) {
            strKey += QChar(static_cast<ushort>(HexValue(At(nEnd + 2)) << 12 | HexValue(At(nEnd + 3)) << 8
                                                | HexValue(At(nEnd + 4)) << 4 | HexValue(At(nEnd + 5))));
            nEnd += 6;
        } else if (c == QLatin1Char('%') && HexValue(At(nEnd + 1)) >= 0 && HexValue(At(nEnd + 2)) >= 0) {
            strKey += QChar(static_cast<ushort>(HexValue(At(nEnd + 1)) << 4 | HexValue(At(nEnd + 2))));
            nEnd += 3;
        } else {
            break;
        }
    }
    if (strKey.size() > kLongestKey || !IsSecretKey(strKey))
        return false;

    // The key's closing quote, then "=" or ":" with blanks around it.
    if (At(nEnd) == QLatin1Char('"') || At(nEnd) == QLatin1Char('\''))
        nEnd += 1;
    else if (At(nEnd) == QLatin1Char('\\') && At(nEnd + 1) == QLatin1Char('"'))
        nEnd += 2;
    nEnd = SkipBlanks(nEnd);
    if (At(nEnd) != QLatin1Char('=') && At(nEnd) != QLatin1Char(':'))
        return false;
    nEnd = SkipBlanks(nEnd + 1);
    Copy(m_nPos, nEnd);
    m_nPos = nEnd;
    WriteSecretValue(strKey.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0);
    return true;
}

int SecretScanner::SkipBlanks(int nPos) const
{
    while (IsBlank(At(nPos)))
        ++nPos;
    return nPos;
}

void SecretScanner::WriteSecretValue(bool bAuthorization)
{
    QString strQuote;
    if (At(m_nPos) == QLatin1Char('"') || At(m_nPos) == QLatin1Char('\''))
        strQuote = At(m_nPos);
    else if (At(m_nPos) == QLatin1Char('\\') && At(m_nPos + 1) == QLatin1Char('"'))
        strQuote = QStringLiteral("\\\"");   // a quote inside a JSON text
    if (!strQuote.isEmpty()) {
        // A quoted value runs to its closing quote, blanks and all; the end of
        // the line ends one that is never closed.
        int nEnd = m_nPos + strQuote.size();
        while (nEnd < m_strText.size() && !m_strText.midRef(nEnd).startsWith(strQuote) && At(nEnd) != QLatin1Char('\n')
               && At(nEnd) != QLatin1Char('\r'))
            nEnd += (strQuote.size() == 1 && At(nEnd) == QLatin1Char('\\')) ? 2 : 1;
        nEnd = qMin(nEnd, m_strText.size());
        m_strOut += strQuote + kHidden;
        if (m_strText.midRef(nEnd).startsWith(strQuote)) {
            m_strOut += strQuote;
            nEnd += strQuote.size();
        }
        m_nPos = nEnd;
        return;
    }
    if (bAuthorization) {
        // "Bearer ***": the scheme stays readable.
        int nWordEnd = m_nPos;
        while (IsAsciiLetter(At(nWordEnd)))
            ++nWordEnd;
        const int nCredentials = SkipBlanks(nWordEnd);
        if (nCredentials > nWordEnd
            && AuthorizationSchemes().contains(m_strText.mid(m_nPos, nWordEnd - m_nPos).toLower())) {
            Copy(m_nPos, nCredentials);
            m_nPos = nCredentials;
        }
    }
    // A bare value also ends where such pairs are separated.
    const int nValue = m_nPos;
    m_nPos = ValueEnd(m_nPos, ",;&#]");
    if (m_nPos > nValue)
        m_strOut += kHidden;
}

}  // namespace SecretMask
