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
    // that name, else the printer the print dialogs preselect for
    // strMakeAndModel (storedPrinter). Empty when none is listed.
    QString listedPrinter(const QString& strSystemName, const QString& strMakeAndModel) const;

    // Of several printers of the make and model, the one a dialog takes.
    enum class Alike { First, Last };
    // The printer of the list a stored choice names (a Paper keeps its make
    // and model and its system name): the one of that system name, else one
    // of that make and model, a queue before any instance ("queue/instance"
    // shares its queue's make and model, and may print otherwise, grey say),
    // the first or last of several alike. -1 when none matches.
    static int storedPrinter(const QList<PrinterDescription>& printers, const QString& strSystemName,
                             const QString& strMakeAndModel, Alike alike);

    // State caption of the print dialogs; remoteErrorOffline names a remote
    // printer in error "未联机". Empty for a state without caption. A queue
    // that refuses jobs says so, whatever its printer is doing.
    static QString stateText(const PrinterDescription& printer, bool remoteErrorOffline);
};
