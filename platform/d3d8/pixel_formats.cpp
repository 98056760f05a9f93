// The pixel formats every device stores, and their conversion to and from 0xAARRGGBB.
#include "platform/d3d8/pixel_formats.h"

#include <cstring>

// Bytes per pixel of each stored colour format, 4 or 2. Any other format gets 0, which is how
// IsColorFormat tells colour formats apart.
int FormatBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return 2;
    default:
      return 0;
  }
}

bool IsColorFormat(D3DFORMAT format) { return FormatBytes(format) != 0; }

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

int DepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      return 16;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
      return 24;
    case D3DFMT_D32:
      return 32;
    default:
      return 0;
  }
}

namespace {

// Widens an n-bit channel to 8 bits by repeating its top bits.
uint32_t Widen(uint32_t value, int bits) {
  uint32_t v = value << (8 - bits);
  // Repeating the top bits fills the low ones. For 5 bits, 31 becomes 248 | 7 = 255 and 16 becomes
  // 128 | 4 = 132, so full intensity stays full.
  return v | (v >> bits);
}

}  // namespace

uint32_t DecodePixel(D3DFORMAT format, const uint8_t* bytes) {
  uint32_t v;
  // A 4-byte pixel is copied as one native word, which is already 0xAARRGGBB.
  if (FormatBytes(format) == 4) {
    std::memcpy(&v, bytes, 4);
    // The top byte of X8R8G8B8 is not read as alpha, so the pixel always comes back opaque.
    return format == D3DFMT_X8R8G8B8 ? v | 0xFF000000u : v;
  }
  uint16_t p;
  std::memcpy(&p, bytes, 2);
  uint32_t a = 255, r, g, b;
  switch (format) {
    case D3DFMT_R5G6B5:
      r = Widen(p >> 11, 5); g = Widen((p >> 5) & 63, 6); b = Widen(p & 31, 5);
      break;
    case D3DFMT_A4R4G4B4:
      a = Widen(p >> 12, 4); r = Widen((p >> 8) & 15, 4); g = Widen((p >> 4) & 15, 4); b = Widen(p & 15, 4);
      break;
    default:  // X1R5G5B5, A1R5G5B5
      // Only A1R5G5B5 reads its top bit as alpha. X1R5G5B5 always decodes as opaque.
      a = (format == D3DFMT_A1R5G5B5 && !(p & 0x8000)) ? 0 : 255;
      r = Widen((p >> 10) & 31, 5); g = Widen((p >> 5) & 31, 5); b = Widen(p & 31, 5);
      break;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void EncodePixel(D3DFORMAT format, uint32_t argb, uint8_t* bytes) {
  if (FormatBytes(format) == 4) {
    std::memcpy(bytes, &argb, 4);
    return;
  }
  uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  uint16_t p;
  switch (format) {
    // Each channel keeps only its top bits. Red 0xFF becomes 31 and green 0x80 becomes 32.
    case D3DFMT_R5G6B5: p = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case D3DFMT_A4R4G4B4: p = uint16_t(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    // X1R5G5B5 and A1R5G5B5 pack alike, and alpha keeps only its top bit, so an alpha of 0x80 or
    // more stays opaque.
    default: p = uint16_t(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
  }
  std::memcpy(bytes, &p, 2);
}

void QuantiseToFormat(D3DFORMAT format, uint32_t* pixels, int count) {
  // Only the 16-bit formats lose precision. 4-byte and unknown formats are left as they are.
  if (FormatBytes(format) != 2) return;
  if (format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5) {
    // The top bits of each channel, repeated below them as Widen does; no alpha.
    const bool sixBitGreen = format == D3DFMT_R5G6B5;
    const uint32_t greenMask = sixBitGreen ? 0xFC00u : 0xF800u;
    const int greenShift = sixBitGreen ? 6 : 5;
    const uint32_t greenLow = sixBitGreen ? 0x0300u : 0x0700u;
    for (int i = 0; i < count; ++i) {
      uint32_t redBlue = pixels[i] & 0xF800F8u;
      uint32_t green = pixels[i] & greenMask;
      // Red and blue are masked in one pass. Red 0xFF keeps 0xF8 and gains 0xF8 >> 5 = 7, giving
      // 0xFF, the same as Widen(31, 5).
      pixels[i] = 0xFF000000u | redBlue | ((redBlue >> 5) & 0x070007u) | green | ((green >> greenShift) & greenLow);
    }
    return;
  }
  // A4R4G4B4 and A1R5G5B5 carry alpha, so each pixel makes a round trip through EncodePixel and
  // DecodePixel.
  uint8_t bytes[2];
  for (int i = 0; i < count; ++i) {
    EncodePixel(format, pixels[i], bytes);
    pixels[i] = DecodePixel(format, bytes);
  }
}
