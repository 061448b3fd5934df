#include "PrintSettingsFile.h"

#include "VogDB.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString PrintSettingsFile::Path()
{
    return VogDB::DefaultFolder() + QStringLiteral("/VogPrint.ini");
}

bool PrintSettingsFile::Read(Choice& choice)
{
    if (!QFileInfo::exists(Path()))
        return false;
    const QSettings settings(Path(), QSettings::IniFormat);
    choice.strBatch = settings.value(QStringLiteral("Print/batch")).toString();
    choice.strPrinter = settings.value(QStringLiteral("Print/name")).toString();
    choice.bGrid = settings.value(QStringLiteral("Print/grid"), false).toBool();
    return true;
}

// A folder or file that cannot be written goes unnoticed: the print goes on
// and the next task of the batch asks again.
void PrintSettingsFile::Write(const Choice& choice)
{
    QDir().mkpath(VogDB::DefaultFolder());
    QSettings settings(Path(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Print/batch"), choice.strBatch);
    settings.setValue(QStringLiteral("Print/name"), choice.strPrinter);
    settings.setValue(QStringLiteral("Print/grid"), choice.bGrid);
    settings.sync();
}
