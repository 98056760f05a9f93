// The software device's states: transforms, the viewport and the defaults.
#include "platform/d3d8/soft/soft_device.h"

// Puts every state back to its default: render and stage states from FillDefaultStates, identity
// for world, view, projection and each texture matrix, a viewport over the whole back buffer with
// depths 0 to 1, a zeroed material and no FVF.
void SoftDevice::SetDefaultStates() {
  FillDefaultStates(renderStates, stageStates, parameters, creation.BehaviorFlags);
  for (D3DMATRIX& m : textureMatrices) m = IdentityMatrix();
  world = view = projection = IdentityMatrix();
  viewport = D3DVIEWPORT8{0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
  material = D3DMATERIAL8{};
  fvf = 0;
}

namespace {

// Any state other than world, view, projection or the texture stages gives null: SetTransform then
// does nothing and still succeeds, while GetTransform and MultiplyTransform fail.
D3DMATRIX* TransformSlot(SoftDevice& d, D3DTRANSFORMSTATETYPE state) {
  DWORD s = DWORD(state);
  if (s == DWORD(D3DTS_WORLD)) return &d.world;
  if (s == D3DTS_VIEW) return &d.view;
  if (s == D3DTS_PROJECTION) return &d.projection;
  if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &d.textureMatrices[s - D3DTS_TEXTURE0];
  return nullptr;
}

}  // namespace

HRESULT SoftDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  D3DMATRIX* slot = TransformSlot(*this, state);
  if (slot) *slot = *matrix;
  return D3D_OK;
}

HRESULT SoftDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(*this, state);
  if (!matrix || !slot) return D3DERR_INVALIDCALL;
  *matrix = *slot;
  return D3D_OK;
}

HRESULT SoftDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(*this, state);
  if (!matrix || !slot) return D3DERR_INVALIDCALL;
  *slot = MultiplyMatrices(*matrix, *slot);
  return D3D_OK;
}

HRESULT SoftDevice::SetViewport(const D3DVIEWPORT8* newViewport) {
  if (!newViewport || newViewport->Width == 0 || newViewport->Height == 0) return D3DERR_INVALIDCALL;
  // Summed in 64 bits so X + Width cannot wrap: X = 0xFFFFFFFF with Width 2 would give 1 in 32
  // bits and pass the check.
  if (uint64_t(newViewport->X) + newViewport->Width > parameters.BackBufferWidth ||
      uint64_t(newViewport->Y) + newViewport->Height > parameters.BackBufferHeight) {
    return D3DERR_INVALIDCALL;
  }
  viewport = *newViewport;
  return D3D_OK;
}
