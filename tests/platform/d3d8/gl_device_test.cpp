// The OpenGL device against the software device: every kind of draw the rasterizer tests cover,
// drawn by both, must cover the same pixels, with colours within a small tolerance. Runs on any
// OpenGL 3.3 through EGL without a display (Mesa's llvmpipe in CI); skipped where there is none.
#include <windows.h>
#include <d3d8.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d8/adapter_controls.h"
#include "platform/d3d8/device_choice.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/soft/software_device.h"
#include "platform/winsys/winsys.h"
#include "hints.h"
#include "support/test_vertices.h"
#include "support/test_device.h"

namespace {

// An untransformed vertex. Its fields are in the order kMeshFormat declares (position, diffuse,
// one coordinate pair), which the vertex buffer layout requires.
struct MeshVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
// With these flags, each vertex is 24 bytes: three floats, a DWORD colour and two floats. The
// stream stride is sizeof(MeshVertex) to match.
constexpr DWORD kMeshFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Colour channels of 8-bit targets may differ by rounding: OpenGL blends and combines the stage
// in floating point, the software device in 8-bit steps, each rounded; both weigh bilinear
// samples in 256ths, one truncating and the other rounding, between texels up to 255 apart.
constexpr int kTolerance = 4;
// A 16-bit target keeps 5 or 6 bits: OpenGL rounds to the nearest step, the software device
// drops the low bits, so a channel may land one step (8 of 255) apart, plus the rounding above.
constexpr int kSixteenBitTolerance = 8 + kTolerance;
// The pixel a draw did not touch: any channel changed means covered.
constexpr D3DCOLOR kBackground = 0xFF102030;

using Drawing = std::function<void(IDirect3DDevice8*)>;

// A picture read back row by row, with width times height pixels, each held as 0x00RRGGBB because
// ReadBack drops alpha.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Both devices get a D24S8 depth buffer, so depth-tested cases compare like with like.
D3DPRESENT_PARAMETERS Parameters(UINT width, UINT height, D3DFORMAT format) {
  return ReadableParameters(width, height, format, D3DFMT_D24S8);
}

// The device is chosen by name and may come back null; SetUp skips the test when the OpenGL one is
// null.
IDirect3DDevice8* MakeDevice(IDirect3D8* direct3D, const char* name, UINT width, UINT height, D3DFORMAT format) {
  return CreateNamedDevice(direct3D, name, Parameters(width, height, format));
}

// Locks the back buffer read-only and copies it into a Picture, widening 16-bit pixels to 8 bits a
// channel and dropping alpha, so both devices' pictures compare channel for channel.
Picture ReadBack(IDirect3DDevice8* device) {
  Picture picture;
  IDirect3DSurface8* surface = nullptr;
  EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  picture.width = int(desc.Width);
  picture.height = int(desc.Height);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // Rows are stepped by Pitch, which may be larger than the width times the bytes per pixel.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p;
      if (desc.Format == D3DFMT_R5G6B5) {
        uint16_t q;
        std::memcpy(&q, row + x * 2, 2);
        uint32_t r = (q >> 11) & 31, g = (q >> 5) & 63, b = q & 31;
        // The top bits are replicated into the low bits, so the full range maps onto 0 to 255. A
        // 5-bit 31 gives 248 | 7 = 255, a 6-bit 63 gives 252 | 3 = 255, and 0 stays 0.
        p = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
      } else {
        std::memcpy(&p, row + x * 4, 4);
      }
      // Alpha is masked off: an X8 target leaves that byte unspecified, and the comparisons use
      // red, green and blue only.
      picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = p & 0xFFFFFF;
    }
  }
  surface->UnlockRect();
  surface->Release();
  return picture;
}

// The largest absolute difference among blue (shift 0), green (8) and red (16); alpha is not
// examined. For example, 0x102030 against 0x122030 gives 2.
int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int s = 0; s <= 16; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return most;
}

// Turns a row-major index into "x,y"; index 70 in a picture 32 wide gives "6,2".
std::string Where(const Picture& p, size_t i) {
  return std::to_string(i % size_t(p.width)) + "," + std::to_string(i / size_t(p.width));
}

// The same covered pixels, and colours within `tolerance`.
void ExpectAlike(const Picture& soft, const Picture& gl, int tolerance, const std::string& name) {
  ASSERT_EQ(soft.width, gl.width) << name;
  ASSERT_EQ(soft.height, gl.height) << name;
  int coverage = 0, colour = 0, largest = 0;
  std::string firstCoverage, firstColour;
  // Compared without alpha, because ReadBack has already stripped it from the pixels.
  const uint32_t background = kBackground & 0xFFFFFF;
  for (size_t i = 0; i < soft.pixels.size(); ++i) {
    const uint32_t a = soft.pixels[i], b = gl.pixels[i];
    const int difference = ChannelDifference(a, b);
    largest = std::max(largest, difference);
    // A pixel counts as covered by one device only when just one side still holds the background
    // and the colours also differ beyond the tolerance. A draw whose colour lands within the
    // tolerance of the background is therefore not reported as a coverage failure.
    if ((a == background) != (b == background) && difference > tolerance) {
      // Only the first failing position is kept for the message; the count still grows for every
      // pixel.
      if (coverage++ == 0) firstCoverage = Where(soft, i);
    } else if (difference > tolerance) {
      if (colour++ == 0) firstColour = Where(soft, i) + " soft " + std::to_string(a) + " gl " + std::to_string(b);
    }
  }
  // EXPECT rather than ASSERT, so a case reports both its coverage and colour counts.
  EXPECT_EQ(coverage, 0) << name << ": pixels covered by one device only, first at " << firstCoverage;
  EXPECT_EQ(colour, 0) << name << ": colours further apart than " << tolerance << " (largest " << largest
                       << "), first at " << firstColour;
}

// Creates a managed texture and fills every level from texel(level, x, y), which returns A8R8G8B8.
// Thirty-two-bit formats store it as is; 16-bit formats keep the top bits of each channel.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, int width, int height, int levels, D3DFORMAT format,
                               const std::function<uint32_t(int level, int x, int y)>& texel) {
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(UINT(width), UINT(height), UINT(levels), 0, format, D3DPOOL_MANAGED, &texture),
            D3D_OK);
  // The loop runs to GetLevelCount because a levels argument of 0 asks for a whole chain.
  for (int level = 0; level < int(texture->GetLevelCount()); ++level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(UINT(level), &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(UINT(level), &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t c = texel(level, int(x), int(y));
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
          std::memcpy(row + x * 4, &c, 4);
          continue;
        }
        uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        uint16_t p;
        // Low bits are dropped, not rounded; for example, red 200 becomes 200 >> 3 = 25. The final
        // branch serves both X1R5G5B5 and A1R5G5B5, writing alpha's top bit in either case.
        if (format == D3DFMT_R5G6B5) p = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        else if (format == D3DFMT_A4R4G4B4) p = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        else p = uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        std::memcpy(row + x * 2, &p, 2);
      }
    }
    texture->UnlockRect(UINT(level));
  }
  return texture;
}

// A texture whose texels all differ from their neighbours, with alpha running across it.
uint32_t Checker(int level, int x, int y) {
  // The level terms shift red and blue, so neighbouring mip levels differ, and a filter that mixes
  // levels changes the colour.
  uint32_t r = uint32_t((x * 37 + y * 11 + level * 90) & 255), g = uint32_t((x * 7 + y * 53) & 255);
  uint32_t b = uint32_t(((x ^ y) * 29 + level * 40) & 255), a = uint32_t((x * 16 + y * 8 + 20) & 255);
  return a << 24 | r << 16 | g << 8 | b;
}

// A sample exactly on a texel's edge may take either texel on either device (the software device's
// coordinates are exact only at some pixels): texture coordinates stay clear of such ties.
constexpr float kOffTexelEdges = 1.0f / 777.0f;

// A screen-space quad drawn as a two-triangle strip in top-left, top-right, bottom-left,
// bottom-right order, with rhw 1. Texture coordinates default to one copy of the texture.
void Rect(IDirect3DDevice8* d, float x0, float y0, float x1, float y1, D3DCOLOR color, float u0 = 0, float v0 = 0,
          float u1 = 1, float v1 = 1, float z = 0.5f) {
  // The same shift at both ends keeps the span of coordinates unchanged and only moves it off
  // texel edges.
  u0 += kOffTexelEdges, u1 += kOffTexelEdges, v0 += kOffTexelEdges, v1 += kOffTexelEdges;
  ScreenVertex v[4] = {{x0, y0, z, 1, color, u0, v0},
                       {x1, y0, z, 1, color, u1, v0},
                       {x0, y1, z, 1, color, u0, v1},
                       {x1, y1, z, 1, color, u1, v1}};
  // The screen format is set on every call because a case may switch formats in between, as the
  // clears and viewports case does.
  d->SetVertexShader(kScreenFormat);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex));
}

// The common start of every case on both devices: no lighting, depth or culling, screen-space
// vertices, and the target cleared to kBackground. States a case sets beyond these are not undone
// here.
void Plain(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetVertexShader(kScreenFormat);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
}

// Draws with a texture made on the device, released afterwards.
void WithTexture(IDirect3DDevice8* d, IDirect3DTexture8* texture, const std::function<void()>& draw) {
  d->SetTexture(0, texture);
  draw();
  d->SetTexture(0, nullptr);
  // The texture is usually made inline in the call, so after unbinding, this release drops the
  // only reference the test holds.
  texture->Release();
}

// One comparison: a name for failure messages, the back buffer's size and format, and the drawing
// run between BeginScene and EndScene on each device.
struct Case {
  const char* name;
  UINT width, height;
  D3DFORMAT format;
  Drawing draw;
};

// One OpenGL device, made at 8 x 8 in SetUp and reset to each case's size, is compared against a
// new software device per case. Without OpenGL the test is skipped.
class GlDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(direct3D, nullptr);
    gl = MakeDevice(direct3D, "gl", 8, 8, D3DFMT_X8R8G8B8);
    // A skip in SetUp leaves gl null, and TearDown's checks allow for that.
    if (gl == nullptr) GTEST_SKIP() << "no OpenGL 3.3 through EGL on this machine (install libegl-mesa0 and libgl1-mesa-dri)";
  }
  void TearDown() override {
    if (gl) {
      EXPECT_EQ(gl->Release(), 0u);
    }
    // Two tests force the back buffer size; setting 0 x 0 here keeps that from reaching later
    // tests.
    AdapterForceBackBufferSize(0, 0);
    if (direct3D) {
      EXPECT_EQ(direct3D->Release(), 0u);
    }
  }

  // Draws `c` with both devices and compares the pictures. The OpenGL device is reset for each
  // case (a reset gives a device's default states and a new back buffer), which saves making an
  // OpenGL context per case.
  void Compare(const Case& c) {
    Picture pictures[2];
    // A new software device per case starts from default states, as the reset OpenGL device does.
    IDirect3DDevice8* soft = MakeDevice(direct3D, "software", c.width, c.height, c.format);
    ASSERT_NE(soft, nullptr);
    D3DPRESENT_PARAMETERS p = Parameters(c.width, c.height, c.format);
    ASSERT_EQ(gl->Reset(&p), D3D_OK) << c.name;
    // The software device draws first and the OpenGL device second, each running the same drawing.
    IDirect3DDevice8* devices[2] = {soft, gl};
    for (int i = 0; i < 2; ++i) {
      IDirect3DDevice8* device = devices[i];
      Plain(device);
      device->BeginScene();
      c.draw(device);
      device->EndScene();
      pictures[i] = ReadBack(device);
      // Bindings left by the case are dropped, so the software device's count can reach zero and
      // the OpenGL device holds nothing into its next reset.
      device->SetTexture(0, nullptr);
      device->SetStreamSource(0, nullptr, 0);
      device->SetIndices(nullptr, 0);
    }
    EXPECT_EQ(soft->Release(), 0u) << c.name;
    // The wider tolerance applies only to R5G6B5 targets.
    const int tolerance = c.format == D3DFMT_R5G6B5 ? kSixteenBitTolerance : kTolerance;
    ExpectAlike(pictures[0], pictures[1], tolerance, c.name);
  }

  void CompareAll(const std::vector<Case>& cases) {
    // An ASSERT that fails inside Compare returns from Compare alone, so the remaining cases still
    // run.
    for (const Case& c : cases) Compare(c);
  }

  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* gl = nullptr;
};

TEST_F(GlDevice, EdgesFollowTheTopLeftRuleOnTheSoftwareDevicesPixels) {
  std::vector<Case> cases;
  cases.push_back({"edges through and between pixel centres", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     // Pixel centres sit at whole coordinates, so these edges pass through
                     // centres. Under the top-left rule, columns 2 to 5 and rows 3 to 4 are
                     // covered.
                     Rect(d, 2, 3, 6, 5, 0xFFFFFFFF);
                     // Edges between centres: the centres at 9, 10, 11 and 12 lie inside, so four
                     // pixels of row 9 are covered.
                     Rect(d, 8.5f, 8.5f, 12.5f, 9.5f, 0xFFFF0000);
                     Rect(d, 13.03f, 14.97f, 20.06f, 21.94f, 0xFF00FF00);  // close to the sixteenths
                     // Edges at quarters and eighths of a pixel.
                     Rect(d, 20.5f, 2.25f, 30.75f, 7.125f, 0xFF0000FF);
                   }});
  cases.push_back({"a fan sharing every inner edge", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     // With additive blending, each fan triangle adds 0x20 to a channel. A pixel
                     // drawn by two triangles along a shared edge shows twice that, and a gap
                     // between them shows the background.
                     d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                     d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                     d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
                     ScreenVertex fan[7] = {{15.3f, 13.6f, 0.5f, 1, 0xFF202020, 0, 0}, {2.2f, 3.7f, 0.5f, 1, 0xFF202020, 0, 0},
                                            {27.5f, 4.0f, 0.5f, 1, 0xFF202020, 0, 0}, {29.25f, 19.5f, 0.5f, 1, 0xFF202020, 0, 0},
                                            {13.0f, 30.0f, 0.5f, 1, 0xFF202020, 0, 0}, {1.5f, 21.0f, 0.5f, 1, 0xFF202020, 0, 0},
                                            {2.2f, 3.7f, 0.5f, 1, 0xFF202020, 0, 0}};
                     // The seventh vertex repeats the second, so the five triangles close the fan
                     // around the centre vertex.
                     d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 5, fan, sizeof(ScreenVertex));
                   }});
  // Coordinates run from -4 to 52 pixels in sixteenths, past every side of the 48 x 48 target, so
  // some triangles are clipped.
  cases.push_back({"random triangles on the sixteenth grid", 48, 48, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                     d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                     d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
                     std::mt19937 random(11);
                     std::uniform_int_distribution<int> coordinate(-4 * 16, 52 * 16);
                     for (int n = 0; n < 60; ++n) {
                       ScreenVertex v[3];
                       for (ScreenVertex& corner : v) {
                         int x = coordinate(random), y = coordinate(random);
                         // Every third triangle is snapped to whole pixels. Integer division
                         // truncates toward zero, so a negative value moves up; -20 becomes -16.
                         if (n % 3 == 0) x = x / 16 * 16, y = y / 16 * 16;
                         // Each triangle adds 4 to every channel it covers, through the additive
                         // blend.
                         corner = ScreenVertex{float(x) / 16.0f, float(y) / 16.0f, 0.5f, 1, 0xFF040404, 0, 0};
                       }
                       d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
                     }
                   }});
  // Each triangle sits in its own 16 x 16 quadrant. Vertices a, b, c turn clockwise on the y-down
  // screen, so D3DCULL_CCW removes the top-left copy and D3DCULL_CW the bottom-right one, leaving
  // only the other two quadrants covered.
  cases.push_back({"cull modes", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     ScreenVertex a{1, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0}, b{15, 1, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                         c{1, 15, 0.5f, 1, 0xFFFFFFFF, 0, 0};
                     ScreenVertex clockwise[3] = {a, b, c}, counter[3] = {a, c, b};
                     d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex));
                     for (ScreenVertex& v : clockwise) v.x += 16;
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex));
                     d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
                     for (ScreenVertex& v : clockwise) v.y += 16;
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex));
                     for (ScreenVertex& v : counter) v.y += 16;
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex));
                   }});
  CompareAll(cases);
}

TEST_F(GlDevice, BlendsAlphaTestsAndStageOperationsGiveTheSameColours) {
  std::vector<Case> cases;
  const D3DBLEND factors[][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},          {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                 {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},      {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                                 {D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR}, {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA},
                                 {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO}, {D3DBLEND_ONE, D3DBLEND_ONE},
                                 {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE}};
  for (const auto& f : factors) {
    cases.push_back({"blend factors", 32, 32, D3DFMT_X8R8G8B8, [f](IDirect3DDevice8* d) {
                       // The ramp gives every pixel a different destination colour for the blend
                       // factors to read.
                       ScreenVertex ramp[4] = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0}, {32, 0, 0.5f, 1, 0xFFFF8000, 0, 0},
                                               {0, 32, 0.5f, 1, 0xFF0080FF, 0, 0}, {32, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
                       d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ramp, sizeof(ScreenVertex));
                       d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                       d->SetRenderState(D3DRS_SRCBLEND, f[0]);
                       d->SetRenderState(D3DRS_DESTBLEND, f[1]);
                       Rect(d, 4, 4, 28, 14, 0x80C06000);
                       Rect(d, 4, 16, 28, 28, 0x30208040);
                       // Reversed subtraction, destination minus source, for the bottom strip from
                       // rows 29 to 31.
                       d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
                       Rect(d, 0, 29, 32, 32, 0x40404040);
                     }});
  }
  const DWORD functions[] = {D3DCMP_LESS, D3DCMP_EQUAL, D3DCMP_GREATEREQUAL, D3DCMP_NOTEQUAL};
  for (DWORD func : functions) {
    cases.push_back({"alpha test", 32, 32, D3DFMT_X8R8G8B8, [func](IDirect3DDevice8* d) {
                       d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
                       d->SetRenderState(D3DRS_ALPHAREF, 128);
                       d->SetRenderState(D3DRS_ALPHAFUNC, func);
                       // Eight stripes 4 pixels wide carry alphas 124 to 131 against a reference
                       // of 128. LESS keeps the first four, EQUAL only the stripe at x 16 to 19,
                       // GREATEREQUAL the last four, and NOTEQUAL all but that one.
                       for (int i = 0; i < 8; ++i) Rect(d, float(i * 4), 0, float(i * 4 + 4), 32, D3DCOLOR(uint32_t(124 + i) << 24 | 0xFFFFFF));
                     }});
  }
  struct Stage {
    DWORD colorOp, colorArg1, colorArg2, alphaOp;
  };
  // Each row gives the colour operation with its two arguments and the alpha operation; the alpha
  // arguments stay texture and diffuse. In the DISABLE row, stage 0 is off and the diffuse colour
  // passes through.
  const Stage stages[] = {{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE},
                          {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2},
                          {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1},
                          {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD},
                          {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE},
                          {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE},
                          {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE},
                          {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1},
                          {D3DTOP_MODULATE, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTOP_MODULATE},
                          {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE}};
  for (const Stage& s : stages) {
    cases.push_back({"texture stage operations", 32, 32, D3DFMT_X8R8G8B8, [s](IDirect3DDevice8* d) {
                       WithTexture(d, MakeTexture(d, 8, 8, 1, D3DFMT_A8R8G8B8, Checker), [&] {
                         // The texture factor is the second argument of the SUBTRACT row.
                         d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80406080);
                         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                         d->SetTextureStageState(0, D3DTSS_COLOROP, s.colorOp);
                         d->SetTextureStageState(0, D3DTSS_COLORARG1, s.colorArg1);
                         d->SetTextureStageState(0, D3DTSS_COLORARG2, s.colorArg2);
                         d->SetTextureStageState(0, D3DTSS_ALPHAOP, s.alphaOp);
                         d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                         d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                         Rect(d, 0, 0, 32, 32, 0xC0A0C040);
                       });
                     }});
  }
  cases.push_back({"gouraud, flat shading and no texture", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     ScreenVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {32, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                                          {0, 32, 0.5f, 1, 0xFF0000FF, 0, 0}};
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex));
                     // Flat shading takes the first vertex's colour, so the second triangle is
                     // 0x808000 throughout.
                     d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
                     ScreenVertex w[3] = {{32, 32, 0.5f, 1, 0xFF808000, 0, 0}, {32, 4, 0.5f, 1, 0xFF00FF00, 0, 0},
                                          {4, 32, 0.5f, 1, 0xFF0000FF, 0, 0}};
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, w, sizeof(ScreenVertex));
                   }});
  CompareAll(cases);
}

TEST_F(GlDevice, FiltersMipLevelsAddressModesAndFormatsSampleAlike) {
  std::vector<Case> cases;
  const DWORD filters[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
  const DWORD mips[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
  for (DWORD filter : filters) {
    for (DWORD mip : mips) {
      cases.push_back({"filters and mip levels", 64, 64, D3DFMT_X8R8G8B8, [filter, mip](IDirect3DDevice8* d) {
                         // A 16 x 16 texture with a full chain of five levels (16 down to 1), so
                         // mip filtering has levels to choose from.
                         WithTexture(d, MakeTexture(d, 16, 16, 0, D3DFMT_A8R8G8B8, Checker), [&] {
                           d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
                           d->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
                           d->SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
                           Rect(d, 0, 0, 40, 40, 0xFFFFFFFF);                    // magnified 2.5 times
                           Rect(d, 40, 0, 52, 12, 0xFFFFFFFF, 0, 0, 1.5f, 1.5f);  // minified 2 times
                           Rect(d, 40, 40, 64, 64, 0xFFFFFFFF, 0, 0, 4, 4);       // minified 2.7 times
                           // Two repeats across 32 pixels give 1 texel per pixel across, but two
                           // repeats across 16 pixels give 2 texels per pixel down; the
                           // coordinates past 1 wrap, the default address mode.
                           Rect(d, 2, 44, 34, 60, 0xFFFFFFFF, 0.1f, 0.2f, 2.1f, 2.2f);
                         });
                       }});
    }
  }
  const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRRORONCE};
  for (DWORD u : modes) {
    for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)}) {
      cases.push_back({"address modes", 48, 48, D3DFMT_X8R8G8B8, [u, filter](IDirect3DDevice8* d) {
                         WithTexture(d, MakeTexture(d, 4, 4, 1, D3DFMT_A8R8G8B8, Checker), [&] {
                           d->SetTextureStageState(0, D3DTSS_ADDRESSU, u);
                           // Only the U mode varies; V always wraps.
                           d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
                           d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
                           d->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
                           // U runs from -1.5 to 2.5 across 48 pixels: four repeats of 4 texels, 3
                           // pixels a texel. The parts outside 0 to 1 show how each mode differs.
                           Rect(d, 0, 0, 48, 48, 0xFFFFFFFF, -1.5f, -1.0f, 2.5f, 2.0f);
                         });
                       }});
    }
  }
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4};
  for (D3DFORMAT format : formats) {
    cases.push_back({"texture formats", 32, 32, D3DFMT_X8R8G8B8, [format](IDirect3DDevice8* d) {
                       // Two levels, 8 x 8 and 4 x 4, each packed into the format under test by
                       // MakeTexture.
                       WithTexture(d, MakeTexture(d, 8, 8, 2, format, Checker), [&] {
                         d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                         // Magnified 4 times, with no mip filter, so level 0 is sampled.
                         Rect(d, 0, 0, 32, 32, 0xFFFFFFFF);
                         // Eight texels over 4 pixels minify the texture twice, so a point mip
                         // filter picks level 1.
                         d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
                         Rect(d, 0, 0, 4, 4, 0xFFFFFFFF);  // the second level
                       });
                     }});
  }
  cases.push_back({"texture transform and coordinate set", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     WithTexture(d, MakeTexture(d, 8, 8, 1, D3DFMT_A8R8G8B8, Checker), [&] {
                       D3DMATRIX m{};
                       // For two coordinates, the third row is the translation: u' = 0.5u - 0.25v
                       // + 0.3 and v' = 0.25u + v - 0.2. Before the off-edge shift, (0, 0) maps to
                       // (0.3, -0.2) and (1, 1) to (0.55, 1.05).
                       m._11 = 0.5f, m._12 = 0.25f, m._21 = -0.25f, m._22 = 1.0f, m._31 = 0.3f, m._32 = -0.2f;
                       m._33 = m._44 = 1.0f;
                       d->SetTransform(D3DTS_TEXTURE0, &m);
                       d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
                       Rect(d, 0, 0, 32, 32, 0xFFFFFFFF);
                     });
                   }});
  CompareAll(cases);
}

TEST_F(GlDevice, SixteenBitTargetsBlendWithWhatTheyHold) {
  std::vector<Case> cases;
  cases.push_back({"16-bit target", 32, 32, D3DFMT_R5G6B5, [](IDirect3DDevice8* d) {
                     ScreenVertex ramp[4] = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0}, {32, 0, 0.5f, 1, 0xFFFF8000, 0, 0},
                                             {0, 32, 0.5f, 1, 0xFF0080FF, 0, 0}, {32, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
                     d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ramp, sizeof(ScreenVertex));
                     d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                     d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                     // Each of the six faint blends reads back the 5- or 6-bit value the target
                     // holds, so rounding differences can build up from one pass to the next.
                     for (int i = 0; i < 6; ++i) Rect(d, 2, 2, 30, 30, 0x20FFFFFF);
                     WithTexture(d, MakeTexture(d, 8, 8, 1, D3DFMT_A8R8G8B8, Checker), [&] { Rect(d, 8, 8, 24, 24, 0xFFFFFFFF); });
                   }});
  CompareAll(cases);
}

TEST_F(GlDevice, MeshesTransformsClearsAndViewportsLandOnTheSamePixels) {
  std::vector<Case> cases;
  auto mesh = [](IDirect3DDevice8* d, bool perspective) {
    const MeshVertex vertices[] = {{-1, -1, 0, 0xFFFF0000, 0, 1}, {1, -1, 0, 0xFF00FF00, 1, 1}, {1, 1, 0, 0xFF0000FF, 1, 0},
                                   {-1, 1, 0, 0xFFFFFFFF, 0, 0},  {0, 0, 1, 0xFF808080, 0.5f, 0.5f}};
    // Eighteen indices make six triangles: four sides of a pyramid, then two covering the base.
    const uint16_t indices[] = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2};
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    d->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, kMeshFormat, D3DPOOL_MANAGED, &vb);
    d->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, sizeof vertices);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    D3DMATRIX world{}, view{}, projection{};
    const float c = 0.8f, s = 0.6f;
    // A rotation about z, with 0.8 and 0.6 as cosine and sine (0.64 + 0.36 = 1), then a move along
    // z of 3 or 0.5.
    world._11 = c, world._12 = s, world._21 = -s, world._22 = c, world._33 = 1, world._44 = 1;
    world._43 = perspective ? 3.0f : 0.5f;
    view._11 = view._22 = view._33 = view._44 = 1;
    if (perspective) {
      // The _34 entry copies z into w, and z' = z - 1, so depth is 1 - 1/z. The square at z 3
      // lands at depth 2/3, and the apex at z 4 at 0.75.
      projection._11 = 1.5f, projection._22 = 1.5f, projection._33 = 1.0f, projection._34 = 1.0f, projection._43 = -1.0f;
    } else {
      // Here w stays 1 and depth is z / 2, so the square at z 0.5 lands at 0.25 and the apex at
      // 1.5 lands at 0.75.
      projection._11 = 0.7f, projection._22 = 0.9f, projection._33 = 0.5f, projection._44 = 1;
    }
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetVertexShader(kMeshFormat);
    d->SetStreamSource(0, vb, sizeof(MeshVertex));
    d->SetIndices(ib, 0);
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 5, 0, 6);
    // A strip over the first four vertices, without indices, covers the base again with
    // non-indexed drawing.
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Unbound before the buffers are released, so only the device's own references remain when
    // they go.
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
  };
  for (bool perspective : {false, true}) {
    cases.push_back({"meshes from vertex and index buffers", 64, 48, D3DFMT_X8R8G8B8, [mesh, perspective](IDirect3DDevice8* d) {
                       WithTexture(d, MakeTexture(d, 8, 8, 0, D3DFMT_A8R8G8B8, Checker), [&] {
                         d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
                         d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
                         mesh(d, perspective);
                       });
                     }});
  }
  cases.push_back({"depth test", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                     // The depth buffer is cleared to 1, so the first rectangle passes everywhere.
                     d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                     Rect(d, 0, 0, 16, 16, 0xFF0000FF, 0, 0, 1, 1, 0.25f);
                     // The default depth function is less-or-equal, so red at 0.5 shows only where
                     // the nearer blue at 0.25 is not.
                     Rect(d, 8, 8, 24, 24, 0xFFFF0000, 0, 0, 1, 1, 0.5f);
                     // With depth writes off, green at 0.1 leaves depth at 0.25. White at 0.2 then
                     // still passes over all of it, replacing green where the two overlap.
                     d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
                     Rect(d, 0, 0, 8, 8, 0xFF00FF00, 0, 0, 1, 1, 0.1f);
                     Rect(d, 4, 4, 12, 12, 0xFFFFFFFF, 0, 0, 1, 1, 0.2f);
                   }});
  cases.push_back({"clears and viewports", 40, 30, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     // The second rectangle runs past the 40 x 30 target and is clipped to it.
                     D3DRECT rects[2] = {{2, 3, 12, 9}, {30, 20, 50, 40}};
                     d->Clear(2, rects, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
                     D3DVIEWPORT8 viewport{8, 6, 20, 16, 0.0f, 1.0f};
                     d->SetViewport(&viewport);
                     // With no rectangles, Clear clears only the viewport, 20 x 16 starting at (8,
                     // 6).
                     d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF993300, 1.0f, 0);
                     struct Vertex {
                       float x, y, z;
                       D3DCOLOR color;
                     } v[3] = {{-1.2f, 1, 0.5f, 0xFFFFFF00}, {1, 0.6f, 0.5f, 0xFF00FFFF}, {-0.3f, -1.3f, 0.5f, 0xFFFF00FF}};
                     d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
                     d->SetVertexShader(kScreenFormat);
                     Rect(d, 0, 0, 40, 4, 0xFFFFFFFF);  // pre-transformed: held to the viewport too
                   }});
  cases.push_back({"lighting without lights", 32, 32, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     d->SetRenderState(D3DRS_LIGHTING, TRUE);
                     // Without lights, only ambient and emissive light the vertices: 0x804020
                     // times the material ambient (1, 0.5, 1) plus the emissive (0.1, 0.2, 0)
                     // gives about (0.6, 0.33, 0.13).
                     d->SetRenderState(D3DRS_AMBIENT, 0xFF804020);
                     D3DMATERIAL8 material{};
                     material.Ambient = D3DCOLORVALUE{1.0f, 0.5f, 1.0f, 1.0f};
                     material.Emissive = D3DCOLORVALUE{0.1f, 0.2f, 0.0f, 0.0f};
                     material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.6f};
                     d->SetMaterial(&material);
                     struct Vertex {
                       float x, y, z;
                       D3DCOLOR color;
                     } v[3] = {{-1, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00}, {-1, -1, 0.5f, 0xFF00FF00}};
                     d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
                     d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
                     v[0].x = v[2].x = 1, v[0].y = v[1].y = -1;
                     d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
                   }});
  CompareAll(cases);
}

TEST_F(GlDevice, AnAskedForSizeMapsOntoALargerBackBufferAlike) {
  // 160 x 120 asked for, 288 x 216 drawn: the ratio of 800 x 600 on a 1440 x 1080 picture.
  AdapterForceBackBufferSize(288, 216);
  std::vector<Case> cases;
  cases.push_back({"a larger back buffer", 160, 120, D3DFMT_X8R8G8B8, [](IDirect3DDevice8* d) {
                     WithTexture(d, MakeTexture(d, 16, 16, 2, D3DFMT_A8R8G8B8, Checker), [&] {
                       d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);  // magnified smoothly there
                       d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
                       Rect(d, 10, 10, 90, 90, 0xFFFFFFFF);
                       d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                       d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                       d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                       // Three repeats, blended by the texture's alpha, and crossing the right and
                       // bottom edges of the asked-for space at fractional positions.
                       Rect(d, 70.3f, 33.3f, 151.7f, 111.1f, 0xFFFFFFFF, 0, 0, 3, 3);
                     });
                   }});
  CompareAll(cases);
}

// Where the driver cannot draw a back buffer the screen's size, the device draws the largest it
// can with the picture in the same place, and says so once.
TEST_F(GlDevice, ABackBufferPastTheDriversLimitIsDrawnAtTheLargestItTakes) {
  // Returns 0 x 0 when no back buffer is given, because desc starts zeroed.
  auto backBuffer = [](IDirect3DDevice8* d) {
    IDirect3DSurface8* surface = nullptr;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    if (surface) surface->GetDesc(&desc), surface->Release();
    return std::make_pair(int(desc.Width), int(desc.Height));
  };
  // The driver's own limit: 8K is drawn whole where it can be, else at the most it takes.
  D3DPRESENT_PARAMETERS p = Parameters(7680, 4320, D3DFMT_X8R8G8B8);
  ASSERT_EQ(gl->Reset(&p), D3D_OK);
  std::pair<int, int> eightK = backBuffer(gl);
  EXPECT_LE(eightK.first, 7680);
  EXPECT_GE(eightK.first, 4096);
  // The height keeps the 16:9 ratio within one pixel of rounding; for example, a width of 4096
  // gives 2304.
  EXPECT_NEAR(eightK.second, eightK.first * 9 / 16, 1);

  // A driver that takes 2048 a side: a 5K screen's buffer drawn at 2048 x 1152, scaled to the screen.
  EXPECT_EQ(gl->Release(), 0u);
  // The limit is global: it is set before the device is made and cleared once the reset has run.
  GlDeviceLimitBackBufferSide(2048);
  AdapterForceBackBufferSize(5120, 2880);
  // Standard error is captured over both creation and reset. The message must name the screen's
  // size and be a single line ending in one newline.
  testing::internal::CaptureStderr();
  gl = MakeDevice(direct3D, "gl", 160, 120, D3DFMT_X8R8G8B8);
  ASSERT_NE(gl, nullptr);
  p = Parameters(160, 120, D3DFMT_X8R8G8B8);
  EXPECT_EQ(gl->Reset(&p), D3D_OK);
  std::string said = testing::internal::GetCapturedStderr();
  GlDeviceLimitBackBufferSide(0);
  // 2048 across keeps the screen's ratio: 2048 x 2880 / 5120 = 1152.
  EXPECT_EQ(backBuffer(gl), std::make_pair(2048, 1152));
  EXPECT_NE(said.find("5120 x 2880"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  Plain(gl);
  gl->BeginScene();
  Rect(gl, 0, 0, 160, 120, 0xFFFFFFFF);
  gl->EndScene();
  Picture picture = ReadBack(gl);
  // The application's whole space maps onto the smaller buffer: no bars of the device's own.
  int first = -1, last = -1;
  for (int x = 0; x < picture.width; ++x) {
    // Row 600 lies inside the 1152 rows, and the white rectangle covers the application's whole
    // 160 x 120 space, so that row must be white from column 0 to 2047.
    if ((picture.pixels[size_t(600) * size_t(picture.width) + size_t(x)] & 0xFFFFFF) != 0xFFFFFF) continue;
    if (first < 0) first = x;
    last = x;
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2047);
}

TEST_F(GlDevice, AResetAndTheTexturesUploadedAgainDrawTheSamePicture) {
  IDirect3DDevice8* device = gl;
  D3DPRESENT_PARAMETERS p = Parameters(32, 32, D3DFMT_X8R8G8B8);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  IDirect3DTexture8* texture = MakeTexture(device, 8, 8, 0, D3DFMT_A8R8G8B8, Checker);
  auto draw = [&] {
    Plain(device);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->BeginScene();
    Rect(device, 0, 0, 32, 32, 0xFFFFFFFF);
    Rect(device, 2, 2, 13, 13, 0xFFFFFFFF, 0, 0, 3, 3);
    device->EndScene();
    device->SetTexture(0, nullptr);
    return ReadBack(device);
  };
  const Picture before = draw();
  GlDeviceLose(device, 2);
  // The device must report lost, and refuse Present, until a later check answers DEVICENOTRESET;
  // only then is Reset expected to succeed.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // Texture bytes uploaded so far are taken after the reset. Drawing again must add to them, which
  // shows the managed texture was sent to the GPU again.
  const uint64_t uploaded = GlDeviceCountersOf(device).textureBytes;
  const Picture after = draw();
  EXPECT_GT(GlDeviceCountersOf(device).textureBytes, uploaded) << "the reset kept the texture on the GPU";
  // Exact equality: the same device draws both pictures, so no tolerance applies.
  EXPECT_EQ(after.pixels, before.pixels);
  texture->Release();
}

}  // namespace

namespace {

// The name of the device CreateDevice makes with VESPERGLEN_DEVICE set to `value` (unset: null).
std::string DeviceChosenWith(const char* value) {
  if (value) {
    setenv("VESPERGLEN_DEVICE", value, 1);
  } else {
    unsetenv("VESPERGLEN_DEVICE");
  }
  IDirect3D8* direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p = Parameters(16, 16, D3DFMT_X8R8G8B8);
  IDirect3DDevice8* device = nullptr;
  direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device);
  // Unset straight after creation, so the variable does not steer devices made by later tests.
  unsetenv("VESPERGLEN_DEVICE");
  // Gives "none" when CreateDevice returned no device.
  std::string name = device ? Direct3DDeviceName(device) : "none";
  if (device) device->Release();
  direct3D->Release();
  return name;
}

TEST(DeviceChoice, TheVariableForcesADeviceAndHeadlessRunsKeepTheSoftwareDevice) {
  // The tests run headless: without the variable, the reference device draws.
  EXPECT_EQ(DeviceChosenWith(nullptr), "software");
  EXPECT_EQ(DeviceChosenWith("software"), "software");
  EXPECT_EQ(DeviceChosenWith("vulkan"), "software");  // not a device: the choice is automatic
  IDirect3D8* direct3D = Direct3DCreate8(D3D_SDK_VERSION);
  // Checks whether an OpenGL device can be made here at all, which decides what asking for "gl"
  // should give.
  IDirect3DDevice8* gl = MakeDevice(direct3D, "gl", 8, 8, D3DFMT_X8R8G8B8);
  const bool haveGl = gl != nullptr;
  if (gl) gl->Release();
  direct3D->Release();
  EXPECT_EQ(DeviceChosenWith("gl"), haveGl ? "gl" : "software");
}

}  // namespace
