/*
 * Helpers for dialog tests: printer catalogues that record what a dialog chose, input that
 * imitates a user, and a look at the paper settings stored in the database. RunModal ties them
 * together by running a test's actions inside the dialog's own event loop. The store is a file at
 * a default path shared between tests, so RemoveStore gives a test an empty start.
 */
#include "dialogtestutil.h"

#include "VogDB.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QFile>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QtTest>

namespace DialogTest {

void FakePrinterCatalog::usePrinter(QPrinter&, const QString& strName) const
{
    m_strUsedPrinter = strName;
}

void FakePrinterCatalog::useDuplex(QPrinter&, QPrinter::DuplexMode eMode) const
{
    m_eDuplex = eMode;
}

void PdfPrinterCatalog::usePrinter(QPrinter& printer, const QString& strName) const
{
    FakePrinterCatalog::usePrinter(printer, strName);
    // Output goes to a PDF file, so printing needs no real device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_strOutput);
}

PrinterDescription Printer(const QString& strName, const QString& strMakeAndModel,
                           QList<QPageSize::PageSizeId> sizes)
{
    PrinterDescription printer;
    printer.name = strName;
    printer.makeAndModel = strMakeAndModel;
    printer.location = strName + QStringLiteral(" room");
    for (QPageSize::PageSizeId eId : sizes)
        printer.pageSizes.append(QPageSize(eId));
    return printer;
}

void RemoveStore()
{
    QFile::remove(VogDB::DefaultFilePath());
}

void ClickBox(QAbstractButton* pButton)
{
    // Clicks near the left edge, where the indicator is; the middle of a wide box may lie beyond
    // its label.
    QTest::mouseClick(pButton, Qt::LeftButton, Qt::NoModifier, QPoint(6, pButton->height() / 2));
}

void TypeNumber(QDoubleSpinBox* pBox, double dValue)
{
    pBox->setFocus();
    pBox->selectAll();
    // Typed in the default locale, because a spin box expects that locale's decimal separator.
    QTest::keyClicks(pBox, QLocale().toString(dValue, 'f', pBox->decimals()));
}

bool StoredPaper(const QString& strKey, QString* pPaperInfo, QString* pRawPaperInfo)
{
    VogDB db;
    if (!db.Open() || !db.InitLocalDataTable())
        return false;
    LocalData row;
    const bool bRead = db.ReadLocalData(&row, QStringLiteral("key = ?"), QVariantList{strKey});
    db.Close();
    // A missing row and an empty paper text both count as nothing stored, and the out parameters
    // stay untouched.
    if (!bRead || row.getPaperInfo().isEmpty())
        return false;
    *pPaperInfo = row.getPaperInfo();
    if (pRawPaperInfo)
        *pRawPaperInfo = row.getRawPaperInfo();
    return true;
}

int RunModal(QDialog& dialog, const std::function<void()>& act)
{
    // exec blocks, so the actions are queued beforehand and start once its event loop runs. They
    // have to close the dialog, or exec does not return.
    QTimer::singleShot(0, &dialog, [&]() {
        if (!QTest::qWaitForWindowExposed(&dialog)) {
            // Ends the dialog with -1 if its window never appears, so the test does not hang.
            dialog.done(-1);
            return;
        }
        act();
    });
    return dialog.exec();
}

void SavePicture(QDialog& dialog, const QString& strName)
{
    const QString strFolder = qEnvironmentVariable("VOG_DIALOG_SHOTS");
    // Pictures are taken only when the variable names a folder.
    if (strFolder.isEmpty())
        return;
    QDir().mkpath(strFolder);
    dialog.grab().save(strFolder + QLatin1Char('/') + strName + QStringLiteral(".png"));
}

}  // namespace DialogTest
