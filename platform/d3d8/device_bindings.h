// The device calls every Direct3D 8 device on Linux answers alike: the stream and index buffers it
// holds a reference to, the vertex format it reports, and the calls the subset refuses or answers
// with fixed values (shaders, patches, state blocks, palettes, clip planes, cursor, gamma).
// Private to platform/d3d8.
#pragma once
#include <d3d8.h>

#include "platform/d3d8/resource_objects.h"

// Templated on the concrete buffer classes so that `stream` and `indices` keep those types: the
// interface pointers passed to SetStreamSource and SetIndices are downcast with static_cast, so
// callers must pass buffers of exactly these classes.
template <class VertexBuffer, class IndexBuffer>
struct DeviceBindings : CountedObject<IDirect3DDevice8> {
  // A fixed figure that is not measured from anything: 256 << 20 = 268435456 bytes, or 256 MiB.
  UINT WINAPI GetAvailableTextureMem() override { return 256u << 20; }
  HRESULT WINAPI ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
  HRESULT WINAPI GetDeviceCaps(D3DCAPS8*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  void WINAPI SetCursorPosition(UINT, UINT, DWORD) override {}
  BOOL WINAPI ShowCursor(BOOL) override { return FALSE; }
  HRESULT WINAPI CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI GetRasterStatus(D3DRASTER_STATUS* status) override {
    if (!status) return D3DERR_INVALIDCALL;
    *status = D3DRASTER_STATUS{TRUE, 0};
    return D3D_OK;
  }
  void WINAPI SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
  // Identity ramp: i * 257 spreads 0..255 over 0..65535 by repeating the byte in both halves, e.g.
  // 128 * 257 = 32896 = 0x8080 and 255 * 257 = 65535. SetGammaRamp keeps nothing, so this ramp is
  // returned whatever was set.
  void WINAPI GetGammaRamp(D3DGAMMARAMP* ramp) override {
    if (!ramp) return;
    for (int i = 0; i < 256; ++i) ramp->red[i] = ramp->green[i] = ramp->blue[i] = WORD(i * 257);
  }
  HRESULT WINAPI CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI GetFrontBuffer(IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) override { return D3DERR_INVALIDCALL; }
  // Accepts any non-null light but stores nothing, and GetLight refuses, so a light that was set
  // cannot be read back.
  HRESULT WINAPI SetLight(DWORD, const D3DLIGHT8* light) override { return light ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetLight(DWORD, D3DLIGHT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI LightEnable(DWORD, BOOL) override { return D3D_OK; }
  HRESULT WINAPI GetLightEnable(DWORD, BOOL*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI BeginStateBlock() override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI EndStateBlock(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI ApplyStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI CaptureStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI DeleteStateBlock(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetClipStatus(const D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetClipStatus(D3DCLIPSTATUS8*) override { return D3DERR_INVALIDCALL; }
  // S_FALSE answers every query without writing to the buffer.
  HRESULT WINAPI GetInfo(DWORD, void*, DWORD) override { return S_FALSE; }
  HRESULT WINAPI SetPaletteEntries(UINT, const PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  // With no vertex shaders, the current "shader" handle is the flexible vertex format kept in
  // `fvf`, which stays 0 until it is assigned.
  HRESULT WINAPI GetVertexShader(DWORD* handle) override {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = fvf;
    return D3D_OK;
  }
  HRESULT WINAPI DeleteVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetVertexShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetVertexShaderDeclaration(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetVertexShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  // Only stream 0 exists. The new buffer gains its reference before the old one loses its own, so
  // binding the buffer already bound cannot drop its count to zero in between. Passing null
  // releases the old buffer and leaves stream 0 empty.
  HRESULT WINAPI SetStreamSource(UINT number, IDirect3DVertexBuffer8* data, UINT stride) override {
    if (number != 0) return D3DERR_INVALIDCALL;
    if (data) data->AddRef();
    if (stream) stream->Release();
    stream = static_cast<VertexBuffer*>(data);
    streamStride = stride;
    return D3D_OK;
  }
  // As in Direct3D, the returned buffer carries a reference of its own that the caller must
  // Release when it is non-null. The stride is returned even when no buffer is bound.
  HRESULT WINAPI GetStreamSource(UINT number, IDirect3DVertexBuffer8** data, UINT* stride) override {
    if (number != 0 || !data || !stride) return D3DERR_INVALIDCALL;
    *data = stream;
    if (stream) stream->AddRef();
    *stride = streamStride;
    return D3D_OK;
  }
  // Uses the same add-before-release order as SetStreamSource. The base is stored as given even
  // when `data` is null.
  HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* data, UINT base) override {
    if (data) data->AddRef();
    if (indices) indices->Release();
    indices = static_cast<IndexBuffer*>(data);
    baseVertexIndex = base;
    return D3D_OK;
  }
  // Adds a reference to the returned buffer, which the caller releases. This matches
  // GetStreamSource.
  HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8** data, UINT* base) override {
    if (!data || !base) return D3DERR_INVALIDCALL;
    *data = indices;
    if (indices) indices->AddRef();
    *base = baseVertexIndex;
    return D3D_OK;
  }
  HRESULT WINAPI CreatePixelShader(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
  // Only handle 0 is accepted, which means no pixel shader and the fixed pipeline. GetPixelShader
  // therefore always reports 0.
  HRESULT WINAPI SetPixelShader(DWORD handle) override { return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetPixelShader(DWORD* handle) override {
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = 0;
    return D3D_OK;
  }
  HRESULT WINAPI DeletePixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI SetPixelShaderConstant(DWORD, const void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetPixelShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI GetPixelShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override { return D3DERR_INVALIDCALL; }
  HRESULT WINAPI DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }

  // Holds the one reference taken by SetStreamSource until a later SetStreamSource replaces it.
  VertexBuffer* stream = nullptr;
  // The stride in bytes between vertices, stored as given and never checked against the buffer.
  UINT streamStride = 0;
  // Holds the one reference taken by SetIndices until a later SetIndices replaces it.
  IndexBuffer* indices = nullptr;
  // In Direct3D 8 this value is added to every index read from `indices` when drawing.
  UINT baseVertexIndex = 0;
  DWORD fvf = 0;
};
