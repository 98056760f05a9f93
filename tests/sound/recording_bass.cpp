/*
 * Defines the BASS audio functions so that each call is appended to the list in the global
 * recordingBass, with its name, its integer arguments and any file argument, and nothing is
 * played. Tests start from an empty record with ResetRecordingBass and read calls back with
 * CallsNamed. Calls that return a handle take increasing numbers from recordingBass.nextHandle.
 * The fields initResult and channelState and the afterSampleLoad hook let a test choose results
 * and run code during a sample load.
 */
#include "sound/recording_bass.h"

#include "bass.h"

RecordingBass recordingBass;

namespace {

// Arguments are widened to long long so DWORDs, ints and pointers fit one list. A null file is
// stored as an empty string; any other file pointer is read as a C string. Returns TRUE so BOOL
// calls can pass it straight back.
DWORD Record(const char* name, std::vector<long long> args, const void* file = nullptr) {
  BassCall call{name, std::move(args), file != nullptr ? static_cast<const char*>(file) : ""};
  recordingBass.calls.push_back(call);
  return TRUE;
}

// Post-increment: the current value is returned and then advanced, so successive calls get
// consecutive handles, for example 5 then 6.
DWORD NewHandle() { return recordingBass.nextHandle++; }

}  // namespace

// Assigning a fresh object empties the call list and returns nextHandle, the results and the hook
// to their defaults.
void ResetRecordingBass() { recordingBass = RecordingBass(); }

// Copies of the matching calls, in the order they were made; empty when none match.
std::vector<BassCall> CallsNamed(const std::string& name) {
  std::vector<BassCall> found;
  for (const BassCall& call : recordingBass.calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

// Every call the audio layer declares is defined here, so the real ones are never linked in.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window) {
  // The window pointer is recorded as an integer; the result comes from initResult so a test can
  // make initialisation fail.
  Record("BASS_Init", {device, freq, flags, reinterpret_cast<long long>(window)});
  return recordingBass.initResult;
}
BOOL BASS_Start(void) { return Record("BASS_Start", {}); }
BOOL BASS_Stop(void) { return Record("BASS_Stop", {}); }
BOOL BASS_Free(void) { return Record("BASS_Free", {}); }
int BASS_ErrorGetCode(void) { return BASS_OK; }
BOOL BASS_SetGlobalVolumes(int music, int sample, int stream) {
  return Record("BASS_SetGlobalVolumes", {music, sample, stream});
}
HSAMPLE BASS_SampleLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD max,
                        DWORD flags) {
  Record("BASS_SampleLoad", {memory, offset, length, max, flags}, file);
  // The hook runs after the call is recorded and before the handle is taken.
  if (recordingBass.afterSampleLoad != nullptr) recordingBass.afterSampleLoad();
  return NewHandle();
}
HCHANNEL BASS_SamplePlayEx(HSAMPLE sample, DWORD start, int freq, int volume, int pan, BOOL loop) {
  Record("BASS_SamplePlayEx", {sample, start, freq, volume, pan, loop});
  return NewHandle();
}
HSTREAM BASS_StreamCreateFile(BOOL memory, const void* file, DWORD offset, DWORD length,
                              DWORD flags) {
  Record("BASS_StreamCreateFile", {memory, offset, length, flags}, file);
  return NewHandle();
}
BOOL BASS_StreamPlay(HSTREAM stream, BOOL flush, DWORD flags) {
  return Record("BASS_StreamPlay", {stream, flush, flags});
}
HMUSIC BASS_MusicLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags) {
  Record("BASS_MusicLoad", {memory, offset, length, flags}, file);
  return NewHandle();
}
BOOL BASS_MusicSetAmplify(HMUSIC music, DWORD amplify) {
  return Record("BASS_MusicSetAmplify", {music, amplify});
}
BOOL BASS_MusicPlayEx(HMUSIC music, DWORD position, int flags, BOOL reset) {
  return Record("BASS_MusicPlayEx", {music, position, flags, reset});
}
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) {
  return Record("BASS_ChannelSetAttributes", {handle, freq, volume, pan});
}
// Returns whatever state the test stored, so a channel can be made to look playing or stopped.
DWORD BASS_ChannelIsActive(DWORD handle) {
  Record("BASS_ChannelIsActive", {handle});
  return recordingBass.channelState;
}
BOOL BASS_ChannelStop(DWORD handle) { return Record("BASS_ChannelStop", {handle}); }
DWORD BASS_ChannelGetPosition(DWORD handle) {
  Record("BASS_ChannelGetPosition", {handle});
  return 0;
}
