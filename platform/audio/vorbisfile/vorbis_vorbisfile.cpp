/*
 * Decodes an Ogg Vorbis stream held in memory through vorbisfile's callback interface into
 * interleaved stereo floats. OpenVorbis keeps only a pointer to the caller's bytes, which must
 * outlive the decoder, and rejects a rate of zero or above kMaxSampleRate. ReadVorbisStereo,
 * RewindVorbis and VorbisRate then work on that decoder until CloseVorbis clears and frees it.
 */
#include "platform/audio/vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/music_source.h"

// `at` is the read offset into `data`; `rate` is taken from the whole stream when it is opened.
struct VorbisDecoder {
  OggVorbis_File file;
  const unsigned char* data;
  size_t size;
  size_t at;
  long rate;
};

namespace {

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* vorbis = static_cast<VorbisDecoder*>(source);
  if (size == 0) return 0;
  // Whole items only: with 10 bytes left, a size of 4 and a count of 5, this copies 2 items, 8
  // bytes.
  const size_t items = std::min(count, (vorbis->size - vorbis->at) / size);
  std::memcpy(out, vorbis->data + vorbis->at, items * size);
  vorbis->at += items * size;
  return items;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* vorbis = static_cast<VorbisDecoder*>(source);
  const ogg_int64_t base = whence == SEEK_SET ? 0
                           : whence == SEEK_CUR ? ogg_int64_t(vorbis->at)
                                                : ogg_int64_t(vorbis->size);
  // Rejects positions before the start or past the end: with a size of 100, SEEK_END with -30
  // lands at 70, while +1 fails.
  if (offset < -base || offset > ogg_int64_t(vorbis->size) - base) return -1;
  vorbis->at = size_t(base + offset);
  return 0;
}

long TellMemory(void* source) { return long(static_cast<VorbisDecoder*>(source)->at); }

// Vorbis orders three channels and five or more as front left, centre, front right, ...
int RightChannel(int channels) {
  // Mono sends channel 0 to both sides; stereo and four channels take channel 1 as right, three
  // and five or more take channel 2.
  if (channels == 1) return 0;
  return channels == 3 || channels >= 5 ? 2 : 1;
}

}  // namespace

VorbisDecoder* OpenVorbis(const unsigned char* data, size_t size) {
  auto* vorbis = new (std::nothrow) VorbisDecoder{};
  if (vorbis == nullptr) return nullptr;
  vorbis->data = data;
  vorbis->size = size;
  // No close callback: the decoder does not own the bytes.
  const ov_callbacks memory = {ReadMemory, SeekMemory, nullptr, TellMemory};
  if (ov_open_callbacks(vorbis, &vorbis->file, nullptr, 0, memory) != 0) {
    delete vorbis;  // a failed open clears the file itself
    return nullptr;
  }
  const vorbis_info* info = ov_info(&vorbis->file, -1);
  vorbis->rate = info != nullptr ? info->rate : 0;
  if (vorbis->rate <= 0 || vorbis->rate > kMaxSampleRate) {
    CloseVorbis(vorbis);
    return nullptr;
  }
  return vorbis;
}

int VorbisRate(const VorbisDecoder* vorbis) { return int(vorbis->rate); }

int ReadVorbisStereo(VorbisDecoder* vorbis, float* out, int frames) {
  float** pcm = nullptr;
  int link = 0;
  long got;
  do {
    got = ov_read_float(&vorbis->file, &pcm, frames, &link);
  } while (got == OV_HOLE);
  if (got <= 0) return 0;
  const vorbis_info* info = ov_info(&vorbis->file, link);
  // A chained link with another rate or no channels ends the read, since callers get frames at one
  // rate.
  if (info == nullptr || info->rate != vorbis->rate || info->channels < 1) return 0;
  const float* left = pcm[0];
  const float* right = pcm[RightChannel(info->channels)];
  for (long i = 0; i < got; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return int(got);
}

// A raw seek to byte 0 returns to the stream's start.
bool RewindVorbis(VorbisDecoder* vorbis) { return ov_raw_seek(&vorbis->file, 0) == 0; }

void CloseVorbis(VorbisDecoder* vorbis) {
  ov_clear(&vorbis->file);
  delete vorbis;
}
