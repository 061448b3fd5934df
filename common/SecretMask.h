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
// time linear in its length:
// - every address in it masked as by Address, also one whose slashes a JSON
//   text escapes ("http:\/\/u:pw@h\/t?k=v"), and the values of path
//   parameters ("/app;jsessionid=v"). Without a scheme an address is
//   recognised by user info with a password ("u:pw@intranet",
//   "u:pw@[fe80::1]:8080/a"), a user name before a port or a path
//   ("u@intranet/x"), or a host with a dot, brackets or a port before a path
//   ("reports.example.test/x?k=v", "host:8080/p?k=v"); mail addresses, file
//   paths and times stay as they are;
// - the value after every secret key (SecretNames.h), the key compared
//   without regard to case and escapes ("authid", "auth\u0049d", "auth%49d",
//   "auth%2549d"), with blanks around its "=", ":" or "：" ("authId = v",
//   "\"authId\": \"v\"", "token：v"), the separator escaped too
//   ("token%3Dv", "authId\u003dv"), or as an XML element
//   ("<sessionKey>v</sessionKey>"). A quoted value is masked to its closing
//   quote at its own level of quoting ("\\\"" inside "\"…\"" does not close
//   it), also on the line after a quoted key; a bare one to where an address
//   value would end or to ",", ";" or "]". An authorization value keeps a
//   known scheme ("Authorization: Bearer ***", "Digest ***") and masks all
//   its credentials; a cookie header masks all its pairs ("Cookie: ***").
QString Text(const QString& strText);

// A request text (JSON): parsed, then the values of the secret keys (as Text
// names them) at any depth, the "value" beside a "name" that is a secret key
// (a report parameter {"name": "token", "value": …}), every value below
// "requestHeaders" but the header names, and every address as by Address are
// masked. Keys are read after their escapes are decoded, so "auth\u0049d" is
// found too. Text that is not JSON becomes "***" as a whole.
QString Request(const QString& strJson);

}  // namespace SecretMask
