/*
 * Picks and opens the output that takes the mix. ChooseAudioOutput prefers an output forced by a
 * test, then the WAV file when the hint is set, then the platform device. OpenAudioOutputWhenHeard
 * opens the chosen output lazily, the first time something audible plays. It checks audibility
 * under the mixer lock but opens outside it, then starts the output if the mixer has already been
 * started.
 */
#include "platform/audio/outputs/audio_output.h"

#include <cstdlib>

#include "hints.h"

#include "platform/audio/mixer.h"

const AudioOutput* chosenAudioOutput = nullptr;
const AudioOutput* activeAudioOutput = nullptr;

namespace {

const AudioOutput* forcedOutput = nullptr;

bool Always() { return true; }
bool OpenHeadless(int) { return true; }
void Nothing() {}

// Its check and open always succeed, and its other entry points do nothing.
const AudioOutput headlessOutput = {"headless", false, Always, OpenHeadless, Nothing, Nothing, Nothing, Nothing};

}  // namespace

const AudioOutput* HeadlessAudioOutput() { return &headlessOutput; }

const AudioOutput* ChooseAudioOutput() {
  if (forcedOutput != nullptr) return forcedOutput;
  if (HintText("VESPERGLEN_AUDIO_OUT") != nullptr) return WavFileAudioOutput();
  return DeviceAudioOutput();
}

void ForceAudioOutput(const AudioOutput* output) { forcedOutput = output; }

void CatchUpAudioOutput() {
  if (activeAudioOutput != nullptr) activeAudioOutput->catchUp();
}

void OpenAudioOutputWhenHeard() {
  // Returns early once an output is active, or after a failed open has cleared the choice, so the
  // device is opened at most once.
  if (activeAudioOutput != nullptr || chosenAudioOutput == nullptr) return;
  {
    MixerLock lock;
    if (!MixerIsAudible()) return;
  }
  if (!chosenAudioOutput->open(mixer.outputRate)) {
    // The device went away since BASS_Init: the run goes on silently, without asking again.
    chosenAudioOutput = nullptr;
    return;
  }
  activeAudioOutput = chosenAudioOutput;
  if (mixer.started) activeAudioOutput->start();
}
