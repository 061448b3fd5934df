/*
 * Loads Qt's translation from the program's resources and installs it only once loaded.
 */
#include "ChineseQtTexts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTranslator>

bool InstallChineseQtTexts(QCoreApplication& app)
{
    auto* pTranslator = new QTranslator(&app);
    if (!pTranslator->load(QStringLiteral(":/lang/qt_zh_CN.qm"))) {
        qWarning().noquote() << "the Chinese Qt translation is missing from the program's resources";
        // Otherwise the unused translator would live as long as its parent, app.
        delete pTranslator;
        return false;
    }
    return app.installTranslator(pTranslator);
}
