#pragma once
// Painters of diagonal header cells: dividing lines from one corner of the
// cell and one text in each region. A painter is made for one cell, asked once
// to paint into the cell's image and deleted; it owns nothing.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QPainter;

class CBiasPainter
{
public:
    virtual ~CBiasPainter() = default;
    virtual void paintLine(QPainter& painter, QRect rect) = 0;
    virtual void paintFont(QPainter& painter, QRect rect) = 0;
    // Lines with the painter's current pen, then the texts in color.
    virtual void paint(QPainter& painter, QRect rect, QColor color) = 0;
    virtual int getLineNumber() = 0;
};

class CAbstractBiasPainter : public CBiasPainter
{
public:
    // Both pointers belong to the caller and outlive the painter.
    CAbstractBiasPainter(int* pDirection, std::vector<QString>* pItems)
        : m_pDirection(pDirection), m_pItems(pItems) {}
    int getLineNumber() override { return static_cast<int>(m_pItems->size()); }

protected:
    // Runs the three steps; a rectangle under two pixels either way gets its
    // lines but no texts, whose placement divides by its size.
    void paintSteps(QPainter& painter, QRect rect, QColor color);
    bool hasItem(int nIndex) const { return nIndex < static_cast<int>(m_pItems->size()); }
    const QString& item(int nIndex) const { return (*m_pItems)[nIndex]; }

    int* m_pDirection;                 // not owned; read by no painter
    std::vector<QString>* m_pItems;    // not owned
};

#define VOG_BIAS_PAINTER(Name)                                                  \
    class Name : public CAbstractBiasPainter                                    \
    {                                                                           \
    public:                                                                     \
        using CAbstractBiasPainter::CAbstractBiasPainter;                       \
        void paintLine(QPainter& painter, QRect rect) override;                 \
        void paintFont(QPainter& painter, QRect rect) override;                 \
        void paint(QPainter& painter, QRect rect, QColor color) override        \
        {                                                                       \
            paintSteps(painter, rect, color);                                   \
        }                                                                       \
    };

VOG_BIAS_PAINTER(CLeftTop1LinePainter)
VOG_BIAS_PAINTER(CLeftTop2LinePainter)
VOG_BIAS_PAINTER(CLeftTopMultLinePainter)
VOG_BIAS_PAINTER(CLeftBottom1LinePainter)
VOG_BIAS_PAINTER(CLeftBottom2LinePainter)
VOG_BIAS_PAINTER(CLeftBottomMultLinePainter)

#undef VOG_BIAS_PAINTER

class CBiasPainterHelper
{
public:
    // The text cut after each line feed into at most nMaxLines pieces; none for
    // an empty text. The width budget cuts nothing: every character counts 0.
    static std::unique_ptr<std::vector<std::wstring>> splitStringInLines(
        QPainter& painter, QString& strText, int nMaxLines, int nWidthBudget, int nWidthStep);
    // v truncated toward zero; beyond the 32-bit range it saturates, so it lies
    // beyond every edge of a cell.
    static int truncate(double dValue);
    static int lineHeight(QPainter& painter);
    static void drawPiece(QPainter& painter, int nLeft, int nTop, int nWidth, int nHeight,
                          const std::wstring& strPiece);
};

class CPaintFontHelper
{
public:
    // Triangle with its right angle at p2, bottom-left: p1 above p2, p3 right of it.
    static void paintLeftBottomFont(QPainter& painter, QPoint p1, QPoint p2, QPoint p3, QString& strText);
    // Triangle with its right angle at p2, bottom-right: p1 above p2, p3 left of it.
    static void paintRightBottomFont(QPainter& painter, QPoint p1, QPoint p2, QPoint p3, QString& strText);
};

// The painter for a diagonal header's direction (0 top-left, 1 bottom-left)
// and item count; null for fewer than two items or another direction.
std::unique_ptr<CBiasPainter> makeBiasPainter(int* pDirection, std::vector<QString>* pItems);
