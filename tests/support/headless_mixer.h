// The audio tests' fixture: BASS over the real mixer with the headless output, pulled by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "bass.h"
#include "platform/audio/mixer.h"
#include "platform/audio/outputs/audio_output.h"

class HeadlessMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceAudioOutput(HeadlessAudioOutput());
    ASSERT_TRUE(BASS_Init(-1, 44100, 32, nullptr));
    ASSERT_TRUE(BASS_Start());
  }
  void TearDown() override {
    BASS_Free();
    ForceAudioOutput(nullptr);
  }

  // The next `frames` stereo frames of the mix, interleaved.
  std::vector<float> Mix(int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    MixAudio(out.data(), frames);
    return out;
  }
};
