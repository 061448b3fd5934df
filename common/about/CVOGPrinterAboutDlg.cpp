#include "about/CVOGPrinterAboutDlg.h"

#include "ui_CVOGPrinterAboutDlg.h"

#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QPixmap>

namespace {
const int kServiceMode = 1;
const int kIconPixels = 55;
}

CVOGPrinterAboutDlg::CVOGPrinterAboutDlg(QWidget* pParent, int nMode, const QString& strTitle)
    : QDialog(pParent)
    , m_pUi(new Ui_AboutDialog)
    , m_strTitle(strTitle)
    , m_nMode(nMode)
{
    m_pUi->setupUi(this);
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const QString strIcon = IconResourceFor(m_nMode);
    // Without the resource the box keeps the form's title and shows no picture.
    if (QFile::exists(strIcon)) {
        m_pIcon.reset(new QIcon(strIcon));
        setWindowIcon(*m_pIcon);
        setWindowTitle(m_strTitle);
        m_pIconPixmap.reset(new QPixmap(m_pIcon->pixmap(kIconPixels, kIconPixels)));
        if (!m_pIconPixmap->isNull())
            m_pUi->dispLabel->setPixmap(*m_pIconPixmap);
    }
    m_pUi->infoLabel->hide();
}

// The generated form is complete only here.
CVOGPrinterAboutDlg::~CVOGPrinterAboutDlg() = default;

QString CVOGPrinterAboutDlg::IconResourceFor(int nMode)
{
    return nMode == kServiceMode ? QStringLiteral(":/image/connsuc.ico")
                                 : QStringLiteral(":/images/res/title.ico");
}

QDateTime buildDateTime()
{
    return ParseBuildDateTime(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

QDateTime ParseBuildDateTime(const QString& strDate, const QString& strTime)
{
    QString strPaddedDate = strDate;
    // The compiler pads a one-digit day with a space ("Dec  4 2026"); "dd" wants a zero.
    if (strPaddedDate.length() == 11 && strPaddedDate.at(4) == QLatin1Char(' '))
        strPaddedDate[4] = QLatin1Char('0');
    return QLocale(QLocale::English).toDateTime(strPaddedDate + strTime, "MMM dd yyyyhh:mm:ss");
}
