// Reading sound files and decoding whole ones (samples) into stereo float frames.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/mixer.h"
#include "platform/audio/decoders/music_source.h"
#include "platform/audio/decoders/wav_format.h"
#include "platform/audio/decoders/vorbis.h"

namespace {

// Negative counts are refused along with those above kMaxSampleFrames, so a bad count never sizes
// a buffer.
bool FitsSample(int frames) { return frames >= 0 && frames <= kMaxSampleFrames; }

// Reads 4096-frame chunks until the decoder returns 0 or less. The limit is checked before each
// chunk is appended, so the buffer never grows past kMaxSampleFrames.
bool DecodeVorbis(const unsigned char* data, size_t size, PcmBuffer* out) {
  VorbisDecoder* vorbis = OpenVorbis(data, size);
  if (vorbis == nullptr) return false;
  out->rate = VorbisRate(vorbis);
  out->frames.clear();
  float chunk[2 * 4096];
  bool fits = true;
  for (;;) {
    const int got = ReadVorbisStereo(vorbis, chunk, 4096);
    if (got <= 0) break;
    // Example: with 8388600 frames held and 4096 more read, the total of 8392696 exceeds 8388608,
    // so the sample is refused.
    fits = FitsSample(int(out->frames.size() / 2) + got);
    if (!fits) break;
    out->frames.insert(out->frames.end(), chunk, chunk + 2 * got);
  }
  CloseVorbis(vorbis);
  // Assigning a fresh vector releases the storage, which clear() would keep.
  if (!fits) out->frames = std::vector<float>();
  out->frameCount = static_cast<int>(out->frames.size() / 2);
  return fits;
}

// _read may return fewer bytes than asked, so it loops. A return of 0 means the file ended early,
// and -1 means an error; both fail.
bool ReadExactly(int file, unsigned char* data, size_t size) {
  while (size > 0) {
    const int got = _read(file, data, static_cast<unsigned>(size));
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

// Example: a 1000-byte file with offset 200 and length 0 gives 800 bytes. An offset past the end,
// a part longer than `limit`, or a failed seek, allocation or read gives null. *size is written
// only on success.
unsigned char* ReadAudioFile(const char* name, size_t offset, size_t length, size_t limit, size_t* size) {
  const int file = _open(name, _O_RDONLY | _O_BINARY);
  if (file < 0) return nullptr;
  unsigned char* data = nullptr;
  const long long end = _filelengthi64(file);
  if (end >= 0 && offset <= static_cast<unsigned long long>(end)) {
    const size_t available = static_cast<size_t>(end) - offset;
    if (length == 0 || length > available) length = available;
    if (length <= limit && _lseeki64(file, static_cast<long long>(offset), SEEK_SET) >= 0) {
      // One byte beyond `length` is allocated and left unfilled.
      data = new (std::nothrow) unsigned char[length + 1];
      if (data != nullptr && !ReadExactly(file, data, length)) {
        delete[] data;
        data = nullptr;
      }
    }
  }
  _close(file);
  if (data != nullptr) *size = length;
  return data;
}

bool DecodeAudioFile(const unsigned char* data, size_t size, PcmBuffer* out) {
  // Ogg data is told by its "OggS" magic. Everything else must parse as WAV; MP3 is not decoded as
  // a sample.
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return DecodeVorbis(data, size, out);
  WavLayout wav;
  if (!ParseWav(data, size, &wav) || !FitsSample(wav.frameCount)) return false;
  out->rate = wav.rate;
  out->frameCount = wav.frameCount;
  // Two floats per frame, left and right.
  out->frames.resize(2 * static_cast<size_t>(wav.frameCount));
  ConvertWavFrames(wav, 0, wav.frameCount, out->frames.data());
  return true;
}
