#pragma once
// Runs reportdump over a fixture template and data set and reads its output
// back, so that the layout tests compare pages, not text by eye.

#include <QList>
#include <QString>
#include <QStringList>

namespace LayoutTest {

// One page object line of reportdump: depth (children are one deeper),
// kind, rectangle in twips and text.
struct DumpLine
{
    int nDepth = 0;
    QString strKind;
    double x = 0, y = 0, w = 0, h = 0;
    QString strText;
};

struct DumpPage
{
    QList<DumpLine> lines;

    // Texts of the cells of the nth detail column ("col") of the page table.
    QStringList ColumnCells(int nColumn) const;
    // Lines of the cells of that column.
    QList<DumpLine> ColumnCellLines(int nColumn) const;
    // Texts of the page's own objects (outside the page table).
    QStringList TopLevelTexts() const;
    // The y of the last top-level adjustment before the top-level object
    // with the text; -1 when there is no such object.
    double TopLevelAdjustBefore(const QString& strText) const;
};

struct DumpResult
{
    QList<DumpPage> pages;
    QStringList events;   // "NewPageComplete 1", "FirstPageComplete 1 \"\"", ...
    int nEndCode = -1;
};

// Runs reportdump --events on fixtures/layout/<template> and <data>; false
// with the reason when it did not run or its output could not be read.
bool RunReportDump(const QString& strTemplate, const QString& strData, DumpResult& result, QString& strError);

// "prefix<first>" .. "prefix<last>".
QStringList Range(const QString& strPrefix, int nFirst, int nLast);

}  // namespace LayoutTest
