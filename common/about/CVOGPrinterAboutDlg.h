#pragma once
// Modal box with the product's title, version and icon, opened from the print
// client's help menu and the service's tray menu.

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <memory>

class QIcon;
class QPixmap;
class Ui_AboutDialog;

class CVOGPrinterAboutDlg : public QDialog
{
    Q_OBJECT
public:
    // nMode 1: the service's icon; any other value: the print client's icon.
    CVOGPrinterAboutDlg(QWidget* pParent, int nMode, const QString& strTitle);
    ~CVOGPrinterAboutDlg() override;

    // Icon resource chosen by a mode.
    static QString IconResourceFor(int nMode);

private:
    std::unique_ptr<Ui_AboutDialog> m_pUi;
    std::unique_ptr<QPixmap> m_pIconPixmap;
    std::unique_ptr<QIcon> m_pIcon;
    QString m_strTitle;
    int m_nMode;
};

// Moment of the build, from the compiler's date and time texts.
QDateTime buildDateTime();

// Reads a compiler date text ("Mmm dd yyyy", days below 10 padded with a space)
// and time text ("hh:mm:ss") in the English locale.
QDateTime ParseBuildDateTime(const QString& strDate, const QString& strTime);
