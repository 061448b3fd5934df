#pragma once
// Whether a PDF that Qt's engine wrote into a file came out whole. The engine
// reports no failed write: a file cut short (a full disk) is told by its end,
// and its cause found by a further write.

#include <QString>
#include <QtGlobal>

namespace wholepdf {

// True when the first nSize bytes of the file end as a PDF ends: "startxref",
// the offset of its xref table, which is there, and "%%EOF".
bool IsWhole(int nFile, qint64 nSize);

// Why a file of nSize bytes could not be written whole: what a further write
// after its end says now (a full disk takes no 64 KiB more).
QString CauseOfCut(int nFile, qint64 nSize);

}  // namespace wholepdf
