// Grouped layout benchmark: the grouped report of support/groupedreport.h run
// by the engine to its ending event. Prints the time to the first page, the
// total time, the pages made, pages per second and the peak resident memory.
//
//   bench_groups              N = 10,000 and 100,000 (three runs each)
//   bench_groups 50000        one run of N rows

#include "support/groupedreport.h"
#include "support/layoutbench.h"

int main(int argc, char* argv[])
{
    return RunLayoutBenchmark(argc, argv, {"bench_groups", GroupedReport::Template(), GroupedReport::DataSet, 6, 2.0, 0});
}
