#pragma once
// The shared driver of the layout benchmarks: writes a template and a data set,
// runs the report engine on them to its ending event (or on through the
// transformer and the renderer into a PDF file) and prints the figures.
//
//   bench_NAME        10,000 and 100,000 rows, each run three times in a
//                     process of its own; prints every run, the medians and
//                     the ratio of the median total times
//   bench_NAME N      one run of N rows in this process
//
// A run into a PDF file exports each time on one thread and as the print
// client does (on the threads the renderer chooses), each run in a process of
// its own (so also with N), and prints both exports side by side: the
// client's total split into layout and export, and the export's speed-up over
// one thread, at each number of rows. Its ratio and aims are of the client's
// way.
//   bench_NAME --million
//                     100,000 rows three times and 1,000,000 rows once (a run
//                     into a PDF file: both ways), each run in a process of
//                     its own, and how time and memory grow between them

#include <QByteArray>
#include <functional>

struct LayoutBenchmark
{
    const char* szName = "";            // for messages
    QByteArray templateXml;             // the .vxr template
    std::function<QByteArray(int nRows)> makeData;   // the JSON data set of nRows rows
    int nCellsPerRecord = 0;            // text cells a detail record makes
    double dWantedSeconds = 0;          // the aim for 100,000 rows; 0: none
    long lWantedMB = 0;                 // the aim for the peak at 100,000 rows; 0: none
    bool bToPdf = false;   // end with every page painted into a PDF file (both ways), not with the layout
};

int RunLayoutBenchmark(int argc, char* argv[], const LayoutBenchmark& benchmark);
