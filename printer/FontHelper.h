#pragma once
// Registers the font files the print client carries beside its program and
// records which families exist, so the renderer can tell missing fonts.

#include <QString>

class FontHelper
{
public:
    // Fills globalData.fontFamilies: the system's families, then the first
    // family of each "*.ttf" / "*.ttc" file in "<program folder>/lib/fonts/".
    // Needs the application object (the font database does).
    static void loadFonts();

    // Reports name fonts by their Chinese family names; fonts name themselves
    // in English. Exact comparison; other names come back unchanged.
    static QString fontNameForChinese(const QString& strFamily);
};
