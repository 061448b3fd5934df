/*
 * Turns the server's envelope back into result text in two steps. Read collects the two sizes and
 * the hexadecimal data, and Unpack converts the digits to bytes, inflates them and decodes the
 * text. Read has to come first: without it the sizes are 0 and Unpack reports an empty result.
 * Unpack changes no field, so it can be repeated on the same envelope.
 */
#include "Manager/ResultEnvelope.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <zlib.h>

#include <memory>

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file.
const QString kEmptyResultXml = QStringLiteral("The xml content to be parsed is empty!");

namespace {

const QString kParseError = QStringLiteral("Parse XML Error: %1Error Row Index: %2Error Column Index: %3");
const QString kPackedSizeError = QStringLiteral("Invalid Compressed Size: ZL is %1 but D holds %2 hexadecimal digits.");
const QString kUnpackedSizeError = QStringLiteral("Invalid Uncompressed Size: UZL is %1, the limit is %2 bytes.");
const QString kLongerThanClaimed =
    QStringLiteral("Uncompressed Data Is Longer Than Its Claimed Size: UZL is %1 bytes.");
const int kChunk = 256 * 1024;

// 'F' is code 70 and gives 70 - 55 = 15; '7' is code 55 and gives 55 - 48 = 7.
unsigned char HexValue(char c)
{
    // Only 0-9 and A-F are digits here; anything else gives some other value, as the server never sends it.
    return static_cast<unsigned char>(static_cast<unsigned char>(c) < 'A' ? c - 48 : c - 55);
}

// Streams the zlib data into unpacked, never holding more than the nClaimed bytes
// the envelope announced, so a small stream that unpacks to gigabytes costs no
// more than its claim (which is below the limit).
bool Inflate(const unsigned char* pPacked, quint64 nPacked, qint64 nClaimed, QByteArray& unpacked,
             QString& strError)
{
    // Zeroed so that the allocator pointers are null, which makes zlib use its own allocation
    // functions.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        strError = kEmptyResultXml;
        return false;
    }
    // Set up only after inflateInit has succeeded; from here on every return releases zlib's
    // state.
    std::unique_ptr<z_stream, decltype(&inflateEnd)> guard(&stream, &inflateEnd);
    stream.next_in = const_cast<Bytef*>(pPacked);
    stream.avail_in = static_cast<uInt>(nPacked);   // at most half a QString's length, so it fits
    QByteArray chunk(kChunk, Qt::Uninitialized);
    // Each round refills the same chunk. Used-up input alone does not end the loop, since zlib may
    // still hold output that did not fit; only a round that also produced nothing is a failure.
    // The claim is an upper bound, so a stream that ends short of it is accepted.
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = kChunk;
        const int nResult = inflate(&stream, Z_NO_FLUSH);
        const int nProduced = kChunk - static_cast<int>(stream.avail_out);
        // Tested before the append. With a claim of 300000, a first round of 262144 bytes leaves
        // room for 37856 more; one byte beyond that fails.
        if (unpacked.size() + qint64(nProduced) > nClaimed) {
            strError = kLongerThanClaimed.arg(nClaimed);
            return false;
        }
        unpacked.append(chunk.constData(), nProduced);
        if (nResult == Z_STREAM_END)
            return true;
        // Corrupt data, a missing dictionary, or a stream that ends before its end mark.
        if (nResult != Z_OK || (stream.avail_in == 0 && nProduced == 0)) {
            strError = kEmptyResultXml;
            return false;
        }
    }
}

}  // namespace

void ToBinaryArray(const char* pHex, quint64 nLength, unsigned char** ppBytes, quint64& nCount)
{
    // This early return leaves both *ppBytes and nCount as they were.
    if (!pHex || nLength == 0 || !ppBytes)
        return;
    // *ppBytes must therefore be null or come from new[]; an uninitialized pointer would be
    // deleted here.
    delete[] *ppBytes;
    *ppBytes = nullptr;
    // Five digits give two bytes. The extra byte allocated below is the zero terminator and is not
    // counted in nCount.
    nCount = nLength / 2;
    auto* pBytes = new unsigned char[nCount + 1]();
    for (quint64 i = 0; i < nCount; ++i)
        pBytes[i] = static_cast<unsigned char>(16 * HexValue(pHex[2 * i]) + HexValue(pHex[2 * i + 1]));
    *ppBytes = pBytes;
}

bool CResultEnvelope::Read(const QString& strText, QString& strError)
{
    QXmlStreamReader reader(strText);
    if (!reader.atEnd() && reader.readNextStartElement() && reader.name() == QLatin1String("R")) {
        // Runs to the end of the text even after all three values are found, so an XML error
        // behind them is still noticed. The elements may come in any order, and a repeated one
        // overwrites the earlier value. Text that is no number reads as 0.
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringRef name = reader.name();
            if (name == QLatin1String("UZL"))
                m_nUnpackedSize = reader.readElementText(QXmlStreamReader::SkipChildElements).toLongLong();
            else if (name == QLatin1String("ZL"))
                m_nPackedSize = reader.readElementText(QXmlStreamReader::SkipChildElements).toLongLong();
            else if (name == QLatin1String("D"))
                m_strData = reader.readElementText(QXmlStreamReader::SkipChildElements);
        }
    }
    // True means only that no XML error was met. With another root element nothing more is parsed,
    // and it is Unpack that then reports the empty result.
    if (!reader.hasError())
        return true;
    // The three-argument arg fills all places in one pass, so a "%2" inside the reader's own
    // message is not taken for a place to fill.
    strError = kParseError.arg(reader.errorString(), QString::number(reader.lineNumber()),
                               QString::number(reader.columnNumber()));
    return false;
}

bool CResultEnvelope::Unpack(qint64 nMaxSize, QString& strXml, QString& strError) const
{
    strXml.clear();
    if (m_nPackedSize == 0 || m_strData.isEmpty()) {
        strError = kEmptyResultXml;
        return false;
    }
    // Checked before anything is allocated: the envelope's claims are outside input.
    if (m_nPackedSize < 0 || m_nPackedSize > m_strData.size() / 2) {
        strError = kPackedSizeError.arg(m_nPackedSize).arg(m_strData.size());
        return false;
    }
    // The claim must stay strictly below the limit. A claim of 0 passes here but still fails
    // later: any output exceeds it, and no output leaves the text empty.
    if (m_nUnpackedSize < 0 || m_nUnpackedSize >= nMaxSize) {
        strError = kUnpackedSizeError.arg(m_nUnpackedSize).arg(nMaxSize);
        return false;
    }
    // ZL counts bytes and D holds two digits for each, so a ZL of 3 takes the first 6 digits and
    // ignores the rest. The size check above keeps the doubled value within the string's length,
    // so the cast to int fits.
    const QByteArray hex = m_strData.left(int(2 * m_nPackedSize)).toUtf8();
    unsigned char* pPacked = nullptr;
    quint64 nPacked = 0;
    ToBinaryArray(hex.constData(), quint64(2 * m_nPackedSize), &pPacked, nPacked);
    // Takes ownership at once, so the buffer is freed on each return below.
    const std::unique_ptr<unsigned char[]> packed(pPacked);

    QByteArray unpacked;
    if (!Inflate(packed.get(), nPacked, m_nUnpackedSize, unpacked, strError))
        return false;
    const int nEnd = unpacked.indexOf('\0');
    strXml = QString::fromUtf8(unpacked.constData(), nEnd < 0 ? unpacked.size() : nEnd);
    if (strXml.isEmpty()) {
        strError = kEmptyResultXml;
        return false;
    }
    return true;
}
