#pragma once
// The grouped report of the benchmarks: a template with two group levels (10
// regions of 100 cities each, about 1,000 groups), four aggregates in the group
// footers and two in the page footer, over rows of 10 fields.

#include <QByteArray>

namespace GroupedReport {

QByteArray Template();
// The JSON data set of nRows rows, sorted neither by region nor by city.
QByteArray DataSet(int nRows);

}  // namespace GroupedReport
