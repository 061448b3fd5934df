#pragma once
// What the logs show of a document, an answer or a request: its first 4 KiB,
// its secrets masked (SecretMask::Text), and its full length, so a huge input
// cannot fill the disk through the log.

#include <QByteArray>
#include <QString>

namespace LogExcerpt {

const int kShownBytes = 4096;

// The first kShownBytes of the masked text in UTF-8, then "…（共 N 字节）"
// when the text is longer.
QString Of(const QString& strText);
QString Of(const QByteArray& text);

}  // namespace LogExcerpt
