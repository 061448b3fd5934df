#pragma once
// The names whose values are secrets, read by their end without regard to case
// and to "_", "-" and "." ("accessToken", "ACCESS-TOKEN"): one that can only
// mean a secret ("password", "apiKey", "密码", …), joined too ("PGPASSWORD",
// "新密码为"), or in a request's own keys a word that also names ordinary
// things ("key", "sign", "ticket", "session") where a word begins ("sortKey",
// not "monkey"). None reaches back over a "." or one-letter words
// ("server.key", "t-o-k-e-n"); a name with the word "public" is none.

#include "ScannedText.h"

#include <QStringView>

namespace SecretMask {

// Secret: masks its value; AlsoOrdinary: a request masks a value shaped like a secret.
enum class NameKind { None, Secret, AlsoOrdinary };

// How the value after a secret name is written, when it is not quoted: one
// value; a scheme and its credentials; name=value pairs to the line's end.
enum class ValueSyntax { Bare, Authorization, Cookies };

// The kind of a request text's key, read by its last name as the free text
// masking reads one: "ftp密码", "my token", not "config/passwd"; pSyntax
// receives how its value is written.
NameKind KindOfKey(QStringView key, ValueSyntax* pSyntax = nullptr);

// Whether the value looks made by a machine to be a secret: 16 or more
// letters, digits and "+/=_.~%-", not a path ("r/2024/x.xml") nor a UUID,
// whose kinds (digit, small and capital letter) change at every fourth
// character ("9f86d081884c…"; not "idx_customer", "INC0012345").
bool IsShapedLikeSecret(QStringView value);

// Authorization schemes whose name stays readable before masked credentials.
bool IsAuthorizationScheme(QStringView scheme);

// The label before a mail address ("mailto:", "Email:"), no user name.
bool IsMailLabel(QStringView label);

// The kind of a run of Chinese letters.
NameKind KindOfChineseName(QStringView run);

// A name of letters, digits, "_", "-" and "." read one character at a time
// (escapes decoded by the caller), keeping what the end of the name needs.
class SecretNameReader
{
public:
    static bool IsNameChar(QChar c) { return IsAsciiAlnum(c) || IsSeparator(c); }
    // "_", "-" or ".", which stand between the words of a name.
    static bool IsSeparator(QChar c) { return c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.'); }

    void Add(QChar c);
    NameKind Kind(ValueSyntax& syntax) const;

private:
    static const int kTail = 32;   // the letters kept: more than the longest secret word and "public" have
    ushort m_tail[kTail] = {};     // the last letters and digits, lower case
    quint32 m_wordStarts = 0;      // bit i: the i-th last letter or digit begins a word
    int m_nLength = 0;             // letters and digits added
    int m_nMatchFrom = 0;          // a secret word begins at this letter or later
    int m_nWordLength = 0;         // letters and digits since the last separator
    bool m_bAfterSeparator = true;
    bool m_bLastUpper = false;
    bool m_bLastLower = false;     // or a digit
    bool m_bUpperBeforeLast = false;
};

}  // namespace SecretMask
