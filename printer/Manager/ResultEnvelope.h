#pragma once
// The envelope the report server sends a finished result in:
//   <R><UZL>unpacked size</UZL><ZL>packed size</ZL><D>hex of a zlib stream</D></R>

#include <QString>
#include <QtGlobal>

// Turns pairs of hexadecimal digits (0-9, A-F) into bytes; an odd last digit is
// ignored. *ppBytes receives a new zero-terminated buffer of nCount + 1 bytes,
// which the caller frees with delete[]; a buffer it pointed to before is freed.
// Nothing happens when pHex or ppBytes is null or nLength is 0.
void ToBinaryArray(const char* pHex, quint64 nLength, unsigned char** ppBytes, quint64& nCount);

class CResultEnvelope
{
public:
    // Reads the three values from the envelope text; a first element other than
    // "R" leaves them 0 and empty. False, with the XML error, when it is not well-formed.
    bool Read(const QString& strText, QString& strError);

    // Unpacks the data into the result text (UTF-8 up to a first NUL). The sizes
    // the envelope claims are checked against the data and nMaxSize before
    // anything is allocated, and unpacking stops at the claimed unpacked size:
    // data longer than its claim is refused.
    bool Unpack(qint64 nMaxSize, QString& strXml, QString& strError) const;

private:
    qint64 m_nUnpackedSize = 0;   // UZL
    qint64 m_nPackedSize = 0;     // ZL
    QString m_strData;            // D
};

// The text of every unpack failure the envelope itself does not explain.
extern const QString kEmptyResultXml;
