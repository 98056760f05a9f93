/*
 * Two process-wide critical sections, one for the mixer and one for the music sources, each built
 * on first use by a function-local static and entered or left through the four lock functions
 * below. Every Lock call must be paired with its Unlock on the same thread.
 */
#include <windows.h>

#include "platform/audio/mixer.h"

namespace {

struct Section {
  CRITICAL_SECTION section;
  Section() { InitializeCriticalSection(&section); }
};

// Function-local objects, so the locks exist before any static constructor could mix.
CRITICAL_SECTION& MixerSection() {
  static Section mixerSection;
  return mixerSection.section;
}

CRITICAL_SECTION& MusicSourceSection() {
  static Section musicSourceSection;
  return musicSourceSection.section;
}

}  // namespace

void LockMixer() { EnterCriticalSection(&MixerSection()); }

void UnlockMixer() { LeaveCriticalSection(&MixerSection()); }

void LockMusicSources() { EnterCriticalSection(&MusicSourceSection()); }

void UnlockMusicSources() { LeaveCriticalSection(&MusicSourceSection()); }
