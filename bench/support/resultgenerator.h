#pragma once
// Result XML of a given size for the result pipeline benchmark.

#include <QString>

namespace ResultBench {

struct ResultShape
{
    int rows = 10000;        // body rows of the first sheet
    int columns = 20;
    int sheets = 3;          // the further sheets hold a tenth of the rows each
    int mergeEvery = 7;      // a region of 3 rows x 4 columns starts every that many rows
    int imageEvery = 50;     // a picture cell in column 1 every that many rows
    QString imagePath;       // address of the pictures, relative to the host path
};

// A result with a page header holding a diagonal header cell, body rows of
// texts, numbers and progress bars (column 2), merged regions and pictures,
// and a page footer, on every sheet.
QString GenerateResult(const ResultShape& shape);

}  // namespace ResultBench
