// Decoded as a stream that cannot seek: libvorbisfile then reads the headers of the first link
// and nothing more when it opens, rather than walking every link of the file to its end (a walk
// that leaks when a later link is broken), and a rewind opens the data afresh.
#include "platform/audio/decoders/vorbis.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/audio/decoders/music_source.h"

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
  const size_t items = std::min(count, (vorbis->size - vorbis->at) / size);
  std::memcpy(out, vorbis->data + vorbis->at, items * size);
  vorbis->at += items * size;
  return items;
}

// From the first byte; false when the data is no Ogg Vorbis stream. A failed open clears the
// file itself.
bool OpenFromStart(VorbisDecoder* vorbis) {
  vorbis->at = 0;
  const ov_callbacks memory = {ReadMemory, nullptr, nullptr, nullptr};
  return ov_open_callbacks(vorbis, &vorbis->file, nullptr, 0, memory) == 0;
}

// Vorbis orders three channels and five or more as front left, centre, front right, ...
int RightChannel(int channels) {
  if (channels == 1) return 0;
  return channels == 3 || channels >= 5 ? 2 : 1;
}

}  // namespace

VorbisDecoder* OpenVorbis(const unsigned char* data, size_t size) {
  auto* vorbis = new (std::nothrow) VorbisDecoder{};
  if (vorbis == nullptr) return nullptr;
  vorbis->data = data;
  vorbis->size = size;
  if (!OpenFromStart(vorbis)) {
    delete vorbis;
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
  if (info == nullptr || info->rate != vorbis->rate || info->channels < 1) return 0;
  const float* left = pcm[0];
  const float* right = pcm[RightChannel(info->channels)];
  for (long i = 0; i < got; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return int(got);
}

bool RewindVorbis(VorbisDecoder* vorbis) {
  ov_clear(&vorbis->file);
  // A failed open leaves the file cleared: reading it gives nothing, closing it is safe.
  return OpenFromStart(vorbis);
}

void CloseVorbis(VorbisDecoder* vorbis) {
  ov_clear(&vorbis->file);
  delete vorbis;
}
