// What the shared resource objects of resource_objects.h need compiled once.
#include "platform/d3d8/resource_objects.h"

HRESULT NoInterface(void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

bool RectInside(const RECT* rect, UINT width, UINT height) {
  // Empty or inverted rectangles are rejected. Right and bottom are exclusive, so a full-size
  // rectangle ends exactly at width and height.
  return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
         UINT(rect->right) <= width && UINT(rect->bottom) <= height;
}

UINT MipLevelCount(UINT width, UINT height, UINT asked) {
  UINT fullChain = 1;
  // Counts the halvings of the larger side down to 1, so 256x64 gives 9 levels.
  for (UINT size = std::max(width, height); size > 1; size /= 2) ++fullChain;
  return asked == 0 || asked > fullChain ? fullChain : asked;
}
