// The frame counter that checks and benchmarks read: the count, the frames shown when the window
// last went out of sight or back, and the outputs, written into the file the environment names.
#include <gtest/gtest.h>

#include <string>

#include "platform/record/frame_count.h"
#include "support/temp_files.h"

TEST(FrameCount, TheFileHoldsTheCountTheFramesAtTheLastSeenChangeAndTheOutputs) {
  TempDir dir;
  const std::string file = dir.File("frames");
  ScopedEnv named("VESPERGLEN_FRAME_COUNT", file.c_str());
  FrameCountSeen(true);
  const unsigned start = FramesShown();
  FrameCountShown();
  FrameCountShown();
  FrameCountSeen(false);
  const std::string unseenLine = "window unseen after " + std::to_string(start + 2) + " frames\n";
  EXPECT_EQ(ReadTextFile(file), std::to_string(start + 2) + "\n" + unseenLine) << "written at once on the change";

  // The gate asks at every present: asking again is no new change and keeps its figure.
  FrameCountShown();
  FrameCountSeen(false);
  const FrameCountOutput outputs[] = {{1920, 1080, 1920, 1080, false}, {2560, 1440, 1280, 720, true}};
  FrameCountOutputs(outputs, 2);
  FrameCountEnd();
  EXPECT_EQ(ReadTextFile(file), std::to_string(start + 3) + "\n" + unseenLine +
                                    "output 1920x1080 pixels, 1920x1080 logical\n"
                                    "output 2560x1440 pixels, 1280x720 logical, drawn by the GPU device\n");
  FrameCountOutputs(nullptr, 0);
}
