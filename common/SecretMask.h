#pragma once
// The one masking of secrets for everything that reaches a log, an error text
// in the task store, the task viewer or a saved record (the rule is in the
// README: "Secrets stay out of logs").

#include <QString>

class QUrl;

namespace SecretMask {

// The address with its user info and every value of its query, fragment and
// ";name=value" pairs replaced by "***", a scheme missing or not:
// "http://***@h/p?authId=***#access_token=***". What follows the address
// ("不存在，请联系管理员") is masked as by Text.
QString Address(const QString& strUrl);

// The address as an error text names it: read as the network calls read it (a
// missing scheme is http), without its query and fragment, its user info
// masked: "http://***@h:8080/p".
QString NamedAddress(const QString& strUrl);

// An error text of the network layer about the address. Qt names the whole
// address in some of them with its query decoded ("?k=a b c"), where a
// value's end can no longer be told: each form of the address in the text is
// replaced by strNamed, the address as the caller names it, masked.
QString NetworkErrorText(const QString& strText, const QUrl& url, const QString& strNamed);

// Free text (an error text, a log line), read once, in time linear in its
// length: every address masked as by Address, and the value the text pairs
// with a secret name, each to where its own syntax ends.
QString Text(const QString& strText);

// The first nMostChars characters of Text(strText): masked whole, then cut,
// but read only as far as those characters depend on.
QString FirstOfText(const QString& strText, int nMostChars);

// A request text (JSON), written as QJsonDocument writes it compact, with the
// values of secret keys at any depth (their escapes decoded), the "value" of a
// report parameter whose "name" is one, every value below "requestHeaders" but
// the header names, and addresses in strings masked. Text that is not JSON
// becomes "***" as a whole.
QString Request(const QString& strJson);

}  // namespace SecretMask
