/*
 * Mixes sample playbacks and music sources into interleaved stereo float, one chunk of up to
 * kMixChunk frames at a time. For each chunk, MixAudio collects the playing musics into the static
 * rendered table under the mixer lock. It then renders them holding only the source lock, and
 * finally retakes the mixer lock to add the sample channels and the rendered music and to clip the
 * result. Since a music can change while it renders, MixMusic checks the stored handle again.
 * Handles pack a kind, a wrapping serial and a slot index, and the Find lookups check all three.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/decoders/music_source.h"

Mixer mixer;

namespace {

// Bits 0-11 hold the slot index (up to 4096, enough for 2048 channels), bits 12-29 the serial, and
// bits 30-31 the kind. A channel (kind 2) with serial 5 in slot 7 gets 0x80005007.
constexpr int kIndexBits = 12;
constexpr DWORD kIndexMask = (1u << kIndexBits) - 1;
constexpr DWORD kSerialMask = (1u << 18) - 1;
constexpr int kMixChunk = 512;

// Linear pan law: the far side fades out, the near side stays at full level.
void PanGains(int pan, float gain, float* left, float* right) {
  *left = gain * std::min(1.0f, 1.0f - pan / 100.0f);
  *right = gain * std::min(1.0f, 1.0f + pan / 100.0f);
}

// Adds one playback to the mix; false once a non-looping playback has run past its end.
bool MixChannel(MixerChannel& channel, float* mix, int frames) {
  const PcmBuffer& pcm = mixer.samples[channel.sample].pcm;
  // An empty sample ends its playback at once, which also keeps the loop below from indexing empty
  // data.
  if (pcm.frameCount == 0) return false;
  float left, right;
  PanGains(channel.pan, channel.volume / 100.0f * mixer.sampleVolume / 100.0f, &left, &right);
  // Frames of the sample advanced per output frame: a 22050 Hz playback on a 44100 Hz output steps
  // 0.5.
  const double step = static_cast<double>(channel.rate) / mixer.outputRate;
  const float* data = pcm.frames.data();
  for (int i = 0; i < frames; ++i) {
    if (channel.position >= pcm.frameCount) {
      if (!channel.loop) return false;
      // Subtracting rather than resetting keeps the fractional part, so a looping playback stays
      // phase-continuous across the wrap.
      channel.position -= pcm.frameCount;
    }
    const int index = static_cast<int>(channel.position);
    const float fraction = static_cast<float>(channel.position - index);
    int next = index + 1;
    float nextWeight = fraction;
    // On the last frame, a looping playback interpolates toward frame 0; a non-looping one fades
    // toward silence.
    if (next >= pcm.frameCount) {
      next = 0;
      if (!channel.loop) nextWeight = 0;  // silence follows the end
    }
    const float a = 1.0f - fraction;
    mix[2 * i] += left * (data[2 * index] * a + data[2 * next] * nextWeight);
    mix[2 * i + 1] += right * (data[2 * index + 1] * a + data[2 * next + 1] * nextWeight);
    channel.position += step;
  }
  return true;
}

int MusicGlobalVolume(const MixerMusic& music) {
  return music.isModule ? mixer.musicVolume : mixer.streamVolume;
}

// A music's frames of one chunk, decoded outside the mixer lock.
struct RenderedMusic {
  int index;
  DWORD handle;
  MusicSource* source;
  int sourceRate;
  int got;
  float frames[2 * kMixChunk];
};

// Written under the mixer lock and read under the source lock. MixAudio holds the source lock for
// its whole run, so only one mix uses this table at a time.
RenderedMusic rendered[kMaxMixerMusics];

// Under the mixer lock: what plays, and at what rate its source is to render.
int CollectMusic() {
  int count = 0;
  for (int i = 0; i < kMaxMixerMusics; ++i) {
    const MixerMusic& music = mixer.musics[i];
    if (music.handle == 0 || !music.playing || music.source == nullptr) continue;
    const int rate = music.rate > 0 ? music.rate : mixer.outputRate;
    // A changed frequency plays the source faster or slower, as with a sample.
    const int sourceRate = static_cast<int>(static_cast<long long>(mixer.outputRate) * mixer.outputRate / rate);
    rendered[count++] = {i, music.handle, music.source, sourceRate, 0, {}};
  }
  return count;
}

// Under the source lock alone.
void RenderMusic(int count, int frames) {
  for (int i = 0; i < count; ++i) {
    RenderedMusic& r = rendered[i];
    r.got = r.source->Render(r.frames, frames, r.sourceRate);
    // A negative frame count is treated as none.
    SilenceNonFinite(r.frames, 2 * static_cast<size_t>(std::max(r.got, 0)));
  }
}

// Music stopped or replaced while it rendered is left out.
void MixMusic(const RenderedMusic& r, float* mix, int frames) {
  MixerMusic& music = mixer.musics[r.index];
  if (music.handle != r.handle || !music.playing) return;
  // The product of the music's own volume and the global volume for its kind. For modules, an
  // amplify of 50 is unity and 100 doubles the level.
  float gain = music.volume / 100.0f * MusicGlobalVolume(music) / 100.0f;
  if (music.isModule) gain *= music.amplify / 50.0f;
  float left, right;
  PanGains(music.pan, gain, &left, &right);
  for (int i = 0; i < r.got; ++i) {
    mix[2 * i] += left * r.frames[2 * i];
    mix[2 * i + 1] += right * r.frames[2 * i + 1];
  }
  // A short chunk means the source has ended. The music then stops and is reported finished, while
  // the frames it did render are still mixed.
  if (r.got < frames) {
    music.playing = false;
    music.finished = true;
  }
}

void MixChunk(float* out, int frames, int musicCount) {
  std::fill(out, out + 2 * frames, 0.0f);
  for (MixerChannel& channel : mixer.channels) {
    // A playback that has ended frees its slot by setting its handle to 0.
    if (channel.handle != 0 && !MixChannel(channel, out, frames)) channel.handle = 0;
  }
  for (int i = 0; i < musicCount; ++i) MixMusic(rendered[i], out, frames);
  // Clipping happens once, after every source has been summed.
  for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace

void SilenceNonFinite(float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) values[i] = 0.0f;
  }
}

DWORD MakeHandle(HandleKind kind, int index) {
  // The serial wraps at 2^18. Since every kind is at least 1, a handle is never 0, so 0 stays the
  // free-slot mark.
  mixer.serial = (mixer.serial + 1) & kSerialMask;
  return (static_cast<DWORD>(kind) << 30) | (mixer.serial << kIndexBits) |
         static_cast<DWORD>(index);
}

HandleKind KindOfHandle(DWORD handle) { return static_cast<HandleKind>(handle >> 30); }

int IndexOfHandle(DWORD handle) { return static_cast<int>(handle & kIndexMask); }

template <typename Slot, int count>
static Slot* FindSlot(Slot (&table)[count], DWORD handle, HandleKind kind) {
  if (handle == 0 || KindOfHandle(handle) != kind) return nullptr;
  const int index = IndexOfHandle(handle);
  // The index check matters because the three tables differ in size.
  if (index >= count || table[index].handle != handle) return nullptr;
  return &table[index];
}

MixerSample* FindSample(DWORD handle) {
  return FindSlot(mixer.samples, handle, HandleKind::Sample);
}

MixerChannel* FindChannel(DWORD handle) {
  return FindSlot(mixer.channels, handle, HandleKind::Channel);
}

MixerMusic* FindMusic(DWORD handle) { return FindSlot(mixer.musics, handle, HandleKind::Music); }

void MixAudio(float* out, int frames) {
  MusicSourceLock sources;
  while (frames > 0) {
    // Locking per chunk bounds how long a BASS call waits on the mixer lock.
    const int chunk = std::min(frames, kMixChunk);
    int musicCount;
    {
      MixerLock lock;
      musicCount = CollectMusic();
    }
    RenderMusic(musicCount, chunk);
    MixerLock lock;
    MixChunk(out, chunk, musicCount);
    out += 2 * chunk;
    frames -= chunk;
  }
}

bool MixerIsAudible() {
  for (const MixerChannel& channel : mixer.channels) {
    if (channel.handle != 0 && channel.volume > 0 && mixer.sampleVolume > 0) return true;
  }
  for (const MixerMusic& music : mixer.musics) {
    // A module with amplify 0 is silent whatever its volume.
    const bool amplified = !music.isModule || music.amplify > 0;
    if (music.handle != 0 && music.playing && music.volume > 0 && MusicGlobalVolume(music) > 0 && amplified) {
      return true;
    }
  }
  return false;
}

void ResetMixer() {
  // The source lock comes first, in the same order as MixAudio, and deleting the sources under it
  // keeps any render from still using them.
  MusicSourceLock sources;
  MixerLock lock;
  for (MixerSample& sample : mixer.samples) sample = MixerSample();
  for (MixerChannel& channel : mixer.channels) channel = MixerChannel();
  for (MixerMusic& music : mixer.musics) {
    delete music.source;
    music = MixerMusic();
  }
  mixer.initialized = false;
  mixer.started = false;
  mixer.musicVolume = mixer.sampleVolume = mixer.streamVolume = 100;
}
