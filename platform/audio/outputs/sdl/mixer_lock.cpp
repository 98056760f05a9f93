/*
 * Implements the two audio locks as separate, non-recursive std::mutex objects.
 */
#include <mutex>

#include "platform/audio/mixer.h"

namespace {
std::mutex mixerMutex;
std::mutex musicSourceMutex;
}

void LockMixer() { mixerMutex.lock(); }

void UnlockMixer() { mixerMutex.unlock(); }

void LockMusicSources() { musicSourceMutex.lock(); }

void UnlockMusicSources() { musicSourceMutex.unlock(); }
