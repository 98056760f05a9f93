// Pixel formats the Direct3D 8 devices store: 32-bit and 16-bit colour, depth. Every device
// holds colour as 0xAARRGGBB in memory and converts 16-bit formats at LockRect and UnlockRect.
#pragma once
#include <d3d8.h>

#include <cstdint>

int FormatBytes(D3DFORMAT format);
bool IsColorFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
int DepthBits(D3DFORMAT format);  // 0 for a format that is not a depth format
uint32_t DecodePixel(D3DFORMAT format, const uint8_t* bytes);
void EncodePixel(D3DFORMAT format, uint32_t argb, uint8_t* bytes);
// Keeps of each pixel only what `format` holds, as 0xAARRGGBB again: a 16-bit render target
// blends the next draw with what it stored, not with the 8-bit value that was written.
void QuantiseToFormat(D3DFORMAT format, uint32_t* pixels, int count);
