// The pager's look-up tables against the plain scans they replace: the cell
// index (a row's cell by column, the origin covering a position) and the
// column table (a sheet's column by index).

#include "result/CExcelRptSheet.h"
#include "result/paging/VogCellIndex.h"
#include "result/paging/VogColumnLookup.h"

#include <QtTest>

#include <memory>

namespace {

// One stored cell: column, row span, column span.
struct CellSpec
{
    // Columns count from 1. Test rows also use 0 as input: as a span it marks a cell lying under a
    // merged region, and as a column it tests a cell no look-up may find.
    long long col;
    long long spanRows;
    long long spanCols;
};
using RowSpec = QVector<CellSpec>;

std::unique_ptr<CExcelRptSection> MakeSection(const QVector<RowSpec>& rows)
{
    auto section = std::make_unique<CExcelRptSection>();
    section->SetRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        auto* row = new CExcelRptRow;
        row->SetRow(r + 1);
        for (const CellSpec& spec : rows[r]) {
            auto* cell = new CExcelRptCell;
            cell->SetCol(spec.col);
            cell->setRow(r + 1);
            cell->SetSpanRows(spec.spanRows);
            cell->SetSpanCols(spec.spanCols);
            // Appended in the order listed, not placed by column, so a test row can hold its
            // columns out of order or twice.
            row->GetCells()->append(cell);
        }
        section->GetRows()->Add(row);
    }
    return section;
}

// The rules spelt out as scans: the first cell of a column in its row; the
// first origin in row, then column order whose region (clipped to the
// section's rows and widest row) holds the position without starting there.
const CExcelRptCellBase1* ScanCell(const CExcelRptSection& section, long long row, long long col)
{
    // Rows count from 1 while the container counts from 0. The range check must come before at(),
    // which may not be called with an index out of range.
    if (row < 1 || row > section.GetRows()->size() || col < 1)
        return nullptr;
    return section.GetRows()->at(static_cast<int>(row - 1))->GetCell(col);
}

const CExcelRptCellBase1* ScanOrigin(const CExcelRptSection& section, long long row, long long col)
{
    const CExcelRptRows& rows = *section.GetRows();
    // The width is the highest column number stored, not a count of cells: a row holding only
    // columns 1 and 4 makes it 4.
    long long width = 0;
    for (const CExcelRptRow* r : rows) {
        for (const CExcelRptCellBase1* c : *r->GetCells())
            width = std::max(width, c->GetCol());
    }
    for (long long r = 1; r <= rows.size(); ++r) {
        // Walks column numbers instead of the stored order, so a row listing column 3 before
        // column 1 still offers the origin in column 1 first.
        for (long long c = 1; c <= width; ++c) {
            const CExcelRptCellBase1* origin = ScanCell(section, r, c);
            // Spans below 1 open no region, and a cell of one row and one column has no position
            // to cover besides its own.
            if (!origin || origin->GetSpanRows() < 1 || origin->GetSpanCols() < 1 ||
                (origin->GetSpanRows() == 1 && origin->GetSpanCols() == 1))
                continue;
            // A cell at row 1, column 2 spanning 1000000 both ways, in two rows of width 3, ends
            // at min(1000000, 2) = 2 and min(1000001, 3) = 3.
            const long long lastRow = std::min(r + origin->GetSpanRows() - 1, static_cast<long long>(rows.size()));
            const long long lastCol = std::min(c + origin->GetSpanCols() - 1, width);
            // Leaves out the region's own start. That start can still be covered by an earlier
            // region, which the scan has then already returned.
            if (row >= r && row <= lastRow && col >= c && col <= lastCol && (row != r || col != c))
                return origin;
        }
    }
    return nullptr;
}

}  // namespace

// Qt needs these types registered to store them in a test data column. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CellSpec)
Q_DECLARE_METATYPE(RowSpec)

class TestPagingIndexes : public QObject
{
    Q_OBJECT

private slots:
    void cellIndexMatchesScans_data();
    void cellIndexMatchesScans();
    void columnLookupMatchesScan_data();
    void columnLookupMatchesScan();
};

void TestPagingIndexes::cellIndexMatchesScans_data()
{
    QTest::addColumn<QVector<RowSpec>>("rows");
    const RowSpec plain{{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}};
    QTest::newRow("plain rows") << QVector<RowSpec>{plain, plain, plain};
    QTest::newRow("region inside")
        << QVector<RowSpec>{{{1, 1, 1}, {2, 2, 2}, {3, 0, 0}, {4, 1, 1}}, {{1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {4, 1, 1}}, plain};
    QTest::newRow("cells out of column order")
        << QVector<RowSpec>{{{3, 1, 1}, {1, 2, 3}, {2, 0, 0}}, {{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, plain};
    // The first cell of column 2 spans two rows and columns and the second spans one, so picking
    // the wrong one also changes which positions are covered.
    QTest::newRow("a column twice in a row: the first wins")
        << QVector<RowSpec>{{{1, 1, 1}, {2, 2, 2}, {2, 1, 1}, {3, 0, 0}}, {{1, 1, 1}, {2, 0, 0}, {3, 0, 0}}};
    // The origin at row 2, column 2 reaches rows 2 to 4 and columns 2 to 4, so it covers positions
    // where no cell is stored, even in the empty last row.
    QTest::newRow("missing columns") << QVector<RowSpec>{{{1, 1, 1}, {4, 1, 1}}, {{2, 3, 3}}, {{1, 1, 1}}, {}};
    QTest::newRow("overlapping regions: the earlier origin wins")
        << QVector<RowSpec>{{{1, 3, 3}, {2, 0, 0}, {3, 0, 0}}, {{1, 0, 0}, {2, 2, 2}, {3, 0, 0}}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    QTest::newRow("spans past the section are clipped")
        << QVector<RowSpec>{{{1, 1, 1}, {2, 1000000, 1000000}}, {{1, 1, 1}, {2, 0, 0}, {3, 0, 0}}};
    QTest::newRow("column zero and negative spans")
        << QVector<RowSpec>{{{0, 2, 2}, {1, -1, 2}, {2, 1, 1}}, {{1, 1, 1}, {2, 1, 1}}};
}

void TestPagingIndexes::cellIndexMatchesScans()
{
    QFETCH(QVector<RowSpec>, rows);
    const std::unique_ptr<CExcelRptSection> section = MakeSection(rows);
    const VogCellIndex index(section.get());
    // Starts below 1 and runs past the last row and the highest stored column, 4, so positions
    // outside the section are compared too.
    for (long long r = -1; r <= rows.size() + 1; ++r) {
        for (long long c = -1; c <= 6; ++c) {
            const QByteArray where = QStringLiteral("row %1, column %2").arg(r).arg(c).toUtf8();
            // Compares pointers, so a different cell with equal content fails. That is what tells
            // the two cells of a doubled column apart.
            QVERIFY2(index.Cell(r, c) == ScanCell(*section, r, c), where.constData());
            const VogCellIndex::Origin* origin = index.CoveringOrigin(r, c);
            const CExcelRptCellBase1* expected = ScanOrigin(*section, r, c);
            QVERIFY2((origin ? origin->cell : nullptr) == expected, where.constData());
            if (origin) {
                // The row and column kept with an origin must lead back to the same cell.
                QVERIFY2(ScanCell(*section, origin->row, origin->col) == origin->cell, where.constData());
            }
        }
    }
}

void TestPagingIndexes::columnLookupMatchesScan_data()
{
    QTest::addColumn<QVector<long long>>("indexes");
    QTest::newRow("in order") << QVector<long long>{1, 2, 3, 4};
    QTest::newRow("out of order") << QVector<long long>{3, 1, 4, 2};
    QTest::newRow("an index twice: the first wins") << QVector<long long>{1, 2, 2, 3};
    QTest::newRow("zero and negative") << QVector<long long>{0, -2, 1, 2};
    QTest::newRow("far beyond the count") << QVector<long long>{1, 2, 5000, 5000, 70000};
    QTest::newRow("no columns") << QVector<long long>{};
}

void TestPagingIndexes::columnLookupMatchesScan()
{
    QFETCH(QVector<long long>, indexes);
    CExcelRptSheet sheet(nullptr);
    for (long long index : indexes) {
        auto* col = new CExcelRptCol;
        col->SetIndex(index);
        sheet.GetCols()->append(col);
    }
    const VogColumnLookup lookup(sheet);
    // Mixes indexes that exist in some data rows with gaps between them, such as 4999 and 5001
    // around the doubled 5000. GetCol gives the expected answer for hits and misses alike.
    for (int index : {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 1028, 1029, 4999, 5000, 5001, 70000}) {
        const QByteArray where = QByteArray::number(index);
        QVERIFY2(lookup.At(index) == sheet.GetCol(index), where.constData());
    }
}

QTEST_GUILESS_MAIN(TestPagingIndexes)
#include "tst_pagingindexes.moc"
