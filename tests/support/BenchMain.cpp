// The main of every benchmark program: Google Benchmark's, then the end of
// what the run kept and of the QApplication, before main returns.
#include <benchmark/benchmark.h>

#include "tests/support/BenchApp.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  endBenchRun();
  return 0;
}
