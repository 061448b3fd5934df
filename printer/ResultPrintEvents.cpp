/*
 * Turns a report request into a record of print-event calls, which are then sent before and after
 * the printing. Make fills only the fields of the type it chooses; Before and After read that type
 * again to pick address and body, so a record needs its type and matching fields set first.
 */
#include "ResultPrintEvents.h"

#include "PrintEvent.h"
#include "result/CExcelReportOption.h"

#include <QDebug>

namespace ResultPrintEvents {

TimeOfExecution Make(const CRemoteReqConf& conf)
{
    const CRemoteReqConf::CReportRequest& request = conf.reportRequest;
    TimeOfExecution record;
    if (!request.cellName.isEmpty()) {
        record.setPrintEventType(2);
        // Both cell events go to this one address; the body tells before from after.
        record.setCellPrintEventUrl(PrintEvent::CellEventUrl(request));
        record.setCellPostPrintEventParam(PrintEvent::CellEventBody(request, PrintEvent::kAfterPrinting));
        record.setCellPrePrintEventParam(PrintEvent::CellEventBody(request, PrintEvent::kBeforePrinting));
    } else {
        record.setPrintEventType(1);
        // Global events carry the moment in the address instead, so there are two addresses and no
        // body.
        record.setPrePrintEventUrl(PrintEvent::GlobalEventUrl(request, PrintEvent::kBeforePrinting));
        record.setPostPrintEventUrl(PrintEvent::GlobalEventUrl(request, PrintEvent::kAfterPrinting));
    }
    record.setCurSheetName(request.curSheet);
    return record;
}

void Before(const TimeOfExecution& record)
{
    // Any type other than 1 is handled as a cell event.
    const bool bGlobal = record.getPrintEventType() == 1;
    QString strMessage;
    if (!PrintEvent::prePrintEvent(bGlobal ? record.getPrePrintEventUrl() : record.getCellPrintEventUrl(),
                                   bGlobal ? QString() : record.getCellPrePrintEventParam(), strMessage))
        qWarning().noquote() << "before-print event failed:" << strMessage;
}

void After(const TimeOfExecution& record)
{
    const bool bGlobal = record.getPrintEventType() == 1;
    QString strMessage;
    if (!PrintEvent::postPrintEvent(bGlobal ? record.getPostPrintEventUrl() : record.getCellPrintEventUrl(),
                                    bGlobal ? QString() : record.getCellPostPrintEventParam(), strMessage))
        qWarning().noquote() << "after-print event failed:" << strMessage;
}

}  // namespace ResultPrintEvents
