// Loads the fonts beside itself, as the print client does at start, and prints
// as JSON the system's families (taken first) and what was recorded.

#include "FontHelper.h"
#include "GlobalData.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList systemFamilies = QFontDatabase().families(QFontDatabase::Any);
    FontHelper::loadFonts();

    QJsonObject result;
    result["system"] = QJsonArray::fromStringList(systemFamilies);
    result["recorded"] = QJsonArray::fromStringList(globalData.fontFamilies);
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}
