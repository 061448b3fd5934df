#pragma once
// What the dialog tests share: a fixed printer catalogue, the stored settings
// row of a template key, running a modal dialog with a click, and a picture of
// a dialog for a person to look at.

#include "dialogs/PrinterCatalog.h"

#include <QMetaType>
#include <QString>
#include <functional>

// Printer lists as columns of a table of cases.
Q_DECLARE_METATYPE(QList<PrinterDescription>)

class QAbstractButton;
class QDialog;
class QDoubleSpinBox;

namespace DialogTest {

// Printers of the test's choosing; remembers what the dialog asked of the
// QPrinter, which keeps no printer the system does not know.
class FakePrinterCatalog : public PrinterCatalog
{
public:
    QList<PrinterDescription> printers() const override { return m_printers; }
    QString defaultPrinterName() const override { return m_strDefault; }
    void usePrinter(QPrinter& printer, const QString& strName) const override;
    void useDuplex(QPrinter& printer, QPrinter::DuplexMode eMode) const override;

    QList<PrinterDescription> m_printers;
    QString m_strDefault;
    mutable QString m_strUsedPrinter;
    mutable QPrinter::DuplexMode m_eDuplex = QPrinter::DuplexAuto;
};

// Prints to a PDF file: the chosen printer becomes a PDF writer into
// m_strOutput, as a QPrinter keeps no printer name the system does not know.
class PdfPrinterCatalog : public FakePrinterCatalog
{
public:
    void usePrinter(QPrinter& printer, const QString& strName) const override;

    QString m_strOutput;
};

PrinterDescription Printer(const QString& strName, const QString& strMakeAndModel,
                           QList<QPageSize::PageSizeId> sizes = {QPageSize::A4, QPageSize::A5, QPageSize::Letter});

// Removes the task store of the test's HOME, so each case starts without rows.
void RemoveStore();

// Clicks a check box or radio button on its indicator, where a click counts.
void ClickBox(QAbstractButton* pButton);

// Types the number into the box as a user of the process's locale would
// write it ("2.50" or "2,50"), over what the box held.
void TypeNumber(QDoubleSpinBox* pBox, double dValue);

// The stored paperInfo and rawPaperInfo of a key; false when no row exists.
bool StoredPaper(const QString& strKey, QString* pPaperInfo, QString* pRawPaperInfo = nullptr);

// Runs the dialog's exec(); once it shows, act runs (clicks, typing). Returns
// the dialog's result.
int RunModal(QDialog& dialog, const std::function<void()>& act);

// Writes a picture of the shown dialog to $VOG_DIALOG_SHOTS/<name>.png when
// that variable names a folder.
void SavePicture(QDialog& dialog, const QString& strName);

}  // namespace DialogTest
