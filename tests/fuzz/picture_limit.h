// Pictures that declare more pixels than a run can decode quickly are left out of it: decoding a
// 4096 x 4096 picture takes the fuzzer's time, not its coverage, and the loaders' own size limit
// is tested on its own. The same bound the libjpeg-turbo fuzzers keep.
#pragma once

#include <stb_image.h>

#include <cstddef>
#include <cstdint>

constexpr int64_t kFuzzPicturePixels = int64_t(1) << 20;

// The size in the first frame header (SOF0 to SOF2) a byte scan finds; libjpeg decodes the first.
inline bool JpegFrameSize(const uint8_t* data, size_t size, int* width, int* height) {
  for (size_t i = 0; i + 8 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xC2) {
      *height = data[i + 5] << 8 | data[i + 6];
      *width = data[i + 7] << 8 | data[i + 8];
      return true;
    }
  }
  return false;
}

inline bool DeclaresHugePicture(const uint8_t* data, size_t size) {
  int width = 0, height = 0, channels = 0;
  if (size > 0x7FFFFFFF) return false;
  if (!stbi_info_from_memory(data, int(size), &width, &height, &channels) &&
      !JpegFrameSize(data, size, &width, &height)) {
    return false;
  }
  return int64_t(width) * height > kFuzzPicturePixels;
}
