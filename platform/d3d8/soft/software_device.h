// Platform-private controls of the software Direct3D 8 device, for tests and the benchmark.
// System code never includes this file.
#pragma once
#include <d3d8.h>

#include <cstdint>

// Simulates the loss of a device made by Direct3DCreate8: TestCooperativeLevel reports
// D3DERR_DEVICELOST for the next `lostReports` calls, then D3DERR_DEVICENOTRESET until Reset
// succeeds. While lost, Present and drawing are ignored, as on a real device.
void SoftwareDeviceLose(IDirect3DDevice8* device, int lostReports);

// Number of Reset calls the device has accepted since creation.
int SoftwareDeviceResetCount(IDirect3DDevice8* device);

// Number of Present calls the device has accepted since creation.
int SoftwareDevicePresentCount(IDirect3DDevice8* device);

// The size of the back buffer the device draws into.
void SoftwareDeviceBackBufferSize(IDirect3DDevice8* device, int* width, int* height);

// Lets devices skip the pixels a draw cannot change (true, the default): those of draws that only
// replace pixels, held back until the next draw, where it lays opaque texels, those where a
// blend by alpha meets clear texels, and the tiles whose clears and draws are the last frame's.
// False shades every pixel of every frame as it comes, so that tests and benchmarks can compare.
void SoftwareDeviceSkipUnchangedPixels(bool skip);

// Keeps the tiles whose clears and draws are unchanged in frames of any size (true), or only in
// frames of a million pixels and more (false, the default), where signing them pays.
void SoftwareDeviceKeepTilesAtEverySize(bool everySize);

// Tiles drawn again and tiles in all, over the frames drawn at their end since the device was
// made; the rest kept the pixels they had, their clears and draws unchanged.
void SoftwareDeviceTilesRedrawn(IDirect3DDevice8* device, uint64_t* redrawn, uint64_t* all);

// Number of draws the device holds back, not yet shaded.
int SoftwareDeviceHeldDraws(IDirect3DDevice8* device);

// Draws every frame by `threads` bands of rows, one thread each, whatever its size; 0 brings back
// the automatic choice (one thread for small frames, else VESPERGLEN_THREADS or every processor).
void SoftwareDeviceSetDrawThreads(int threads);

// The threads the device drew its last frame with.
int SoftwareDeviceDrawThreads(IDirect3DDevice8* device);
