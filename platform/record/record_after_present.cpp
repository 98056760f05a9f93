// The per-present half of recorded runs: frame capture, the virtual clock's step and the end of a
// bounded run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "capture.h"
#include "hints.h"
#include "record.h"

namespace {

long presentNumber = 0;

// The program moves into its data folder before the first present; a relative capture folder
// means one relative to where the run was started.
std::filesystem::path StartFolder() {
  std::error_code error;
  return std::filesystem::current_path(error);
}
const std::filesystem::path startFolder = StartFolder();

void CaptureIfAsked(IDirect3DDevice8* device, long number) {
  const char* dir = HintText("VESPERGLEN_CAPTURE");
  if (dir == nullptr) return;
  const long long every = HintNumber("VESPERGLEN_CAPTURE_EVERY", 1);
  if (number % every != 0) return;
  std::filesystem::path folder = PathFromRunStart(dir);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06ld.png", number);
  std::filesystem::path path = folder / name;
  if (!CaptureBackBufferPng(device, path.string().c_str())) {
    std::fprintf(stderr, "could not write %s\n", path.string().c_str());
  }
}

}  // namespace

std::string PathFromRunStart(const char* path) {
  return (startFolder / path).string();  // an absolute path replaces the start folder
}

void RecordRestart() { presentNumber = 0; }

// Environment variables are read at every present so that they can be set at any time before it.
void RecordBeforePresent(IDirect3DDevice8* device) { CaptureIfAsked(device, presentNumber); }

void RecordAfterPresent(IDirect3DDevice8*) {
  long number = presentNumber++;
  if (number == 0) RecordLoadingStep("black frame presented");
  if (number == 1) RecordLoadingStep("first scene frame presented");
  VirtualClockAdvance();
  const long long last = HintNumber("VESPERGLEN_FRAMES", -1);
  if (last >= 0 && number == last) PostQuitMessage(0);
}
