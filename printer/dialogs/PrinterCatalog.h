#pragma once
// The printers the dialogs offer, and how a QPrinter is pointed at one of them.

#include <QList>
#include <QPageSize>
#include <QPrinter>
#include <QString>

// What the dialogs show and match of one printer.
struct PrinterDescription
{
    QString name;           // system name
    QString makeAndModel;   // the text a stored Paper names its printer by
    QString location;
    QPrinter::PrinterState state = QPrinter::Idle;
    bool acceptingJobs = true;   // its queue takes new jobs
    bool remote = false;
    bool multipleCopies = true;
    QList<QPageSize> pageSizes;
};

// The system's printers through Qt's print support. Tests replace it with a
// fixed list, as a QPrinter keeps no printer name the system does not know.
class PrinterCatalog
{
public:
    virtual ~PrinterCatalog() = default;

    virtual QList<PrinterDescription> printers() const;
    virtual QString defaultPrinterName() const;
    // Points the printer at the named one, which then prints as it is set up
    // (PrinterQueue::PrintsGrey), whatever printer it pointed at before.
    virtual void usePrinter(QPrinter& printer, const QString& strName) const;
    // Why printers() is empty: no printer is installed, or no scheduler
    // answers to list them.
    virtual QString whyNoPrinter() const;
    virtual void useDuplex(QPrinter& printer, QPrinter::DuplexMode eMode) const;

    // The system name of a listed printer: strSystemName when a printer has
    // that name, else the printer the dialogs preselect for strMakeAndModel
    // (the last of several alike). Empty when none is listed.
    QString listedPrinter(const QString& strSystemName, const QString& strMakeAndModel) const;

    // State caption of the print dialogs; remoteErrorOffline names a remote
    // printer in error "未联机". Empty for a state without caption. A queue
    // that refuses jobs says so, whatever its printer is doing.
    static QString stateText(const PrinterDescription& printer, bool remoteErrorOffline);
};
