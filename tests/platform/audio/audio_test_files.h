// Sound files built in memory for the audio-layer tests: exact PCM in WAV files, and a small
// four-channel module whose every order plays the same short note.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Recomputes the check sum of the Ogg page at `page` after its bytes were changed (decoders that
// check it skip a page whose sum is wrong).
inline void ResealOggPage(std::string& ogg, size_t page) {
  const size_t segments = static_cast<unsigned char>(ogg[page + 26]);
  size_t end = page + 27 + segments;
  for (size_t i = 0; i < segments; ++i) end += static_cast<unsigned char>(ogg[page + 27 + i]);
  for (size_t i = 22; i < 26; ++i) ogg[page + i] = 0;
  uint32_t crc = 0;
  for (size_t i = page; i < end; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(ogg[i])) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = static_cast<char>(crc >> (8 * i));
}

inline void PutLittleEndian(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
}

// The 44 bytes before the samples: format tag 1 (PCM) or 3 (float), then `dataBytes` of data.
inline std::string MakeWavHeader(int tag, int channels, int bits, int rate, uint32_t dataBytes) {
  const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
  std::string wav = "RIFF";
  PutLittleEndian(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  PutLittleEndian(wav, 16, 4);
  PutLittleEndian(wav, static_cast<uint32_t>(tag), 2);
  PutLittleEndian(wav, static_cast<uint32_t>(channels), 2);
  PutLittleEndian(wav, static_cast<uint32_t>(rate), 4);
  PutLittleEndian(wav, static_cast<uint32_t>(rate) * blockAlign, 4);
  PutLittleEndian(wav, blockAlign, 2);
  PutLittleEndian(wav, static_cast<uint32_t>(bits), 2);
  wav += "data";
  PutLittleEndian(wav, dataBytes, 4);
  return wav;
}

// 16-bit stereo PCM; `values` are per frame, the same on both sides, in -1..1.
inline std::string MakeWav(const std::vector<float>& values, int rate = 44100) {
  std::string wav = MakeWavHeader(1, 2, 16, rate, static_cast<uint32_t>(values.size() * 4));
  for (float v : values) {
    const auto pcm = static_cast<uint16_t>(static_cast<int16_t>(v * 32767.0f));
    PutLittleEndian(wav, pcm, 2);
    PutLittleEndian(wav, pcm, 2);
  }
  return wav;
}

// 32-bit float stereo; `values` are per frame, the same on both sides, stored as they are
// (so NaN and infinities too).
inline std::string MakeFloatWav(const std::vector<float>& values, int rate = 44100) {
  std::string wav = MakeWavHeader(3, 2, 32, rate, static_cast<uint32_t>(values.size() * 8));
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutLittleEndian(wav, bits, 4);
    PutLittleEndian(wav, bits, 4);
  }
  return wav;
}

// A ProTracker module of `orders` orders, each its own pattern, played at one tick per row
// (64 rows = 1.28 s). Row 0 of every pattern starts a looping square wave on channel 1.
inline std::string MakeModule(int orders) {
  std::string mod(20, '\0');
  for (int sample = 0; sample < 31; ++sample) {
    std::string header(30, '\0');
    if (sample == 0) {
      header[23] = 16;  // length in words
      header[25] = 64;  // volume
      header[29] = 16;  // repeat length in words: the whole sample loops
    }
    mod += header;
  }
  mod += static_cast<char>(orders);
  mod += static_cast<char>(127);
  for (int i = 0; i < 128; ++i) mod += static_cast<char>(i < orders ? i : 0);
  mod += "M.K.";
  for (int pattern = 0; pattern < orders; ++pattern) {
    std::string cells(64 * 4 * 4, '\0');
    const int period = 428;
    cells[0] = static_cast<char>(period >> 8);
    cells[1] = static_cast<char>(period & 0xff);
    cells[2] = static_cast<char>((1 << 4) | 0xF);  // sample 1, set speed
    cells[3] = 1;
    mod += cells;
  }
  for (int i = 0; i < 32; ++i) mod += static_cast<char>(i < 16 ? 100 : -100);
  return mod;
}
