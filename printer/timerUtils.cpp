/*
 * Reads the system clock as whole seconds, as number or decimal text.
 */
#include "timerUtils.h"

#include <QDateTime>

unsigned int CTimeUtils::GetTickCount()
{
    return static_cast<unsigned int>(QDateTime::currentSecsSinceEpoch());
}

QString CTimeUtils::GetTickCountString()
{
    return QString::number(GetTickCount());
}
