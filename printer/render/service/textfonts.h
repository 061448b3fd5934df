#pragma once
// The fonts of the texts of one paint run, made once per text style: a report
// draws thousands of texts in a handful of styles, and a font made anew for
// each text is matched to its font files anew too.

#include <QFont>
#include <QHash>
#include <QString>

class TextObject;

class TextFonts
{
public:
    // The painter's font with the text's family, size, weight, style, lines
    // and letter spacing. The reference stays valid until Clear or a call
    // with another base font.
    const QFont& Of(const QFont& base, const TextObject& text);
    void Clear();

    // What of a text object its font depends on.
    struct Style
    {
        QString strFamily;
        int nPixelSize = 0;   // 0 keeps the base font's size
        bool bBold = false;
        bool bItalic = false;
        bool bUnderline = false;
        bool bStrikeOut = false;
        int nLetterSpacing = 0;

        bool operator==(const Style& other) const;
    };

private:
    QHash<Style, QFont> m_fonts;
    QFont m_base;
};

uint qHash(const TextFonts::Style& style, uint uSeed = 0);
