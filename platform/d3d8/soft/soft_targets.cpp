// Where the software device draws: the back buffer, or the top level of a texture made with
// D3DUSAGE_RENDERTARGET, with or without the depth buffer.
#include "platform/d3d8/soft/soft_device.h"

void SoftDevice::TargetSize(UINT* width, UINT* height) const {
  if (!target) return DeviceBase::TargetSize(width, height);
  *width = target->width;
  *height = target->height;
}

namespace {

// Whether `level` is a level this device can draw into as the target.
bool DrawableLevel(const SoftDevice* device, const SoftSurface* level) {
  return level->device == device && (level->usage & D3DUSAGE_RENDERTARGET) && level->pool == D3DPOOL_DEFAULT &&
         FormatBytes(level->format) == 4 && level->container != static_cast<const IUnknown*>(device);
}

}  // namespace

HRESULT SoftDevice::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) {
  SoftSurface* wanted = renderTarget ? static_cast<SoftSurface*>(renderTarget) : Target();
  const bool onBackBuffer = wanted == backBuffer.get();
  if (!onBackBuffer && !DrawableLevel(this, wanted)) return D3DERR_INVALIDCALL;
  if (newZStencil && (newZStencil != depthSurface.get() || depthSurface->width < wanted->width ||
                      depthSurface->height < wanted->height)) {
    return D3DERR_INVALIDCALL;
  }
  // The draws made so far go where they were made for.
  DrawHeld(-1);
  DrawFrame();
  if (target) target->Release();
  target = onBackBuffer ? nullptr : wanted;
  if (target) target->AddRef();
  depthBound = newZStencil != nullptr;
  // As on every device, the viewport becomes the whole of the new target.
  viewport = D3DVIEWPORT8{0, 0, 0, 0, 0.0f, 1.0f};
  TargetSize(&viewport.Width, &viewport.Height);
  return D3D_OK;
}

HRESULT SoftDevice::GetRenderTarget(IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = Target();
  (*out)->AddRef();
  return D3D_OK;
}

HRESULT SoftDevice::GetDepthStencilSurface(IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = depthBound && depthBits ? depthSurface.get() : nullptr;
  if (!*out) return D3DERR_NOTFOUND;
  (*out)->AddRef();
  return D3D_OK;
}

// Before a reset or the device's end: the target is the back buffer again, the texture let go.
void SoftDevice::DrawIntoBackBuffer() {
  if (target) target->Release();
  target = nullptr;
  depthBound = true;
}
