#include "SecretScanner.h"

#include "SecretChars.h"
#include "SecretKeyValue.h"
#include "SecretNames.h"
#include "SecretValueSyntax.h"

#include <algorithm>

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
constexpr AsciiSet kPathEnds("?#");
constexpr AsciiSet kPathParameterNameEnds("=/;?#");
constexpr AsciiSet kPathNameEnds("/;?#");
constexpr AsciiSet kDriverValueEnds(";");
constexpr AsciiSet kQueryNameEnds("=&#");
constexpr AsciiSet kQueryValueEnds("&#");
constexpr AsciiSet kFragmentNameEnds("=&");
constexpr AsciiSet kFragmentValueEnds("&");

bool IsSchemeChar(QChar c) { return IsAsciiAlnum(c) || kSchemeSigns.Has(c); }
bool IsUserInfoChar(QChar c) { return IsAsciiAlnum(c) || kUserInfoSigns.Has(c); }
bool IsHostChar(QChar c) { return IsAsciiAlnum(c) || kHostSigns.Has(c); }

}  // namespace

SecretScanner::SecretScanner(const QString& strText, Find emFind) : m_text(strText), m_emFind(emFind)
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

QString SecretScanner::LeadingAddress()
{
    m_nPos = qMax(0, SchemeEnd(0, m_nEscape));
    WriteAuthorityAndRest(AuthorityEnd(m_nPos));
    m_nEscape = 0;
    return Text();
}

void SecretScanner::Keep(int nTo)
{
    if (nTo > m_nKept)
        m_strOut += m_text.String().midRef(m_nKept, nTo - m_nKept);
    m_nKept = qMax(m_nKept, nTo);
}

void SecretScanner::Hide(int nFrom, int nEnd)
{
    Keep(nFrom);
    m_strOut += kHidden;
    m_nKept = nEnd;
}

void SecretScanner::WriteText()
{
    const bool bKeys = m_emFind == Find::AddressesAndKeys;
    // Once the characters asked for are written, nothing after can change them.
    while (m_nPos < m_text.Size() && (m_nMostChars < 0 || m_strOut.size() + m_nPos - m_nKept < m_nMostChars)) {
        const QChar c = At(m_nPos);
        // Every secret begins where a word begins; inside a word nothing is
        // tried, nor at the letter of an escape ("\n" before "u:pw@h"), whose
        // word begins after it. Each goes on after what it took.
        if (IsAsciiAlnum(c) || c == QLatin1Char('[')) {
            const QChar before = m_text.Before(m_nPos);
            if (!IsAsciiAlnum(before) && before != QLatin1Char('\\')
                && (TakeAddress(c, before) || (bKeys && TakeKeyValue(before))))
                continue;
        } else if (bKeys && IsChineseLetter(c) && TakeKeyValue(m_text.Before(m_nPos))) {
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

bool SecretScanner::TakeAddress(QChar first, QChar before)
{
    const bool bHostMayBegin = !kInsideAddress.Has(before);
    if (first == QLatin1Char('['))   // an IPv6 literal
        return bHostMayBegin && TakeHostAddress(ReadHost(m_nPos), -1, false);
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
        const QStringView label = QStringView(m_text.String()).mid(m_nPos, run.nLastColon - m_nPos);
        const bool bPassword = run.nLastColon >= m_nPos && (label.size() > kLongestMailLabel || !IsMailLabel(label));
        return TakeHostAddress(run.host, run.nEnd, bPassword);
    }
    if (!kPathStarts.Has(end) || (bHostMayBegin && end == QLatin1Char('/') && TakeSlashCredentials(run)))
        return kPathStarts.Has(end);
    // "scheme://": the run ends at the colon.
    const int nAuthority = bSchemeMayBegin && run.nLastColon == run.nEnd - 1 ? SchemeEnd(m_nPos, m_nEscape) : -1;
    if (nAuthority >= 0) {
        m_nPos = nAuthority;
        WriteAuthorityAndRest(AuthorityEnd(nAuthority));
        m_nEscape = 0;
        return true;
    }
    return bHostMayBegin && TakeHostAddress(ReadHost(m_nPos), -1, false);
}

// Without a scheme an address is told by its form: user info with a password
// ("u:pw@host"), a name before a host with a port or path ("u@intranet/x", not
// the mail address "a@example.test"), or a host with a dot, brackets or a port
// before a path ("h.test/x"), where no letter, digit, ".", "/" or "@" stands
// before it: file paths ("/a/b.c/d"), times ("12:30") stay.
bool SecretScanner::TakeHostAddress(const Host& host, int nAt, bool bPassword)
{
    const bool bUserInfo = nAt >= 0;
    if (!host.bFound
        || !(bPassword || (bUserInfo && (host.bPort || host.bPath)) || ((host.bOfItsOwn || host.bPort) && host.bPath)))
        return false;
    if (bUserInfo)
        Hide(m_nPos, nAt);
    if (!host.bPath && !kPathEnds.Has(At(host.nEnd))) {
        // Nothing of the address follows the host: it is read again as text,
        // where a key may begin ("u:pw@host:8080 token=…").
        m_nPos = nAt + 1;
        return true;
    }
    m_nPos = host.nEnd;
    m_nEscape = host.nEscape;
    WriteRest();
    m_nEscape = 0;
    return true;
}

bool SecretScanner::TakeSlashCredentials(UserInfoRun& run)
{
    if (run.nSlashAt == -2) {
        // The password runs to an "@" before "//host", "host:1521",
        // "host/service", or a name the client looks up ("@RPTDB").
        int nAt = run.nEnd + 1;
        while (!EndsAddress(At(nAt)) && At(nAt) != QLatin1Char('/') && At(nAt) != QLatin1Char('@'))
            ++nAt;
        const Host host = ReadHost(nAt + 1);
        const bool bDatabase = (At(nAt + 1) == QLatin1Char('/') && At(nAt + 2) == QLatin1Char('/'))
                               || (host.bFound && (host.bPort || host.bPath || !host.bOfItsOwn));
        run.nSlashAt = At(nAt) == QLatin1Char('@') && nAt > run.nEnd + 1 && bDatabase ? nAt : -1;
    }
    // A scheme before the name stays ("jdbc:oracle:thin:name/password@…").
    const int nName = qMax(m_nPos, run.nLastColon + 1);
    if (run.nSlashAt < 0 || nName >= run.nEnd)
        return false;
    Hide(nName, run.nSlashAt);
    m_nPos = run.nSlashAt + 1;
    return true;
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
    // The path's "/", escaped in a JSON text ("h\/t") as the rest of the address then is.
    const int nRun = m_text.BackslashesAt(nEnd);
    host.bPath = nRun <= ScannedText::kLongestBackslashRun && At(nEnd + nRun) == QLatin1Char('/');
    host.nEscape = host.bPath ? nRun : 0;
    host.nEnd = nEnd;
    host.bFound = true;
    return host;
}

int SecretScanner::AuthorityEnd(int nPos) const
{
    for (QChar c; !EndsAddress(c = At(nPos)) && !kAuthorityEnds.Has(c); ++nPos) {
    }
    return nPos;
}

int SecretScanner::UserInfoEnd(int nPos, int nEnd) const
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
    for (int i = nEnd; !m_text.EndsAddressAt(i, m_nEscape); ++i) {
        if (At(i) == QLatin1Char('@'))
            return i;
    }
    return -1;
}

void SecretScanner::WriteAuthorityAndRest(int nEnd)
{
    // "name:password@host": the name alone may be an account.
    const int nAt = UserInfoEnd(m_nPos, nEnd);
    if (nAt >= 0)
        Hide(m_nPos, nAt);
    m_nPos = nAt >= 0 ? AuthorityEnd(nAt) : nEnd;
    WriteRest();
}

void SecretScanner::WriteRest()
{
    // Pairs straight after the host ("db01:1433;password=…") are a driver's:
    // only ";" parts them, and "{…}" quotes a value. After a path they are
    // path parameters ("/app;jsessionid=…"), which "/", "?" and "#" end too.
    bool bInPath = false;
    for (int nName = m_nPos;;) {
        const QChar c = At(m_nPos);
        if (const int nSlash = m_text.SlashAt(m_nPos, m_nEscape)) {
            HideSegmentAfter(nName, m_nPos);
            m_nPos += nSlash;
            nName = m_nPos;
            bInPath = true;
        } else if (c == QLatin1Char(';')) {
            m_nPos = ValueEnd(m_text, m_nPos + 1, kPathParameterNameEnds, m_nEscape);
            if (At(m_nPos) == QLatin1Char('=')) {
                const ValueSpan value = ParameterValueAt(m_nPos + 1, !bInPath);
                Hide(value.nFrom, value.nEnd);
                m_nPos = value.nResume;
            }
        } else if (m_text.EndsAddressAt(m_nPos, m_nEscape) || kPathEnds.Has(c)) {
            break;
        } else {
            ++m_nPos;
        }
    }
    for (const bool bQuery : {true, false}) {
        if (At(m_nPos) == QLatin1Char(bQuery ? '?' : '#')) {
            ++m_nPos;
            WriteItems(bQuery);
        }
    }
}

ValueSpan SecretScanner::ParameterValueAt(int nValue, bool bDriver) const
{
    if (bDriver && At(nValue) == QLatin1Char('{'))
        return ValueAt(m_text, nValue, false, false);
    const int nEnd = ValueEnd(m_text, nValue, bDriver ? kDriverValueEnds : kPathNameEnds, m_nEscape);
    return ValueSpan{nValue, nEnd, nEnd};
}

void SecretScanner::HideSegmentAfter(int nName, int nEnd)
{
    SecretNameReader reader;
    for (int i = nName; i < nEnd; ++i) {
        if (!SecretNameReader::IsNameChar(At(i)))
            return;
        reader.Add(At(i));
    }
    ValueSyntax syntax = ValueSyntax::Bare;
    const NameKind kind = reader.Kind(syntax);
    if (kind == NameKind::None)
        return;
    const int nValue = nEnd + m_text.SlashAt(nEnd, m_nEscape);
    const int nValueEnd = ValueEnd(m_text, nValue, kPathNameEnds, m_nEscape);
    const QStringView value = QStringView(m_text.String()).mid(nValue, nValueEnd - nValue);
    const bool bWord = std::all_of(value.begin(), value.end(), IsAsciiLetter);
    if (kind == NameKind::Secret ? !bWord : IsShapedLikeSecret(value))
        Hide(nValue, nValueEnd);
}

void SecretScanner::WriteItems(bool bQuery)
{
    // A "#" ends a query; inside a fragment it is one more character.
    const AsciiSet& nameEnds = bQuery ? kQueryNameEnds : kFragmentNameEnds;
    const AsciiSet& valueEnds = bQuery ? kQueryValueEnds : kFragmentValueEnds;
    for (;;) {
        const int nItem = m_nPos;
        m_nPos = ValueEnd(m_text, m_nPos, nameEnds, m_nEscape);
        if (At(m_nPos) == QLatin1Char('=')) {
            const int nValue = m_nPos + 1;
            m_nPos = ValueEnd(m_text, nValue, valueEnds, m_nEscape);
            Hide(nValue, m_nPos);   // an empty value too: whether one was given is not shown
        } else if (m_nPos > nItem) {
            Hide(nItem, m_nPos);   // a bare item may be a token
        }
        if (At(m_nPos) != QLatin1Char('&'))
            return;
        ++m_nPos;
    }
}

bool SecretScanner::TakeKeyValue(QChar before)
{
    if (!KeyMayBeginAt(m_text, m_nPos, before))
        return false;
    SecretValue value = KeyValueAt(m_text, m_nPos);
    if (!value.bFound)
        value = BasicCredentialsAt(m_text, m_nPos);
    if (value.bFound && value.bHide)
        Hide(value.nFrom, value.nEnd);
    m_nPos = value.bFound ? value.nResume : m_nPos;
    return value.bFound;
}

}  // namespace SecretMask
