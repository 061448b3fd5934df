#pragma once
// The reading behind SecretMask: a text is read once, front to back, and
// copied with its secrets replaced by "***", each to where its own syntax ends,
// in time linear in its length (docs/DEVELOPING.md, "Masking secrets"), which
// Reads() counts for the tests and the fuzz target, without a clock.

#include "ScannedText.h"
#include "SecretChars.h"
#include "SecretValueSyntax.h"

#include <QString>
#include <QStringView>

namespace SecretMask {

// What a secret is replaced by.
inline const QString kHidden = QStringLiteral("***");

class SecretScanner
{
public:
    enum class Find {
        Addresses,          // addresses only
        AddressesAndKeys,   // and the value a text pairs with every secret name
    };

    SecretScanner(const QString& strText, Find emFind);

    // The text, masked; its first nMostChars characters only, read as far as they depend on.
    QString Text(int nMostChars = -1);
    // The text read as an address from its first character (its scheme may be
    // missing), and what follows the address as by Text.
    QString LeadingAddress();

    // Whether the text may hold an address: every address holds a "/" or an "@".
    static bool MayHoldAddress(QStringView text)
    {
        return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('@'));
    }

    // The characters read so far, each time it was read, and the most a text of that length takes.
    qint64 Reads() const { return m_text.Reads(); }
    static qint64 MostReads(qint64 nLength) { return kReadsPerCharacter * nLength + kReadsPerText; }

private:
    static const int kReadsPerCharacter = 24;
    static const int kReadsPerText = 256;

    QChar At(int nPos) const { return m_text.At(nPos); }
    // The input up to nTo as it is; then "***" in place of the input up to nEnd.
    void Keep(int nTo);
    void Hide(int nFrom, int nEnd);
    void WriteText();
    // Each tries its secret at m_nPos, where a word begins after the character
    // before; on success it has written the text up to where it stopped.
    bool TakeAddress(QChar first, QChar before);
    bool TakeKeyValue(QChar before);

    // After "scheme://" (or "scheme:\/\/" in a JSON text, nEscape receiving the backslashes) at nPos, or -1.
    int SchemeEnd(int nPos, int& nEscape) const;
    int AuthorityEnd(int nPos) const;
    // A host (a name, or an IPv6 literal in brackets) at nPos, a port, and whether a path follows.
    struct Host
    {
        bool bFound = false;
        int nEnd = 0;             // after the host and its port
        bool bOfItsOwn = false;   // not a plain word: dotted or an IPv6 literal
        bool bPort = false;
        bool bPath = false;
        int nEscape = 0;          // the backslashes before the path's "/"
    };
    Host ReadHost(int nPos) const;
    // The address without a scheme whose host was read at m_nPos, after user info to the "@" at nAt (-1: none).
    bool TakeHostAddress(const Host& host, int nAt, bool bPassword);

    // The run of user info characters that nPos lies in, read once for every start inside it.
    struct UserInfoRun
    {
        int nStart = -1;
        int nEnd = -1;
        int nLastColon = -1;
        bool bHostRead = false;
        Host host;            // after the "@" that ends the run, once read
        int nSlashAt = -2;    // after "name/": the "@" that ends the password, -1 none; -2 not read
    };
    UserInfoRun& UserInfoRunAt(int nPos);
    // "name/password@db" at m_nPos, a login as database clients write it.
    bool TakeSlashCredentials(UserInfoRun& run);
    // The "@" that ends the user info from nPos: the last before nEnd, or,
    // after "name:" and no port, the first of the address (a password holding
    // "/" or "#"); -1 when none.
    int UserInfoEnd(int nPos, int nEnd) const;

    // The authority from m_nPos to nEnd, its user info masked, then the rest of the address.
    void WriteAuthorityAndRest(int nEnd);
    // Path, query and fragment from m_nPos, the values of ";name=value" pairs masked.
    void WriteRest();
    // The path's name after the one from nName to nEnd (a "/") when that is a
    // secret name ("/token/…"), unless it is a word ("/password/reset").
    void HideSegmentAfter(int nName, int nEnd);
    // The value of a pair after ";" starting at nValue: a driver's, or a path parameter's.
    ValueSpan ParameterValueAt(int nValue, bool bDriver) const;
    // The items of a query (bQuery) or fragment from m_nPos, their values masked.
    void WriteItems(bool bQuery);

    const ScannedText m_text;
    const Find m_emFind;
    QString m_strOut;
    int m_nPos = 0;      // where reading stands
    int m_nKept = 0;     // the input before this is written
    int m_nEscape = 0;   // the backslashes before each "/" of the address being written
    int m_nMostChars = -1;
    UserInfoRun m_userInfo;
};

}  // namespace SecretMask
