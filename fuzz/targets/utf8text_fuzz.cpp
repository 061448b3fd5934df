// Utf8TextDevice: a text read through the device in blocks gives exactly the
// bytes of the text up to its first zero byte decoded whole and encoded again,
// however the blocks and the reads cut its characters.
//
// Input: two bytes choose the block size (1 to 64 KiB): the first from 1 to
// 256 bytes, the second the power of two it is multiplied by (1 to 256), so
// that blocks smaller than a short text, which cut it in many places, come up
// as often as large ones. One byte chooses the size of each read from the
// device (1 to 255, 0 for 8 KiB); the rest is the text.

#include "fuzztarget.h"

#include "result/Utf8TextDevice.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

void Mismatch(const char* pszWhat)
{
    std::fprintf(stderr, "utf8text: %s\n", pszWhat);
    std::abort();
}

QByteArray ReadThrough(QByteArray text, int nBlockBytes, int nReadBytes)
{
    QBuffer file(&text);
    if (!file.open(QIODevice::ReadOnly))
        Mismatch("the buffer did not open");
    Utf8TextDevice device(file, nBlockBytes);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Mismatch("the device did not open");
    QByteArray read;
    QByteArray buffer(nReadBytes, '\0');
    qint64 nRead = 0;
    while ((nRead = device.read(buffer.data(), nReadBytes)) > 0)
        read.append(buffer.constData(), static_cast<int>(nRead));
    if (nRead < 0)
        Mismatch("the device failed a read");
    return read;
}

}  // namespace

VOG_FUZZ_TARGET(utf8text)(const uint8_t* data, size_t size)
{
    if (size < 3 || size > vog::fuzz::kMaxInputBytes)
        return 0;
    const int nBlockBytes = (1 + data[0]) << (data[1] % 9);
    const int nReadBytes = data[2] == 0 ? 8192 : data[2];
    const QByteArray text(reinterpret_cast<const char*>(data + 3), static_cast<int>(size - 3));

    const int nZero = text.indexOf('\0');
    const QByteArray whole = QString::fromUtf8(nZero < 0 ? text : text.left(nZero)).toUtf8();
    if (ReadThrough(text, nBlockBytes, nReadBytes) != whole)
        Mismatch("the text read in blocks differs from the text decoded whole");
    // The device passes a block on unchanged where this says so.
    if (Utf8TextDevice::ReencodesUnchanged(text.constData(), text.size())
        && QString::fromUtf8(text.constData(), text.size()).toUtf8() != text)
        Mismatch("a text said to re-encode unchanged changes when decoded and encoded");
    return 0;
}
