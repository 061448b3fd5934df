// End-to-end benchmark of the template road: the grouped report (two group
// levels, six aggregates, rows of 10 fields) run by the engine, transformed and
// painted by the renderer into a PDF file. The renderer is set up as the print
// client's preview gives it to the export (a current page, the page count, print
// mode), and the PDF is exported once on one thread and once as the client
// exports it, on the threads the renderer chooses. Prints the time to the first
// page (transformed, as the preview would show it), the total time to the
// closed PDF split into the layout and the export, the pages, the PDF size and
// the peak resident memory, both exports side by side with the export's
// speed-up over one thread, and the ratio of the total times of 100,000 and
// 10,000 records.
//
//   bench_endtoend            N = 10,000 and 100,000 (three runs of each export)
//   bench_endtoend 50000      one run of each export of N records
//   bench_endtoend --million  100,000 (three runs) and 1,000,000 records (one
//                             run), each export; how time and memory grow

#include "support/groupedreport.h"
#include "support/layoutbench.h"

int main(int argc, char* argv[])
{
    LayoutBenchmark benchmark{"bench_endtoend", GroupedReport::Template(), GroupedReport::DataSet};
    benchmark.bToPdf = true;
    return RunLayoutBenchmark(argc, argv, benchmark);
}
