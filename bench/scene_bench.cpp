// Draws the scenes of a content folder with the software device, headless, exactly as the saver's
// frame does (without presenting), and prints milliseconds per frame (median, 95th percentile)
// for each scene and for a scene change (all six seconds, and the second half, which draws both
// scenes): the drawing thread's CPU time, which other work on a shared machine barely moves, and
// the wall time beside it. Each back-buffer size is drawn as a screen of that size shows the saver,
// in a process of its own: with the stored fit (the wide view, bars or crop) and the pictures the
// saver chooses for that size, which it names ("large pictures: 34 of 34"). Each scene and the
// change also say the share of the tiles the software device drew again, the rest kept from the
// frame before: what a window is then given to copy.
// Usage: vesperglen_scene_bench [data folder, default <program folder>/share/vesperglen/Data]
//                               [frames per scene, default 150]
//                               [--sizes WxH,WxH,...  default 800x600,1920x1080,3840x2160]
//                               [--fit fit|fill|wide: as the registry value "fit"; default the
//                                saver's: the wide view where the content has wide backgrounds]
//                               [--kernels portable|sse2|avx2|avx512, default the fastest that runs]
//                               [--light off|cycle|sun: the light, as the saver's option; the
//                                sun's follows VESPERGLEN_WALL_CLOCK; default steady]
//                               [--draw-everything: shade pixels a later opaque draw covers too,
//                                and draw every tile of every frame, not only those that changed]
//                               [--threads N: the software device draws every frame by N bands,
//                                one thread each; default one for small frames, else every core]
//                               [--frame-gap MS: sleep before each frame, as a saver paced to
//                                the display does (14 at 60 Hz); the caches are then colder]
//                               [--device gl: draw with the OpenGL device, then the same with the
//                                software device beside it; per frame also the saver thread's CPU
//                                from /proc/self/task/<tid>/stat, what the driver's other threads
//                                took, the OpenGL calls made and the bytes uploaded]
#include <windows.h>
#include <d3d8.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_driver.h"
#include "app/screen_state.h"
#include "bench/bench_device.h"
#include "core/app_state.h"
#include "core/frame_clock.h"
#include "core/random.h"
#include "core/settings.h"
#include "draw/texture_manager.h"
#include "hints.h"
#include "math/scalar.h"
#include "platform/d3d8/device_choice.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/soft/pixel_spans.h"
#include "platform/d3d8/soft/software_device.h"
#include "render/device.h"
#include "render/drawing_space.h"
#include "render/render_states.h"
#include "scene/levels.h"
#include "scene/scene_schedule.h"

namespace {

struct FrameTime {
  double cpu, wall;
};

// CPU time in clock ticks from a /proc stat line (utime + stime, fields 14 and 15).
long long StatTicks(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return 0;
  char line[1024] = "";
  size_t length = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  line[length] = '\0';
  const char* at = std::strrchr(line, ')');  // the name may hold spaces
  long long utime = 0, stime = 0;
  if (at == nullptr || std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2) {
    return 0;
  }
  return utime + stime;
}

// The saver thread's own CPU and that of every other thread of the process (a driver's
// rasterizer threads, which a GPU replaces), in milliseconds.
struct ProcessCpu {
  double own, others;
};

ProcessCpu ReadProcessCpu() {
  const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
  const long long own = StatTicks("/proc/self/task/" + std::to_string(long(syscall(SYS_gettid))) + "/stat");
  const long long all = StatTicks("/proc/self/stat");
  return {double(own) * msPerTick, double(all - own) * msPerTick};
}

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// Microseconds to sleep before each frame: a saver paced to the display draws each frame after a
// pause in which other work takes the caches, which costs it more than frames drawn back to back.
int frameGapUs = 0;

bool onGl = false;

FrameTime MeasureFrame() {
  if (frameGapUs > 0) usleep(useconds_t(frameGapUs));
  auto start = std::chrono::steady_clock::now();
  double cpuStart = ThreadCpuMs();
  BeginDeviceScene();
  sceneState.Frame();
  EndDeviceScene();
  // The OpenGL device's work is done when its driver has drawn the frame; a saver presents here.
  if (onGl) GlDeviceFinish(device);
  double cpu = ThreadCpuMs() - cpuStart;
  return {cpu, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()};
}

double Percentile(std::vector<double> values, size_t percent) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// What a run of frames cost beyond the times: the /proc figures and the OpenGL counters.
struct RunStart {
  ProcessCpu cpu;
  GlDeviceCounters counters;
  uint64_t tilesRedrawn, tiles;
};

RunStart StartRun() {
  RunStart start{ReadProcessCpu(), onGl ? GlDeviceCountersOf(device) : GlDeviceCounters{}, 0, 0};
  if (!onGl) SoftwareDeviceTilesRedrawn(device, &start.tilesRedrawn, &start.tiles);
  return start;
}

// `start` null: the frames were not measured as one run, so only their times are reported.
void Report(const char* name, const std::vector<FrameTime>& times, const RunStart* start) {
  std::vector<double> cpu, wall;
  for (const FrameTime& t : times) {
    cpu.push_back(t.cpu);
    wall.push_back(t.wall);
  }
  std::printf("%-26s cpu median %6.2f ms  p95 %6.2f ms   wall median %6.2f ms  p95 %6.2f ms  (%zu frames)\n",
              name, Percentile(cpu, 50), Percentile(cpu, 95), Percentile(wall, 50), Percentile(wall, 95),
              times.size());
  if (start == nullptr) return;
  const double frames = double(times.size());
  const ProcessCpu end = ReadProcessCpu();
  std::printf("%-26s /proc: saver thread %6.2f ms, other threads %6.2f ms per frame", "", (end.own - start->cpu.own) / frames,
              (end.others - start->cpu.others) / frames);
  if (onGl) {
    const GlDeviceCounters c = GlDeviceCountersOf(device);
    std::printf(";  %5.0f GL calls, %7.0f texture bytes, %6.0f vertex bytes per frame",
                double(c.calls - start->counters.calls) / frames,
                double(c.textureBytes - start->counters.textureBytes) / frames,
                double(c.vertexBytes - start->counters.vertexBytes) / frames);
  }
  std::printf("\n");
  if (onGl) return;
  uint64_t redrawn, tiles;
  SoftwareDeviceTilesRedrawn(device, &redrawn, &tiles);
  // What a window is given to copy is what was drawn again.
  std::printf("%-26s tiles redrawn %5.1f%% (the share of the pixels presented)\n", "",
              tiles > start->tiles ? 100.0 * double(redrawn - start->tilesRedrawn) / double(tiles - start->tiles) : 0.0);
}

std::string DefaultDataFolder(const char* program) {
  std::string path = program;
  size_t slash = path.rfind('/');
  path = slash == std::string::npos ? "." : path.substr(0, slash);
  return path + "/share/vesperglen/Data";
}

struct Size {
  int width, height;
};

// "800x600,1440x1080" into sizes; false when a part is no size.
bool ParseSizes(const char* text, std::vector<Size>* sizes) {
  sizes->clear();
  for (const char* p = text; *p;) {
    int width = 0, height = 0, used = 0;
    if (std::sscanf(p, "%dx%d%n", &width, &height, &used) != 2 || width < 1 || height < 1) return false;
    sizes->push_back({width, height});
    p += used;
    if (*p == ',') ++p;
  }
  return !sizes->empty();
}

bool ParseKernels(const char* name, SpanKernelSet* set) {
  static const char* const kNames[] = {"portable", "sse2", "avx2", "avx512"};
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(name, kNames[i]) == 0) {
      *set = SpanKernelSet(i);
      return true;
    }
  }
  return false;
}

const char* KernelName(SpanKernelSet set) {
  static const char* const kNames[] = {"portable", "SSE2", "AVX2", "AVX-512"};
  return kNames[int(set)];
}

Size currentSize = {800, 600};
bool sizesGiven = false;

// The saver asks for a back buffer of the screen's own size, as here.
bool UseBackBuffer(const Size& size) {
  currentSize = size;
  return UseBenchBackBuffer(size.width, size.height);
}

bool drawEverything = false;
uint8_t lightMode = 0;  // settings.dayCycle: steady light unless --light says otherwise
std::string startFolder;
const char* fitValue = "";

// The fit, the drawing space and the pictures the saver takes on a screen of this size.
void ChoosePicturesAsTheSaver() {
  bool wideContent = SceneOffersWideView();
  fitMode = FitModeNamed(fitValue, wideContent);
  UseBackBuffer(currentSize);
  UpdateDrawingSpace();
  largePictures = LargePicturesFor(drawingSpace);
}

void SayPictures() {
  int large = textureManager.LargeCount(), all = textureManager.count;
  std::printf("%s, drawing space %.0f x %.0f units, %.2f pixels a unit; large pictures: %d of %d\n",
              fitMode == FitMode::kWide ? "wide view" : fitMode == FitMode::kFill ? "fill" : "fit", drawingSpace.width,
              drawingSpace.height, drawingSpace.pixelsPerUnit, large, all);
}

// Several sizes: each in a process of its own, since the pictures loaded depend on the size.
int RunEachSizeApart(const std::vector<Size>& sizes, int argc, char** argv) {
  for (const Size& size : sizes) {
    std::fflush(stdout);
    std::string one = std::to_string(size.width) + "x" + std::to_string(size.height);
    std::vector<char*> arguments;
    for (int i = 0; i < argc; i++) {
      bool sizeValue = i > 0 && std::strcmp(argv[i - 1], "--sizes") == 0;
      arguments.push_back(sizeValue ? const_cast<char*>(one.c_str()) : argv[i]);
    }
    if (!sizesGiven) {
      arguments.push_back(const_cast<char*>("--sizes"));
      arguments.push_back(const_cast<char*>(one.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
      execv("/proc/self/exe", arguments.data());
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  return 0;
}

void RunSize(const Size& size, int frames) {
  SayPictures();
  if (onGl) {
    std::printf("OpenGL device, %d x %d, %d frames of 20 ms per scene\n", size.width, size.height, frames);
  } else {
    std::printf("software device, %d x %d, %d frames of 20 ms per scene, %s kernels, %s\n", size.width,
                size.height, frames, KernelName(spanKernelSet),
                drawEverything ? "every pixel shaded" : "covered pixels skipped");
  }
  std::vector<FrameTime> all;
  for (int scene = 0; scene < SceneCount(); scene++) {
    settings.startScene = scene;
    nextScene = scene;
    ResetSceneSchedule();
    StartFirstScene();
    sceneOnShow.changeInterval = 1e9f;
    // The first frames of a scene upload its pictures; the figures are of the frames after.
    for (int i = 0; i < 2; i++) MeasureFrame();
    if (scene == 0 && !onGl) {
      std::printf("drawn by %d thread%s (the cpu figures are the calling thread's; wall is the frame's time)\n",
                  SoftwareDeviceDrawThreads(device), SoftwareDeviceDrawThreads(device) == 1 ? "" : "s");
    }
    const RunStart start = StartRun();
    std::vector<FrameTime> times;
    for (int i = 0; i < frames; i++) times.push_back(MeasureFrame());
    all.insert(all.end(), times.begin(), times.end());
    Report(("scene " + std::to_string(scene)).c_str(), times, &start);
  }
  Report("all scenes", all, nullptr);
  // A whole change: 6 s of frames, the second half drawing both scenes.
  sceneOnShow.changeInterval = 0.0f;
  std::vector<FrameTime> change, secondHalf;
  const RunStart changeStart = StartRun();
  for (int i = 0; i < 300; i++) {
    FrameTime time = MeasureFrame();
    change.push_back(time);
    if (sceneChange.countdown > 0.0f && sceneChange.countdown <= kSceneChangeTime / 2.0f) secondHalf.push_back(time);
  }
  Report("scene change, whole", change, &changeStart);
  if (!secondHalf.empty()) Report("scene change, second half", secondHalf, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> positional;
  std::vector<Size> sizes = {{800, 600}, {1920, 1080}, {3840, 2160}};
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s [data folder] [frames per scene] [--sizes WxH,...]\n"
                  "       [--kernels portable|sse2|avx2|avx512] [--draw-everything] [--frame-gap MS]\n"
                  "       [--device gl|software] [--threads N] [--fit fit|fill|wide] [--light off|cycle|sun]\n"
                  "prints CPU and wall ms per frame (median, p95) of every scene, all scenes and a scene\n"
                  "change (whole, and its second half), for each back-buffer size; --frame-gap sleeps before\n"
                  "each frame as a saver paced to the display does (14 at 60 Hz); --device gl draws with the\n"
                  "OpenGL device (headless, through EGL), then the same with the software device beside it,\n"
                  "and adds the saver thread's and the other threads' CPU from /proc, the OpenGL calls and\n"
                  "the bytes uploaded per frame; --threads N draws every software frame by N bands of rows,\n"
                  "one thread each (default: one thread below a million pixels, else every core)\n",
                  argv[0]);
      return 0;
    }
    if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
      sizesGiven = true;
      if (!ParseSizes(argv[++i], &sizes)) {
        std::fprintf(stderr, "sizes are WxH,WxH,...\n");
        return 1;
      }
    } else if (std::strcmp(argv[i], "--fit") == 0 && i + 1 < argc) {
      fitValue = argv[++i];
    } else if (std::strcmp(argv[i], "--frame-gap") == 0 && i + 1 < argc) {
      frameGapUs = std::max(0, int(std::atof(argv[++i]) * 1000.0));
    } else if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      if (std::strcmp(name, "gl") != 0 && std::strcmp(name, "software") != 0) {
        std::fprintf(stderr, "devices are gl and software\n");
        return 1;
      }
      onGl = std::strcmp(name, "gl") == 0;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      SoftwareDeviceSetDrawThreads(std::max(1, std::atoi(argv[++i])));
    } else if (std::strcmp(argv[i], "--light") == 0 && i + 1 < argc) {
      const char* name = argv[++i];
      lightMode = std::strcmp(name, "cycle") == 0 ? 1 : std::strcmp(name, "sun") == 0 ? kLightFollowsSun : 0;
    } else if (std::strcmp(argv[i], "--draw-everything") == 0) {
      drawEverything = true;
      SoftwareDeviceSkipUnchangedPixels(false);
    } else if (std::strcmp(argv[i], "--kernels") == 0 && i + 1 < argc) {
      if (!ParseKernels(argv[++i], &spanKernelSet) || !SpanKernelSetRuns(spanKernelSet)) {
        std::fprintf(stderr, "no such kernel set on this machine: %s\n", argv[i]);
        return 1;
      }
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (sizes.size() > 1) return RunEachSizeApart(sizes, argc, argv);
  std::string folder = positional.size() > 0 ? positional[0] : DefaultDataFolder(argv[0]);
  int frames = positional.size() > 1 ? std::max(10, std::atoi(positional[1])) : 150;
  startFolder = std::filesystem::current_path().string();
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "no content folder %s (build the content target)\n", folder.c_str());
    return 1;
  }
  Direct3DForceDevice(onGl ? "gl" : "software");
  BuildSqrtTable();
  windowWidth = 800;
  windowHeight = 600;
  prefer32Bit = true;
  if (!InitDevice(nullptr)) return 1;
  if (onGl && std::strcmp(Direct3DDeviceName(device), "gl") != 0) {
    std::printf("no OpenGL device here (OpenGL 3.3 through EGL): its figures are left out\n");
    sizes.clear();
  }
  SeedRandom(1);
  extendedSettings.sceneCount = kMaxScenes;
  settings.dayCycle = lightMode;
  settings.showTime = 0;
  frameDelta = 20.0f;
  bool loaded = false;
  for (const Size& size : sizes) {
    if (!UseBackBuffer(size)) {
      std::fprintf(stderr, "the device takes no %d x %d back buffer\n", size.width, size.height);
      continue;
    }
    // Managed textures outlive a reset, so the content loads once.
    if (!loaded) {
      ChoosePicturesAsTheSaver();
      LoadSceneData();
    }
    loaded = true;
    RunSize(size, frames);
  }
  ReleaseDevice();
  if (!onGl) return 0;
  // The software device's figures beside them, from a process of its own (the content loads
  // into one device per process).
  std::fflush(stdout);
  std::vector<char*> arguments;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "gl") == 0 && i > 0 && std::strcmp(argv[i - 1], "--device") == 0) {
      arguments.push_back(const_cast<char*>("software"));
    } else {
      arguments.push_back(argv[i]);
    }
  }
  arguments.push_back(nullptr);
  if (chdir(startFolder.c_str()) != 0) return 1;
  execv("/proc/self/exe", arguments.data());
  std::perror("software run");
  return 1;
}
