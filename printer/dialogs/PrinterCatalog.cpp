/*
 * Takes a snapshot of the system's printers as plain records, joining what Qt reports with what
 * the print queues say about refusing jobs. Matching a stored choice and captioning a state work
 * on such records alone, without asking the system again, so a caller can fetch one list and keep
 * using indexes into it. Pointing a QPrinter at a name is a separate step that also resets its
 * colour mode.
 */
#include "dialogs/PrinterCatalog.h"

#include "render/service/PrintRenderService.h"
#include "render/service/printerqueue.h"
#include "scheduler/schedulerlink.h"

#include <QPrinterInfo>

QList<PrinterDescription> PrinterCatalog::printers() const
{
    QList<PrinterDescription> list;
    const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
    // Qt tells a printer's state, not its queue's: asked once for all.
    const QSet<QString> refusing = infos.isEmpty() ? QSet<QString>() : PrinterQueue::QueuesRefusingJobs();
    for (const QPrinterInfo& info : infos) {
        PrinterDescription printer;
        printer.name = info.printerName();
        printer.makeAndModel = info.makeAndModel();
        printer.location = info.location();
        printer.state = info.state();
        printer.acceptingJobs = !refusing.contains(QString::fromUtf8(SchedulerLink::QueueOf(printer.name)));
        printer.remote = info.isRemote();
        // QPrinterInfo cannot answer this, so a QPrinter is built for each entry just to ask.
        printer.multipleCopies = QPrinter(info).supportsMultipleCopies();
        printer.pageSizes = info.supportedPageSizes();
        list.append(printer);
    }
    return list;
}

QString PrinterCatalog::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

void PrinterCatalog::usePrinter(QPrinter& printer, const QString& strName) const
{
    // Qt does not take a name the system does not know, so the colour check below reads the name
    // back from the printer instead of relying on strName.
    printer.setPrinterName(strName);
    // Qt keeps the grey of the printer before when the new one can print grey
    // too: a colour printer chosen after a grey one would print grey.
    if (!printer.printerName().isEmpty())
        printer.setColorMode(PrinterQueue::PrintsGrey(printer.printerName()) ? QPrinter::GrayScale : QPrinter::Color);
}

QString PrinterCatalog::whyNoPrinter() const
{
    // A successful connection means the list is empty for want of printers; otherwise the text
    // Connect left in strError is the reason.
    SchedulerLink link{QString()};
    QString strError;
    return link.Connect(strError) ? PrintRenderService::NoPrinterText() : strError;
}

QString PrinterCatalog::listedPrinter(const QString& strSystemName, const QString& strMakeAndModel) const
{
    const QList<PrinterDescription> list = printers();
    const int nListed = storedPrinter(list, strSystemName, strMakeAndModel, Alike::Last);
    return nListed >= 0 ? list.at(nListed).name : QString();
}

int PrinterCatalog::storedPrinter(const QList<PrinterDescription>& printers, const QString& strSystemName,
                                  const QString& strMakeAndModel, Alike alike)
{
    // Queues and instances are remembered apart, because an exact name further down may still win.
    // With "a/x", "b" and "c" all of the wanted model and no name match, nInstance is 0; Last
    // leaves nQueue at 2 and First at 1, and that queue is returned.
    int nQueue = -1;
    int nInstance = -1;
    for (int i = 0; i < printers.size(); ++i) {
        const PrinterDescription& printer = printers.at(i);
        if (!strSystemName.isEmpty() && printer.name == strSystemName)
            return i;
        if (strMakeAndModel.isEmpty() || printer.makeAndModel != strMakeAndModel)
            continue;
        int& nAlike = SchedulerLink::InstanceOf(printer.name).isEmpty() ? nQueue : nInstance;
        if (alike == Alike::Last || nAlike < 0)
            nAlike = i;
    }
    return nQueue >= 0 ? nQueue : nInstance;
}

void PrinterCatalog::useDuplex(QPrinter& printer, QPrinter::DuplexMode eMode) const
{
    printer.setDuplex(eMode);
}

QString PrinterCatalog::stateText(const PrinterDescription& printer, bool remoteErrorOffline)
{
    if (!printer.acceptingJobs)
        return QStringLiteral("不接受新的打印任务");
    switch (printer.state) {
    case QPrinter::Idle:
        return QStringLiteral("空闲");
    case QPrinter::Active:
        return QStringLiteral("打印中");
    case QPrinter::Aborted:
        return QStringLiteral("中止");
    case QPrinter::Error:
        return remoteErrorOffline && printer.remote ? QStringLiteral("未联机") : QStringLiteral("暂停");
    }
    return QString();
}
