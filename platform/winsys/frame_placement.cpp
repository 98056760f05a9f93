// Where a frame of one aspect goes in an output of another: the largest rectangle of its shape,
// centred. The drivers show a frame that is not of their window's or output's size this way.
#include "platform/winsys/winsys.h"

WinsysRect WinsysFitInside(int outputWidth, int outputHeight, int width, int height) {
  if (width <= 0 || height <= 0) return WinsysRect{0, 0, outputWidth, outputHeight};
  WinsysRect r;
  if (int64_t(outputWidth) * height <= int64_t(outputHeight) * width) {
    r.width = outputWidth;
    r.height = int(int64_t(height) * outputWidth / width);
  } else {
    r.height = outputHeight;
    r.width = int(int64_t(width) * outputHeight / height);
  }
  r.x = (outputWidth - r.width) / 2;
  r.y = (outputHeight - r.height) / 2;
  return r;
}
