/*
 * Maps a print task's state and mode to the texts, answer codes and error ids reported for it, and
 * makes new identifiers.
 */
#include "CRequestInfo.h"

#include <QUuid>

QString CreateUUID()
{
    // Id128 leaves out the braces and hyphens of the default form: 32 characters instead of 38.
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool CRequestInfo::IsEndState(int nStatus)
{
    // Printed (5) is not an end and gives false: the preview it came from may still be open.
    return nStatus == Completed || nStatus == Failed || nStatus == Cancelled;
}

QString CRequestInfo::StartFailureId(int nTaskMode)
{
    return nTaskMode == 1 ? QStringLiteral("printView_window_open_faild") : QStringLiteral("print_window_open_faild");
}

QString CRequestInfo::UnconfirmedPrintId()
{
    return QStringLiteral("print_unconfirmed");
}

QString CRequestInfo::FailureId(int nTaskMode)
{
    return nTaskMode == 1 ? QStringLiteral("printview_exception") : QStringLiteral("print_exception");
}

QString CRequestInfo::GetStatusString() const
{
    switch (static_cast<int>(m_emStatus)) {
    case Running:
        return QStringLiteral("正在进行");
    case Failed:
        return QStringLiteral("失败");
    case Waiting:
        return QStringLiteral("等待中");
    case Cancelled:
        return QStringLiteral("取消");
    default:
        // completed, printed, and any value a newer program may have stored
        return QStringLiteral("已完成");
    }
}

int CRequestInfo::getRespStatus() const
{
    // Printed (5) has no case here, so it answers 3 like Waiting, while GetStatusString shows it
    // as done.
    switch (static_cast<int>(m_emStatus)) {
    case Completed:
        return 0;   // task_accept
    case Running:
        return 4;   // running
    case Failed:
        return 7;   // print_exception
    case Cancelled:
        return 9;   // print_cancel: a cancelled task has ended, it is not waiting
    default:
        return 3;   // waitting
    }
}
