#pragma once
// The character map (/ToUnicode) of a font as Qt's PDF engine means it.
//
// The engine writes a map's ranges in blocks of about a hundred. Once a block
// is written it empties its buffer of ranges but keeps writing at the old
// position, so each later block begins with as many stray bytes as the block
// before it held (old ranges, heap bytes) before its own ranges. A reader takes
// the stray ranges for real ones, and the text of a document with many runs of
// consecutive characters is read with other characters. The stray bytes are
// left out by their length; the ranges the engine meant are written again in
// blocks of at most a hundred.

#include <QByteArray>

namespace charactermap {

// The map the engine meant, from a map stream's data as the engine wrote it
// (uncompressed). False when the data is no map as the engine writes it, or
// its ranges do not follow each other in code order once the stray bytes are
// left out; `repaired` is then undefined.
bool Repair(const char* pData, int nLength, QByteArray& repaired);

}  // namespace charactermap
