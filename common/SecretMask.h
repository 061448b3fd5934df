#pragma once
// The one masking of secrets for everything that reaches a log, an error text in
// the task store, the task viewer or a saved record. Queries of report server
// addresses carry tokens, request texts carry the page's credentials and its
// request headers.

#include <QString>

namespace SecretMask {

// The address with every query value replaced by "***"; scheme, host, path and
// the query's key names are kept: "http://h/p?authId=***&type=***".
QString Address(const QString& strUrl);

// Free text (an error text, a log line): every address in it masked as above,
// and the value after "authId=", "sessionKey=" or "vog_session_key=" wherever
// such a pair stands.
QString Text(const QString& strText);

// A request text (JSON): parsed, then the values of "authId", "sessionKey" and
// "vog_session_key" at any depth, every value below "requestHeaders" but the
// header names, and the query values of every address are masked. Keys are read
// after their escapes are decoded, so "auth\u0049d" is found too. Text that is
// not JSON becomes "***" as a whole.
QString Request(const QString& strJson);

}  // namespace SecretMask
