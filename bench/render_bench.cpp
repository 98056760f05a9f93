// Renders fixed workloads with the software device, headless, through the system's own quad
// layer, and prints milliseconds per frame (median, 95th percentile, CPU) and megapixels per
// second, then the cost of an output's copy of another size. Usage: vesperglen_bench [frames per workload, default 200] [part of a workload name]
#include <windows.h>
#include <d3d8.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/bench_device.h"
#include "core/app_state.h"
#include "draw/quads.h"
#include "platform/winsys/frame_pixels.h"
#include "render/device.h"
#include "render/render_states.h"

namespace {

// Makes a size x size A8R8G8B8 managed texture with one level. Colours come from a seed advanced
// by a linear congruential step per texel. With softEdges, alpha falls from 255 at the centre to 0
// at the edge midpoints and beyond. For size 128 at x 96, y 64: dx 64, dy 0, d = 4096*255/16384 =
// 63, so alpha is 192.
IDirect3DTexture8* MakeTexture(int size, bool softEdges, uint32_t seed) {
  IDirect3DTexture8* texture = nullptr;
  device->CreateTexture(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  for (int y = 0; y < size; ++y) {
    // Rows are found through Pitch, since a locked row may be longer than size * 4 bytes.
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < size; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t alpha = 255;
      if (softEdges) {
        int dx = 2 * x - size, dy = 2 * y - size;
        int d = (dx * dx + dy * dy) * 255 / (size * size);
        alpha = uint32_t(std::max(0, 255 - d));
      }
      // Alpha goes in the top byte, and the seed's upper 24 bits make the colour.
      row[x] = (alpha << 24) | (seed >> 8 & 0x00FFFFFF);
    }
  }
  texture->UnlockRect(0);
  return texture;
}

// Sets up an orthographic 800 x 600 view with the camera moved to z 50. Culling is off so quads of
// either winding draw, and depth writes are off.
void FrameSetup() {
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  Matrix4 view;
  view.PreTranslate(0.0f, 0.0f, 50.0f);
  SetWorldTransform(nullptr);
  SetViewTransform(&view);
  SetOrthoProjection(800.0f, 600.0f, 1.0f, 100.0f);
  SetDeviceRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DisableState(1);
  SetDeviceRenderState(D3DRS_ALPHAREF, 1);
}

// pixelsPerFrame is the pixel count used for Mpixel/s; draw is called once a frame with the
// frame's index.
struct Workload {
  const char* name;
  double pixelsPerFrame;
  void (*draw)(int frame);
};

// Created in main before any workload runs and released at its end.
IDirect3DTexture8* background;
IDirect3DTexture8* sprite;
IDirect3DTexture8* puff;
const FloatRect kWhole(0.0f, 0.0f, 1.0f, 1.0f);

void OpaquePointQuad(int) {
  device->SetTexture(0, background);
  DisableState(4);
  DisableState(5);
  DisableState(7);
  // u 0.78125 = 800/1024 and v 0.5859375 = 600/1024, so the 1024 background maps one texel to each
  // pixel of the 800 x 600 screen.
  DrawScreenRect(0, 0, 800, 600, 0, 0, 0.78125f, 0.5859375f, Color());
}

void BlendedLinearQuad(int frame) {
  device->SetTexture(0, sprite);
  EnableState(4);
  SetBlendMode(0);
  EnableState(5);
  EnableState(7);
  // Stretches the 128 sprite over the whole screen. The u range moves by 0.001 a frame, so the
  // texels sampled change from frame to frame.
  DrawScreenRect(0, 0, 800, 600, frame * 0.001f, 0, 1 + frame * 0.001f, 1, Color(uint8_t(255), 255, 255, 200));
}

void RotatedSprites(int frame) {
  device->SetTexture(0, sprite);
  EnableState(4);
  SetBlendMode(0);
  EnableState(5);
  EnableState(7);
  for (int i = 0; i < 200; ++i) {
    // Positions are spread by multiples taken modulo the screen's extent. For i 20: 740 % 700 =
    // 40, so x is -310.
    float x = float((i * 37) % 700 - 350), y = float((i * 53) % 500 - 250);
    DrawSprite(x, y, Vector2(x, y), float(i * 7 + frame), 128, 128, kWhole, Color(), 0);
  }
}

void AdditivePuffs(int frame) {
  device->SetTexture(0, puff);
  EnableState(4);
  SetBlendMode(1);
  EnableState(5);
  EnableState(7);
  for (int i = 0; i < 50; ++i) {
    // x moves one unit a frame and wraps at 600. h 32 makes each quad 64 x 64, the puff texture's
    // size that main counts as 50 * 64 * 64 pixels.
    float x = float((i * 41 + frame) % 600 - 300), y = float((i * 29) % 400 - 200), h = 32;
    Color c(uint8_t(255), 255, 255, 180);
    DrawQuadColors(Vector3(x - h, y + h, 0), Vector3(x + h, y + h, 0), Vector3(x + h, y - h, 0),
                   Vector3(x - h, y - h, 0), c, c, c, c);
  }
}

// Background, three full-width layers, 30 sprites and 50 puffs.
void TypicalScene(int frame) {
  OpaquePointQuad(frame);
  device->SetTexture(0, sprite);
  EnableState(4);
  SetBlendMode(0);
  EnableState(5);
  EnableState(7);
  for (int layer = 0; layer < 3; ++layer) {
    // The three layers move at 0.002, 0.004 and 0.006 a frame, and each spans two texture widths
    // in u.
    float shift = frame * 0.002f * float(layer + 1);
    DrawScreenRect(0, float(100 + layer * 150), 800, float(300 + layer * 150), shift, 0, shift + 2, 1, Color());
  }
  for (int i = 0; i < 30; ++i) {
    float x = float((i * 97) % 700 - 350), y = float((i * 61) % 500 - 250);
    // This argument cycles through -10 to 9 as frames pass, offset per sprite.
    DrawSprite(x, y, Vector2(x, y - 40), float((frame + i * 13) % 20 - 10), 96, 96, kWhole, Color(), 0);
  }
  AdditivePuffs(frame);
}

// Takes a copy, so sorting leaves the caller's order. The index is clamped to the last element:
// with 200 values, 0.95 gives index 190 and 0.0 gives the fastest.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  return values[index];
}

// Process CPU time, covering every thread of the process.
double CpuMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

void Run(const Workload& w, int frames) {
  std::vector<double> wall;
  // CPU is read across the whole loop and averaged per frame; wall time is kept per frame for the
  // percentiles.
  double cpuStart = CpuMilliseconds();
  for (int frame = 0; frame < frames; ++frame) {
    auto start = std::chrono::steady_clock::now();
    BeginDeviceScene();
    ClearTarget(0);
    FrameSetup();
    w.draw(frame);
    EndDeviceScene();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  double cpu = (CpuMilliseconds() - cpuStart) / frames;
  // Pixels over milliseconds times 1000 is pixels per microsecond, that is Mpixel/s: 480,000
  // pixels at a 4 ms median give 120.
  double median = Percentile(wall, 0.5);
  // The fastest frame shows the device's own speed on a machine shared with other work.
  std::printf("%-36s median %7.3f ms  p95 %7.3f ms  min %7.3f ms  cpu %7.3f ms  %8.1f Mpixel/s\n", w.name, median,
              Percentile(wall, 0.95), Percentile(wall, 0.0), cpu, w.pixelsPerFrame / (median * 1000.0));
}

// The copy an output of another pixel size gets of the frame's picture, both ways of sampling.
void RunOutputCopies(int frames) {
  struct Copy {
    int inWidth, inHeight, outWidth, outHeight;
  };
  PixelLayout plain;
  // These masks give an 8-bit-per-channel RGB layout for the nearest-sample copy.
  PixelLayoutFromMasks(0xFF0000, 0xFF00, 0xFF, &plain);
  // Two downscales and one upscale.
  for (Copy c : {Copy{2400, 1800, 1440, 1080}, Copy{2880, 2160, 1440, 1080}, Copy{1440, 1080, 2400, 1800}}) {
    // The source holds one colour throughout, so the timing does not depend on the picture.
    std::vector<uint32_t> from(size_t(c.inWidth) * size_t(c.inHeight), 0x336699), to(size_t(c.outWidth) * size_t(c.outHeight));
    PixelImage in{reinterpret_cast<uint8_t*>(from.data()), c.inWidth, c.inHeight, c.inWidth * 4, 4};
    PixelImage out{reinterpret_cast<uint8_t*>(to.data()), c.outWidth, c.outHeight, c.outWidth * 4, 4};
    for (bool bilinear : {false, true}) {
      std::vector<double> wall;
      // A quarter of the frame count, at least 5: the default 200 gives 50 copies.
      for (int i = 0; i < std::max(frames / 4, 5); ++i) {
        auto start = std::chrono::steady_clock::now();
        bilinear ? ResampleBilinear(in, out) : ConvertScaled(in, out, plain);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      }
      std::printf("output copy %4dx%-4d -> %4dx%-4d %-9s median %7.3f ms  min %7.3f ms\n", c.inWidth, c.inHeight,
                  c.outWidth, c.outHeight, bilinear ? "bilinear" : "nearest", Percentile(wall, 0.5), Percentile(wall, 0.0));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: %s [frames per workload, default 200] [part of a workload's name]\n"
                "Draws fixed workloads with the software device, headless, and prints milliseconds\n"
                "per frame (median, 95th percentile, fastest, CPU) and megapixels per second.\n",
                argv[0]);
    return 0;
  }
  // A count of 0 or unreadable text becomes 1.
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  windowWidth = 800;
  windowHeight = 600;
  prefer32Bit = true;
  // The back buffer is set to the 800 x 600 window size after the device starts.
  if (!InitDevice(nullptr) || !UseBenchBackBuffer(windowWidth, windowHeight)) return 1;
  background = MakeTexture(1024, false, 1);
  sprite = MakeTexture(128, true, 2);
  puff = MakeTexture(64, true, 3);
  const double full = 800.0 * 600.0;
  const double puffs = 50.0 * 64.0 * 64.0;
  const Workload workloads[] = {
      {"full-screen point opaque quad", full, OpaquePointQuad},
      {"full-screen bilinear blended quad", full, BlendedLinearQuad},
      {"200 rotated 128x128 blended sprites", 200.0 * 128.0 * 128.0, RotatedSprites},
      {"50 additive puffs", puffs, AdditivePuffs},
      {"typical scene", full * 2.0 + 30.0 * 96.0 * 96.0 + puffs, TypicalScene},
  };
  std::printf("software device, 800 x 600 X8R8G8B8, %d frames per workload (clear included)\n", frames);
  // An empty filter matches every name, since strstr finds an empty string in any text.
  const char* only = argc > 2 ? argv[2] : "";
  for (const Workload& w : workloads) {
    if (std::strstr(w.name, only)) Run(w, frames);
  }
  // Here the filter is searched inside "output copy", so only filters such as "copy" or "" run the
  // copies.
  if (std::strstr("output copy", only)) RunOutputCopies(frames);
  // The texture is unbound from the device before the textures are released.
  device->SetTexture(0, nullptr);
  background->Release();
  sprite->Release();
  puff->Release();
  ReleaseDevice();
  return 0;
}
