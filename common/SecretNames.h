#pragma once
// The names whose values are secrets. A name is compared without regard to
// letter case and to the "_" and "-" inside it, so "accessToken",
// "access_token" and "ACCESS-TOKEN" are one name.

#include <QString>
#include <QtGlobal>

namespace SecretMask {

// How the value after a secret name is written, when it is not quoted.
enum class ValueSyntax {
    Bare,            // one value, to where such a value ends
    Authorization,   // a scheme, then the credentials of that scheme
    Cookies,         // name=value pairs separated by ";"
};

// The names: "authId", "sessionKey", "vog_session_key", "authorization",
// "token", "access_token", "refresh_token", "password", "passwd", "pwd",
// "secret", "client_secret", "api_key", "apikey", "sign", "ticket",
// "jsessionid", "cookie" and "set-cookie"; and every header name of the form
// "X-…-Key" or "X-…-Token".
bool IsSecretKey(const QString& strKey);

// Header names such as "X-Api-Key" and "X-Auth-Token" ("_" in place of "-" too).
bool IsSecretHeaderName(const QStringRef& name);
// The length of the ending "-Key" or "-Token" of such a name, 0 when it has none.
int SecretHeaderEnding(const QStringRef& name);

// Authorization schemes whose name stays readable before masked credentials.
bool IsAuthorizationScheme(const QStringRef& scheme);

// A name read one character at a time, so that reading stops at the first
// character no secret name has there: a word costs the characters it shares
// with a secret name.
class SecretNameMatch
{
public:
    SecretNameMatch();

    // Adds the next character of the name; false once no secret name begins
    // with the characters added.
    bool Add(QChar c);
    // Whether the characters added are a whole secret name.
    bool IsComplete() const;
    // The syntax of the value after the name (when IsComplete).
    ValueSyntax Syntax() const;

private:
    quint32 m_candidates;   // one bit per name that still begins with what was added
    int m_nLength = 0;      // characters added, "_" and "-" not counted
    int m_nWordLength = 0;  // characters added since the last "_" or "-"
};

}  // namespace SecretMask
