// The BASS calls over the mixer. Each call first lets a clock-driven output catch up, so what it
// changes is heard from its own moment on.
#include <algorithm>

#include "bass.h"
#include "platform/audio/outputs/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/decoders/music_source.h"

namespace {

// This is the single code that BASS_ErrorGetCode returns. Each entry point sets it on success and
// on failure alike, except BASS_ChannelIsActive, which leaves it alone.
int lastError = BASS_OK;

BOOL Fail(int code) {
  lastError = code;
  return FALSE;
}

DWORD FailHandle(int code) {
  lastError = code;
  return 0;
}

BOOL Succeed() {
  lastError = BASS_OK;
  return TRUE;
}

// Out-of-range settings (a hand-edited registry volume, say) are clamped rather than refused.
int ClampOrKeep(int value, int unchanged, int low, int high, int current) {
  return value == unchanged ? current : std::clamp(value, low, high);
}

// The file's bytes in a buffer of our own: the caller's memory, or the file (part) from disk.
unsigned char* LoadFileBytes(BOOL memory, const void* file, DWORD offset, DWORD length,
                             size_t limit, size_t* size) {
  // Only a read from disk is held to `limit`. From memory, a zero length gives null, and the
  // caller reports that as FILEOPEN.
  if (!memory) return ReadAudioFile(static_cast<const char*>(file), offset, length, limit, size);
  if (length == 0) return nullptr;
  unsigned char* copy = new unsigned char[length];
  // The caller's memory is copied, so callers free this buffer with delete[] whichever source it
  // came from.
  std::copy_n(static_cast<const unsigned char*>(file) + offset, length, copy);
  *size = length;
  return copy;
}

// Returns the first slot whose handle is 0, or -1 when every slot is in use. This serves the
// sample, channel and music tables alike.
template <typename Slot, int count>
int FreeSlot(Slot (&table)[count]) {
  for (int i = 0; i < count; ++i) {
    if (table[i].handle == 0) return i;
  }
  return -1;
}

// Counts the live channels that play the sample at table index `sample`. StartSample compares this
// count with maxPlaybacks.
int PlaybacksOf(int sample) {
  int playing = 0;
  for (const MixerChannel& channel : mixer.channels) {
    if (channel.handle != 0 && channel.sample == sample) ++playing;
  }
  return playing;
}

// Takes ownership of `source`.
DWORD AddMusic(MusicSource* source, bool isModule, DWORD flags) {
  // The source lock is taken before the mixer lock, the same order used in BASS_StreamPlay,
  // BASS_MusicPlayEx and BASS_ChannelGetPosition.
  MusicSourceLock sources;
  MixerLock lock;
  const int slot = FreeSlot(mixer.musics);
  if (slot < 0) {
    delete source;
    return FailHandle(BASS_ERROR_MEM);
  }
  MixerMusic& music = mixer.musics[slot];
  // Clears whatever a freed music left in the slot before the new one is filled in.
  music = MixerMusic();
  music.source = source;
  music.isModule = isModule;
  music.loop = (flags & BASS_SAMPLE_LOOP) != 0;
  source->SetLooping(music.loop);
  music.handle = MakeHandle(HandleKind::Music, slot);
  lastError = BASS_OK;
  return music.handle;
}

// Declared before a MixerLock, it runs after the lock is let go: the call may have made
// something heard that the device output is still closed for.
struct OpenOutputAfterward {
  ~OpenOutputAfterward() { OpenAudioOutputWhenHeard(); }
};

// Keeps streams and modules apart: a module's handle given to BASS_StreamPlay is refused, and so
// is a stream's handle given to the music calls.
MixerMusic* FindMusicOfKind(DWORD handle, bool isModule) {
  MixerMusic* music = FindMusic(handle);
  return music != nullptr && music->isModule == isModule ? music : nullptr;
}

}  // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD, HWND) {
  if (mixer.initialized) return Fail(BASS_ERROR_ALREADY);
  if (device < -1 || device > 1) return Fail(BASS_ERROR_DEVICE);
  if (freq < 1000 || freq > 192000) return Fail(BASS_ERROR_ILLPARAM);
  // Device 0 is the library's "no sound" device: every call works, nothing is heard.
  const AudioOutput* output = device == 0 ? HeadlessAudioOutput() : ChooseAudioOutput();
  if (!output->available()) return Fail(BASS_ERROR_DEVICE);
  // An output that opens when heard is only checked for availability here, and is opened later.
  if (!output->opensWhenHeard && !output->open(static_cast<int>(freq))) return Fail(BASS_ERROR_DEVICE);
  {
    MixerLock lock;
    mixer.initialized = true;
    mixer.outputRate = static_cast<int>(freq);
  }
  chosenAudioOutput = output;
  // The active output stays null until something is heard; BASS_Start and BASS_Stop skip the
  // device while it is null.
  activeAudioOutput = output->opensWhenHeard ? nullptr : output;
  return Succeed();
}

BOOL BASS_Start(void) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  if (activeAudioOutput != nullptr) activeAudioOutput->start();
  mixer.started = true;
  return Succeed();
}

BOOL BASS_Stop(void) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  if (activeAudioOutput != nullptr) activeAudioOutput->stop();
  mixer.started = false;
  return Succeed();
}

BOOL BASS_Free(void) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  // Closed before the tables go, and outside the lock: a device thread may be inside MixAudio.
  // A device output never opened still lets go of what BASS_Init asked about it.
  if (chosenAudioOutput != nullptr) chosenAudioOutput->close();
  chosenAudioOutput = nullptr;
  activeAudioOutput = nullptr;
  // ResetMixer runs after the device is closed, so no device thread can mix from tables that are
  // being torn down.
  ResetMixer();
  return Succeed();
}

int BASS_ErrorGetCode(void) { return lastError; }

BOOL BASS_SetGlobalVolumes(int musicVolume, int sampleVolume, int streamVolume) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  OpenOutputAfterward openOutput;
  MixerLock lock;
  mixer.musicVolume = ClampOrKeep(musicVolume, -1, 0, 100, mixer.musicVolume);
  mixer.sampleVolume = ClampOrKeep(sampleVolume, -1, 0, 100, mixer.sampleVolume);
  mixer.streamVolume = ClampOrKeep(streamVolume, -1, 0, 100, mixer.streamVolume);
  return Succeed();
}

HSAMPLE BASS_SampleLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD max,
                        DWORD) {
  if (!mixer.initialized) return FailHandle(BASS_ERROR_INIT);
  // `max` is the number of playbacks allowed at once for this sample, from 1 to 65535.
  if (file == nullptr || max == 0 || max > 65535) return FailHandle(BASS_ERROR_ILLPARAM);
  size_t size = 0;
  unsigned char* data = LoadFileBytes(memory, file, offset, length, kMaxSampleFileBytes, &size);
  if (data == nullptr) return FailHandle(BASS_ERROR_FILEOPEN);
  PcmBuffer pcm;
  const bool decoded = DecodeAudioFile(data, size, &pcm);
  // The decoded PCM no longer needs the file bytes, so they are freed whether or not decoding
  // worked.
  delete[] data;
  if (!decoded) return FailHandle(BASS_ERROR_FORMAT);
  SilenceNonFinite(pcm.frames.data(), pcm.frames.size());
  CatchUpAudioOutput();
  MixerLock lock;
  const int slot = FreeSlot(mixer.samples);
  // When the sample table is full, the decoded PCM is dropped with `pcm` as the function returns.
  if (slot < 0) return FailHandle(BASS_ERROR_MEM);
  MixerSample& sample = mixer.samples[slot];
  sample.pcm = std::move(pcm);
  sample.maxPlaybacks = static_cast<int>(max);
  sample.handle = MakeHandle(HandleKind::Sample, slot);
  lastError = BASS_OK;
  return sample.handle;
}

namespace {

HCHANNEL StartSample(HSAMPLE handle, DWORD start, int freq, int volume, int pan, BOOL loop) {
  if (!mixer.initialized) return FailHandle(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  MixerLock lock;
  MixerSample* sample = FindSample(handle);
  if (sample == nullptr) return FailHandle(BASS_ERROR_HANDLE);
  // Channels refer to their sample by table index, not by handle.
  const int sampleIndex = static_cast<int>(sample - mixer.samples);
  const int slot = FreeSlot(mixer.channels);
  if (slot < 0 || PlaybacksOf(sampleIndex) >= sample->maxPlaybacks) {
    return FailHandle(BASS_ERROR_NOCHAN);
  }
  // `start` is a byte offset, and each frame is 4 bytes of it: a start of 4000 begins at frame
  // 1000. A start at or past the last frame is refused.
  if (start / 4 >= static_cast<DWORD>(sample->pcm.frameCount)) return FailHandle(BASS_ERROR_POSITION);
  MixerChannel& channel = mixer.channels[slot];
  channel.sample = sampleIndex;
  channel.position = start / 4;
  // A freq of 0 or below plays at the sample's own rate; any other value is clamped to 100 to
  // 192000.
  channel.rate = freq <= 0 ? sample->pcm.rate : std::clamp(freq, 100, 192000);
  // With this call's defaults, volume -1 gives full volume and pan -101 gives the centre.
  channel.volume = ClampOrKeep(volume, -1, 0, 100, 100);
  channel.pan = ClampOrKeep(pan, -101, -100, 100, 0);
  channel.loop = loop != FALSE;
  channel.handle = MakeHandle(HandleKind::Channel, slot);
  lastError = BASS_OK;
  return channel.handle;
}

}  // namespace

HCHANNEL BASS_SamplePlayEx(HSAMPLE handle, DWORD start, int freq, int volume, int pan,
                           BOOL loop) {
  const HCHANNEL channel = StartSample(handle, start, freq, volume, pan, loop);
  // This runs after StartSample's lock is released, so the output can open for the channel just
  // added.
  OpenAudioOutputWhenHeard();
  if (channel != 0 && activeAudioOutput == nullptr) {
    // Nobody hears it (silent, or no device after all): the playback ends as it starts, so
    // whoever waits for it to finish is not kept waiting for ever.
    MixerLock lock;
    // The handle still comes back nonzero, but FindChannel no longer finds it, so
    // BASS_ChannelIsActive reports it stopped.
    if (MixerChannel* playing = FindChannel(channel)) playing->handle = 0;
  }
  return channel;
}

HSTREAM BASS_StreamCreateFile(BOOL memory, const void* file, DWORD offset, DWORD length,
                              DWORD flags) {
  if (!mixer.initialized) return FailHandle(BASS_ERROR_INIT);
  if (file == nullptr) return FailHandle(BASS_ERROR_ILLPARAM);
  size_t size = 0;
  unsigned char* data = LoadFileBytes(memory, file, offset, length, kMaxMusicFileBytes, &size);
  if (data == nullptr) return FailHandle(BASS_ERROR_FILEOPEN);
  MusicSource* source = OpenStreamSource(data, size);
  // Unlike BASS_MusicLoad, this function does not delete the file bytes after the source is
  // opened.
  if (source == nullptr) return FailHandle(BASS_ERROR_FORMAT);
  CatchUpAudioOutput();
  return AddMusic(source, false, flags);
}

BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  OpenOutputAfterward openOutput;
  MusicSourceLock sources;
  MixerLock lock;
  MixerMusic* stream = FindMusicOfKind(handle, false);
  if (stream == nullptr) return Fail(BASS_ERROR_HANDLE);
  stream->loop = (flags & BASS_SAMPLE_LOOP) != 0;
  stream->source->SetLooping(stream->loop);
  // Playback is rewound to the start when flushing, or when the stream ran to its end. Otherwise
  // it resumes from where it stopped.
  if (flush || stream->finished) stream->source->Seek(0, 0);
  stream->finished = false;
  stream->playing = true;
  return Succeed();
}

HMUSIC BASS_MusicLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags) {
  if (!mixer.initialized) return FailHandle(BASS_ERROR_INIT);
  if (file == nullptr) return FailHandle(BASS_ERROR_ILLPARAM);
  size_t size = 0;
  unsigned char* data = LoadFileBytes(memory, file, offset, length, kMaxMusicFileBytes, &size);
  if (data == nullptr) return FailHandle(BASS_ERROR_FILEOPEN);
  MusicSource* source = OpenModuleSource(data, size);
  delete[] data;
  if (source == nullptr) return FailHandle(BASS_ERROR_FORMAT);
  CatchUpAudioOutput();
  return AddMusic(source, true, flags);
}

BOOL BASS_MusicSetAmplify(HMUSIC handle, DWORD amplify) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  OpenOutputAfterward openOutput;
  MixerLock lock;
  MixerMusic* music = FindMusicOfKind(handle, true);
  if (music == nullptr) return Fail(BASS_ERROR_HANDLE);
  // Values above 100 are capped at 100.
  music->amplify = static_cast<int>(std::min<DWORD>(amplify, 100));
  return Succeed();
}

BOOL BASS_MusicPlayEx(HMUSIC handle, DWORD position, int flags, BOOL) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  OpenOutputAfterward openOutput;
  MusicSourceLock sources;
  MixerLock lock;
  MixerMusic* music = FindMusicOfKind(handle, true);
  if (music == nullptr) return Fail(BASS_ERROR_HANDLE);
  // A jump always starts the notes afresh, so `reset` needs nothing more.
  if (!music->source->Seek(LOWORD(position), HIWORD(position))) return Fail(BASS_ERROR_POSITION);
  music->loop = (flags & BASS_MUSIC_LOOP) != 0;
  music->source->SetLooping(music->loop);
  music->finished = false;
  music->playing = true;
  return Succeed();
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  OpenOutputAfterward openOutput;
  MixerLock lock;
  if (MixerChannel* channel = FindChannel(handle)) {
    const int ownRate = mixer.samples[channel->sample].pcm.rate;
    // A freq of 0 returns the channel to its sample's rate, -1 keeps the current rate, and any
    // other value is clamped: 50 becomes 100.
    channel->rate = freq == 0 ? ownRate : ClampOrKeep(freq, -1, 100, 192000, channel->rate);
    channel->volume = ClampOrKeep(volume, -1, 0, 100, channel->volume);
    channel->pan = ClampOrKeep(pan, -101, -100, 100, channel->pan);
    return Succeed();
  }
  if (MixerMusic* music = FindMusic(handle)) {
    // For music, a freq of 0 is stored as 0 rather than being replaced by a rate.
    music->rate = freq == 0 ? 0 : ClampOrKeep(freq, -1, 100, 192000, music->rate);
    music->volume = ClampOrKeep(volume, -1, 0, 100, music->volume);
    music->pan = ClampOrKeep(pan, -101, -100, 100, music->pan);
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  CatchUpAudioOutput();
  MixerLock lock;
  // A handle that no table holds counts as stopped. This call does not check initialization and
  // leaves lastError as it was.
  bool playing = FindChannel(handle) != nullptr;
  if (MixerMusic* music = FindMusic(handle)) playing = music->playing;
  if (!playing) return BASS_ACTIVE_STOPPED;
  // Anything live reports paused while the mixer is stopped.
  return mixer.started ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_PAUSED;
}

BOOL BASS_ChannelStop(DWORD handle) {
  if (!mixer.initialized) return Fail(BASS_ERROR_INIT);
  CatchUpAudioOutput();
  MixerLock lock;
  if (MixerChannel* channel = FindChannel(handle)) {
    // Clearing the handle frees the channel slot, so the handle is gone afterwards. A music keeps
    // its slot and is only marked not playing.
    channel->handle = 0;
    return Succeed();
  }
  if (MixerMusic* music = FindMusic(handle)) {
    music->playing = false;
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

DWORD BASS_ChannelGetPosition(DWORD handle) {
  // FailHandle returns 0, so subtracting 1 wraps the DWORD to 0xFFFFFFFF, the error value of this
  // call.
  if (!mixer.initialized) return FailHandle(BASS_ERROR_INIT) - 1;
  CatchUpAudioOutput();
  MusicSourceLock sources;
  MixerLock lock;
  lastError = BASS_OK;
  // Frames are converted back to the byte offsets that BASS_SamplePlayEx takes, at 4 bytes a
  // frame.
  if (MixerChannel* channel = FindChannel(handle)) return static_cast<DWORD>(channel->position) * 4;
  if (MixerMusic* music = FindMusic(handle)) {
    const unsigned position = music->source->Position();
    // A module's position is passed on unchanged; a stream's is multiplied by 4 like a channel's.
    return music->isModule ? position : position * 4;
  }
  return FailHandle(BASS_ERROR_HANDLE) - 1;
}
