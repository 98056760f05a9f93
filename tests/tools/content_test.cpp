// Runs the content generator into a temporary folder and checks what it wrote against the
// formats the saver reads.
// Built only when the generator is part of the build (it tells the test where it lives).
#ifdef VG_CONTENT_TOOL
#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "generated_content.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
  Bytes b = ReadAll(path);
  return std::string(b.begin(), b.end());
}

// Reads four bytes in host byte order, and memcpy allows unaligned offsets. The caller must make
// sure at + 4 does not exceed b.size().
int32_t I32(const Bytes& b, size_t at) {
  int32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

float F32(const Bytes& b, size_t at) {
  float v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// Mirrors one 65-byte level record: a 32-byte name, seven floats at offsets 32 to 56, a mirror
// byte at 60 and an int at 61, with no padding.
struct Placement {
  std::string entry;
  float x0, y0, x1, y1, angle, p0, p1;
  bool mirror;
  int32_t behind;
};

// A level file has a 64-byte header, the record count at offset 64 and packed 65-byte records
// starting at 68. For example, two records need 68 + 130 = 198 bytes. A file shorter than 68 bytes
// gives an empty list without a failure. A count larger than the file can hold stops the loop
// early, and the check at the end then reports the shortfall.
std::vector<Placement> ReadLevel(const fs::path& path) {
  Bytes b = ReadAll(path);
  std::vector<Placement> out;
  if (b.size() < 68) return out;
  int32_t n = I32(b, 64);
  for (int32_t i = 0; i < n && 68 + size_t(i + 1) * 65 <= b.size(); ++i) {
    size_t at = 68 + size_t(i) * 65;
    Placement p;
    // Names are padded with zero bytes. strnlen caps the name at 32, so a full-length name without
    // a terminator is still read whole.
    p.entry = std::string(reinterpret_cast<const char*>(&b[at]), strnlen(reinterpret_cast<const char*>(&b[at]), 32));
    p.x0 = F32(b, at + 32);
    p.y0 = F32(b, at + 36);
    p.x1 = F32(b, at + 40);
    p.y1 = F32(b, at + 44);
    p.angle = F32(b, at + 48);
    p.p0 = F32(b, at + 52);
    p.p1 = F32(b, at + 56);
    p.mirror = b[at + 60] != 0;
    p.behind = I32(b, at + 61);
    out.push_back(p);
  }
  EXPECT_EQ(size_t(n), out.size()) << path;
  return out;
}

// Entry name to value, the way the object list is laid out by the generator: one entry a line.
std::map<std::string, std::string> ReadObjectList(const fs::path& path) {
  // Lines are split on CRLF, and a final line without one runs to the end of the text. A later
  // duplicate name overwrites an earlier one.
  std::map<std::string, std::string> entries;
  std::string text = ReadText(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t eq = line.find('=');
    // eq != npos guarantees the line is not empty, which makes reading line[0] valid. Lines
    // starting with '[' are section headers.
    if (eq != std::string::npos && line[0] != '[') entries[line.substr(0, eq)] = line.substr(eq + 1);
    // Steps past the CRLF. After the last line, at becomes size + 2 and the loop ends.
    at = end + 2;
  }
  return entries;
}

// Returns the first substring found, so the order matters: "waterfall2" must match waterfall
// before water, and "leaves1" must match before "leaves".
std::string KindOf(const std::string& entry) {
  for (const char* kind : {"sky", "waterfall", "water", "spray", "leaves1", "leaves2", "leaves"})
    if (entry.find(kind) != std::string::npos) return kind;
  return "plain";
}

// Returns the offset just past the first FF D9 pair, or 0 when there is none. JPEG byte stuffing
// keeps that pair out of the coded data, so everything after it belongs to the appended alpha
// plane.
size_t JpegLength(const Bytes& b) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xD9) return i + 2;
  return 0;
}

class ContentTest : public ::testing::Test {
 protected:
  static fs::path dir;
  static fs::path data;
  // The generator output is located once for the whole suite, and every test reads the same
  // folder.
  static void SetUpTestSuite() {
    dir = GeneratedContent();
    data = dir / "Data";
  }
  // An empty path means the generator failed, and each test stops here rather than reading missing
  // files.
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "the generator failed"; }
};
fs::path ContentTest::dir;
fs::path ContentTest::data;

TEST_F(ContentTest, WritesEveryFileTheSaverLoads) {
  std::vector<fs::path> required = {dir / "links.txt", dir / "ad1.bmp", dir / "registry.reg",
                                    data / "gameobjs.txt", data / "font.tga", data / "font.dat",
                                    data / "podsvet.jpg", data / "preview.bmp", data / "music.ogg",
                                    data / "music.xm"};
  // Each of the eight scenes has a level file and a background.
  for (int i = 0; i < 8; ++i) {
    required.push_back(data / ("level" + std::to_string(i) + ".lev"));
    required.push_back(data / ("_a_back" + std::to_string(i) + ".jpg"));
  }
  for (const char* sound : {"birds1.ogg", "birds2.ogg", "birds3.ogg", "brook.ogg", "waterfall.ogg"})
    required.push_back(data / "Sounds" / sound);
  // The ASSERT stops at the first missing file, because every later check would fail for the same
  // reason.
  for (const fs::path& path : required) {
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_GT(fs::file_size(path), 0u) << path;
  }
  EXPECT_EQ("link1=vesperglen.html\r\n", ReadText(dir / "links.txt"));
  int w, h, n;
  // Decoding to three channels only proves the preview is a readable picture.
  stbi_uc* preview = stbi_load((data / "preview.bmp").c_str(), &w, &h, &n, 3);
  ASSERT_NE(nullptr, preview);
  stbi_image_free(preview);
}

TEST_F(ContentTest, PlacementsNameExistingPicturesAndEveryKindIsPlaced) {
  auto entries = ReadObjectList(data / "gameobjs.txt");
  for (const auto& [name, value] : entries) {
    // A name of at most 31 characters fits the 32-byte name field of a level record with a
    // terminating zero.
    EXPECT_LE(name.size(), 31u);
    // Values naming .cgo files are models, not pictures.
    if (value.find(".cgo") != std::string::npos) continue;
    // A ".tga" name is served by its "_a_" pair when there is one.
    std::string pair = "_a_" + value.substr(0, value.find('.')) + ".jpg";
    bool paired = value.find(".tga") != std::string::npos && fs::exists(data / pair);
    EXPECT_TRUE(paired || fs::exists(data / value)) << name << "=" << value;
  }
  std::set<std::string> kinds;
  bool behind = false, mirrored = false, rotated = false, darkened = false;
  for (int i = 0; i < 8; ++i) {
    auto placements = ReadLevel(data / ("level" + std::to_string(i) + ".lev"));
    EXPECT_FALSE(placements.empty());
    // A level may hold at most 128 placements.
    EXPECT_LE(placements.size(), 128u);
    std::set<std::string> sceneKinds;
    for (const Placement& p : placements) {
      EXPECT_TRUE(entries.count(p.entry)) << "level " << i << " places unknown " << p.entry;
      std::string kind = KindOf(p.entry);
      kinds.insert(kind);
      sceneKinds.insert(kind);
      behind |= p.behind != 0;
      mirrored |= p.mirror;
      rotated |= p.angle != 0;
      // Counts only kinds starting with "leaves" whose two trailing parameters are not both zero.
      darkened |= kind.rfind("leaves", 0) == 0 && (p.p0 != 0 || p.p1 != 0);
      // Layers flow down and drift one way only with the rectangle's bottom-left corner first.
      if (kind == "sky" || kind == "water" || kind == "waterfall") {
        EXPECT_LT(p.x0, p.x1) << p.entry;
        EXPECT_LT(p.y0, p.y1) << p.entry;
      }
    }
    // Every scene must have a sky, but the other kinds only need to appear somewhere across the
    // eight scenes.
    EXPECT_TRUE(sceneKinds.count("sky")) << "scene " << i << " has no sky layer";
  }
  for (const char* kind : {"sky", "waterfall", "water", "spray", "leaves1", "leaves2", "leaves", "plain"})
    EXPECT_TRUE(kinds.count(kind)) << kind;
  // Each feature must be used by at least one placement in some scene.
  EXPECT_TRUE(behind && mirrored && rotated && darkened);
}

// Every "_a_" file is a JPEG followed by exactly one alpha byte per pixel.
TEST_F(ContentTest, AlphaJpegsSplitAtTheirEndMarkerWithOneAlphaBytePerPixel) {
  int checked = 0;
  for (const auto& file : fs::directory_iterator(data)) {
    std::string name = file.path().filename().string();
    if (name.rfind("_a_", 0) != 0) continue;
    Bytes b = ReadAll(file.path());
    size_t length = JpegLength(b);
    ASSERT_GT(length, 0u) << name;
    int w = 0, h = 0, n = 0;
    // Only the JPEG part is decoded, so the alpha bytes are not mistaken for image data.
    stbi_uc* pixels = stbi_load_from_memory(b.data(), int(length), &w, &h, &n, 3);
    ASSERT_NE(nullptr, pixels) << name;
    stbi_image_free(pixels);
    EXPECT_EQ(size_t(w) * size_t(h), b.size() - length) << name;
    if (name.rfind("_a_back", 0) == 0) {
      // 800 x 600, or wide (1400 x 600), or either at twice the size.
      EXPECT_TRUE(h == 600 || h == 1200) << name;
      // Allows a 4:3 or 7:3 aspect ratio. For example, 1400 × 3 = 600 × 7.
      EXPECT_TRUE(w * 3 == h * 4 || w * 3 == h * 7) << name;
      // Holes for the layers beneath, and solid ground.
      size_t clear = 0, solid = 0;
      for (size_t i = length; i < b.size(); ++i) {
        clear += b[i] == 0;
        solid += b[i] == 255;
      }
      // More than 30 rows' worth of fully clear bytes and more than 40 rows' worth of fully opaque
      // ones.
      EXPECT_GT(clear, size_t(w) * 30) << name;
      EXPECT_GT(solid, size_t(w) * 40) << name;
    } else {
      // w & (w - 1) is zero only for powers of two once w is positive, and a successful decode
      // ensures that.
      EXPECT_EQ(0, w & (w - 1)) << name << " width is not a power of two";
      EXPECT_EQ(0, h & (h - 1)) << name << " height is not a power of two";
    }
    ++checked;
  }
  // At least 12 pairs must be found, so an empty or misnamed folder cannot pass.
  EXPECT_GE(checked, 12);
}

// Pixels of a background's alpha plane that let something through where no layer lies
// beneath. Layers that reach the frame's edge (x = +-400) are extended by the saver to the
// picture's edges (x = +-width / 2), as on a wide screen; anything else would show black.
size_t BareHoles(const Bytes& file, int width, int height, const std::vector<Placement>& placements) {
  // Picture columns run from -half to +half in scene x. Rows run downward from scene y = 300, so
  // both checked heights must be 600. A pixel with alpha below 255 counts as a hole.
  size_t length = JpegLength(file);
  EXPECT_EQ(length + size_t(width) * size_t(height), file.size());
  // A length mismatch returns the largest size_t, so the caller's comparison with 0 fails as well.
  if (length + size_t(width) * size_t(height) != file.size()) return size_t(-1);
  std::vector<bool> covered(size_t(width) * size_t(height), false);
  const float half = float(width) / 2;
  for (const Placement& p : placements) {
    std::string kind = KindOf(p.entry);
    // Only layers drawn behind the picture count: sky, water, waterfall and plain placements
    // marked behind.
    if (kind != "sky" && kind != "water" && kind != "waterfall" && !(kind == "plain" && p.behind)) continue;
    // A rectangle's corners may come in either order.
    float x0 = std::min(p.x0, p.x1), x1 = std::max(p.x0, p.x1);
    // For an 800-wide picture, half is 400 and nothing changes. For 1400, a layer reaching -400 is
    // widened to -700. Plain placements are never widened.
    if (kind != "plain" && x0 <= -400) x0 = -half;
    if (kind != "plain" && x1 >= 400) x1 = half;
    int left = int(x0 + half), right = int(x1 + half);
    // For example, a layer from y = 100 to y = 300 covers rows 0 to 199. Out-of-picture rows and
    // columns are clamped in the loops below.
    int top = int(300 - std::max(p.y0, p.y1)), bottom = int(300 - std::min(p.y0, p.y1));
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
      for (int x = std::max(0, left); x < std::min(width, right); ++x) covered[size_t(y) * size_t(width) + size_t(x)] = true;
  }
  size_t bare = 0;
  for (size_t k = 0; k < covered.size(); ++k) bare += file[length + k] < 255 && !covered[k];
  return bare;
}

// The plain and wide pictures of one scene are checked against the same placements.
TEST_F(ContentTest, EveryHoleInABackgroundHasALayerBeneathItPlainAndWide) {
  for (int i = 0; i < 8; ++i) {
    std::string back = "_a_back" + std::to_string(i);
    auto placements = ReadLevel(data / ("level" + std::to_string(i) + ".lev"));
    EXPECT_EQ(0u, BareHoles(ReadAll(data / (back + ".jpg")), 800, 600, placements)) << "scene " << i;
    EXPECT_EQ(0u, BareHoles(ReadAll(data / (back + "_wide.jpg")), 1400, 600, placements)) << "scene " << i << " wide";
  }
}

// Mean difference between two columns (or rows) of an RGB picture.
double LineDifference(const stbi_uc* p, int w, int h, int a, int b, bool columns) {
  double sum = 0;
  // A column has h pixels and a row has w.
  int n = columns ? h : w;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      // For columns, a and b are x positions and i is y; for rows, the roles swap.
      size_t pa = columns ? (size_t(i) * size_t(w) + size_t(a)) : (size_t(a) * size_t(w) + size_t(i));
      size_t pb = columns ? (size_t(i) * size_t(w) + size_t(b)) : (size_t(b) * size_t(w) + size_t(i));
      sum += std::abs(int(p[pa * 3 + size_t(k)]) - int(p[pb * 3 + size_t(k)]));
    }
  return sum / (n * 3);
}

// Skies scroll only across, while water and the waterfall also move down. Water pictures exist for
// only some scenes.
TEST_F(ContentTest, LayerPicturesTileInTheDirectionsTheyScroll) {
  struct Layer {
    std::string file;
    bool across, down;
  };
  std::vector<Layer> layers = {{"waterfall.jpg", true, true}};
  for (int i = 0; i < 8; ++i) {
    layers.push_back({"sky" + std::to_string(i) + ".jpg", true, false});
    if (fs::exists(data / ("water" + std::to_string(i) + ".jpg")))
      layers.push_back({"water" + std::to_string(i) + ".jpg", true, true});
  }
  for (const Layer& layer : layers) {
    int w, h, n;
    stbi_uc* p = stbi_load((data / layer.file).c_str(), &w, &h, &n, 3);
    ASSERT_NE(nullptr, p) << layer.file;
    // The seam between the last line and the first must look like any line next to another.
    if (layer.across) {
      // The seam between the last and first column may differ by less than twice the difference
      // between two neighbouring columns, plus 2 levels, so a nearly flat picture is not failed by
      // compression noise.
      EXPECT_LT(LineDifference(p, w, h, w - 1, 0, true), 2 * LineDifference(p, w, h, 0, 1, true) + 2) << layer.file;
    }
    if (layer.down) {
      EXPECT_LT(LineDifference(p, w, h, h - 1, 0, false), 2 * LineDifference(p, w, h, 0, 1, false) + 2) << layer.file;
    }
    stbi_image_free(p);
  }
}

TEST_F(ContentTest, SprayHasBlackEdgesAndBranchesEnterAtTheirPivot) {
  int w, h, n;
  stbi_uc* spray = stbi_load((data / "spray.jpg").c_str(), &w, &h, &n, 3);
  ASSERT_NE(nullptr, spray);
  int brightest = 0;
  for (int x = 0; x < w; ++x)
    for (int k = 0; k < 3; ++k) {
      // Reads row 0 and row h - 1 across all three channels.
      brightest = std::max({brightest, int(spray[size_t(x) * 3 + size_t(k)]),
                            int(spray[(size_t(h - 1) * size_t(w) + size_t(x)) * 3 + size_t(k)])});
    }
  EXPECT_LT(brightest, 16);  // the puff is added to the picture: a bright edge would show its square
  // The red channel of the centre pixel must be bright, so the puff is really there.
  EXPECT_GT(spray[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3], 100);
  stbi_image_free(spray);
  // Leaves sway about the middle of the left edge: the branch must be rooted there, just
  // inside the clear border.
  for (const char* file : {"_a_leaves1.jpg", "_a_leaves2.jpg"}) {
    Bytes b = ReadAll(data / file);
    size_t length = JpegLength(b);
    stbi_uc* p = stbi_load_from_memory(b.data(), int(length), &w, &h, &n, 3);
    ASSERT_NE(nullptr, p);
    stbi_image_free(p);
    // This is the alpha of pixel (2, h / 2), just inside the left edge at mid-height.
    EXPECT_GT(b[length + size_t(h / 2) * size_t(w) + 2], 200) << file;
    // This is pixel (1, 0) on the top row, which must be fully clear.
    EXPECT_EQ(0, b[length + 1]) << file;
  }
  // For the TGA, alpha is the fourth channel of the same pixel (2, h / 2).
  stbi_uc* oak = stbi_load((data / "leaves.tga").c_str(), &w, &h, &n, 4);
  ASSERT_NE(nullptr, oak);
  EXPECT_GT(oak[(size_t(h / 2) * size_t(w) + 2) * 4 + 3], 200);
  stbi_image_free(oak);
}

// font.dat holds the grid size at offset 0, 256 width bytes at offset 4 and 256 cell bytes at
// offset 260, for 516 bytes in all.
TEST_F(ContentTest, FontHasTheClockGlyphsInASixteenByASixteenGrid) {
  Bytes dat = ReadAll(data / "font.dat");
  ASSERT_EQ(516u, dat.size());
  EXPECT_EQ(16, I32(dat, 0));
  auto width = [&](char c) { return int(dat[4 + uint8_t(c)]); };
  // Each clock character needs a width from 1 to 32, one cell's width (512 / 16).
  for (char c : std::string("0123456789:APM ")) {
    EXPECT_GT(width(c), 0) << c;
    EXPECT_LE(width(c), 32) << c;
  }
  // Equal digit widths keep a running clock from jittering.
  for (char c = '1'; c <= '9'; ++c) EXPECT_EQ(width('0'), width(c));
  // Every character maps to the cell with its own code.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(k, dat[260 + size_t(k)]);
  int w, h, n;
  stbi_uc* font = stbi_load((data / "font.tga").c_str(), &w, &h, &n, 4);
  ASSERT_NE(nullptr, font);
  ASSERT_EQ(512, w);
  ASSERT_EQ(512, h);
  // Sums the alpha of the 32 × 32 cell at column code % 16 and row code / 16. For example, '0'
  // (48) is at column 0, row 3, covering pixels y 96 to 127 and x 0 to 31.
  auto cellAlpha = [&](int code) {
    int sum = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) sum += font[((code / 16 * 32 + y) * 512 + code % 16 * 32 + x) * 4 + 3];
    return sum;
  };
  EXPECT_GT(cellAlpha('0'), 0);
  EXPECT_GT(cellAlpha(':'), 0);
  // The space cell must be fully clear.
  EXPECT_EQ(0, cellAlpha(' '));
  stbi_image_free(font);
}

TEST_F(ContentTest, MeshesMatchTheirCountsAndModelsShareOne) {
  for (const char* name : {"stone.msh_s", "slab.msh_s"}) {
    Bytes b = ReadAll(data / name);
    ASSERT_GE(b.size(), 37u);
    // The vertex count is at offset 29 and the face count at 33. After the 37-byte header come 12
    // bytes per vertex, then 36 bytes per face.
    int32_t v = I32(b, 29), f = I32(b, 33);
    EXPECT_GT(v, 0);
    EXPECT_GT(f, 0);
    ASSERT_EQ(37 + 12 * size_t(v) + 36 * size_t(f), b.size()) << name;
    // Reads the first 3 × f ints of the face section, and each must index an existing vertex.
    for (int32_t i = 0; i < 3 * f; ++i) {
      int32_t index = I32(b, 37 + 12 * size_t(v) + 4 * size_t(i));
      ASSERT_TRUE(index >= 0 && index < v) << name;
    }
  }
  EXPECT_NE(0, ReadAll(data / "stone.msh_s")[3]);
  EXPECT_EQ(0, ReadAll(data / "slab.msh_s")[3]);
  std::string cairn = ReadText(data / "cairn.cgo"), stone = ReadText(data / "stone.cgo");
  // The cairn model refers to the stone mesh as its second mesh, and the stone model as its first.
  EXPECT_NE(std::string::npos, cairn.find("mesh1=stone.msh_s\r\n"));
  EXPECT_NE(std::string::npos, stone.find("mesh0=stone.msh_s\r\n"));
  EXPECT_EQ('\n', cairn.back());
}

// Returns -1 when the file does not open, which fails every duration check. A link index of -1
// asks for the whole stream.
double OggSeconds(const fs::path& path) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return -1;
  double seconds = ov_time_total(&file, -1);
  ov_clear(&file);
  return seconds;
}

TEST_F(ContentTest, SoundsDecodeAndTheModuleReachesOrder47) {
  for (const char* sound : {"birds1.ogg", "birds2.ogg", "birds3.ogg", "brook.ogg", "waterfall.ogg"}) {
    double seconds = OggSeconds(data / "Sounds" / sound);
    EXPECT_GT(seconds, 1.0) << sound;
    EXPECT_LT(seconds, 10.0) << sound;
  }
  EXPECT_GE(OggSeconds(data / "music.ogg"), 60.0);
  Bytes xm = ReadAll(data / "music.xm");
  // Ensures the XM header and a full order table (80 + 256 = 336 bytes) lie inside the file.
  ASSERT_GT(xm.size(), 336u);
  EXPECT_EQ(0, std::memcmp(xm.data(), "Extended Module: ", 17));
  // Little-endian song length (the number of orders) at offset 64 and pattern count at 70. The
  // order table starts at 80, and each entry must name an existing pattern.
  uint16_t orders = uint16_t(xm[64] | xm[65] << 8), patterns = uint16_t(xm[70] | xm[71] << 8);
  EXPECT_GE(orders, 48);
  for (int i = 0; i < orders; ++i) EXPECT_LT(xm[80 + size_t(i)], patterns);
}

TEST_F(ContentTest, RegistryNamesTheFolderAndAnAmbientKindForEachOfEightScenes) {
  std::string reg = ReadText(dir / "registry.reg");
  EXPECT_EQ(0u, reg.find("REGEDIT4\r\n"));
  EXPECT_NE(std::string::npos, reg.find("[HKEY_LOCAL_MACHINE\\software\\quarvix\\screensavers\\Vesperglen]"));
  // The folder is written as an absolute, normalized path, and every line ends in CRLF.
  EXPECT_NE(std::string::npos, reg.find("\"dir\"=\"" + fs::absolute(dir).lexically_normal().string() + "\"\r\n"));
  EXPECT_NE(std::string::npos, reg.find("\"name\"=\"Vesperglen\"\r\n"));
  EXPECT_NE(std::string::npos, reg.find("\"musicname\"=\"music.ogg\"\r\n"));
  EXPECT_EQ(std::string::npos, reg.find("\"settings\"="));  // the user's choice is never overwritten
  size_t at = reg.find("\"settingsex\"=hex:");
  ASSERT_NE(std::string::npos, at);
  // 17 characters skip "\"settingsex\"=hex:". The next 29 hold ten bytes written as two hex digits
  // each, separated by commas (10 × 3 - 1).
  std::string hex = reg.substr(at + 17, 29);
  EXPECT_EQ("08", hex.substr(0, 2));
  std::set<int> ambient;
  // Byte i + 2 starts at character 6 + 3i. For example, the eighth scene reads characters 27 and
  // 28. Together the eight values must use exactly the kinds 0 to 3.
  for (int i = 0; i < 8; ++i) ambient.insert(std::stoi(hex.substr(6 + size_t(i) * 3, 2), nullptr, 16));
  EXPECT_EQ((std::set<int>{0, 1, 2, 3}), ambient);
}

// A picture as the saver sees it: RGB, and the alpha plane of an "_a_" pair.
struct Decoded {
  // rgb holds w × h × 3 bytes. alpha stays empty except for "_a_" pictures.
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  Bytes alpha;
  int At(int x, int y, int k) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)]; }
  // The luminance weights are 0.3, 0.59 and 0.11 for red, green and blue.
  float Luma(int x, int y) const { return 0.3f * float(At(x, y, 0)) + 0.59f * float(At(x, y, 1)) + 0.11f * float(At(x, y, 2)); }
};

Decoded Decode(const fs::path& path) {
  Decoded d;
  Bytes b = ReadAll(path);
  bool pair = path.filename().string().rfind("_a_", 0) == 0;
  // Other pictures are decoded from the whole file.
  size_t length = pair ? JpegLength(b) : b.size();
  int n = 0;
  stbi_uc* p = stbi_load_from_memory(b.data(), int(length), &d.w, &d.h, &n, 3);
  EXPECT_NE(nullptr, p) << path;
  // On a decode failure the test has already been failed, and rgb stays empty.
  if (!p) return d;
  d.rgb.assign(p, p + size_t(d.w) * size_t(d.h) * 3);
  stbi_image_free(p);
  if (pair) d.alpha.assign(b.begin() + std::ptrdiff_t(length), b.end());
  return d;
}

std::string Large(const std::string& name) {
  size_t dot = name.rfind('.');
  return name.substr(0, dot) + "@2x" + name.substr(dot);
}

// Matches only base pictures, never their large or wide versions.
bool IsPicture(const std::string& name) {
  return (name.ends_with(".jpg") || name.ends_with(".tga")) && name.find("@2x") == std::string::npos &&
         name.find("_wide") == std::string::npos;
}

TEST_F(ContentTest, EveryPictureHasALargeOneOfTwiceItsSizeAndBackgroundsAWideOne) {
  int checked = 0;
  for (const auto& file : fs::directory_iterator(data)) {
    std::string name = file.path().filename().string();
    if (!IsPicture(name)) continue;
    ASSERT_TRUE(fs::exists(data / Large(name))) << name;
    Decoded plain = Decode(file.path()), large = Decode(data / Large(name));
    EXPECT_EQ(plain.w * 2, large.w) << name;
    EXPECT_EQ(plain.h * 2, large.h) << name;
    // Twice the width and height means four times the alpha bytes.
    EXPECT_EQ(plain.alpha.size() * 4, large.alpha.size()) << name;
    ++checked;
  }
  EXPECT_GE(checked, 37);  // every picture of the object list, the backgrounds and the font
  // Each background also has a wide version of 1400 × 600 and a large wide one of 2800 × 1200,
  // both with full alpha planes.
  for (int i = 0; i < 8; ++i) {
    std::string back = "_a_back" + std::to_string(i);
    Decoded wide = Decode(data / (back + "_wide.jpg")), large = Decode(data / (back + "_wide@2x.jpg"));
    EXPECT_EQ(1400, wide.w);
    EXPECT_EQ(600, wide.h);
    EXPECT_EQ(2800, large.w);
    EXPECT_EQ(1200, large.h);
    EXPECT_EQ(size_t(1400 * 600), wide.alpha.size());
    EXPECT_EQ(size_t(2800 * 1200), large.alpha.size());
  }
}

// Mean difference per channel between a picture and the columns [left, left + b.w) of another.
double MeanDifference(const Decoded& a, int left, const Decoded& b) {
  double sum = 0;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      for (int k = 0; k < 3; ++k) sum += std::abs(a.At(left + x, y, k) - b.At(x, y, k));
  return sum / (double(b.w) * b.h * 3);
}

// Indexes a's alpha plane with a's own width as its stride, and b's with b's width.
double MeanAlphaDifference(const Decoded& a, int left, const Decoded& b) {
  double sum = 0;
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x)
      sum += std::abs(int(a.alpha[size_t(y) * size_t(a.w) + size_t(left + x)]) - int(b.alpha[size_t(y) * size_t(b.w) + size_t(x)]));
  return sum / (double(b.w) * b.h);
}

// Mean difference of the land (not the sky-coloured holes, alike everywhere) between a strip of
// columns and another strip, read forward or mirrored.
double StripDifference(const Decoded& d, int a, int b, int width, bool mirrored) {
  // Pixel pairs where both sides are holes are skipped. Using at least 1 for the count avoids
  // dividing by zero when every pair is skipped.
  double sum = 0, count = 0;
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < width; ++x) {
      // For example, with a = 200, b = 399 and a width of 100, columns 200 to 299 are compared
      // with 399 down to 300, mirrored about the frame's left edge.
      int other = mirrored ? b - x : b + x;
      if (d.alpha[size_t(y) * size_t(d.w) + size_t(a + x)] < 255 && d.alpha[size_t(y) * size_t(d.w) + size_t(other)] < 255)
        continue;
      sum += std::fabs(d.Luma(a + x, y) - d.Luma(other, y));
      ++count;
    }
  return sum / std::max(1.0, count);
}

TEST_F(ContentTest, WideBackgroundsShowThePlainSceneInTheMiddleAndSidesOfTheirOwn) {
  for (int i = 0; i < 8; ++i) {
    std::string back = "_a_back" + std::to_string(i);
    Decoded plain = Decode(data / (back + ".jpg")), wide = Decode(data / (back + "_wide.jpg"));
    Decoded large = Decode(data / (back + "@2x.jpg")), largeWide = Decode(data / (back + "_wide@2x.jpg"));
    ASSERT_EQ(1400, wide.w);
    ASSERT_EQ(2800, largeWide.w);
    // The same scene, up to compression and a little of the sides reaching over the frame's edge.
    EXPECT_LT(MeanDifference(wide, 300, plain), 2.5) << back;
    EXPECT_LT(MeanAlphaDifference(wide, 300, plain), 1.5) << back;
    EXPECT_LT(MeanDifference(largeWide, 600, large), 1.5) << back;
    EXPECT_LT(MeanAlphaDifference(largeWide, 600, large), 0.5) << back;
    // The sides are drawn, not the frame's edge mirrored or its other edge repeated: either would
    // differ from the frame by little more than compression does, far less than the land varies.
    double varies = StripDifference(wide, 300, 400, 100, false);
    EXPECT_GT(StripDifference(wide, 200, 399, 100, true), varies / 4) << back << " left side mirrored";
    // Columns 1100 to 1199 against 1099 down to 1000, mirrored about the frame's right edge.
    EXPECT_GT(StripDifference(wide, 1100, 1099, 100, true), varies / 4) << back << " right side mirrored";
    // Compares the left side with the frame's rightmost strip, which is what wrapping around would
    // show.
    EXPECT_GT(StripDifference(wide, 200, 1000, 100, false), varies / 4) << back << " left side repeats the right edge";
  }
}

// Mean squared Laplacian of the luminance: how much detail there is at the pixel level.
double LaplacianEnergy(const Decoded& d) {
  // A 5-point Laplacian over interior pixels only, divided by the interior pixel count.
  double sum = 0;
  for (int y = 1; y < d.h - 1; ++y)
    for (int x = 1; x < d.w - 1; ++x) {
      double l = 4 * d.Luma(x, y) - d.Luma(x - 1, y) - d.Luma(x + 1, y) - d.Luma(x, y - 1) - d.Luma(x, y + 1);
      sum += l * l;
    }
  return sum / (double(d.w - 2) * (d.h - 2));
}

// The picture enlarged to twice its size by bilinear filtering, as a magnified texture looks.
Decoded Magnified(const Decoded& d) {
  // Output pixel x samples the source at (x + 0.5) / 2 - 0.5. For example, 0 gives -0.25 (clamped
  // to 0), 1 gives 0.25 and 2 gives 0.75. Edges are clamped.
  Decoded out;
  out.w = d.w * 2;
  out.h = d.h * 2;
  out.rgb.resize(size_t(out.w) * size_t(out.h) * 3);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      float sx = std::clamp((float(x) + 0.5f) / 2 - 0.5f, 0.0f, float(d.w - 1));
      float sy = std::clamp((float(y) + 0.5f) / 2 - 0.5f, 0.0f, float(d.h - 1));
      int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, d.w - 1), y1 = std::min(y0 + 1, d.h - 1);
      float tx = sx - float(x0), ty = sy - float(y0);
      for (int k = 0; k < 3; ++k) {
        float top = float(d.At(x0, y0, k)) * (1 - tx) + float(d.At(x1, y0, k)) * tx;
        float bottom = float(d.At(x0, y1, k)) * (1 - tx) + float(d.At(x1, y1, k)) * tx;
        // Adding 0.5 before the cast rounds to the nearest value.
        out.rgb[(size_t(y) * size_t(out.w) + size_t(x)) * 3 + size_t(k)] = uint8_t(top * (1 - ty) + bottom * ty + 0.5f);
      }
    }
  return out;
}

TEST_F(ContentTest, LargePicturesHaveDetailAMagnifiedSmallOneLacks) {
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back("_a_back" + std::to_string(i) + ".jpg");
  for (const char* name : {"sky3.jpg", "water0.jpg", "waterfall.jpg", "_a_pine.jpg", "_a_leaves1.jpg", "_a_boulder.jpg"})
    names.push_back(name);
  for (const std::string& name : names) {
    double large = LaplacianEnergy(Decode(data / Large(name)));
    double magnified = LaplacianEnergy(Magnified(Decode(data / name)));
    // A large picture that was only an upscale would score about the same as the bilinear
    // magnification.
    EXPECT_GT(large, 1.5 * magnified) << name << ": " << large << " against " << magnified;
  }
}

uint64_t Fnv1a(const Bytes& bytes) {
  // Uses the standard 64-bit FNV-1a offset basis and prime.
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// The plain pictures are what every 800 x 600 screen shows: painting the large and wide ones
// beside them must leave them byte for byte as they are. A picture changed on purpose gets
// its new line from this test's failure message.
TEST_F(ContentTest, PlainPicturesKeepTheirBytes) {
  const std::map<std::string, uint64_t> expected = {
      {"_a_back0.jpg", 0x9b51cbe639392118ull},
      {"_a_back1.jpg", 0x34136db21ef1ebf7ull},
      {"_a_back2.jpg", 0xb425bf8c9a80222cull},
      {"_a_back3.jpg", 0x09c9906b14649be2ull},
      {"_a_back4.jpg", 0x4f1548b5efaa6299ull},
      {"_a_back5.jpg", 0x2dbbdce986feb498ull},
      {"_a_back6.jpg", 0xf5f17166a1898aabull},
      {"_a_back7.jpg", 0x83e8c711bcc4df7full},
      {"_a_birch.jpg", 0x08617510d0ce0a07ull},
      {"_a_boulder.jpg", 0xa5ad9a9e9261d7a6ull},
      {"_a_leaves1.jpg", 0xb4ab444fdbcc6ab1ull},
      {"_a_leaves2.jpg", 0x8bf2446478f96e64ull},
      {"_a_moon.jpg", 0x46c492cd640e19a4ull},
      {"_a_pine.jpg", 0x702489e07ef9aecdull},
      {"_a_sunglow.jpg", 0x2d71f3d8ced5d7f9ull},
      {"flock.tga", 0x4f783c77b1758561ull},
      {"font.tga", 0x46f7486c8bddf929ull},
      {"leaves.tga", 0x4be8bc6bafd7625bull},
      {"podsvet.jpg", 0x89ed0411a8850359ull},
      {"reeds.tga", 0x916c918a404ea2e6ull},
      {"rock.jpg", 0x9593c61f7d6595f6ull},
      {"sky0.jpg", 0x834a2f04d0510ef8ull},
      {"sky1.jpg", 0x5e5d29186dc750deull},
      {"sky2.jpg", 0x883780d7b6513801ull},
      {"sky3.jpg", 0x42ff1cc65d03762full},
      {"sky4.jpg", 0x912c15948cda7fb3ull},
      {"sky5.jpg", 0xc54783512e6e2ba3ull},
      {"sky6.jpg", 0x5031db4a4b6e12ccull},
      {"sky7.jpg", 0x2cebfb6c16e54e9bull},
      {"spray.jpg", 0x1883c797dac2454full},
      {"vista.jpg", 0x0ac1f2114923cfefull},
      {"water0.jpg", 0x3f39dcde5c5840f8ull},
      {"water1.jpg", 0xab60ce9f8591da5aull},
      {"water2.jpg", 0x07e6e9eb84508ebeull},
      {"water4.jpg", 0x98d70c0678ff9b18ull},
      {"water6.jpg", 0x1291e19d0e3e5adeull},
      {"water7.jpg", 0x5b106b449df3d2bdull},
      {"waterfall.jpg", 0x7628aaa55172aeb4ull},
  };
  size_t seen = 0;
  for (const auto& file : fs::directory_iterator(data)) {
    std::string name = file.path().filename().string();
    if (!IsPicture(name)) continue;
    ++seen;
    uint64_t hash = Fnv1a(ReadAll(file.path()));
    auto it = expected.find(name);
    // The failure message prints a table line ready to paste for the new hash.
    EXPECT_TRUE(it != expected.end() && it->second == hash)
        << std::hex << "{\"" << name << "\", 0x" << hash << "ull} changed";
  }
  // An unknown picture fails above, and a picture missing from the folder shows up as a lower
  // count here.
  EXPECT_EQ(expected.size(), seen);
}

TEST_F(ContentTest, SecondRunWritesTheSameBytes) {
  // The folder name includes the process id, so concurrent runs do not share it.
  fs::path again = fs::path(VG_CONTENT_TEST_DIR) / ("again_" + std::to_string(::getpid()));
  ASSERT_TRUE(RunGenerator(again));
  size_t compared = 0;
  for (const auto& file : fs::recursive_directory_iterator(data)) {
    if (!file.is_regular_file()) continue;
    fs::path other = again / "Data" / fs::relative(file.path(), data);
    // A file missing from the second run reads as empty and compares unequal.
    EXPECT_TRUE(ReadAll(file.path()) == ReadAll(other)) << file.path();
    ++compared;
  }
  // More than 40 files must be compared, so an empty walk cannot pass.
  EXPECT_GT(compared, 40u);
  fs::remove_all(again);
}

}  // namespace
#endif
