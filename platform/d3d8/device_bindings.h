// The device calls every Direct3D 8 device on Linux answers alike: the stream and index buffers it
// holds a reference to, the vertex format it reports, and the shader and patch calls the subset
// refuses. Private to platform/d3d8.
#pragma once
#include <d3d8.h>

template <class VertexBuffer, class IndexBuffer>
struct DeviceBindings : IDirect3DDevice8 {
  HRESULT WINAPI ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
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
  HRESULT WINAPI SetStreamSource(UINT number, IDirect3DVertexBuffer8* data, UINT stride) override {
    if (number != 0) return D3DERR_INVALIDCALL;
    if (data) data->AddRef();
    if (stream) stream->Release();
    stream = static_cast<VertexBuffer*>(data);
    streamStride = stride;
    return D3D_OK;
  }
  HRESULT WINAPI GetStreamSource(UINT number, IDirect3DVertexBuffer8** data, UINT* stride) override {
    if (number != 0 || !data || !stride) return D3DERR_INVALIDCALL;
    *data = stream;
    if (stream) stream->AddRef();
    *stride = streamStride;
    return D3D_OK;
  }
  HRESULT WINAPI SetIndices(IDirect3DIndexBuffer8* data, UINT base) override {
    if (data) data->AddRef();
    if (indices) indices->Release();
    indices = static_cast<IndexBuffer*>(data);
    baseVertexIndex = base;
    return D3D_OK;
  }
  HRESULT WINAPI GetIndices(IDirect3DIndexBuffer8** data, UINT* base) override {
    if (!data || !base) return D3DERR_INVALIDCALL;
    *data = indices;
    if (indices) indices->AddRef();
    *base = baseVertexIndex;
    return D3D_OK;
  }
  HRESULT WINAPI CreatePixelShader(const DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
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

  VertexBuffer* stream = nullptr;
  UINT streamStride = 0;
  IndexBuffer* indices = nullptr;
  UINT baseVertexIndex = 0;
  DWORD fvf = 0;
};
