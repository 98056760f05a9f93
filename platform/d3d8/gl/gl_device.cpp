// The OpenGL IDirect3DDevice8: creation, reset and the device table; its states, draws and
// presentation are in gl_states.cpp, gl_draw.cpp and gl_present.cpp.
#include "platform/d3d8/gl/gl_device_private.h"

namespace {

constexpr int kMaxGlDevices = 8;
struct GlDeviceTable {
  IDirect3DDevice8* devices[kMaxGlDevices];
  int count = 0;
};
GlDeviceTable glDevices;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

GlDevice::GlDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                   const D3DPRESENT_PARAMETERS& presentParameters, const GlContext& glContext)
    : DeviceBase(owner, type, focusWindow, behaviorFlags, presentParameters), context(glContext) {
  // The table is process-wide and feeds IsGlDevice; a device made while 8 are already listed is
  // never added, so IsGlDevice does not find it.
  if (glDevices.count < kMaxGlDevices) glDevices.devices[glDevices.count++] = this;
}

namespace {

// Set by GlDeviceLimitBackBufferSide; 0 means no limit beyond the driver's own.
int testedLargestSide = 0;

// The colour texture, the depth renderbuffer and the viewport, three times the buffer's size
// (see FromWindow in the shaders), must all fit what the driver takes.
int LargestBackBufferSide() {
  GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
  GL(GetIntegerv(GL_MAX_TEXTURE_SIZE, &texture));
  GL(GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer));
  GL(GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport));
  // For example, with 16384 for the texture, the renderbuffer and both viewport dimensions, the
  // viewport gives 16384 / 3 = 5461, so no side exceeds 5461.
  int side = std::min({kMaxBackBufferSide, int(texture), int(renderbuffer), int(viewport[0] / 3), int(viewport[1] / 3)});
  if (testedLargestSide > 0) side = std::min(side, testedLargestSide);
  // At least 1 is returned, even when a query yields 0.
  return std::max(side, 1);
}

}  // namespace

// The limit is read only in Start, so devices already started keep their largestSide.
void GlDeviceLimitBackBufferSide(int side) { testedLargestSide = side; }

// A vertex array is bound before any attribute or element-array state is set, since the core
// profile keeps that state in it. On failure `why` holds the reason and the objects made so far
// are left for the destructor; on success `why` names the renderer.
bool GlDevice::Start(char* why, size_t whySize) {
  program = GlBuildProgram(why, whySize);
  if (program == 0) return false;
  GLint major = 0, minor = 0;
  GL(GetIntegerv(GL_MAJOR_VERSION, &major));
  GL(GetIntegerv(GL_MINOR_VERSION, &minor));
  // The version becomes two digits, so 4.4 gives 44 and 3.3 gives 33. Mirror-clamp addressing is
  // core from 4.4; earlier versions need the extension.
  mirrorClamp = major * 10 + minor >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  GL(GenVertexArrays(1, &vertexArray));
  GL(BindVertexArray(vertexArray));
  GL(GenBuffers(1, &stateBuffer));
  GL(BindBuffer(GL_UNIFORM_BUFFER, stateBuffer));
  // Storage for one StateBlock is allocated here, and uniform binding 0 points at this buffer.
  GL(BufferData(GL_UNIFORM_BUFFER, sizeof(StateBlock), nullptr, GL_DYNAMIC_DRAW));
  GL(BindBufferBase(GL_UNIFORM_BUFFER, 0, stateBuffer));
  GL(GenBuffers(1, &streamVertices));
  GL(BindBuffer(GL_ARRAY_BUFFER, streamVertices));
  GL(BufferData(GL_ARRAY_BUFFER, kStreamVertexBytes, nullptr, GL_STREAM_DRAW));
  // The stream buffer stays bound to GL_ARRAY_BUFFER, so the cache records it and Stream can skip
  // the rebind.
  cache.arrayBuffer = streamVertices;
  GL(GenBuffers(1, &streamIndices));
  GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices));
  // This element-array binding is stored in the vertex array bound above.
  GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamIndexBytes, nullptr, GL_STREAM_DRAW));
  // Vertices without a colour are white; without texture coordinates, at (0, 0).
  GL(VertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f));
  GL(VertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f));
  GL(Disable(GL_DITHER));
  // The scissor test stays on; CreateBackBuffer sets the scissor to the back buffer inside its
  // enlarged viewport.
  GL(Enable(GL_SCISSOR_TEST));
  GL(ProvokingVertex(GL_FIRST_VERTEX_CONVENTION));
  GL(FrontFace(GL_CCW));
  GL(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
  GL(PixelStorei(GL_PACK_ALIGNMENT, 4));
  // This must come before CreateBackBuffer, whose FittingPlacement limits the back buffer by it.
  largestSide = LargestBackBufferSide();
  CreateBackBuffer();
  SetDefaultStates();
  // GL keeps an error recorded until it is read, so one check covers the setup above.
  if (GL(GetError()) != GL_NO_ERROR) {
    std::snprintf(why, whySize, "OpenGL refuses the device's setup");
    return false;
  }
  std::snprintf(why, whySize, "%s", context.renderer);
  return true;
}

GlDevice::~GlDevice() {
  // The pending batch is drawn while the buffers and program still exist. The GL objects are
  // deleted before GlContextDestroy, since GL calls need the context current. DeleteBuffers
  // ignores names that are 0.
  Flush();
  ReleaseBindings();
  DestroyBackBuffer();
  if (program) GL(DeleteProgram(program));
  GLuint buffers[3] = {stateBuffer, streamVertices, streamIndices};
  GL(DeleteBuffers(3, buffers));
  if (vertexArray) GL(DeleteVertexArrays(1, &vertexArray));
  GlContextDestroy(&context);
  for (int i = 0; i < glDevices.count; ++i) {
    if (glDevices.devices[i] != this) continue;
    // Later entries shift down one place and keep their order.
    std::copy(glDevices.devices + i + 1, glDevices.devices + glDevices.count, glDevices.devices + i);
    --glDevices.count;
    break;
  }
}

BackBufferPlacement GlDevice::FittingPlacement() {
  return LimitBackBuffer(ChooseBackBuffer(Window(), int(parameters.BackBufferWidth), int(parameters.BackBufferHeight)),
                         largestSide);
}

void GlDevice::CreateBackBuffer() {
  // The placement may be smaller than the requested BackBufferWidth and BackBufferHeight, and
  // every GL object below uses its size.
  placement = FittingPlacement();
  const GLsizei width = placement.width, height = placement.height;
  // On a reset the existing GlSurface object is updated in place, and only its GL storage is made
  // again.
  if (backBuffer) {
    backBuffer->format = parameters.BackBufferFormat;
    backBuffer->width = UINT(width);
    backBuffer->height = UINT(height);
  } else {
    backBuffer = std::make_unique<GlSurface>(this, this, parameters.BackBufferFormat, UINT(width), UINT(height),
                                             D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true);
  }
  // Two-byte back-buffer formats get a 5-6-5 texture; the others get 8 bits per channel.
  const bool sixteen = FormatBytes(parameters.BackBufferFormat) == 2;
  GL(GenTextures(1, &colorTexture));
  GL(BindTexture(GL_TEXTURE_2D, colorTexture));
  cache.texture = colorTexture;
  GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
  GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
  GL(TexImage2D(GL_TEXTURE_2D, 0, sixteen ? GL_RGB565 : GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                nullptr));
  GL(GenFramebuffers(1, &framebuffer));
  GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  GL(FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0));
  // Depth formats over 16 bits get a 24-bit renderbuffer and the others 16 bits; no stencil
  // attachment is made.
  depthBits = parameters.EnableAutoDepthStencil ? DepthBits(parameters.AutoDepthStencilFormat) : 0;
  if (depthBits) {
    GL(GenRenderbuffers(1, &depthBuffer));
    GL(BindRenderbuffer(GL_RENDERBUFFER, depthBuffer));
    GL(RenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                           height));
    GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer));
  }
  // For a 640 x 480 buffer the viewport starts at (-640, -480) and spans 1920 x 1440. The back
  // buffer is then its middle third on each axis, and the scissor on the next line keeps drawing
  // inside it.
  GL(Viewport(-width, -height, 3 * width, 3 * height));  // see FromWindow in the shaders
  SetScissor(0, 0, width, height);
  // All channels are writable for this first clear, so alpha starts at 1 whatever the format.
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
  GL(ClearDepth(1.0));
  GL(DepthMask(GL_TRUE));
  cache.depthMask = 1;
  GL(Clear(GL_COLOR_BUFFER_BIT | (depthBits ? GL_DEPTH_BUFFER_BIT : 0)));
  // A target without alpha reads as opaque, as the software device's X8R8G8B8 does.
  const bool alpha = parameters.BackBufferFormat == D3DFMT_A8R8G8B8;
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alpha ? GL_TRUE : GL_FALSE));
  // The next draw sends all states again, over the GL state changed here.
  stateDirty = true;
}

void GlDevice::DestroyBackBuffer() {
  // Zeroing the names makes a repeated call harmless. Forgetting the cached texture forces the
  // next bind, even if GL hands out the same name again.
  if (framebuffer) GL(DeleteFramebuffers(1, &framebuffer));
  if (colorTexture) GL(DeleteTextures(1, &colorTexture));
  if (depthBuffer) GL(DeleteRenderbuffers(1, &depthBuffer));
  framebuffer = colorTexture = depthBuffer = 0;
  cache.texture = ~0u;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* presentParameters) {
  // The new parameters are checked before anything changes, so a refused reset leaves the device
  // as it was. The pending batch is then drawn under the old state.
  HRESULT result = CheckReset(presentParameters);
  if (FAILED(result)) return result;
  Flush();
  parameters = *presentParameters;
  ReleaseBindings();
  // A lost device loses its video memory: the managed pool uploads again from its own copies.
  for (IUnknown* resource : managed) {
    if (GlTexture* texture = dynamic_cast<GlTexture*>(resource)) texture->Evict();
    if (GlVertexBuffer* buffer = dynamic_cast<GlVertexBuffer*>(resource)) buffer->Evict();
    if (GlIndexBuffer* buffer = dynamic_cast<GlIndexBuffer*>(resource)) buffer->Evict();
  }
  // The back buffer is destroyed and made again, since both its size and its format may differ.
  DestroyBackBuffer();
  CreateBackBuffer();
  SetDefaultStates();
  // A reset ends any open scene and clears a lost state.
  inScene = false;
  health = kHealthy;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Entry points for the resources, the device table and the tests

IDirect3DDevice8* DeviceInterface(GlDevice* device) { return device; }

// Every resource joins `managed`, whatever its pool; default-pool ones are also counted.
void DeviceAddResource(GlDevice* device, IUnknown* resource, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolResources;
  device->managed.push_back(resource);
}

void DeviceRemoveResource(GlDevice* device, IUnknown* resource, D3DPOOL pool) {
  // The count drops only for the default pool, as in DeviceAddResource; every occurrence of the
  // pointer is removed from `managed`.
  if (pool == D3DPOOL_DEFAULT) --device->defaultPoolResources;
  auto& list = device->managed;
  list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

IDirect3DDevice8* CreateGlDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 const D3DPRESENT_PARAMETERS& parameters, bool needsHardware, char* why,
                                 size_t whySize) {
  // The device window is used, else the focus window. When no native window is found, the zeroed
  // WinsysNativeWindow makes GlContextCreate start a headless context.
  HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
  WinsysNativeWindow native{};
  if (window == nullptr || !WinsysFindNativeWindow(window, &native)) native = WinsysNativeWindow{};
  GlContext context;
  // Where the window's own surfaces refuse EGL, frames are read back and shown as the software
  // device's are.
  const bool onWindow = native.x11Display != nullptr || native.waylandDisplay != nullptr;
  // A context on the window is tried first. If that fails and a window was involved, a headless
  // one is tried, and `why` then holds the second attempt's reason. Without a window the first
  // failure ends it.
  if (!GlContextCreate(native.x11Display, native.x11Window, native.x11Visual, native.waylandDisplay, &context, why,
                       whySize) &&
      (!onWindow || !GlContextCreate(nullptr, 0, 0, nullptr, &context, why, whySize))) {
    return nullptr;
  }
  if (needsHardware && context.software) {
    std::snprintf(why, whySize, "%s draws on the processor", context.renderer);
    // No device exists yet, so the context is destroyed here directly.
    GlContextDestroy(&context);
    return nullptr;
  }
  // The device keeps a copy of the context's handles. From here on, cleanup goes through Release.
  GlDevice* device = new GlDevice(direct3D, type, focusWindow, behaviorFlags, parameters, context);
  if (!device->Start(why, whySize)) {
    device->Release();
    return nullptr;
  }
  return device;
}

bool IsGlDevice(IDirect3DDevice8* device) {
  for (int i = 0; i < glDevices.count; ++i) {
    if (glDevices.devices[i] == device) return true;
  }
  return false;
}

// The counters are process-wide: every device returns the same glCounters.
GlDeviceCounters GlDeviceCountersOf(IDirect3DDevice8*) { return glCounters; }

void GlDeviceFinish(IDirect3DDevice8* device) {
  // Batched triangles are sent to GL first, so that glFinish also waits for them.
  static_cast<GlDevice*>(device)->Flush();
  GL(Finish());
}

void GlDeviceLose(IDirect3DDevice8* device, int lostReports) {
  GlDevice* d = static_cast<GlDevice*>(device);
  // Pending triangles are drawn before the device is marked lost.
  d->Flush();
  d->Lose(lostReports);
}
