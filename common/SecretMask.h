#pragma once
// The one masking of secrets for everything that reaches a log, an error text
// in the task store, the task viewer or a saved record (README: "Secrets stay
// out of logs"): a request's own secrets by their values, the rest by a guess.

#include "SecretKnown.h"

#include <QString>

class QUrl;

namespace SecretMask {

// The address masked as Text masks it: "http://***@h/p?authId=***&type=a".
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
// length: the known secrets (the program's own, or those given) wherever they
// stand as tokens, and the secrets its own syntax names, each to where that
// syntax ends.
QString Text(const QString& strText);
QString Text(const QString& strText, const KnownSecrets& known);

// The first nMostChars characters of Text(strText): masked whole, then cut,
// but read only as far as those characters depend on.
QString FirstOfText(const QString& strText, int nMostChars);

// A request text (JSON), written as QJsonDocument writes it compact, with the
// values of secret keys at any depth and the "value" of a report parameter or
// a request header whose "name" is one hidden (none in the data set), and in
// any string the secrets of addresses and logins and the request's known
// secrets masked. Text that is not JSON becomes "***" as a whole.
QString Request(const QString& strJson);
// The same, with the characters it read, each time it was read (its outline's
// and its strings' maskings'): what the tests count.
QString Request(const QString& strJson, qint64& nReads);

// The credentials a request text carries, the values Request hides: of its
// secret keys at any depth and of report parameters and request headers named
// so (a word that also names ordinary things, "key" or "sign", only with a
// value shaped like a secret), an "Authorization" by what follows its scheme
// and a Basic pair's password, a cookie by its secrets' values; and of each
// "url": the password, the values of its query and fragment with a secret's
// name or shape, and its Base64, the key a template without one is stored by.
// Not the data set's, nor a user name. None when the text is not JSON.
KnownSecrets KnownOfRequest(const QString& strJson);

}  // namespace SecretMask
