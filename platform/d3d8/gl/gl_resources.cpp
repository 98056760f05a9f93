// The OpenGL device's surfaces and textures: where their pixels live and how they reach the GPU.
#include "platform/d3d8/gl/gl_objects.h"

// Defined once here; GL(...) adds one to its call count for each wrapped function, and the uploads
// below add the bytes they send.
GlDeviceCounters glCounters;

// ---------------------------------------------------------------------------------------------
// GlSurface

GlSurface::GlSurface(GlDevice* owner, IUnknown* holder, D3DFORMAT pixelFormat, UINT w, UINT h, DWORD surfaceUsage,
                     D3DPOOL surfacePool, bool isBackBuffer)
    : DeviceSurface(owner, holder, pixelFormat, w, h, surfaceUsage, surfacePool), backBuffer(isBackBuffer) {
  // A level starts as transparent black for A8R8G8B8 and opaque black for any other format, and
  // dirty starts true, so the first Bind uploads it; the back buffer keeps no copy until it is
  // locked.
  if (!backBuffer) pixels.assign(size_t(w) * h, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u);
}

uint32_t* GlSurface::PixelsToLock(bool) {
  if (backBuffer) {
    // The back buffer is read from the GPU at every lock, read-only or not.
    pixels.resize(PixelCount());
    GlDeviceReadBackBuffer(device, pixels.data());
  }
  return pixels.data();
}

void GlSurface::PixelsUnlocked(bool readOnly) {
  if (readOnly) return;
  if (format == D3DFMT_X8R8G8B8) {
    for (uint32_t& p : pixels) p |= 0xFF000000u;  // X is no alpha: sampled as opaque
  }
  if (backBuffer) {
    GlDeviceWriteBackBuffer(device, pixels.data());
  } else {
    // Only marked here: the upload waits for the next ApplyTexture, which sees the dirty level and
    // calls Bind.
    dirty = true;
  }
}

// ---------------------------------------------------------------------------------------------
// GlTexture

GlTexture::GlTexture(GlDevice* owner, UINT width, UINT height, UINT levelCount, DWORD usage, D3DFORMAT format,
                     D3DPOOL texturePool)
    : DeviceTexture(owner, width, height, levelCount, UINT(-1), usage, format, texturePool) {}

GlTexture::~GlTexture() { Evict(); }

void GlTexture::Evict() {
  if (name != 0) GL(DeleteTextures(1, &name));
  name = 0;
  // Zero matches no filter or wrap value, so the next ApplyTexture gives those to the new texture
  // object again.
  magFilter = minFilter = wrapS = wrapT = baseLevel = 0;
  for (GlSurface* level : levels) level->dirty = true;
}

void GlTexture::Bind() {
  const bool created = name == 0;
  if (created) {
    GL(GenTextures(1, &name));
    GL(BindTexture(GL_TEXTURE_2D, name));
    // Without this, a texture with fewer levels than a full chain stays incomplete; 3 levels give
    // a maximum level of 2.
    GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels.size() - 1)));
  } else {
    GL(BindTexture(GL_TEXTURE_2D, name));
  }
  for (size_t i = 0; i < levels.size(); ++i) {
    GlSurface* level = levels[i];
    if (!level->dirty) continue;
    // Held as 0xAARRGGBB, which are the bytes B, G, R, A in memory.
    if (created) {
      // A new texture object gets each level's storage here; afterwards the contents are replaced
      // in place.
      GL(TexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA8, GLsizei(level->width), GLsizei(level->height), 0, GL_BGRA,
                    GL_UNSIGNED_BYTE, level->pixels.data()));
    } else {
      GL(TexSubImage2D(GL_TEXTURE_2D, GLint(i), 0, 0, GLsizei(level->width), GLsizei(level->height), GL_BGRA,
                       GL_UNSIGNED_BYTE, level->pixels.data()));
    }
    glCounters.textureBytes += level->pixels.size() * 4;
    level->dirty = false;
  }
}
