#pragma once
// The reading behind SecretMask: a text is read once, front to back, and copied
// with the secrets it holds replaced by "***". Where a secret ends is decided by
// the syntax it stands in (an item of an address's query, a quoted value, the
// bare value after a key), so what follows it, a reason in Chinese say, is
// copied as it was.

#include <QString>

namespace SecretMask {

// What a secret is replaced by.
inline const QString kHidden = QStringLiteral("***");

// The names whose values are secrets, compared without regard to case:
// "authId", "sessionKey", "vog_session_key", "authorization", "token",
// "access_token", "password" and "secret".
bool IsSecretKey(const QString& strKey);

class SecretScanner
{
public:
    enum class Find {
        Addresses,          // addresses only
        AddressesAndKeys,   // and the value after every secret key
    };

    SecretScanner(const QString& strText, Find emFind) : m_strText(strText), m_emFind(emFind) {}

    // The text with every address masked, and with AddressesAndKeys every value of a secret key.
    QString Text();
    // The text read as an address from its first character (its scheme may be
    // missing), and what follows the address as by Text.
    QString LeadingAddress();

private:
    QChar At(int nPos) const { return nPos < m_strText.size() ? m_strText.at(nPos) : QChar(); }
    void Copy(int nFrom, int nTo) { m_strOut += m_strText.midRef(nFrom, nTo - nFrom); }
    // After "scheme://" at nPos, or -1.
    int SchemeEnd(int nPos) const;
    // Where the authority that begins at nPos ends.
    int AuthorityEnd(int nPos) const;
    // The character before nPos as the start of a word sees it.
    QChar Before(int nPos) const;
    int SkipBlanks(int nPos) const;

    // Each tries to read its kind of secret at m_nPos; on success the masked
    // form is written and m_nPos stands after it.
    bool TakeAddressWithScheme();
    bool TakeAddressWithoutScheme();
    bool TakeKeyValue();

    // The authority from m_nPos to nEnd, its user info masked, then the rest of the address.
    void WriteAuthorityAndRest(int nEnd);
    // Path, query and fragment from m_nPos.
    void WriteRest();
    // The items of a query (bQuery) or fragment from m_nPos, their values masked.
    void WriteItems(bool bQuery);
    // Where a value (or the name of an item) from nPos ends: where an address
    // cannot go on or at one of the ASCII characters of szEnds. Letters beyond
    // ASCII belong to it when more of it follows them ("报表.xml&"); a run of
    // them that nothing of the address follows is text written right after
    // the value ("v=2不存在，请联系管理员"), which stays.
    int ValueEnd(int nPos, const char* szEnds) const;
    // The value of a secret key from m_nPos.
    void WriteSecretValue(bool bAuthorization);
    // The rest of the text, with the secrets Text finds.
    void WriteText();

    // The end of the run of user info characters that m_nPos lies in.
    int UserInfoRunEnd();

    const QString& m_strText;
    const Find m_emFind;
    QString m_strOut;
    int m_nPos = 0;
    // Every place in one run of user info characters sees the same end: it is
    // looked for once, so that a long run costs one pass.
    int m_nUserRunStart = -1;
    int m_nUserRunEnd = -1;
};

}  // namespace SecretMask
