#include "dialogs/ExportFileName.h"

namespace ExportFileName {

namespace {
// Leaves room for the suffix within the 255 bytes of common file systems,
// also for titles of three-byte UTF-8 characters.
const int kMaxLength = 80;
}  // namespace

QString SafeBaseName(const QString& strTitle)
{
    QString strName;
    for (const QChar ch : strTitle) {
        const bool bUnsafe = ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control;
        strName.append(bUnsafe ? QLatin1Char('_') : ch);
    }
    int nStart = 0;
    while (nStart < strName.size() && (strName.at(nStart) == QLatin1Char('.') || strName.at(nStart).isSpace()))
        ++nStart;
    strName = strName.mid(nStart, kMaxLength);
    if (!strName.isEmpty() && QChar(strName.back()).isHighSurrogate())
        strName.chop(1);
    strName = strName.trimmed();
    return strName.isEmpty() ? QStringLiteral("report") : strName;
}

}  // namespace ExportFileName
