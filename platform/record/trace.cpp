// The start-up trace (VESPERGLEN_TRACE=1): one line on stderr per loading step, with the time
// since the process started and the Unix time, so a script can measure from its own exec.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "hints.h"

#include "record.h"

namespace {

const auto processStart = std::chrono::steady_clock::now();

bool TraceWanted() {
  static const bool wanted = HintFlag("VESPERGLEN_TRACE");
  return wanted;
}

}  // namespace

void RecordLoadingStep(const char* step) {
  if (!TraceWanted()) return;
  using namespace std::chrono;
  double sinceStart = duration<double, std::milli>(steady_clock::now() - processStart).count();
  double unixTime = duration<double>(system_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "vesperglen trace: %8.1f ms %.6f %s\n", sinceStart, unixTime, step);
}
