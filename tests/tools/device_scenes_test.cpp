// Whole recorded runs of the default scenes, one across a scene change, drawn by the software
// device and by the OpenGL device at 800 x 600 and at 1440 x 1080: every captured frame must
// differ by at most 1.0 of 255 on average. Large frames of the software device drawn by bands on
// several threads must be those of one thread, and frames that keep unchanged tiles those of
// drawing everything. The saver runs as a user would run it, headless, with
// OpenGL through EGL without a display; the test is skipped where there is no OpenGL.
#if defined(VG_CONTENT_TOOL) && defined(VG_PROGRAM)
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated_content.h"

namespace fs = std::filesystem;

namespace {

// 400 ms a frame brings the first change (after 30 s) at frame 75; it lasts 6 s, 15 frames.
constexpr int kFrames = 95;
constexpr int kCaptureEvery = 5;
constexpr double kMostMeanDifference = 1.0;

struct Run {
  fs::path frames;
  std::string log;
  int status;
};

// `settings`: more variables for the run, each followed by a space.
// `options`: more command-line options, each followed by a space.
Run Record(const fs::path& content, const fs::path& out, const char* deviceName, const char* size,
           const std::string& settings = "VESPERGLEN_FRAME_MS=400 VESPERGLEN_FRAMES=" + std::to_string(kFrames) +
                                         " VESPERGLEN_CAPTURE_EVERY=" + std::to_string(kCaptureEvery) + " ",
           const std::string& options = "") {
  fs::remove_all(out);
  fs::create_directories(out);
  const fs::path user = out / "user.reg";
  std::ofstream(user) << "REGEDIT4\r\n";
  std::string command = "cd \"" + out.string() + "\" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy" +
                        " VESPERGLEN_MACHINE_REGISTRY=\"" + (content / "registry.reg").string() + "\"" +
                        " VESPERGLEN_REGISTRY=\"" + user.string() + "\" VESPERGLEN_DEVICE=" + deviceName + " " +
                        settings + "VESPERGLEN_CAPTURE=frames" +
                        (size ? std::string(" VESPERGLEN_SIZE=") + size : std::string()) + " \"" VG_PROGRAM
                        "\" -v --scene-time 0 --no-music --no-sounds " + options + "/s > run.log 2>&1";
  Run run{out / "frames", "", std::system(command.c_str())};
  std::ifstream log(out / "run.log");
  run.log.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  return run;
}

struct Difference {
  double mean = 0;
  int largest = 0;
  long over16 = 0;  // pixels with a channel more than 16 apart
};

bool Compare(const fs::path& a, const fs::path& b, Difference* difference) {
  int wa, ha, wb, hb, n;
  unsigned char* pa = stbi_load(a.c_str(), &wa, &ha, &n, 3);
  unsigned char* pb = stbi_load(b.c_str(), &wb, &hb, &n, 3);
  bool same = pa && pb && wa == wb && ha == hb;
  if (same) {
    long total = 0;
    const size_t count = size_t(wa) * size_t(ha);
    for (size_t i = 0; i < count; ++i) {
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        int d = std::abs(int(pa[i * 3 + c]) - int(pb[i * 3 + c]));
        total += d;
        most = std::max(most, d);
      }
      difference->largest = std::max(difference->largest, most);
      difference->over16 += most > 16;
    }
    difference->mean = double(total) / double(count * 3);
  }
  stbi_image_free(pa);
  stbi_image_free(pb);
  return same;
}

void CompareRuns(const char* size) {
  fs::path content = GeneratedContent();
  ASSERT_FALSE(content.empty()) << "the generator failed";
  const fs::path root = fs::path(VG_CONTENT_TEST_DIR) / "device_scenes" / (size ? size : "800x600");
  Run soft = Record(content, root / "software", "software", size);
  ASSERT_EQ(soft.status, 0) << soft.log;
  Run gl = Record(content, root / "gl", "gl", size);
  ASSERT_EQ(gl.status, 0) << gl.log;
  if (gl.log.find("Drawing with the OpenGL device") == std::string::npos) {
    GTEST_SKIP() << "no OpenGL 3.3 through EGL on this machine: " << gl.log;
  }
  int frames = 0;
  Difference worst;
  for (int number = 0; number < kFrames; number += kCaptureEvery) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", number);
    Difference d;
    ASSERT_TRUE(Compare(soft.frames / name, gl.frames / name, &d)) << name << " missing or of another size";
    EXPECT_LE(d.mean, kMostMeanDifference) << name << " at " << (size ? size : "800x600");
    std::printf("%s %s: mean difference %.3f, largest %d, %ld pixels more than 16 apart\n", size ? size : "800x600",
                name, d.mean, d.largest, d.over16);
    worst.mean = std::max(worst.mean, d.mean);
    worst.largest = std::max(worst.largest, d.largest);
    worst.over16 = std::max(worst.over16, d.over16);
    ++frames;
  }
  EXPECT_EQ(frames, kFrames / kCaptureEvery + (kFrames % kCaptureEvery ? 1 : 0));
  std::printf("%s, %d frames: largest mean difference %.3f, largest pixel difference %d, at most %ld pixels "
              "more than 16 apart\n",
              size ? size : "800x600", frames, worst.mean, worst.largest, worst.over16);
}

TEST(DeviceScenes, OpenGLDrawsTheRecordedScenesAsTheSoftwareDeviceAt800x600) { CompareRuns(nullptr); }

TEST(DeviceScenes, OpenGLDrawsTheRecordedScenesAsTheSoftwareDeviceAt1440x1080) { CompareRuns("1440x1080"); }

// A second a frame brings the change after frame 30; frame 35 draws both scenes.
constexpr int kBandedFrames = 36;
constexpr int kBandedCaptureEvery = 7;

bool SameFile(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  return fa && fb && std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                                std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

// Large frames drawn by bands of rows on several threads are those of one thread, byte for byte,
// over a scene and a scene change, at a height that leaves a short last band.
TEST(DeviceScenes, BandsOnSeveralThreadsDrawTheFramesOfOneThread) {
  fs::path content = GeneratedContent();
  ASSERT_FALSE(content.empty()) << "the generator failed";
  for (const char* size : {"1920x1087"}) {
    const fs::path root = fs::path(VG_CONTENT_TEST_DIR) / "device_bands" / size;
    const std::string frames = "VESPERGLEN_FRAME_MS=1000 VESPERGLEN_FRAMES=" + std::to_string(kBandedFrames) +
                               " VESPERGLEN_CAPTURE_EVERY=" + std::to_string(kBandedCaptureEvery) + " ";
    const auto one = Record(content, root / "one", "software", size, frames + "VESPERGLEN_THREADS=1 ");
    ASSERT_EQ(one.status, 0) << one.log;
    const auto three = Record(content, root / "three", "software", size, frames + "VESPERGLEN_THREADS=3 ");
    ASSERT_EQ(three.status, 0) << three.log;
    for (int number = 0; number < kBandedFrames; number += kBandedCaptureEvery) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%06d.png", number);
      ASSERT_TRUE(fs::exists(one.frames / name)) << name;
      Difference d;
      EXPECT_TRUE(SameFile(one.frames / name, three.frames / name) ||
                  (Compare(one.frames / name, three.frames / name, &d) && d.largest == 0))
          << size << " " << name << ": mean difference " << d.mean << ", largest " << d.largest;
    }
  }
}

// Frames redrawn only where their clears and draws changed are those of drawing everything, byte
// for byte, over whole recorded runs: a scene and a change in steady light, the 20-second cycle,
// the sun near sunset (a time zone of a place, or the light would cycle), and a large frame drawn by bands on several threads.
struct KeptTilesRun {
  const char* name;
  const char* size;
  const char* light;
  int frameMs, frames, captureEvery;
};

void CompareWithDrawingEverything(const KeptTilesRun& run) {
  fs::path content = GeneratedContent();
  ASSERT_FALSE(content.empty()) << "the generator failed";
  const fs::path root = fs::path(VG_CONTENT_TEST_DIR) / "kept_tiles" / run.name;
  std::string settings = "VESPERGLEN_FRAME_MS=" + std::to_string(run.frameMs) +
                         " VESPERGLEN_FRAMES=" + std::to_string(run.frames) +
                         " VESPERGLEN_CAPTURE_EVERY=" + std::to_string(run.captureEvery) +
                         " TZ=Europe/Berlin VESPERGLEN_WALL_CLOCK='2026-06-21 21:25' ";
  const std::string light = std::string("--light ") + run.light + " ";
  // Tiles kept at every size, 800 x 600 included, where the saver itself draws them all.
  const auto kept = Record(content, root / "kept", "software", run.size, settings + "VESPERGLEN_DRAW_EVERYTHING=0 ", light);
  ASSERT_EQ(kept.status, 0) << kept.log;
  EXPECT_EQ(kept.log.find("stands for no place"), std::string::npos) << kept.log;
  const auto all = Record(content, root / "all", "software", run.size, settings + "VESPERGLEN_DRAW_EVERYTHING=1 ", light);
  ASSERT_EQ(all.status, 0) << all.log;
  int compared = 0;
  for (int number = 0; number < run.frames; number += run.captureEvery) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", number);
    ASSERT_TRUE(fs::exists(kept.frames / name)) << name;
    EXPECT_TRUE(SameFile(kept.frames / name, all.frames / name)) << run.name << " " << name;
    ++compared;
  }
  EXPECT_GE(compared, 6);
}

TEST(DeviceScenes, KeptTilesDrawTheFramesOfDrawingEverythingInSteadyLightAndAChange) {
  // 400 ms a frame: the change comes at frame 75 and ends at frame 90.
  CompareWithDrawingEverything({"steady", nullptr, "off", 400, 95, 8});
}

TEST(DeviceScenes, KeptTilesDrawTheFramesOfDrawingEverythingInTheLightCycle) {
  CompareWithDrawingEverything({"cycle", nullptr, "cycle", 400, 60, 6});
}

TEST(DeviceScenes, KeptTilesDrawTheFramesOfDrawingEverythingInTheSunsLight) {
  CompareWithDrawingEverything({"sun", nullptr, "sun", 400, 60, 6});
}

TEST(DeviceScenes, KeptTilesDrawTheFramesOfDrawingEverythingOnALargeScreenByBands) {
  // A second a frame: the change after frame 30; a height that leaves part tiles at the bottom.
  CompareWithDrawingEverything({"large", "1900x1087", "cycle", 1000, 36, 7});
}

}  // namespace
#endif
