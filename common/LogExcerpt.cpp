#include "LogExcerpt.h"

#include "SecretMask.h"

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

// The text of nBytes masked whole, then cut: a cut inside a secret would show its start.
QString Excerpt(const QString& strText, qint64 nBytes)
{
    if (nBytes <= kShownBytes)
        return SecretMask::Text(strText);
    // A character cut at the end shows as a replacement mark; the length says the rest.
    const QByteArray shown = SecretMask::FirstOfText(strText, kShownBytes).toUtf8().left(kShownBytes);
    return QString::fromUtf8(shown) + kLength.arg(nBytes);
}

}  // namespace

QString Of(const QByteArray& text)
{
    return Excerpt(QString::fromUtf8(text), text.size());
}

QString Of(const QString& strText)
{
    return Excerpt(strText, Utf8Length(strText));
}

}  // namespace LogExcerpt
