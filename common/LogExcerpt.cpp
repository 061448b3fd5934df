#include "LogExcerpt.h"

namespace LogExcerpt {

namespace {

const QString kLength = QStringLiteral("…（共 %1 字节）");

// The UTF-8 length, counted without making a second copy of a huge text.
qint64 Utf8Length(const QString& strText)
{
    qint64 nBytes = 0;
    for (const QChar ch : strText) {
        const ushort u = ch.unicode();
        if (u < 0x80)
            nBytes += 1;
        else if (u < 0x800)
            nBytes += 2;
        else if (ch.isHighSurrogate())
            nBytes += 4;
        else if (!ch.isLowSurrogate())
            nBytes += 3;
    }
    return nBytes;
}

}  // namespace

QString Of(const QByteArray& text)
{
    if (text.size() <= kShownBytes)
        return QString::fromUtf8(text);
    // A character cut at the end shows as a replacement mark; the length says the rest.
    return QString::fromUtf8(text.left(kShownBytes)) + kLength.arg(text.size());
}

QString Of(const QString& strText)
{
    const qint64 nBytes = Utf8Length(strText);
    if (nBytes <= kShownBytes)
        return strText;
    return QString::fromUtf8(strText.left(kShownBytes).toUtf8().left(kShownBytes)) + kLength.arg(nBytes);
}

}  // namespace LogExcerpt
