// The entry of the benchmark binary: the program's services are installed
// as the console program installs them, then Google Benchmark runs.
#include <benchmark/benchmark.h>

#include "tags/TagParser.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  brix::InstallTagLanguage();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
