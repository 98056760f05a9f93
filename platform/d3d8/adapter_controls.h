// Platform-private controls of the Direct3D object and of every device it makes (software and
// OpenGL alike), for tests and the benchmark. System code never includes this file.
#pragma once
#include <d3d8.h>

// Replaces the adapter's mode list with `modes` (copied, at most 128); a count below 0 brings
// back the built-in list. Applies to Direct3D objects created afterwards as well as existing ones.
void AdapterSetModes(const D3DDISPLAYMODE* modes, int count);

// Makes the adapter refuse every device (CreateDevice fails with D3DERR_NOTAVAILABLE) until
// called again with false, so that the start-up failure path can run.
void AdapterFailCreateDevice(bool fail);

// Makes devices draw into a back buffer of `width` x `height` pixels whatever size they ask for
// (devices created or reset afterwards, and existing ones after their next present); the asked-for
// size maps onto the whole of it, as a viewport does. (0, 0) brings back the asked-for size.
void AdapterForceBackBufferSize(int width, int height);
