#include "dialogs/PrinterCatalog.h"

#include <QPrinterInfo>

QList<PrinterDescription> PrinterCatalog::printers() const
{
    QList<PrinterDescription> list;
    const QList<QPrinterInfo> infos = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo& info : infos) {
        PrinterDescription printer;
        printer.name = info.printerName();
        printer.makeAndModel = info.makeAndModel();
        printer.location = info.location();
        printer.state = info.state();
        printer.remote = info.isRemote();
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
    printer.setPrinterName(strName);
}

QString PrinterCatalog::listedPrinter(const QString& strSystemName, const QString& strMakeAndModel) const
{
    QString strMatch;
    for (const PrinterDescription& printer : printers()) {
        if (!strSystemName.isEmpty() && printer.name == strSystemName)
            return printer.name;
        if (!strMakeAndModel.isEmpty() && printer.makeAndModel == strMakeAndModel)
            strMatch = printer.name;
    }
    return strMatch;
}

void PrinterCatalog::useDuplex(QPrinter& printer, QPrinter::DuplexMode eMode) const
{
    printer.setDuplex(eMode);
}

QString PrinterCatalog::stateText(const PrinterDescription& printer, bool remoteErrorOffline)
{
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
