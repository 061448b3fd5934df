#pragma once
// A named script variable of the report script parser.

#include <QString>
#include <QVariant>

// The parser owns a list of these; no step of a run creates one, so the list
// stays empty.
struct JETGLOBALVARIANT
{
    QString strName;
    QString strTitle;
    qint16 nType = 0;
    QVariant vValue;
    qint64 llData = 0;
    qint16 nFlags = 0;
};
