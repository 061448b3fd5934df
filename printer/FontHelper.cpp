#include "FontHelper.h"

#include "GlobalData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

void FontHelper::loadFonts()
{
    QFontDatabase fontDatabase;
    // Taken before any own file is registered: the own fonts follow the system's.
    globalData.fontFamilies = fontDatabase.families(QFontDatabase::Any);

    const QString strFolder = QCoreApplication::applicationDirPath() + "/lib/fonts/";
    const QDir folder(strFolder);
    // An absent folder lists nothing; the name patterns ignore letter case.
    const QStringList fileNames = folder.entryList({"*.ttf", "*.ttc"},
                                                   QDir::Files | QDir::Readable,
                                                   QDir::Name);
    for (const QString& strFileName : fileNames) {
        const QString strPath = strFolder + strFileName;
        const int nFontId = QFontDatabase::addApplicationFont(strPath);
        if (nFontId < 0) {
            qCritical().noquote() << "加载字体失败！" + strPath;
            continue;
        }
        // A collection brings several families; the first one names the file.
        const QStringList families = QFontDatabase::applicationFontFamilies(nFontId);
        if (!families.isEmpty())
            globalData.fontFamilies.append(fontNameForChinese(families.first()));
    }
}

QString FontHelper::fontNameForChinese(const QString& strFamily)
{
    static const struct {
        const char* pszFamily;
        const char* pszChinese;
    } kNames[] = {
        {"SimSun", "宋体"},
        {"Microsoft YaHei", "微软雅黑"},
        {"FangSong", "仿宋"},
        {"SimHei", "黑体"},
        {"KaiTi", "楷体"},
    };
    for (const auto& name : kNames) {
        if (strFamily == QLatin1String(name.pszFamily))
            return QString::fromUtf8(name.pszChinese);
    }
    return strFamily;
}
