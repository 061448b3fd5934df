/*
 * Turns the style of a text object into a painter font and keeps the result, so texts that share a
 * style share one font. Of reads the style, looks it up in a hash keyed by it and builds a font
 * from the base only on a miss. The kept fonts belong to the base font of the latest call.
 */
#include "render/service/textfonts.h"

#include "GlobalData.h"
#include "PrintObject/TextObject.h"

bool TextFonts::Style::operator==(const Style& other) const
{
    return nPixelSize == other.nPixelSize && bBold == other.bBold && bItalic == other.bItalic
           && bUnderline == other.bUnderline && bStrikeOut == other.bStrikeOut
           && nLetterSpacing == other.nLetterSpacing && strFamily == other.strFamily;
}

uint qHash(const TextFonts::Style& style, uint uSeed)
{
    // One bit per flag keeps the combinations apart: bold with underline gives 1 | 4 = 5.
    const uint uFlags = (style.bBold ? 1U : 0U) | (style.bItalic ? 2U : 0U) | (style.bUnderline ? 4U : 0U)
                        | (style.bStrikeOut ? 8U : 0U);
    return qHash(style.strFamily, uSeed) ^ (static_cast<uint>(style.nPixelSize) << 8)
           ^ (static_cast<uint>(style.nLetterSpacing) << 20) ^ uFlags;
}

const QFont& TextFonts::Of(const QFont& base, const TextObject& text)
{
    // Kept fonts inherit from the base whatever a style does not set, so another base makes them
    // stale.
    if (!(base == m_base)) {
        m_fonts.clear();
        m_base = base;
    }
    Style style;
    style.strFamily = text.getFontName();
    // Points to pixels at PRINT_DPI, the product in single precision.
    style.nPixelSize = static_cast<int>(static_cast<float>(text.getFontSize() * PRINT_DPI) / 72);
    style.bBold = text.getFontBold();
    style.bItalic = text.getFontItalic();
    style.bUnderline = text.getFontUnderline();
    style.bStrikeOut = text.getFontStrikethrough();
    style.nLetterSpacing = text.getTextSpacing();

    auto it = m_fonts.find(style);
    if (it != m_fonts.end())
        return *it;
    QFont font = base;
    // The cast above truncates, so a tiny size can become 0; QFont takes only pixel sizes above
    // zero.
    if (style.nPixelSize > 0)
        font.setPixelSize(style.nPixelSize);
    font.setWeight(style.bBold ? 75 : 50);
    font.setStyle(style.bItalic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setUnderline(style.bUnderline);
    font.setStrikeOut(style.bStrikeOut);
    font.setFamily(style.strFamily);
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.nLetterSpacing);
    return *m_fonts.insert(style, font);
}

void TextFonts::Clear()
{
    m_fonts.clear();
    m_base = QFont();
}
