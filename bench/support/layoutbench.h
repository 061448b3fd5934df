#pragma once
// The shared driver of the layout benchmarks: writes a template and a data set,
// runs the report engine on them to its ending event (or on through the
// transformer and the renderer into a PDF file) and prints the figures.
//
//   bench_NAME        10,000 and 100,000 rows, each run three times in a
//                     process of its own; prints every run, the medians and
//                     the ratio of the median total times
//   bench_NAME N      one run of N rows in this process

#include <QByteArray>
#include <functional>

struct LayoutBenchmark
{
    const char* szName = "";            // for messages
    QByteArray templateXml;             // the .vxr template
    std::function<QByteArray(int nRows)> makeData;   // the JSON data set of nRows rows
    bool bToPdf = false;   // end with every page painted into a PDF file, not with the layout
};

int RunLayoutBenchmark(int argc, char* argv[], const LayoutBenchmark& benchmark);
