/*
 * Reads RIFF WAVE data held in memory and writes the header of 16-bit stereo WAVE files. ParseWav
 * walks the chunks after the 12-byte RIFF header, takes the format from a "fmt " chunk and stops
 * at the first "data" chunk after it, filling a WavLayout whose data pointer points into the
 * caller's bytes. ConvertWavFrames then reads any range of frames through that layout, so those
 * bytes must outlive it. All fields are little-endian and go through the small read and write
 * helpers.
 */
#include "platform/audio/decoders/wav_format.h"

#include <cstring>

#include "platform/audio/decoders/music_source.h"

namespace {

// The top byte is widened to unsigned before its shift so that bit 31 can be set without a signed
// overflow: bytes 10 00 00 80 give 0x80000010.
uint32_t Read32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Write32(unsigned char* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void Write16(unsigned char* p, uint16_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}

// Tag 1 is integer PCM and tag 3 is IEEE float, which is accepted only at 32 bits.
bool SupportedFormat(int tag, int bits) {
  if (tag == 3) return bits == 32;
  return tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

float ReadValue(const WavLayout& layout, const unsigned char* p) {
  switch (layout.bitsPerSample) {
    // 8-bit samples are unsigned and centred on 128: a byte of 0 gives -1.0 and a byte of 255
    // gives about 0.992.
    case 8: return (p[0] - 128) / 128.0f;
    case 16: return static_cast<int16_t>(Read16(p)) / 32768.0f;
    case 24: {
      // The three bytes fill the top of a 32-bit word so that the sample's sign lands in bit 31
      // and the scale matches 32-bit samples: bytes 00 00 80 give 0x80000000, which is -1.0.
      const uint32_t bits = (p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24);
      return static_cast<int32_t>(bits) / 2147483648.0f;
    }
    default: {
      const uint32_t bits = Read32(p);
      if (!layout.isFloat) return static_cast<int32_t>(bits) / 2147483648.0f;
      float value;
      // The bits are copied rather than cast through a pointer, which keeps their float value
      // without aliasing the byte buffer.
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

}  // namespace

bool ParseWav(const unsigned char* file, size_t size, WavLayout* layout) {
  if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0) {
    return false;
  }
  int tag = 0;
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= size) {
    const unsigned char* chunk = file + at;
    const size_t chunkSize = Read32(chunk + 4);
    // The loop condition keeps at + 8 within size, so this subtraction cannot wrap.
    const size_t available = size - at - 8;
    // A format chunk shorter than 16 bytes is skipped like any unknown chunk.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && chunkSize >= 16 && available >= 16) {
      tag = Read16(chunk + 8);
      layout->channels = Read16(chunk + 10);
      layout->rate = static_cast<int>(Read32(chunk + 12));
      layout->bitsPerSample = Read16(chunk + 22);
      // For the extensible tag, the real format tag is the first two bytes of the sub-format, 24
      // bytes into the chunk body. A shorter chunk keeps 0xfffe, which is then rejected.
      if (tag == 0xfffe && chunkSize >= 40 && available >= 40) tag = Read16(chunk + 32);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
      // The format is checked only on reaching data, so the checks apply to the last "fmt " chunk
      // seen. A channel count of at least 1 and a supported bit depth keep frameBytes above zero
      // for the division below.
      if (!SupportedFormat(tag, layout->bitsPerSample) || layout->channels < 1 ||
          layout->rate <= 0 || layout->rate > kMaxSampleRate) {
        return false;
      }
      layout->isFloat = tag == 3;
      const size_t frameBytes = static_cast<size_t>(layout->channels) * layout->bitsPerSample / 8;
      // A data chunk that claims 1000 bytes when 600 remain is cut to 600. In 16-bit stereo that
      // is 600 / 4 = 150 frames, and any partial frame at the end is dropped.
      const size_t bytes = chunkSize < available ? chunkSize : available;
      const size_t frames = bytes / frameBytes;
      if (frames > 0x7fffffff) return false;
      layout->data = chunk + 8;
      layout->frameCount = static_cast<int>(frames);
      return true;
    }
    // Any other chunk that runs past the end of the file makes the whole file fail.
    if (chunkSize > available) return false;
    // Chunks are padded to an even length, so a 7-byte chunk advances the walk by 8 + 7 + 1 = 16
    // bytes.
    at += 8 + chunkSize + (chunkSize & 1);
  }
  return false;
}

// Does no bounds check of its own: the caller keeps first + count within frameCount, as PcmStream
// does. Only the first two channels are read.
void ConvertWavFrames(const WavLayout& layout, int first, int count, float* out) {
  const int valueBytes = layout.bitsPerSample / 8;
  const size_t frameBytes = static_cast<size_t>(layout.channels) * valueBytes;
  for (int i = 0; i < count; ++i) {
    const unsigned char* frame = layout.data + (static_cast<size_t>(first) + i) * frameBytes;
    out[2 * i] = ReadValue(layout, frame);
    out[2 * i + 1] = layout.channels > 1 ? ReadValue(layout, frame + valueBytes) : out[2 * i];
  }
}

void WriteWavHeader(std::FILE* file, int rate, uint32_t frames) {
  unsigned char header[44];
  // Four bytes per frame: two channels of two bytes each.
  const uint32_t dataBytes = frames * 4;
  std::memcpy(header, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: the 36 bytes of header that follow,
  // plus the data.
  Write32(header + 4, 36 + dataBytes);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Write32(header + 16, 16);
  Write16(header + 20, 1);
  Write16(header + 22, 2);
  Write32(header + 24, static_cast<uint32_t>(rate));
  Write32(header + 28, static_cast<uint32_t>(rate) * 4);
  Write16(header + 32, 4);
  Write16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  Write32(header + 40, dataBytes);
  std::fwrite(header, 1, sizeof header, file);
}
