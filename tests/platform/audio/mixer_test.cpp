// The audio layer's BASS calls over the real mixer, pulled by hand through the headless output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bass.h"
#include "platform/audio/outputs/audio_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/decoders/music_source.h"
#include "platform/audio/audio_test_files.h"
#include "support/headless_mixer.h"
#include "support/odd_files.h"
#include "support/temp_files.h"

namespace {

class AudioMixer : public HeadlessMixerTest {
 protected:
  HSAMPLE LoadWavSample(const std::vector<float>& values, DWORD max) {
    const std::string wav = MakeWav(values);
    return BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), max, 0);
  }

  TempDir dir;
};

double Rms(const std::vector<float>& mix) {
  double sum = 0;
  for (float v : mix) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(mix.size()));
}

TEST_F(AudioMixer, PlaybacksOfOneSampleOverlapUpToTheirLimitAndEndInactive) {
  const HSAMPLE sample = LoadWavSample(std::vector<float>(1000, 0.25f), 2);
  ASSERT_NE(sample, 0u);
  const HCHANNEL first = BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  EXPECT_NEAR(Mix(400)[0], 0.25f, 1e-3);
  const HCHANNEL second = BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE), 0u) << "a third is over the limit";
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHAN);
  EXPECT_NEAR(Mix(100)[0], 0.5f, 1e-3) << "both play at once";
  EXPECT_EQ(BASS_ChannelIsActive(first), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

  std::vector<float> tail = Mix(600);  // first ends after 500 of these
  EXPECT_NEAR(tail[2 * 499], 0.5f, 1e-3);
  EXPECT_NEAR(tail[2 * 500], 0.25f, 1e-3);
  EXPECT_EQ(BASS_ChannelIsActive(first), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(BASS_ChannelIsActive(second), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  EXPECT_NE(BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE), 0u) << "the finished one's place is free";
  Mix(1000);
  EXPECT_EQ(BASS_ChannelIsActive(second), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(Rms(Mix(100)), 0.0);
}

TEST_F(AudioMixer, VolumesAndPanScaleTheMixAndTheSumIsClipped) {
  const HSAMPLE sample = LoadWavSample(std::vector<float>(4000, 0.4f), 255);
  BASS_SetGlobalVolumes(-1, 50, -1);
  const HCHANNEL channel = BASS_SamplePlayEx(sample, 0, -1, 50, -100, FALSE);
  std::vector<float> mix = Mix(10);
  EXPECT_NEAR(mix[0], 0.1f, 1e-3) << "left: 0.4 x 50% x 50%";
  EXPECT_EQ(mix[1], 0.0f) << "panned fully left";
  BASS_ChannelSetAttributes(channel, -1, -1, -101);
  EXPECT_NEAR(Mix(10)[1], 0.0f, 1e-6) << "-101 leaves the pan as it was";
  BASS_ChannelSetAttributes(channel, -1, 100, 0);
  EXPECT_NEAR(Mix(10)[1], 0.2f, 1e-3);
  BASS_SetGlobalVolumes(-1, 250, -1);  // out of range: taken as 100
  for (int i = 0; i < 3; ++i) BASS_SamplePlayEx(sample, 0, -1, -1, -101, FALSE);
  mix = Mix(10);
  EXPECT_EQ(mix[0], 1.0f) << "4 x 0.4 clipped";
  EXPECT_EQ(mix[1], 1.0f);
}

TEST_F(AudioMixer, StreamLoopsWithoutAGapAndStopsAtItsEndOtherwise) {
  std::vector<float> ramp(1000);
  for (int i = 0; i < 1000; ++i) ramp[i] = (i % 500) / 1000.0f + 0.1f;
  WriteTextFile(dir.File("ramp.wav"), MakeWav(ramp));
  const std::string path = dir.File("ramp.wav");
  const HSTREAM looping = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  ASSERT_NE(looping, 0u);
  ASSERT_TRUE(BASS_StreamPlay(looping, FALSE, BASS_SAMPLE_LOOP));
  const std::vector<float> mix = Mix(2500);
  int wrong = 0;
  for (int i = 0; i < 2500; ++i) wrong += std::fabs(mix[2 * i] - ramp[i % 1000]) > 1e-3f;
  EXPECT_EQ(wrong, 0);
  BASS_StreamPlay(looping, FALSE, BASS_SAMPLE_LOOP);  // as every frame does: no restart
  EXPECT_NEAR(Mix(1)[0], ramp[500], 1e-3);
  BASS_ChannelStop(looping);

  const HSTREAM once = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  BASS_StreamPlay(once, FALSE, 0);
  const std::vector<float> played = Mix(1200);
  EXPECT_NEAR(played[2 * 999], ramp[999], 1e-3);
  EXPECT_EQ(played[2 * 1000], 0.0f);
  EXPECT_EQ(BASS_ChannelIsActive(once), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

TEST_F(AudioMixer, OggVorbisDecodesAsSampleAndAsStream) {
  // Mono, 0.5 s, 440 Hz, peak 0.5.
  const std::string path = VG_TEST_SOURCE_DIR "/sound/data/tone.ogg";
  const HSAMPLE sample = BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 1, 0);
  ASSERT_NE(sample, 0u);
  const HCHANNEL channel = BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  const std::vector<float> mix = Mix(22000);
  EXPECT_NEAR(Rms(mix), 0.5 / std::sqrt(2.0), 0.05);
  int sidesDiffer = 0;
  for (size_t i = 0; i < mix.size(); i += 2) sidesDiffer += mix[i] != mix[i + 1];
  EXPECT_EQ(sidesDiffer, 0) << "mono is heard on both sides";
  Mix(200);
  EXPECT_EQ(BASS_ChannelIsActive(channel), static_cast<DWORD>(BASS_ACTIVE_STOPPED));

  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  BASS_StreamPlay(stream, FALSE, BASS_SAMPLE_LOOP);
  EXPECT_NEAR(Rms(Mix(44100)), 0.5 / std::sqrt(2.0), 0.05) << "the second half is the loop";
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, "no such file.ogg", 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

// The decoder stops in the middle of broken_setup.ogg's codebooks (LeakSanitizer sees anything it
// keeps); many_comments.ogg claims more comments than there is memory for a list of;
// negative_comment.ogg gives a comment a negative length.
TEST_F(AudioMixer, OggFilesTheDecoderGivesUpOnAreRefusedAndLeaveNothingBehind) {
  for (const char* name : {"broken_setup.ogg", "many_comments.ogg", "negative_comment.ogg"}) {
    const std::string path = std::string(VG_TEST_SOURCE_DIR "/platform/data/") + name;
    EXPECT_EQ(BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 1, 0), 0u) << name;
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0), 0u) << name;
  }
}

// A stream resamples by decoding every native sample, so a forged rate of 1.6 GHz had 512 frames
// at 8 kHz decode 100 million (tens of seconds of the sound thread, from a 4 KB file).
// broken_chain.ogg is a chained file whose second link breaks off in its headers: opening it
// must not walk the links (libvorbisfile's walk keeps the first link's serial numbers when a
// later one fails), and the first link still plays.
TEST_F(AudioMixer, ChainedOggFileWithABrokenLinkPlaysItsFirstAndLeavesNothingBehind) {
  const std::string path = VG_TEST_SOURCE_DIR "/platform/data/broken_chain.ogg";
  EXPECT_NE(BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 1, 0), 0u);
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, BASS_SAMPLE_LOOP));
  Mix(44100);  // past the end and round again
}

TEST_F(AudioMixer, OggFilesClaimingARateNoOutputPlaysAreRefused) {
  const std::string tone = ReadBytes(VG_TEST_SOURCE_DIR "/sound/data/tone.ogg");
  const size_t header = tone.find("\x01vorbis");
  ASSERT_NE(header, std::string::npos);
  for (uint32_t rate : {96000u, 1000001u, 1644167492u}) {
    std::string forged = tone;
    for (int i = 0; i < 4; ++i) forged[header + 12 + i] = static_cast<char>(rate >> (8 * i));
    ResealOggPage(forged, 0);
    const std::string path = dir.File("forged.ogg");
    WriteTextFile(path, forged);
    const bool plays = rate <= 1000000;
    EXPECT_EQ(BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 1, 0) != 0, plays) << rate;
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP) != 0, plays) << rate;
  }
}

// A silent WAV file of `dataBytes` samples that takes no disk: its header, then a hole.
bool MakeSparseWav(const std::string& path, int channels, int bits, uint32_t dataBytes) {
  WriteTextFile(path, MakeWavHeader(1, channels, bits, 44100, dataBytes));
  return MakeSparseFile(path, 44 + static_cast<long long>(dataBytes));
}

// What a broken installation leaves where a sound should be fails to load like a missing file:
// at once (a FIFO has no writer), without asking for the memory a folder's length seems to give,
// and without holding more than a sound needs.
TEST_F(AudioMixer, OnlyRegularSoundFilesOfBoundedSizeLoad) {
  ASSERT_TRUE(MakeFolder(dir.File("folder.ogg")));
  ASSERT_TRUE(MakeFifo(dir.File("pipe.ogg")));
  for (const char* name : {"folder.ogg", "pipe.ogg"}) {
    const std::string path = dir.File(name);
    EXPECT_WITHIN_SECONDS(5, BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 1, 0) == 0 &&
                                 BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0) == 0 &&
                                 BASS_MusicLoad(FALSE, path.c_str(), 0, 0, 0) == 0 &&
                                 BASS_ErrorGetCode() == BASS_ERROR_FILEOPEN);
  }

  const std::string sample = dir.File("sample.wav");
  ASSERT_TRUE(MakeSparseWav(sample, 2, 16, uint32_t(kMaxSampleFileBytes) - 44));
  EXPECT_NE(BASS_SampleLoad(FALSE, sample.c_str(), 0, 0, 1, 0), 0u);
  ASSERT_TRUE(MakeSparseWav(sample, 2, 16, uint32_t(kMaxSampleFileBytes) - 40));
  EXPECT_EQ(BASS_SampleLoad(FALSE, sample.c_str(), 0, 0, 1, 0), 0u);
  // Small on disk, but a bigger sample in memory than the limit allows.
  ASSERT_TRUE(MakeSparseWav(sample, 1, 8, uint32_t(kMaxSampleFrames) + 1));
  EXPECT_EQ(BASS_SampleLoad(FALSE, sample.c_str(), 0, 0, 1, 0), 0u);
  ASSERT_TRUE(MakeSparseWav(sample, 1, 8, uint32_t(kMaxSampleFrames)));
  EXPECT_NE(BASS_SampleLoad(FALSE, sample.c_str(), 0, 0, 1, 0), 0u);

  const std::string music = dir.File("music.wav");
  ASSERT_TRUE(MakeSparseWav(music, 2, 16, uint32_t(kMaxMusicFileBytes) - 44));
  EXPECT_NE(BASS_StreamCreateFile(FALSE, music.c_str(), 0, 0, 0), 0u);
  ASSERT_TRUE(MakeSparseWav(music, 2, 16, uint32_t(kMaxMusicFileBytes) - 40));
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, music.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_MusicLoad(FALSE, music.c_str(), 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(AudioMixer, ModulePlaysFromTheGivenOrderLoopsAndIsAmplified) {
  const std::string module = MakeModule(48);
  WriteTextFile(dir.File("song.mod"), module);
  const std::string path = dir.File("song.mod");
  const HMUSIC music = BASS_MusicLoad(FALSE, path.c_str(), 0, 0, BASS_MUSIC_LOOP);
  ASSERT_NE(music, 0u) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_MusicPlayEx(music, 47, 534, TRUE));
  const double unity = Rms(Mix(4410));
  EXPECT_GT(unity, 0.01);
  EXPECT_EQ(LOWORD(BASS_ChannelGetPosition(music)), 47);
  BASS_MusicSetAmplify(music, 100);
  EXPECT_NEAR(Rms(Mix(4410)) / unity, 2.0, 0.1);
  Mix(44100 * 2);  // past the end of order 47: loops to the start
  EXPECT_EQ(BASS_ChannelIsActive(music), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  EXPECT_LT(LOWORD(BASS_ChannelGetPosition(music)), 47);
  EXPECT_FALSE(BASS_MusicPlayEx(music, 48, 534, TRUE)) << "there is no order 48";

  const HMUSIC once = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0);
  BASS_MusicPlayEx(once, 47, 0, TRUE);
  Mix(44100 * 2);
  EXPECT_EQ(BASS_ChannelIsActive(once), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// A decoder that takes its time until told to go on, as eight-channel music does on a busy machine.
class SlowSource : public MusicSource {
 public:
  int Render(float* out, int frames, int) override {
    rendering = true;
    while (!goOn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::fill(out, out + 2 * frames, 0.25f);
    return frames;
  }
  void SetLooping(bool) override {}
  bool Seek(int, int) override { return true; }
  unsigned Position() const override { return 0; }

  std::atomic<bool> rendering{false}, goOn{false};
};

// The frame loop's sound calls waited for the device thread's decoding, and a frame took twice
// its time with eight-channel music.
TEST_F(AudioMixer, SoundCallsDoNotWaitWhileMusicDecodes) {
  auto* source = new SlowSource;
  DWORD handle;
  {
    MixerLock lock;
    handle = MakeHandle(HandleKind::Music, 0);
    mixer.musics[0].handle = handle;
    mixer.musics[0].source = source;
    mixer.musics[0].playing = true;
  }
  std::thread device([this] { Mix(256); });
  while (!source->rendering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto call = std::async(std::launch::async, [handle] { return BASS_ChannelIsActive(handle); });
  const bool answered = call.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  source->goOn = true;
  device.join();
  EXPECT_TRUE(answered) << "the call waited for the decoder";
  EXPECT_EQ(call.get(), DWORD(BASS_ACTIVE_PLAYING));
}

TEST(AudioLayer, WithoutADeviceEveryCallFailsQuietly) {
  ScopedEnv noFile("VESPERGLEN_AUDIO_OUT", nullptr);
  ScopedEnv dummy("SDL_AUDIODRIVER", "dummy");
  EXPECT_FALSE(BASS_Init(-1, 44100, 32, nullptr));
  EXPECT_FALSE(BASS_Start());
  EXPECT_EQ(BASS_SampleLoad(FALSE, "birds1.ogg", 0, 0, 255, 0), 0u);
  EXPECT_EQ(BASS_SamplePlayEx(0, 0, 44100, -1, -101, FALSE), 0u);
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, "music.ogg", 0, 0, 4), 0u);
  EXPECT_FALSE(BASS_StreamPlay(0, FALSE, 4));
  EXPECT_EQ(BASS_ChannelIsActive(0), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Free());
}

// A sound device that counts what is asked of it and never mixes.
struct CountingDevice {
  static int opens, starts, closes;
  static bool opensOk;
  static bool Available() { return true; }
  static bool Open(int) { ++opens; return opensOk; }
  static void Start() { ++starts; }
  static void Nothing() {}
  static void Close() { ++closes; }
  static void Reset(bool ok) { opens = starts = closes = 0; opensOk = ok; }
};
int CountingDevice::opens, CountingDevice::starts, CountingDevice::closes;
bool CountingDevice::opensOk;
const AudioOutput countingDevice = {"counting", true, CountingDevice::Available, CountingDevice::Open,
                                    CountingDevice::Start, CountingDevice::Nothing, CountingDevice::Close,
                                    CountingDevice::Nothing};

// An open device stream keeps the sound hardware (and Windows) awake even while silent: the
// device opens when the first playback that is heard starts, and never for silent ones.
TEST(AudioLayer, TheSoundDeviceOpensOnlyWhenSomethingWouldBeHeard) {
  TempDir dir;
  const std::string wav = MakeWav(std::vector<float>(1000, 0.25f));
  WriteTextFile(dir.File("tone.wav"), wav);
  const std::string path = dir.File("tone.wav");
  ForceAudioOutput(&countingDevice);

  // The volume at 0: samples, a stream and a module all start, and nothing opens.
  CountingDevice::Reset(true);
  ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
  BASS_Start();
  BASS_SetGlobalVolumes(0, 0, -1);
  const HSAMPLE sample = BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 255, 0);
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  const std::string song = MakeModule(2);
  const HMUSIC module = BASS_MusicLoad(TRUE, song.data(), 0, static_cast<DWORD>(song.size()), 4);
  ASSERT_NE(sample, 0u);
  ASSERT_NE(module, 0u);
  EXPECT_EQ(CountingDevice::opens, 0);
  // Unheard, a playback ends as it starts, so its slot is free again for the next.
  int ended = 0;
  for (int frame = 0; frame < 300; ++frame) {
    const HCHANNEL channel = BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
    ended += channel != 0 && BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED;
  }
  EXPECT_EQ(ended, 300);
  BASS_ChannelSetAttributes(stream, -1, 0, -101);
  BASS_StreamPlay(stream, FALSE, BASS_SAMPLE_LOOP);
  BASS_ChannelSetAttributes(module, -1, 100, -101);
  BASS_MusicPlayEx(module, 0, 534, TRUE);
  EXPECT_EQ(CountingDevice::opens, 0);
  BASS_Stop();
  BASS_Free();
  EXPECT_EQ(CountingDevice::closes, 1) << "what BASS_Init asked about is let go";

  // Heard: the first playback opens and starts the device, once.
  CountingDevice::Reset(true);
  ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
  BASS_Start();
  BASS_SetGlobalVolumes(80, 80, -1);
  const HSTREAM music = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  BASS_ChannelSetAttributes(music, -1, 0, -101);
  BASS_StreamPlay(music, FALSE, BASS_SAMPLE_LOOP);
  EXPECT_EQ(CountingDevice::opens, 0);
  BASS_ChannelSetAttributes(music, -1, 80, -101);
  EXPECT_EQ(CountingDevice::opens, 1) << "turned up, the stream is heard";
  EXPECT_EQ(CountingDevice::starts, 1);
  const HSAMPLE again = BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 255, 0);
  const HCHANNEL heard = BASS_SamplePlayEx(again, 0, 44100, -1, -101, FALSE);
  EXPECT_EQ(BASS_ChannelIsActive(heard), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  EXPECT_EQ(CountingDevice::opens, 1);
  BASS_Free();

  // A device that fails to open when first needed: the run goes on silently, asking once.
  CountingDevice::Reset(false);
  ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
  BASS_Start();
  const HSAMPLE lone = BASS_SampleLoad(FALSE, path.c_str(), 0, 0, 255, 0);
  for (int i = 0; i < 3; ++i) {
    const HCHANNEL channel = BASS_SamplePlayEx(lone, 0, 44100, -1, -101, FALSE);
    EXPECT_EQ(BASS_ChannelIsActive(channel), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  }
  EXPECT_EQ(CountingDevice::opens, 1);
  BASS_Free();
  ForceAudioOutput(nullptr);
}

unsigned fakeNow = 0;
unsigned FakeClock() { return fakeNow; }

TEST(AudioLayer, WavFileOutputFollowsTheClockAndPlacesEachStartAtItsTime) {
  TempDir dir;
  const std::string path = dir.File("out.wav");
  ConfigureWavFileOutput(path.c_str(), FakeClock);
  ForceAudioOutput(WavFileAudioOutput());
  fakeNow = 5000;
  ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
  BASS_Start();
  const std::string wav = MakeWav(std::vector<float>(441, 0.5f));
  const HSAMPLE sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 1, 0);
  fakeNow += 100;
  BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  fakeNow += 100;
  BASS_Stop();
  BASS_Free();
  ForceAudioOutput(nullptr);
  ConfigureWavFileOutput(nullptr, nullptr);

  const std::string file = ReadTextFile(path);
  ASSERT_EQ(file.size(), 44u + 8820 * 4) << "200 ms of 16-bit stereo";
  auto frame = [&](int i) {
    return static_cast<int16_t>(static_cast<uint8_t>(file[44 + 4 * i]) |
                                (static_cast<uint8_t>(file[45 + 4 * i]) << 8));
  };
  EXPECT_EQ(frame(4409), 0);
  EXPECT_NEAR(frame(4410), 16383, 2) << "the sample starts at 100 ms";
  EXPECT_NEAR(frame(4410 + 440), 16383, 2);
  EXPECT_EQ(frame(4410 + 441), 0);
  const uint32_t dataSize = static_cast<uint8_t>(file[40]) | (static_cast<uint8_t>(file[41]) << 8) |
                            (static_cast<uint8_t>(file[42]) << 16);
  EXPECT_EQ(dataSize, 8820u * 4);
}

TEST(AudioLayer, NonFiniteSamplesBecomeSilenceInTheMixAndTheWavFile) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values(441, 0.25f);
  for (int i = 100; i < 200; i += 3) values[size_t(i)] = nan;
  values[300] = inf;
  values[301] = -inf;
  TempDir dir;
  const std::string source = dir.File("bad.wav");
  WriteTextFile(source, MakeFloatWav(values));
  const std::string path = dir.File("out.wav");
  ConfigureWavFileOutput(path.c_str(), FakeClock);
  ForceAudioOutput(WavFileAudioOutput());
  fakeNow = 1000;
  ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
  BASS_Start();
  const HSAMPLE sample = BASS_SampleLoad(FALSE, source.c_str(), 0, 0, 1, 0);
  ASSERT_NE(sample, 0u);
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, source.c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u);
  BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  BASS_StreamPlay(stream, FALSE, 0);
  fakeNow += 20;  // 882 frames: both play through
  BASS_Stop();
  BASS_Free();
  ForceAudioOutput(nullptr);
  ConfigureWavFileOutput(nullptr, nullptr);

  const std::string file = ReadTextFile(path);
  ASSERT_EQ(file.size(), 44u + 882 * 4);
  auto frame = [&](int i) {
    return static_cast<int16_t>(static_cast<uint8_t>(file[44 + 4 * i]) |
                                (static_cast<uint8_t>(file[45 + 4 * i]) << 8));
  };
  EXPECT_NEAR(frame(10), 16383, 2) << "sample and stream, 0.25 each";
  EXPECT_NEAR(frame(101), 16383, 2);
  // A bad value and its neighbour, which shares the interpolation, are quieter; never loud.
  for (int i = 0; i < 882; ++i) EXPECT_LE(std::abs(frame(i)), 16385) << i;
  EXPECT_EQ(frame(800), 0);
}

TEST_F(AudioMixer, NonFiniteSamplesAndStreamsMixAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> values = {nan, inf, -inf, nan, 0.5f, nan, nan, nan};
  const std::string wav = MakeFloatWav(values);
  WriteTextFile(dir.File("bad.wav"), wav);
  const HSAMPLE sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 1, 0);
  ASSERT_NE(sample, 0u);
  BASS_SamplePlayEx(sample, 0, 44100, -1, -101, FALSE);
  std::vector<float> mix = Mix(10);
  for (size_t i = 0; i < mix.size(); ++i) {
    EXPECT_TRUE(std::isfinite(mix[i])) << i;
    if (i / 2 != 4) {
      EXPECT_EQ(mix[i], 0.0f) << i;
    }
  }
  EXPECT_NEAR(mix[8], 0.5f, 1e-6);
  const std::string path = dir.File("bad.wav");
  const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
  BASS_StreamPlay(stream, FALSE, 0);
  mix = Mix(10);
  for (size_t i = 0; i < mix.size(); ++i) EXPECT_TRUE(std::isfinite(mix[i])) << i;
  EXPECT_NEAR(mix[8], 0.5f, 1e-6);
  EXPECT_EQ(mix[0], 0.0f);
}

}  // namespace
