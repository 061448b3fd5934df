#pragma once
// Where values end: a value of an address or after a key, the credentials of
// an authorization value and the pairs of a cookie header. Each reads only what
// it returns as the value, and a little beyond, so the caller that masks the
// value has paid for the reading.

#include "ScannedText.h"

namespace SecretMask {

// Where a value (or the name of an item) from nPos ends: where an address
// whose slashes stand behind nEscape backslashes cannot go on, or at one of
// the characters of ends, the decoded ones of a "%XX" too with bPercentEnds.
// Letters beyond ASCII belong to it when more of it follows them
// ("报表.xml&"); a run of them that nothing of the value follows is text
// written right after the value ("v=2不存在，请联系管理员"), which stays.
int ValueEnd(const ScannedText& text, int nPos, const AsciiSet& ends, int nEscape, bool bPercentEnds = false);

// After the credentials that begin at nPos: a token ("Bearer …", "Basic …")
// or parameters separated by "," ("Digest username=\"u\", response=\"…\"",
// "AWS4-HMAC-SHA256 Credential=…, Signature=…"), values quoted or not; nPos
// when none begins there.
int CredentialsEnd(const ScannedText& text, int nPos);

// After the name=value pairs separated by ";" that begin at nPos
// ("JSESSIONID=…; theme=dark", and the attributes of a Set-Cookie header).
int CookiesEnd(const ScannedText& text, int nPos);

// After a quoted text at nPos, or at its line's end when it is unclosed; nPos
// when no quote opens there.
int AfterQuoted(const ScannedText& text, int nPos);

// Where the content of an XML element that begins at nPos ends: at the next
// "<" or at the end of its line.
int ElementContentEnd(const ScannedText& text, int nPos);

}  // namespace SecretMask
