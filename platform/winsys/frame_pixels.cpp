#include "platform/winsys/frame_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool MaskField(unsigned long mask, int* shift, int* bits) {
  if (mask == 0) return false;
  int s = 0;
  while (((mask >> s) & 1) == 0) ++s;
  int b = 0;
  while (((mask >> (s + b)) & 1) != 0) ++b;
  if ((mask >> (s + b)) != 0 || b > 16) return false;
  *shift = s;
  *bits = b;
  return true;
}

// An 8-bit channel widened or narrowed to `bits`, replicating high bits when widening so that
// full white stays full white.
uint32_t Channel(uint32_t value, int bits) {
  if (bits <= 8) return value >> (8 - bits);
  uint32_t wide = value << (bits - 8);
  return wide | (wide >> 8);
}

template <typename Out>
void ConvertRow(const uint32_t* in, Out* out, int width, const PixelLayout& layout) {
  if (layout.plain) {
    for (int x = 0; x < width; ++x) out[x] = Out(in[x] | 0xFF000000u);
    return;
  }
  for (int x = 0; x < width; ++x) out[x] = Out(ConvertPixel(in[x], layout));
}

template <typename Out>
void ScaleRow(const uint32_t* in, const int* columns, Out* out, int outWidth, const PixelLayout& layout) {
  if (layout.plain) {
    for (int x = 0; x < outWidth; ++x) out[x] = Out(in[columns[x]] | 0xFF000000u);
    return;
  }
  for (int x = 0; x < outWidth; ++x) out[x] = Out(ConvertPixel(in[columns[x]], layout));
}

// The source column of every output column, worked out once per picture instead of per pixel.
const int* SourceColumns(int inWidth, int outWidth) {
  static std::vector<int> columns;
  static int madeFor[2] = {0, 0};
  if (madeFor[0] != inWidth || madeFor[1] != outWidth) {
    columns.resize(size_t(outWidth));
    for (int x = 0; x < outWidth; ++x) columns[size_t(x)] = int(int64_t(x) * inWidth / outWidth);
    madeFor[0] = inWidth;
    madeFor[1] = outWidth;
  }
  return columns.data();
}

}  // namespace

bool PixelLayoutFromMasks(unsigned long red, unsigned long green, unsigned long blue, PixelLayout* layout) {
  PixelLayout l{};
  if (!MaskField(red, &l.redShift, &l.redBits) || !MaskField(green, &l.greenShift, &l.greenBits) ||
      !MaskField(blue, &l.blueShift, &l.blueBits)) {
    return false;
  }
  l.plain = red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
  *layout = l;
  return true;
}

uint32_t ConvertPixel(uint32_t rgb, const PixelLayout& layout) {
  // A 32-bit visual with alpha would otherwise show the picture see-through.
  if (layout.plain) return rgb | 0xFF000000u;
  return (Channel((rgb >> 16) & 255, layout.redBits) << layout.redShift) |
         (Channel((rgb >> 8) & 255, layout.greenBits) << layout.greenShift) |
         (Channel(rgb & 255, layout.blueBits) << layout.blueShift);
}

void ConvertScaled(const PixelImage& in, const PixelImage& out, const PixelLayout& layout) {
  bool same = in.width == out.width && in.height == out.height;
  const int* columns = same ? nullptr : SourceColumns(in.width, out.width);
  for (int y = 0; y < out.height; ++y) {
    int sourceY = same ? y : int(int64_t(y) * in.height / out.height);
    const uint32_t* row = reinterpret_cast<const uint32_t*>(in.bytes + int64_t(sourceY) * in.pitchBytes);
    uint8_t* target = out.bytes + int64_t(y) * out.pitchBytes;
    if (out.bytesPerPixel == 2) {
      uint16_t* pixels = reinterpret_cast<uint16_t*>(target);
      same ? ConvertRow(row, pixels, out.width, layout) : ScaleRow(row, columns, pixels, out.width, layout);
    } else {
      uint32_t* pixels = reinterpret_cast<uint32_t*>(target);
      same ? ConvertRow(row, pixels, out.width, layout) : ScaleRow(row, columns, pixels, out.width, layout);
    }
  }
}

namespace {

// The two source pixels an output pixel blends, and the second's weight in 1/256.
struct BilinearTap {
  int first, second, weight;
};

void MakeTaps(int inSize, int outSize, std::vector<BilinearTap>* taps) {
  taps->resize(size_t(outSize));
  for (int i = 0; i < outSize; ++i) {
    // The output pixel's centre in source pixels, in 1/256, less half a pixel.
    int64_t at = std::max<int64_t>((2 * int64_t(i) + 1) * inSize * 128 / outSize - 128, 0);
    int first = int(std::min<int64_t>(at >> 8, inSize - 1));
    (*taps)[size_t(i)] = BilinearTap{first, std::min(first + 1, inSize - 1), int(at & 255)};
  }
}

// Red and blue blend in one multiply, green in another; weights sum to 256, so nothing carries
// into the next channel.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t keep = 256 - weight;
  uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8) & 0xFF00FF;
  uint32_t green = (((a & 0xFF00) * keep + (b & 0xFF00) * weight + 0x8000) >> 8) & 0xFF00;
  return redBlue | green;
}

}  // namespace

void ResampleBilinear(const PixelImage& in, const PixelImage& out) {
  static std::vector<BilinearTap> columns, rows;
  static std::vector<uint8_t> blended;
  MakeTaps(in.width, out.width, &columns);
  MakeTaps(in.height, out.height, &rows);
  blended.resize(size_t(in.width) * 4);
  const size_t rowBytes = size_t(in.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    // Two rows into one first, byte by byte: a plain loop the compiler turns into vector code.
    const BilinearTap& row = rows[size_t(y)];
    const uint8_t* upper = in.bytes + int64_t(row.first) * in.pitchBytes;
    const uint8_t* lower = in.bytes + int64_t(row.second) * in.pitchBytes;
    const uint16_t weight = uint16_t(row.weight), keep = uint16_t(256 - row.weight);
    uint8_t* mixed = blended.data();
    for (size_t i = 0; i < rowBytes; ++i) mixed[i] = uint8_t((upper[i] * keep + lower[i] * weight + 128) >> 8);
    const uint32_t* source = reinterpret_cast<const uint32_t*>(mixed);
    uint32_t* target = reinterpret_cast<uint32_t*>(out.bytes + int64_t(y) * out.pitchBytes);
    for (int x = 0; x < out.width; ++x) {
      const BilinearTap& c = columns[size_t(x)];
      target[x] = Blend(source[c.first], source[c.second], uint32_t(c.weight)) | 0xFF000000u;
    }
  }
}
