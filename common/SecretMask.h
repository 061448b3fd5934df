#pragma once
// The one masking of secrets for everything that reaches a log, an error text in
// the task store, the task viewer or a saved record. Report server addresses
// carry tokens in their queries and fragments and credentials in their user
// info; request texts carry the page's credentials and its request headers.

#include <QString>

class QUrl;

namespace SecretMask {

// The address with its user info (name and password) replaced by "***" and
// every value of its query and fragment too; scheme, host, port, path and the
// key names are kept: "http://***@h/p?authId=***&type=***#access_token=***".
// An address without a scheme ("h:8080/p?k=v") is read the same way. A value
// ends at "&", at "#" (in a query), where an address cannot go on (white space,
// a quote, a closing bracket, punctuation beyond ASCII such as "，") and before
// letters beyond ASCII that end the address ("v=2不存在"): what follows the
// address ("不存在，请联系管理员") is masked as by Text.
QString Address(const QString& strUrl);

// The address as an error text names it: read as the network calls read it (a
// missing scheme is http), without its query and fragment, its user info
// masked: "http://***@h:8080/p".
QString NamedAddress(const QString& strUrl);

// An error text of the network layer about the address (a reply's error
// string). Qt names the whole address in some of them with its query decoded
// ("?k=a b c"), where the end of a value can no longer be told: each form of
// the address in the text is replaced by strNamed, the address as the caller
// names it, masked (by Address or NamedAddress).
QString NetworkErrorText(const QString& strText, const QUrl& url, const QString& strNamed);

// Free text (an error text, a log line), read once from front to back, in
// time linear in its length, with every address masked as by Address (also
// one whose slashes a JSON text escapes, one without a scheme that user info
// or its form tells, "name/password@db"), and the value a text pairs with a
// secret name (SecretNames.h), read by the syntax that opens it
// (SecretKeyValue.h, SecretValueSyntax.h); an authorization value keeps a
// known scheme ("Bearer ***"), and "Basic" keeps its word before masked
// credentials wherever it stands.
QString Text(const QString& strText);

// The first nMostChars characters of Text(strText): the text masked whole,
// then cut, but read only as far as those characters depend on.
QString FirstOfText(const QString& strText, int nMostChars);

// A request text (JSON): parsed, then the values of the secret keys (as Text
// names them; those of words that also name ordinary things when shaped like
// a secret) at any depth, the "value" beside a "name" that is a secret key (a
// report parameter {"name": "token", "value": …}), every value below
// "requestHeaders" but the header names, and every address as by Address are
// masked. Keys are read after their escapes are decoded, so "auth\u0049d" is
// found too. Text that is not JSON becomes "***" as a whole.
QString Request(const QString& strJson);

}  // namespace SecretMask
