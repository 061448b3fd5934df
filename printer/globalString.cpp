#include "globalString.h"

QString MidString(const QString& strText, int nStart, int nLength)
{
    if (strText.isEmpty())
        return strText;
    if (nStart < 0)
        nStart = 0;
    if (nStart >= strText.size())
        return QString();
    // Compared as a difference so that a huge length cannot overflow the sum.
    if (nLength < 0 || nLength >= strText.size() - nStart)
        return strText.mid(nStart);
    return strText.mid(nStart, nLength);
}

int Instr(unsigned int nStart, QString strText, const QString& strFind, bool bCaseSensitive)
{
    // Past the end nothing can be found; also keeps a huge unsigned start from
    // turning into a negative (from-the-end) position.
    if (nStart > static_cast<unsigned int>(strText.size()))
        return -1;
    return strText.indexOf(strFind, static_cast<int>(nStart),
                           bCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int LookforRightBracket(int nOpen, const QString& strText)
{
    // Every step moves p strictly forward, so the scan ends on any text.
    if (nOpen >= strText.size())
        return 0;
    int p = nOpen < 0 ? -1 : nOpen;
    int nDepth = 0;
    for (;;) {
        const int nNextOpen = strText.indexOf(QLatin1Char('('), p + 1);
        const int nNextClose = strText.indexOf(QLatin1Char(')'), p + 1);
        if (nNextOpen < 0 && nNextClose < 0)
            return 0;
        if (nNextClose < 0)
            return -1;   // only "(" left: unbalanced, whatever the depth
        if (nNextOpen < 0 || nNextClose < nNextOpen) {
            if (nDepth == 0)
                return nNextClose;
            --nDepth;
            p = nNextClose;
        } else {
            ++nDepth;
            p = nNextOpen;
        }
    }
}
