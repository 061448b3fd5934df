#pragma once
// The secrets the scanner finds by their syntax: the value a text pairs with a
// secret name (SecretNames.h), a private key block, "Basic" credentials. A value
// is read by the syntax that opens it, no further than it goes and a little beyond.

#include "ScannedText.h"

namespace SecretMask {

// A secret found: the characters masked (when bHide), and where reading goes on.
struct SecretValue
{
    bool bFound = false;
    bool bHide = false;
    int nFrom = 0;
    int nEnd = 0;
    int nResume = 0;
};

// Whether a secret's name may begin at nPos, after the character before (as
// ScannedText::Before decodes it): at the first letter or digit of a name
// ("db_password" from "db"), not inside a word or an escape ("%41", the letter
// of "\n", "x%2Dtoken"), not at a path's last name ("/etc/passwd: …"); or where
// a run of Chinese letters begins.
bool KeyMayBeginAt(const ScannedText& text, int nPos, QChar before);

// The value the text pairs with the secret name at nPos: after "=", ":", "：",
// "＝" or "=>" (escaped too: "token%3D…", "\u0022token\u0022:", "[password] =>"),
// on the next line after a quoted name, or after a label ("rejected value [S]");
// the content of its element ("<wsse:Password …>…") or of the element whose
// start tag it stands in ("<entry key=\"db.password\">…"); after it in quotes,
// the value a "value" names ("key=\"DbPassword\" value=\"…\""). A field named in
// a message, quoted or with a ".", that words follow after ": " ("$.password:
// is missing") is no pair.
SecretValue KeyValueAt(const ScannedText& text, int nPos);

// The base64 credentials of a name and a password after "Basic" at nPos, wherever they stand.
SecretValue BasicCredentialsAt(const ScannedText& text, int nPos);

// A private key block from its "-----BEGIN … PRIVATE KEY-----" at nPos: the
// lines after that to its "-----END", or to the text's end when none comes.
SecretValue PrivateKeyAt(const ScannedText& text, int nPos);

}  // namespace SecretMask
