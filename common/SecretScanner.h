#pragma once
// The reading behind SecretMask: a text is read once, front to back, and copied
// with the known secrets (SecretKnown.h) and those its own syntax names replaced
// by "***", in time linear in its length (docs/DEVELOPING.md, "Masking
// secrets"), which Reads() counts for the tests and the fuzz target.

#include "ScannedText.h"
#include "SecretKeyValue.h"
#include "SecretKnown.h"

#include <QString>
#include <QStringView>

namespace SecretMask {

// What a secret is replaced by.
inline const QString kHidden = QStringLiteral("***");

class SecretScanner
{
public:
    enum class Find {
        Addresses,          // the user info of addresses only
        AddressesAndKeys,   // and the value a text pairs with every secret name
    };

    SecretScanner(const QString& strText, Find emFind, const KnownSecrets* pKnown = nullptr);

    // The text, masked; its first nMostChars characters only, read as far as they depend on.
    QString Text(int nMostChars = -1);

    // Whether the text may hold an address: every address read holds an "@"
    // (user info, a login) or a scheme's ":" and "/" (a Base64 text holds neither).
    static bool MayHoldAddress(QStringView text)
    {
        return text.contains(QLatin1Char('@')) || (text.contains(QLatin1Char(':')) && text.contains(QLatin1Char('/')));
    }

    // The characters read so far, each time it was read, with the steps and
    // comparisons of the known values' automata, and the most a text of that length takes.
    qint64 Reads() const { return m_text.Reads() + m_knownAsSent.Steps() + m_knownDecoded.Steps(); }
    static qint64 MostReads(qint64 nLength) { return kReadsPerCharacter * nLength + kReadsPerText; }

private:
    static const int kReadsPerCharacter = 24;
    static const int kReadsPerText = 256;

    QChar At(int nPos) const { return m_text.At(nPos); }
    // The input up to nTo, its known secrets hidden; "***" for the input up to
    // nEnd, one with a "***" it meets.
    void Keep(int nTo);
    void Hide(int nFrom, int nEnd);
    // Whether the characters asked for are written: nothing after can change them.
    bool Enough();
    void WriteText();
    // Each tries its secret at m_nPos, where a word begins; on success it has hidden it and goes on after it.
    bool TakeAddress(QChar first, QChar before);
    bool TakeKeyValue(QChar before);
    bool Take(const SecretValue& value);

    // After "scheme://" (or "scheme:\/\/" in a JSON text, nEscape receiving the backslashes) at nPos, or -1.
    int SchemeEnd(int nPos, int& nEscape) const;
    int AuthorityEnd(int nPos) const;
    void TakeUserInfo();   // of the authority at m_nPos; reading goes on at its host
    // A host (a name, or an IPv6 literal in brackets) at nPos, a port, and whether a path follows.
    struct Host
    {
        bool bFound = false;
        bool bOfItsOwn = false;   // not a plain word: dotted or an IPv6 literal
        bool bPort = false;
        bool bPath = false;
    };
    Host ReadHost(int nPos) const;

    // The run of user info characters that nPos lies in, read once for every start inside it.
    struct UserInfoRun
    {
        int nStart = -1;
        int nEnd = -1;
        int nLastColon = -1;
        bool bHostRead = false;
        Host host;            // after the "@" that ends the run, once read
        int nLoginAt = -2;    // after "name/": the "@" that ends the password, -1 none; -2 not read
    };
    UserInfoRun& UserInfoRunAt(int nPos);
    // The "@" that ends the user info from nPos: the last before nEnd, or, after
    // "name:" and no port, the first of the address ("pa/ss#w"); -1 when none.
    int UserInfoEnd(int nPos, int nEnd);
    // A database login "name/password@…" whose name the run ends with: hidden to its "@".
    bool TakeLogin(UserInfoRun& run);

    // The address being read, from its authority (or its host after user info)
    // on: a value in it ends where its part does ("?a=s#f", "/p;a=s?q").
    struct Address
    {
        int nFrom = -1;
        int nAuthorityEnd = -1;   // at its path's first "/", or where pairs after the host are a driver's
        int nEnd = -1;
        int nEscape = 0;
    };
    void BeginAddress(int nFrom);
    bool InAddress(int nPos) const { return nPos >= m_address.nFrom && nPos < m_address.nEnd; }
    // The value of a name inside the address, to where the part it stands in ends.
    SecretValue InAddressPart(SecretValue value, QChar before) const;

    const ScannedText m_text;
    KnownSecretFinder m_knownAsSent;
    KnownSecretFinder m_knownDecoded;
    const Find m_emFind;
    QString m_strOut;
    int m_nPos = 0;          // where reading stands
    int m_nKept = 0;         // the input before this is written
    int m_nHiddenEnd = -1;   // where the input the output's last "***" stands for ends; -1 when text follows it
    int m_nEscape = 0;       // the backslashes before each "/" of the address being read
    int m_nNoAtBefore = 0;   // no "@" ends a user info before this, as far as an address went
    int m_nMostChars = -1;
    UserInfoRun m_userInfo;
    Address m_address;
};

}  // namespace SecretMask
