#include "SecretScanner.h"

#include "SecretNames.h"

namespace SecretMask {

namespace {

const int kLongestIpv6Host = 64;   // between the brackets, a zone name included
const int kLongestPort = 5;
const int kLongestMailLabel = 9;   // "recipient"

constexpr AsciiSet kSchemeSigns("+.-");
constexpr AsciiSet kUserInfoSigns("._~%!$&*+,;=:-");
constexpr AsciiSet kHostSigns("._~%-");
// Where an address without a scheme cannot begin after: inside a host, a
// path or a mail address.
constexpr AsciiSet kInsideAddress("+.@/%_~-");
constexpr AsciiSet kAuthorityEnds("/?#;");
constexpr AsciiSet kPathStarts("/\\");   // a path's "/", or the backslash that escapes it

bool IsSchemeChar(QChar c) { return IsAsciiAlnum(c) || kSchemeSigns.Has(c); }
bool IsUserInfoChar(QChar c) { return IsAsciiAlnum(c) || kUserInfoSigns.Has(c); }
bool IsHostChar(QChar c) { return IsAsciiAlnum(c) || kHostSigns.Has(c); }

}  // namespace

SecretScanner::SecretScanner(const QString& strText, Find emFind, const KnownSecrets* pKnown)
    : m_text(strText), m_knownAsSent(pKnown, m_text, false), m_knownDecoded(pKnown, m_text, true), m_emFind(emFind)
{
    m_strOut.reserve(strText.size());
}

QString SecretScanner::Text(int nMostChars)
{
    m_nMostChars = nMostChars;
    WriteText();
    Keep(qMin(m_nPos, m_text.Size()));
    return nMostChars < 0 ? m_strOut : m_strOut.left(nMostChars);
}

void SecretScanner::Keep(int nTo)
{
    while (m_nKept < nTo) {
        // The known secret that begins first, as the text stands or decoded.
        KnownSecretFinder::Span span = m_knownAsSent.Next(m_nKept, nTo);
        const KnownSecretFinder::Span decoded = m_knownDecoded.Next(m_nKept, nTo);
        if (decoded.nEnd > decoded.nFrom && (span.nEnd == span.nFrom || decoded.nFrom < span.nFrom))
            span = decoded;
        if (span.nEnd == span.nFrom) {
            // A text with nothing hidden is the text itself, not a copy of it.
            if (m_strOut.isEmpty() && m_nKept == 0 && nTo == m_text.Size())
                m_strOut = m_text.String();
            else
                m_strOut += m_text.String().midRef(m_nKept, nTo - m_nKept);
            m_nKept = nTo;
            m_nHiddenEnd = -1;
            return;
        }
        Hide(span.nFrom, span.nEnd);
    }
}

void SecretScanner::Hide(int nFrom, int nEnd)
{
    Keep(nFrom);
    if (m_nHiddenEnd < nFrom)
        m_strOut += kHidden;
    m_nKept = qMax(m_nKept, nEnd);
    m_nHiddenEnd = m_nKept;
}

bool SecretScanner::Enough()
{
    if (m_nMostChars < 0 || m_strOut.size() + m_nPos - m_nKept < m_nMostChars)
        return false;
    // What is kept so far may be shorter than it stands, for the known secrets in it.
    Keep(m_nPos);
    return m_strOut.size() >= m_nMostChars;
}

void SecretScanner::WriteText()
{
    const bool bKeys = m_emFind == Find::AddressesAndKeys;
    if (!bKeys && !MayHoldAddress(m_text.String()))
        m_nPos = m_text.Size();   // the known secrets alone
    while (m_nPos < m_text.Size() && !Enough()) {
        const QChar c = At(m_nPos);
        // Every secret begins where a word begins; inside a word nothing is
        // tried, nor at the letter of an escape ("\n" before "u:pw@h"), whose
        // word begins after it. Each goes on after what it took.
        if (IsAsciiAlnum(c)) {
            const QChar before = m_text.Before(m_nPos);
            if (!IsAsciiAlnum(before) && before != QLatin1Char('\\')
                && (TakeAddress(c, before) || ((bKeys || InAddress(m_nPos)) && TakeKeyValue(before))))
                continue;
        } else if (bKeys && IsChineseLetter(c) && TakeKeyValue(m_text.Before(m_nPos))) {
            continue;
        } else if (bKeys && c == QLatin1Char('-') && Take(PrivateKeyAt(m_text, m_nPos))) {
            continue;
        }
        ++m_nPos;
    }
}

int SecretScanner::SchemeEnd(int nPos, int& nEscape) const
{
    int nEnd = nPos + 1;
    while (IsSchemeChar(At(nEnd)))
        ++nEnd;
    // "://", or "://" with each "/" escaped as JSON texts write it ("http:\/\/").
    const int nRun = m_text.BackslashesAt(nEnd + 1);
    const int nSecond = nEnd + 2 + nRun;
    if (!IsAsciiLetter(At(nPos)) || At(nEnd) != QLatin1Char(':') || nRun > ScannedText::kLongestBackslashRun
        || At(nSecond - 1) != QLatin1Char('/') || m_text.BackslashesAt(nSecond) != nRun
        || At(nSecond + nRun) != QLatin1Char('/'))
        return -1;
    nEscape = nRun;
    return nSecond + nRun + 1;
}

// Without a scheme an address's user info is told by its form: a name with a
// password ("u:pw@host"), or a name before a host with a port or path
// ("u@intranet/x", not the mail address "a@example.test"), where no letter,
// digit, ".", "/" or "@" stands before it.
bool SecretScanner::TakeAddress(QChar first, QChar before)
{
    const bool bHostMayBegin = !kInsideAddress.Has(before);
    const bool bSchemeMayBegin = !IsSchemeChar(before) && IsAsciiLetter(first);
    if (!bHostMayBegin && !bSchemeMayBegin)
        return false;
    // Scheme, user info, host and port are all user info characters: the run
    // of them tells at once whether an address may begin here.
    UserInfoRun& run = UserInfoRunAt(m_nPos);
    const QChar end = At(run.nEnd);
    if (end == QLatin1Char('@')) {
        if (!bHostMayBegin)
            return false;
        if (!run.bHostRead)
            run.host = ReadHost(run.nEnd + 1);
        run.bHostRead = true;
        // "mailto:", "Email:" label a mail address: no name with a password.
        const int nLabel = run.nLastColon - m_nPos;
        const bool bPassword = nLabel >= 0
                               && (nLabel > kLongestMailLabel
                                   || !IsMailLabel(QStringView(m_text.String()).mid(m_nPos, nLabel)));
        if (!run.host.bFound || !(bPassword || run.host.bPort || run.host.bPath))
            return false;
        Hide(m_nPos, run.nEnd);
        m_nPos = run.nEnd + 1;
        BeginAddress(m_nPos);
        return true;
    }
    // "scheme://": the run ends at the colon.
    const bool bScheme = kPathStarts.Has(end) && bSchemeMayBegin && run.nLastColon == run.nEnd - 1;
    const int nAuthority = bScheme ? SchemeEnd(m_nPos, m_nEscape) : -1;
    if (nAuthority < 0)
        return bHostMayBegin && end == QLatin1Char('/') && TakeLogin(run);
    m_nPos = nAuthority;
    TakeUserInfo();
    BeginAddress(m_nPos);
    m_nEscape = 0;
    return true;
}

bool SecretScanner::TakeLogin(UserInfoRun& run)
{
    if (run.nLoginAt == -2) {
        // The password runs to an "@" before "//host", "host:1521",
        // "host/service", or a name the client looks up ("@RPTDB").
        int nAt = run.nEnd + 1;
        while (!EndsAddress(At(nAt)) && At(nAt) != QLatin1Char('/') && At(nAt) != QLatin1Char('@'))
            ++nAt;
        const Host host = ReadHost(nAt + 1);
        const bool bDatabase = (At(nAt + 1) == QLatin1Char('/') && At(nAt + 2) == QLatin1Char('/'))
                               || (host.bFound && (host.bPort || host.bPath || !host.bOfItsOwn));
        run.nLoginAt = At(nAt) == QLatin1Char('@') && nAt > run.nEnd + 1 && bDatabase ? nAt : -1;
    }
    // A scheme before the name stays ("jdbc:oracle:thin:name/password@…").
    const int nName = qMax(m_nPos, run.nLastColon + 1);
    if (run.nLoginAt < 0 || nName >= run.nEnd)
        return false;
    Hide(nName, run.nLoginAt);
    m_nPos = run.nLoginAt + 1;
    return true;
}

void SecretScanner::BeginAddress(int nFrom)
{
    // An address inside the one before (in its query) ends where that one
    // does, and its authority too when that one's goes on past its start: no
    // part of a text is read for them twice.
    const bool bInside = InAddress(nFrom) && m_nEscape == m_address.nEscape;
    int nEnd = bInside ? m_address.nEnd : nFrom;
    while (!bInside && !m_text.EndsAddressAt(nEnd, m_nEscape))
        ++nEnd;
    const int nAuthorityEnd = bInside && m_address.nAuthorityEnd >= nFrom ? m_address.nAuthorityEnd : AuthorityEnd(nFrom);
    m_address = Address{nFrom, nAuthorityEnd, nEnd, m_nEscape};
}

SecretValue SecretScanner::InAddressPart(SecretValue value, QChar before) const
{
    // A query's item ends at "&" and at the fragment; a fragment's at "&"; a
    // path's parameter at its next segment, parameter, query or fragment. A
    // driver's pair after the host ("db01:1433;password=…") is read as it is.
    constexpr AsciiSet kQueryItemEnds("&#");
    constexpr AsciiSet kFragmentItemEnds("&");
    constexpr AsciiSet kPathParameterEnds("/;?#");
    constexpr AsciiSet kDriverPairEnds("");
    const bool bPathParameter = before == QLatin1Char(';') && m_address.nAuthorityEnd < m_nPos
                                && m_text.SlashAt(m_address.nAuthorityEnd, m_address.nEscape) > 0;
    const AsciiSet& ends = before == QLatin1Char('?') || before == QLatin1Char('&') ? kQueryItemEnds
                           : before == QLatin1Char('#')                          ? kFragmentItemEnds
                           : bPathParameter                                      ? kPathParameterEnds
                                                                                 : kDriverPairEnds;
    for (int nPos = value.nFrom; nPos < value.nEnd; ++nPos) {
        if (ends.Has(At(nPos))) {
            value.nEnd = value.nResume = nPos;
            break;
        }
    }
    return value;
}

void SecretScanner::TakeUserInfo()
{
    // "name:password@host": the name alone may be an account.
    const int nAt = UserInfoEnd(m_nPos, AuthorityEnd(m_nPos));
    if (nAt >= 0) {
        Hide(m_nPos, nAt);
        m_nPos = nAt + 1;
    }
}

SecretScanner::UserInfoRun& SecretScanner::UserInfoRunAt(int nPos)
{
    // Every start inside one run sees the same end and the same host after it.
    if (nPos < m_userInfo.nStart || nPos >= m_userInfo.nEnd) {
        m_userInfo = UserInfoRun();
        m_userInfo.nStart = nPos;
        int nEnd = nPos;
        for (QChar c; IsUserInfoChar(c = At(nEnd)); ++nEnd) {
            if (c == QLatin1Char(':'))
                m_userInfo.nLastColon = nEnd;
        }
        m_userInfo.nEnd = nEnd;
    }
    return m_userInfo;
}

SecretScanner::Host SecretScanner::ReadHost(int nPos) const
{
    Host host;
    const bool bBracket = At(nPos) == QLatin1Char('[');
    int nEnd = nPos + (bBracket ? 1 : 0);
    bool bColon = false;
    for (QChar c = At(nEnd); IsHostChar(c) || (bBracket && c == QLatin1Char(':')); c = At(++nEnd)) {
        if (bBracket && nEnd - nPos > kLongestIpv6Host)
            return host;
        host.bOfItsOwn = host.bOfItsOwn || c == QLatin1Char('.');
        bColon = bColon || c == QLatin1Char(':');
    }
    if (bBracket) {
        if (At(nEnd) != QLatin1Char(']') || !bColon)
            return host;
        ++nEnd;
        host.bOfItsOwn = true;
    } else if (nEnd == nPos) {
        return host;
    }
    int nDigits = 0;
    while (At(nEnd) == QLatin1Char(':') && nDigits <= kLongestPort && IsAsciiDigit(At(nEnd + 1 + nDigits)))
        ++nDigits;
    host.bPort = nDigits > 0 && nDigits <= kLongestPort;
    nEnd += host.bPort ? 1 + nDigits : 0;
    // The path's "/", escaped in a JSON text ("h\/t").
    const int nRun = m_text.BackslashesAt(nEnd);
    host.bPath = nRun <= ScannedText::kLongestBackslashRun && At(nEnd + nRun) == QLatin1Char('/');
    host.bFound = true;
    return host;
}

int SecretScanner::AuthorityEnd(int nPos) const
{
    for (QChar c; !EndsAddress(c = At(nPos)) && !kAuthorityEnds.Has(c); ++nPos) {
    }
    return nPos;
}

int SecretScanner::UserInfoEnd(int nPos, int nEnd)
{
    int nAt = -1;
    int nColon = -1;
    for (int i = nPos; i < nEnd; ++i) {
        nAt = At(i) == QLatin1Char('@') ? i : nAt;
        nColon = nColon < 0 && At(i) == QLatin1Char(':') ? i : nColon;
    }
    if (nAt >= 0 || nColon < 0 || At(nPos) == QLatin1Char('['))
        return nAt;
    int nPort = nColon + 1;
    while (IsAsciiDigit(At(nPort)))
        ++nPort;
    if (nPort == nEnd)
        return -1;
    // An address searched to its end once is not searched again.
    int i = qMax(nEnd, m_nNoAtBefore);
    for (; !m_text.EndsAddressAt(i, m_nEscape); ++i) {
        if (At(i) == QLatin1Char('@'))
            return i;
    }
    m_nNoAtBefore = i;
    return -1;
}

bool SecretScanner::TakeKeyValue(QChar before)
{
    if (!KeyMayBeginAt(m_text, m_nPos, before))
        return false;
    const SecretValue value = KeyValueAt(m_text, m_nPos);
    if (value.bFound)
        return Take(InAddress(m_nPos) ? InAddressPart(value, before) : value);
    return Take(BasicCredentialsAt(m_text, m_nPos));
}

bool SecretScanner::Take(const SecretValue& value)
{
    if (value.bFound && value.bHide)
        Hide(value.nFrom, value.nEnd);
    m_nPos = value.bFound ? value.nResume : m_nPos;
    return value.bFound;
}

}  // namespace SecretMask
