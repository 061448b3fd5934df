/*
 * Splits the text of a region into lines and draws them for the diagonal header painters. The two
 * triangle methods take the line height, derive how many lines to allow, let splitStringInLines
 * cut the text and stack the pieces so that the last one rests on the bottom edge. Text past the
 * allowed count is dropped.
 */
#include "CBiasPainter.h"

#include <QFontMetrics>
#include <QPainter>

#include <climits>
#include <cmath>
#include <cstdlib>

std::unique_ptr<std::vector<std::wstring>> CBiasPainterHelper::splitStringInLines(
    QPainter& painter, QString& strText, int nMaxLines, int nWidthBudget, int nWidthStep)
{
    // Pieces are cut at line feeds only; the painter and the width budget are
    // part of the interface but measure nothing.
    Q_UNUSED(painter)
    Q_UNUSED(nWidthBudget)
    Q_UNUSED(nWidthStep)
    if (strText.isEmpty())
        return nullptr;
    auto pPieces = std::make_unique<std::vector<std::wstring>>();
    const std::wstring strWide = strText.toStdWString();
    size_t nStart = 0;
    // A text that ends in a line feed yields no extra empty piece, and a limit of 0 or less yields
    // an empty list rather than null.
    while (static_cast<int>(pPieces->size()) < nMaxLines && nStart < strWide.size()) {
        const size_t nFeed = strWide.find(L'\n', nStart);
        const size_t nEnd = nFeed == std::wstring::npos ? strWide.size() : nFeed + 1;
        pPieces->push_back(strWide.substr(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    return pPieces;
}

int CBiasPainterHelper::truncate(double dValue)
{
    // Casting NaN or a value outside the int range would be undefined behaviour, so these cases
    // are caught first.
    if (std::isnan(dValue) || dValue >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (dValue <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(dValue);
}

int CBiasPainterHelper::lineHeight(QPainter& painter)
{
    return painter.fontMetrics().height();
}

void CBiasPainterHelper::drawPiece(QPainter& painter, int nLeft, int nTop, int nWidth, int nHeight,
                                   const std::wstring& strPiece)
{
    painter.drawText(QRect(nLeft, nTop, nWidth, nHeight), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdWString(strPiece));
}

void CPaintFontHelper::paintLeftBottomFont(QPainter& painter, QPoint p1, QPoint p2, QPoint p3, QString& strText)
{
    const int nLh = CBiasPainterHelper::lineHeight(painter);
    const int nDy = p2.y() - p1.y();
    // The added 1 admits a line that fits only in part: 99 / 15 + 1 allows 7, where
    // paintRightBottomFont allows 6.
    const int nCap = nLh == 0 ? nDy + 1 : nDy / nLh + 1;
    auto pPieces = CBiasPainterHelper::splitStringInLines(painter, strText, nCap, p3.x() - p1.x(), 0);
    if (!pPieces)
        return;
    const int nCount = static_cast<int>(pPieces->size());
    for (int k = nCount - 1; k >= 0; --k)
        CBiasPainterHelper::drawPiece(painter, p1.x() + 2, p2.y() - (nCount - k) * nLh - 2, p3.x(), p3.y(),
                                      (*pPieces)[k]);
}

void CPaintFontHelper::paintRightBottomFont(QPainter& painter, QPoint p1, QPoint p2, QPoint p3, QString& strText)
{
    const int nLh = CBiasPainterHelper::lineHeight(painter);
    const int nDy = p2.y() - p1.y();
    const int nDx = p2.x() - p3.x();
    const int nCap = nLh == 0 ? nDy : nDy / nLh;
    auto pPieces = CBiasPainterHelper::splitStringInLines(painter, strText, nCap, nDx, 0);
    if (!pPieces || pPieces->empty())
        return;
    // A flat triangle has no lines (cap 0), so the slope is only taken here.
    const int nOff = CBiasPainterHelper::truncate(static_cast<double>(nDx) / std::abs(nDy) * nLh);
    const int nCount = static_cast<int>(pPieces->size());
    // The left start follows the sloping side: with nOff 30, line height 15 and 3 pieces, the
    // first starts 92 right of p3 and 47 above p2, the last 32 right and 17 above.
    for (int k = 0; k < nCount; ++k)
        CBiasPainterHelper::drawPiece(painter, p3.x() + (nCount - k) * nOff + 2, p2.y() - (nCount - k) * nLh - 2,
                                      p2.x(), p3.y(), (*pPieces)[k]);
}
