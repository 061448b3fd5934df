#pragma once
// Where values end, each read by the syntax that opens it. Each reads only
// what it returns as the value and a little beyond, so the caller that masks
// the value has paid for the reading.

#include "ScannedText.h"

namespace SecretMask {

// A value from nFrom to nEnd; reading goes on at nResume, after a closing mark.
struct ValueSpan
{
    int nFrom = 0;
    int nEnd = 0;
    int nResume = 0;
};

// The value that begins at nPos: a private key block (PrivateKeyAt); opened by
// a quote or bracket of any kind (ScannedText::OpeningAt), to its partner or
// its line's end; else as BareValueEnd reads it.
ValueSpan ValueAt(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine);

// Where an unquoted value from nPos ends: at white space (bWholeLine: the
// line's end, or a blank before letters beyond ASCII), a quote, a backslash,
// "<", punctuation beyond ASCII, or (not bWholeLine) "&", ";", "," before a pair; with
// whatever signs it holds ("Rpt#2024"), less a sentence's end ("S, please
// retry"). Letters beyond ASCII that end it are text after it ("v=2不存在"); one
// that opens with them is a reason ("已过期"). bPercent: "%XX" is what it encodes.
int BareValueEnd(const ScannedText& text, int nPos, bool bPercent, bool bWholeLine);

// A private key block from its "-----BEGIN … PRIVATE KEY-----" at nPos: the
// lines after that to its "-----END", or to the text's end when none comes;
// an empty span at nPos where no block begins.
ValueSpan PrivateKeyAt(const ScannedText& text, int nPos);

// After the credentials at nPos: a token ("Bearer …") or parameters separated
// by "," ("Digest username=\"u\", response=\"…\""); nPos when none begins there.
int CredentialsEnd(const ScannedText& text, int nPos);

// The ">" that ends the tag that goes on at nPos, before the next "<"; -1 when none does.
int TagEnd(const ScannedText& text, int nPos);

// After the tags and white space before an element's content at nPos
// ("<value><string>" of "<name>password</name><value><string>…").
int ElementContentStart(const ScannedText& text, int nPos);

}  // namespace SecretMask
