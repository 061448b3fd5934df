#pragma once
// The secrets the scanner finds by a name: the value after a secret name
// (SecretNames.h) in the forms texts write it, and the credentials after the
// word "Basic". Each reads the name, its separator and its value, and a
// bounded look around them; a try that fails where no name begins reads a few
// characters, so a caller that tries at every word start and goes on after a
// found value reads a text a few times at most.

#include "ScannedText.h"

namespace SecretMask {

// A secret found: the characters masked, and where reading goes on.
struct SecretValue
{
    bool bFound = false;
    bool bHide = false;   // nFrom to nEnd replaced by "***", an empty value too
    int nFrom = 0;
    int nEnd = 0;
    int nResume = 0;   // after the value
};

// Whether a secret's name may begin at nPos, after the character before (as
// ScannedText::Before decodes it): at the first letter or digit of a name
// ("db_password" from "db"), not inside a word or an escape ("%41", the
// letter of "\n"), not at a path's last name ("/etc/vog/passwd: …"); or where
// a run of Chinese letters begins.
bool KeyMayBeginAt(const ScannedText& text, int nPos, QChar before);

// The value of the secret name that begins at nPos:
// - after "=", ":", "：" or "＝", blanks around it, the separator and the
//   name's quotes escaped too ("token%3D…", "\u0022token\u0022:",
//   "&quot;token&quot;:"): a quoted value to its closing quote, also on the
//   line after a quoted name; an unquoted one as its name's syntax says. A
//   bare value ends where such a value does (",", ";", "&", white space);
//   after "key: ", "key = " and a full-width separator it runs over blanks
//   to its line's end. A quoted name that words follow ("field 'password':
//   must not be null") is prose, not a key;
// - the content of an XML element of that name, its namespace prefix and
//   attributes aside ("<wsse:Password Type=\"…\">…</wsse:Password>").
SecretValue KeyValueAt(const ScannedText& text, int nPos);

// The credentials after "Basic" at nPos when they are what such credentials
// are, a name and a password in base64 ("Basic dXNlcjpwdw=="), wherever
// they stand.
SecretValue BasicCredentialsAt(const ScannedText& text, int nPos);

}  // namespace SecretMask
