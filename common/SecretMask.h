#pragma once
// The one masking of secrets for everything that reaches a log, an error text in
// the task store, the task viewer or a saved record. Report server addresses
// carry tokens in their queries and fragments and credentials in their user
// info; request texts carry the page's credentials and its request headers.

#include <QString>

namespace SecretMask {

// The address with its user info (name and password) replaced by "***" and
// every value of its query and fragment too; scheme, host, port, path and the
// key names are kept: "http://***@h/p?authId=***&type=***#access_token=***".
// An address without a scheme ("h:8080/p?k=v") is read the same way.
QString Address(const QString& strUrl);

// The address as an error text names it: read as the network calls read it (a
// missing scheme is http), without its query and fragment, its user info
// masked: "http://***@h:8080/p".
QString NamedAddress(const QString& strUrl);

// Free text (an error text, a log line): every address in it masked as by
// Address, and the value after "authId=", "sessionKey=" or "vog_session_key="
// wherever such a pair stands. An address without a scheme is recognised by a
// host with a dot or a port followed by a path ("reports.example.test/x?k=v",
// "host:8080/p?k=v"); other text (times, file paths) is left as it is.
QString Text(const QString& strText);

// A request text (JSON): parsed, then the values of "authId", "sessionKey" and
// "vog_session_key" at any depth, every value below "requestHeaders" but the
// header names, and every address as by Address are masked. Keys are read after
// their escapes are decoded, so "auth\u0049d" is found too. Text that is not
// JSON becomes "***" as a whole.
QString Request(const QString& strJson);

}  // namespace SecretMask
