#pragma once
// Substring, search and bracket matching on 0-based QString positions; -1 means not found.

#include <QString>

// length characters from start; a negative start counts as 0, a negative or
// too long length takes the rest; a start at or past the end gives "".
QString MidString(const QString& strText, int nStart, int nLength);

// First position at or after nStart where strFind occurs in strText, or -1.
int Instr(unsigned int nStart, QString strText, const QString& strFind, bool bCaseSensitive);

// Position of the ")" that closes the "(" at nOpen, counting nested pairs.
// 0 when nothing after nOpen could close it; -1 when only further "(" follow
// (also when brackets are still open and no ")" is left).
int LookforRightBracket(int nOpen, const QString& strText);
