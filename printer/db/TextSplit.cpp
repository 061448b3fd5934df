/*
 * Splits text by scanning for a separator. Both functions resolve an empty separator and advance
 * in the same way, so for a non-empty text the count from GetTableDimension is exactly the maximum
 * FillTableInfo needs.
 */
#include "db/TextSplit.h"

namespace {

QString EffectiveSeparator(const QString& strSeparator)
{
    return strSeparator.isEmpty() ? QStringLiteral("|") : strSeparator;
}

}  // namespace

int GetTableDimension(const QString& strText, const QString& strSeparator)
{
    if (strText.isEmpty())
        return 0;
    const QString strSep = EffectiveSeparator(strSeparator);
    int nPlaces = 0;
    int nPos = strText.indexOf(strSep, 0, Qt::CaseInsensitive);
    while (nPos >= 0) {
        ++nPlaces;
        // Overlapping places count too: "a|||b" with "||" gives 3.
        nPos = strText.indexOf(strSep, nPos + 1, Qt::CaseInsensitive);
    }
    return nPlaces + 1;
}

void FillTableInfo(QVector<QString>& list, const QString& strText, unsigned int nMax,
                   unsigned int& nCount, const QString& strSeparator)
{
    const QString strSep = EffectiveSeparator(strSeparator);
    nCount = 0;
    int nStart = 0;
    for (;;) {
        const int nPos = strText.indexOf(strSep, nStart, Qt::CaseInsensitive);
        ++nCount;
        // Tested before appending: "a,b,c" with a maximum of 2 yields a and b, and nCount ends at
        // 3.
        if (nCount > nMax)
            return;
        list.append(nPos < 0 ? strText.mid(nStart) : strText.mid(nStart, nPos - nStart));
        if (nPos < 0)
            return;
        // One character past the place: a separator of several characters
        // leaves its tail at the start of the next piece.
        nStart = nPos + 1;
    }
}
