#pragma once
// The names whose values are secrets, and the words that tell other texts from
// them. A name is compared without regard to letter case and to the "_", "-"
// and "." inside it, so "accessToken", "access_token" and "ACCESS-TOKEN" are
// one name; and a compound name that ends with one ("db_password",
// "userPassword", "REPORT_DB_PASSWORD", "X-Client-Key") is one too.

#include "SecretChars.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace SecretMask {

// How the value after a secret name is written, when it is not quoted.
enum class ValueSyntax {
    Bare,            // one value, to where such a value ends
    Authorization,   // a scheme, then the credentials of that scheme
    Cookies,         // name=value pairs separated by ";"
};

// The secret words: "authId", "sessionKey", "vog_session_key",
// "authorization", "token", "access_token", "refresh_token", "password",
// "passwd", "pwd", "secret", "client_secret", "key", "api_key", "apikey",
// "sign", "signature", "ticket", "session_id", "jsessionid", "phpsessid",
// "cookie" and "set-cookie", and the Chinese "密码", "口令", "密钥", "秘钥"
// and "令牌". A name is secret when it ends with one of them and that word
// begins where a word of the name begins: at its start, after "_", "-" or
// ".", or at a capital of a camelCase name ("userPassword", "DBPassword").
// A name that only holds one ("design", "keyboard", "token_type", "mytoken")
// is not. Chinese names have no words: "用户密码" ends with "密码". A key is
// read by its last name, as the free text masking reads one after other
// words: a run of Chinese letters or of name characters after anything else
// but a path's "/" ("ftp密码", "数据库_password", "my token"; not
// "config/passwd").
bool IsSecretKey(QStringView key);

// Authorization schemes whose name stays readable before masked credentials.
bool IsAuthorizationScheme(const QStringRef& scheme);

// The label before a mail address ("mailto:", "Email:", "contact:"), which is
// no user name with a password before a host.
bool IsMailLabel(const QStringRef& label);

// Whether the run of letters beyond ASCII ends with a Chinese secret name.
bool EndsWithChineseSecretName(QStringView run);

// A name of letters, digits, "_", "-" and "." read one character at a time,
// its escapes decoded by the caller; it keeps what the end of the name needs.
class SecretNameReader
{
public:
    // A letter, digit, "_", "-" or ".": false for anything else.
    static bool IsNameChar(QChar c)
    {
        constexpr AsciiSet kNameChars("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-.");
        return kNameChars.Has(c);
    }
    // "_", "-" or ".", which stand between the words of a name.
    static bool IsSeparator(QChar c)
    {
        constexpr AsciiSet kSeparators("_-.");
        return kSeparators.Has(c);
    }

    void Add(QChar c);
    // Whether the name added so far is a secret name, and how its value is written.
    bool IsSecret(ValueSyntax& syntax) const;

private:
    static const int kTail = 16;   // the letters kept: more than the longest secret word has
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
