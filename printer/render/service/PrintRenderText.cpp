// Text drawing of PrintRenderService: font and alignment from the text object,
// page-number placeholders, and the rectangle layout, upright or rotated.

#include "render/service/PrintRenderService.h"

#include "GlobalData.h"
#include "PrintObject/PrintObjects.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Lines without wrapping are laid out on this width, so that none breaks.
const qreal kUnlimitedWidth = 16777216;
const QChar kLengthVariantSeparator(0x9C);

// The object's alignment bits and the Qt flags each sets; 0x80 sets every vertical flag.
int QtAlignment(unsigned int nAlign)
{
    int nFlags = 0;
    if (nAlign & 0x01) nFlags |= Qt::AlignLeft;
    if (nAlign & 0x02) nFlags |= Qt::AlignHCenter;
    if (nAlign & 0x04) nFlags |= Qt::AlignRight;
    if (nAlign & 0x08) nFlags |= Qt::AlignJustify;
    if (nAlign & 0x10) nFlags |= Qt::AlignTop;
    if (nAlign & 0x20) nFlags |= Qt::AlignVCenter;
    if (nAlign & 0x40) nFlags |= Qt::AlignBottom;
    if (nAlign & 0x80) nFlags |= Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter | Qt::AlignBaseline;
    return nFlags;
}

// The layout flags the option asks for, with a horizontal alignment resolved
// for the text direction.
int ResolveFlags(const QTextOption& option)
{
    int tf = static_cast<int>(option.alignment());
    if (option.wrapMode() != QTextOption::NoWrap)
        tf |= Qt::TextWordWrap;
    if (option.tabStopDistance() >= 0 || !option.tabs().isEmpty())
        tf |= Qt::TextExpandTabs;
    if (option.flags() & QTextOption::IncludeTrailingSpaces)
        tf |= Qt::TextIncludeTrailingSpaces;
    if (!(tf & Qt::AlignHorizontal_Mask))
        tf |= Qt::AlignLeft;
    if (option.textDirection() == Qt::RightToLeft && (tf & (Qt::AlignLeft | Qt::AlignRight))
        && !((tf & Qt::AlignLeft) && (tf & Qt::AlignRight)))
        tf ^= Qt::AlignLeft | Qt::AlignRight;
    return tf;
}

// Carriage returns become spaces and line feeds line separators; tabs stay only
// when they are expanded.
QStringList PreparedVariants(const QString& strText, int tf)
{
    const auto special = [](QChar ch) {
        return ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t')
               || ch == kLengthVariantSeparator;
    };
    // Most texts are one plain line: shared, not copied.
    if (std::none_of(strText.begin(), strText.end(), special))
        return {strText};
    QString strPrepared = strText;
    for (QChar& ch : strPrepared) {
        if (ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
        else if (ch == QLatin1Char('\n'))
            ch = QChar::LineSeparator;
        else if (ch == QLatin1Char('\t') && !(tf & Qt::TextExpandTabs))
            ch = QLatin1Char(' ');
    }
    return strPrepared.split(kLengthVariantSeparator);
}

// The option of a layout of one text variant; the alignment is applied by
// offsets when drawing, so the layout itself only keeps justification.
QTextOption LayoutOption(const QTextOption& textOption, int tf, QTextOption::WrapMode emWrap)
{
    QTextOption option = textOption;
    option.setAlignment((tf & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    option.setWrapMode(emWrap);
    if (!(tf & Qt::TextWordWrap))
        option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    return option;
}

void PrepareLayout(QTextLayout& layout, const QTextOption& textOption, int tf, QTextOption::WrapMode emWrap)
{
    layout.setTextOption(LayoutOption(textOption, tf, emWrap));
    layout.setCacheEnabled(true);
}

// What of the option a cached layout depends on.
void KeyLayoutOption(TextLayoutCache::Key& key, const QTextOption& option)
{
    key.nAlignment = static_cast<int>(option.alignment());
    key.nWrapMode = option.wrapMode();
    key.nOptionFlags = static_cast<int>(option.flags());
    key.dTabStopDistance = option.tabStopDistance();
    key.tabArray = option.tabArray();
    key.nTextDirection = option.textDirection();
    key.bDesignMetrics = option.useDesignMetrics();
}

// Places the lines one below the other, each on a whole pixel and followed by
// the extra line spacing (the last one too). With a stop height, no line is
// made once the block reaches it. Returns the block's height.
qreal PlaceLines(QTextLayout& layout, qreal dLineWidth, qreal dLeading, int nLineSpacing, qreal dStopHeight,
                 qreal& dWidth)
{
    qreal dHeight = -dLeading;
    dWidth = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(dLineWidth);
        const qreal y = qCeil(dHeight + dLeading);
        line.setPosition(QPointF(0, y));
        dHeight = y + qMax<qreal>(0, line.height()) + nLineSpacing;
        dWidth = qMax(dWidth, line.naturalTextWidth());
        if (dStopHeight >= 0 && dHeight >= dStopHeight)
            break;
    }
    layout.endLayout();
    return dHeight;
}

// Where a block of the given size starts along one axis: at the start, the
// end or the centre of the free space, by the alignment flags of that axis.
qreal AlignedOffset(int tf, qreal dFree, int nFarFlag, int nCentreFlag)
{
    if (tf & nFarFlag)
        return dFree;
    if (tf & nCentreFlag)
        return dFree / 2;
    return 0;
}

QString ReplacePageNumbers(QString strText, int nPage, int nPages)
{
    // Every placeholder has an at sign; most texts have none.
    if (!strText.contains(QLatin1Char('@')))
        return strText;
    const QString strPage = QString::number(StartPageNo + nPage - 1);
    const QString strPages = QString::number(StartPageNo + nPages - 1);
    strText.replace(QStringLiteral("[@Page]"), strPage);
    strText.replace(QStringLiteral("[@Pages]"), strPages);
    strText.replace(QStringLiteral("@PageNO"), strPage);
    strText.replace(QStringLiteral("@PageCount"), strPages);
    return strText;
}

}  // namespace

// On a page the clip is the page's rectangle: the text's part of it is set
// and the page's set back, which costs the device much less than saving and
// restoring the painter's whole state around each text that overflows.
void PrintRenderService::BeginTextClip(QPainter& painter, const QRectF& rect)
{
    if (m_pageClip) {
        painter.setClipRect(QRectF(*m_pageClip).intersected(rect), Qt::ReplaceClip);
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
}

void PrintRenderService::EndTextClip(QPainter& painter)
{
    if (m_pageClip)
        painter.setClipRect(*m_pageClip, Qt::ReplaceClip);
    else
        painter.restore();
}

void PrintRenderService::DrawText(QPainter& painter, VXPrintObject* pObject)
{
    const auto* pText = static_cast<TextObject*>(pObject);
    m_pPainting->NoteFontFamily(pText->getFontName());

    const QFont& font = m_textFonts.Of(painter.font(), *pText);
    // The layouts carry the font; the painter's stays the base of the next
    // text. Text is filled with the pen's colour and takes nothing else of
    // it, so only the colour changes: the painter then leaves the device
    // alone when the next line or text asks for the pen it has.
    const QColor color = IntToQColor(static_cast<int>(pText->getForeColor()));
    if (!m_bLearningPage && (painter.pen().color() != color || painter.pen().style() == Qt::NoPen)) {
        QPen pen = painter.pen();
        pen.setColor(color);
        if (pen.style() == Qt::NoPen)
            pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
    }

    const unsigned int nAlign = pText->getAlign();
    QTextOption option(Qt::Alignment(QtAlignment(nAlign)));
    option.setWrapMode((nAlign & 0x08) || pText->getMultiRow() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                                  : QTextOption::NoWrap);

    const int nLeft = static_cast<int>(pageLeftMargins + pText->getLeft());
    const int nTop = static_cast<int>(pageTopMargins + pText->getTop());
    const int nWidth = static_cast<int>(pText->getWidth());
    const int nHeight = static_cast<int>(pText->getHeight());
    const QRectF rect(nLeft + pText->getMarginLeft(), nTop + pText->getMarginTop(),
                      nWidth - pText->getMarginLeft() - pText->getMarginRight(),
                      nHeight - pText->getMarginTop() - pText->getMarginbottom());

    QString strText = ReplacePageNumbers(pText->getText(), paintingPage, pageCount);
    if (!pText->getMultiRow()) {
        strText.remove(QStringLiteral("\r\n"));
        strText.remove(QLatin1Char('\n'));
    }
    const float fAngle = pText->getTextAngle();
    if (static_cast<int>(fAngle) != 0) {
        // Rotated lines move the origin and may clip: both end with the text.
        if (!m_bLearningPage)
            painter.save();
        LayOutTurnedText(font, rect, option, strText, painter, pText->getLineSpacing(), fAngle);
        if (!m_bLearningPage)
            painter.restore();
    } else {
        LayOutText(font, rect, option, strText, painter, pText->getLineSpacing());
    }
}

void PrintRenderService::LayOutText(const QFont& font, const QRectF& rect, const QTextOption& option,
                                    const QString& strText, QPainter& painter, int nLineSpacing)
{
    if (strText.isEmpty())
        return;
    const int tf = ResolveFlags(option);
    QPaintDevice* pDevice = painter.device();
    const bool bWrap = tf & Qt::TextWordWrap;
    const qreal dLineWidth = bWrap ? qMax<qreal>(0, rect.width()) : kUnlimitedWidth;
    TextLayoutCache::Key key(font);
    key.pDevice = pDevice;
    key.dLineWidth = dLineWidth;
    key.dStopHeight = rect.height();
    key.nLineSpacing = nLineSpacing;
    const QTextOption layoutOption = LayoutOption(option, tf, bWrap ? option.wrapMode() : QTextOption::NoWrap);
    KeyLayoutOption(key, layoutOption);

    const QStringList variants = PreparedVariants(strText, tf);
    for (int v = 0; v < variants.size(); ++v) {
        key.strText = variants.at(v);
        const TextLayoutCache::Block& block = m_textLayouts.Get(key, pDevice, [&](TextLayoutCache::Block& fresh) {
            fresh.layout.setTextOption(layoutOption);
            fresh.layout.setCacheEnabled(true);
            fresh.dHeight = PlaceLines(fresh.layout, dLineWidth, m_textLayouts.Leading(font, pDevice), nLineSpacing,
                                       rect.height(), fresh.dWidth);
            m_pPainting->TextLaidOut(fresh.layout);
        });
        const QTextLayout& layout = block.layout;
        const qreal dWidth = block.dWidth;
        const qreal dHeight = block.dHeight;

        const qreal dOffsetY = AlignedOffset(tf, rect.height() - dHeight, Qt::AlignBottom, Qt::AlignVCenter);
        const qreal dOffsetX = AlignedOffset(tf, rect.width() - dWidth, Qt::AlignRight, Qt::AlignHCenter);
        const QRectF bounds(rect.x() + dOffsetX, rect.y() + dOffsetY, dWidth, dHeight);
        const bool bFits = dWidth <= rect.width() && dHeight <= rect.height();
        if (!bFits && v + 1 < variants.size())
            continue;
        if (m_bLearningPage)
            return;

        const bool bClip = !rect.contains(bounds);
        if (bClip)
            BeginTextClip(painter, rect);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Left-to-right text has no leading space of its own to subtract.
            const qreal dLineOffset =
                AlignedOffset(tf, rect.width() - line.horizontalAdvance(), Qt::AlignRight, Qt::AlignHCenter);
            line.draw(&painter, QPointF(rect.x() + dLineOffset, rect.y() + dOffsetY));
        }
        if (bClip)
            EndTextClip(painter);
        return;
    }
}

void PrintRenderService::LayOutTurnedText(const QFont& font, const QRectF& rect, const QTextOption& option,
                                          const QString& strText, QPainter& painter, int nLineSpacing, float fAngle)
{
    if (strText.isEmpty())
        return;
    const int tf = ResolveFlags(option);
    const QFontMetricsF metrics(font, painter.device());
    const bool bWrap = tf & Qt::TextWordWrap;
    const float fTheta = std::fabs(fAngle) * 3.1415926f / 180;
    const float fSin = std::sin(fTheta);
    const float fCos = std::cos(fTheta);
    const float fTan = std::tan(fTheta);
    qreal dLineWidth = kUnlimitedWidth;
    if (bWrap || (tf & Qt::TextJustificationForced)) {
        const float fWidth = static_cast<float>(rect.height()) / fSin - static_cast<float>(metrics.height()) / fTan;
        dLineWidth = fWidth > 0 ? fWidth : 0;
    }
    // The first length variant whose block fits the rectangle, else the last.
    const QStringList variants = PreparedVariants(strText, tf);
    std::unique_ptr<QTextLayout> pLayout;
    qreal dWidth = 0;
    qreal dHeight = 0;
    for (const QString& strVariant : variants) {
        pLayout = std::make_unique<QTextLayout>(strVariant, font, painter.device());
        PrepareLayout(*pLayout, option, tf, QTextOption::WrapAnywhere);
        dHeight = PlaceLines(*pLayout, dLineWidth, metrics.leading(), nLineSpacing, -1, dWidth);
        m_pPainting->TextLaidOut(*pLayout);
        if (dWidth <= rect.width() && dHeight <= rect.height())
            break;
    }
    if (m_bLearningPage)
        return;
    if (option.wrapMode() == QTextOption::NoWrap)
        painter.setClipRect(rect, Qt::IntersectClip);
    const QTextLayout& layout = *pLayout;

    const int n = layout.lineCount();
    const float D = static_cast<float>(rect.height()) / fTan;
    const float W = static_cast<float>(rect.width()) - D;
    const QTransform savedTransform = painter.worldTransform();
    for (int i = 0; i < n; ++i) {
        const QTextLine line = layout.lineAt(i);
        const float h = static_cast<float>(line.height());
        const float v = static_cast<float>(line.horizontalAdvance());
        const float P = h / fSin;
        const float Q = fCos * h / fTan;
        const float fSpare = static_cast<float>(dLineWidth) - v;
        float X = 0;
        float Y = 0;
        if (tf & Qt::AlignLeft) {
            Y = bWrap ? (fAngle < 0 ? n * P - Q : 0) : P - Q;
        } else if (tf & Qt::AlignRight) {
            X = bWrap ? fSpare : 0;
            Y = bWrap && fAngle > 0 ? W - n * P + 2 * Q : Q + W;
        } else if (tf & Qt::AlignHCenter) {
            X = bWrap ? fSpare / 2 : 0;
            if (!bWrap)
                Y = (2 * Q + W) / 2;
            else
                Y = fAngle < 0 ? (W - n * P) / 2 + n * P : (W - n * P + 2 * Q) / 2;
        }
        const QPointF origin = fAngle < 0
                                   ? QPointF(rect.x() - i * P + Y, rect.y())
                                   : QPointF(rect.x() + i * P + Y,
                                             rect.y() + rect.height()
                                                 - std::sin((90 - std::fabs(fAngle)) * 3.1415926f / 180) * h);
        painter.translate(origin);
        painter.rotate(-fAngle);
        line.draw(&painter, QPointF(X, 0));
        painter.setWorldTransform(savedTransform);
    }
}
