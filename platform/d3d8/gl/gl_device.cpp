// The OpenGL IDirect3DDevice8: states, the draw batch, the back buffer and presentation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/d3d8/device_bindings.h"
#include "platform/d3d8/device_core.h"
#include "platform/d3d8/gl/gl_context.h"
#include "platform/d3d8/gl/gl_objects.h"
#include "platform/d3d8/pixel_formats.h"
#include "platform/win32/win32_display.h"

namespace {

enum Health { kHealthy, kLost, kNotReset };

// The state block of the shaders (std140), byte for byte.
struct StateBlock {
  float transform[16];
  float textureRow[3][4];
  float viewport[4];
  float target[4];
  float picture[4];
  float factor[4];
  float materialAmbient[4];
  float materialDiffuse[4];
  float materialEmissive[4];
  float ambientLight[4];
  int32_t colorStage[4];
  int32_t alphaStage[4];
  int32_t alphaTest[4];
  int32_t vertexStage[4];
  int32_t lightSources[4];
  float sampling[4];
};

// Streamed vertices and indices of drawing from memory go round these rings.
constexpr GLsizeiptr kStreamVertexBytes = GLsizeiptr(4) << 20;
constexpr GLsizeiptr kStreamIndexBytes = GLsizeiptr(1) << 20;

void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 255) / 255.0f;
  out[1] = float((c >> 8) & 255) / 255.0f;
  out[2] = float(c & 255) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

void ValueToFloats(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

GLenum BlendFactor(DWORD factor) {
  switch (factor) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum BlendEquation(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum CompareFunction(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLint WrapMode(DWORD mode, bool mirrorClamp) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_EDGE;  // the software device clamps borders too
    case D3DTADDRESS_MIRRORONCE: return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

bool IsLinear(DWORD filter) { return filter != D3DTEXF_NONE && filter != D3DTEXF_POINT; }

GLint MinFilter(DWORD min, DWORD mip) {
  const bool linear = IsLinear(min);
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

constexpr int kMaxGlDevices = 8;
struct GlDeviceTable {
  IDirect3DDevice8* devices[kMaxGlDevices];
  int count = 0;
};
GlDeviceTable glDevices;

}  // namespace

struct GlDevice final : DeviceBindings<GlVertexBuffer, GlIndexBuffer> {
  GlDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
           const D3DPRESENT_PARAMETERS& presentParameters, const GlContext& glContext);
  ~GlDevice();
  bool Start(char* why, size_t whySize);

  // ---- IUnknown
  HRESULT WINAPI QueryInterface(REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++references; }
  ULONG WINAPI Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  // ---- IDirect3DDevice8
  HRESULT WINAPI TestCooperativeLevel() override {
    if (health == kLost) {
      if (--lostReports <= 0) health = kNotReset;
      return D3DERR_DEVICELOST;
    }
    return health == kNotReset ? D3DERR_DEVICENOTRESET : D3D_OK;
  }
  HRESULT WINAPI GetDirect3D(IDirect3D8** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = direct3D;
    direct3D->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI GetDisplayMode(D3DDISPLAYMODE* mode) override {
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{parameters.BackBufferWidth, parameters.BackBufferHeight,
                           parameters.FullScreen_RefreshRateInHz, parameters.BackBufferFormat};
    return D3D_OK;
  }
  HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = creation;
    return D3D_OK;
  }
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
  HRESULT WINAPI Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) override;
  HRESULT WINAPI GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) override {
    if (!out || index >= parameters.BackBufferCount) return D3DERR_INVALIDCALL;
    *out = backBuffer.get();
    AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8** texture) override {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > UINT(kMaxSurfaceSide) || height > UINT(kMaxSurfaceSide) ||
        !IsColorFormat(format)) {
      return D3DERR_INVALIDCALL;
    }
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    *texture = new GlTexture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
  }
  HRESULT WINAPI CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DVolumeTexture8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFormat, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0) return D3DERR_INVALIDCALL;
    *buffer = new GlVertexBuffer(this, length, usage, vertexFormat, pool);
    return D3D_OK;
  }
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) override {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *buffer = new GlIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
  }
  HRESULT WINAPI CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL,
                                    IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE,
                                           IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT WINAPI GetRenderTarget(IDirect3DSurface8** out) override {
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out);
  }
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface8** out) override {
    if (out) *out = nullptr;
    return D3DERR_NOTFOUND;
  }
  HRESULT WINAPI BeginScene() override {
    if (inScene) return D3DERR_INVALIDCALL;
    inScene = true;
    return D3D_OK;
  }
  HRESULT WINAPI EndScene() override {
    if (!inScene) return D3DERR_INVALIDCALL;
    Flush();
    inScene = false;
    return D3D_OK;
  }
  HRESULT WINAPI Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = TransformSlot(state);
    if (slot && std::memcmp(slot, matrix, sizeof *matrix) != 0) {
      Changed();
      *slot = *matrix;
    }
    return D3D_OK;
  }
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    D3DMATRIX* slot = TransformSlot(state);
    if (!matrix || !slot) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
  }
  HRESULT WINAPI MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    D3DMATRIX* slot = TransformSlot(state);
    if (!matrix || !slot) return D3DERR_INVALIDCALL;
    D3DMATRIX product = MultiplyMatrices(*matrix, *slot);
    return SetTransform(state, &product);
  }
  HRESULT WINAPI SetViewport(const D3DVIEWPORT8* newViewport) override {
    if (!newViewport || newViewport->Width == 0 || newViewport->Height == 0) return D3DERR_INVALIDCALL;
    if (uint64_t(newViewport->X) + newViewport->Width > parameters.BackBufferWidth ||
        uint64_t(newViewport->Y) + newViewport->Height > parameters.BackBufferHeight) {
      return D3DERR_INVALIDCALL;
    }
    Changed();
    viewport = *newViewport;
    return D3D_OK;
  }
  HRESULT WINAPI GetViewport(D3DVIEWPORT8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = viewport;
    return D3D_OK;
  }
  HRESULT WINAPI SetMaterial(const D3DMATERIAL8* newMaterial) override {
    if (!newMaterial) return D3DERR_INVALIDCALL;
    Changed();
    material = *newMaterial;
    return D3D_OK;
  }
  HRESULT WINAPI GetMaterial(D3DMATERIAL8* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = material;
    return D3D_OK;
  }
  // Lights are accepted and ignored, as by the software device.
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if (DWORD(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
    if (renderStates[state] != value) {
      Changed();
      renderStates[state] = value;
    }
    return D3D_OK;
  }
  HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    if (DWORD(state) >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = renderStates[state];
    return D3D_OK;
  }
  HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture8** out) override {
    if (stage >= kStageCount || !out) return D3DERR_INVALIDCALL;
    *out = textures[stage];
    if (*out) (*out)->AddRef();
    return D3D_OK;
  }
  HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    if (stage >= kStageCount) return D3DERR_INVALIDCALL;
    if (textures[stage] == texture) return D3D_OK;
    if (stage == 0) Changed();
    if (texture) texture->AddRef();
    if (textures[stage]) textures[stage]->Release();
    textures[stage] = texture;
    return D3D_OK;
  }
  HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
    if (stage >= kStageCount || DWORD(type) >= kStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return D3D_OK;
  }
  HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (stage >= kStageCount || DWORD(type) >= kStageStateCount) return D3DERR_INVALIDCALL;
    if (stageStates[stage][type] != value) {
      if (stage == 0) Changed();
      stageStates[stage][type] = value;
    }
    return D3D_OK;
  }
  HRESULT WINAPI ValidateDevice(DWORD* passes) override {
    if (passes) *passes = 1;
    return D3D_OK;
  }
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                      UINT primitiveCount) override;
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                                 UINT stride) override;
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                        UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                        const void* vertexData, UINT stride) override;
  HRESULT WINAPI SetVertexShader(DWORD handle) override {
    if (handle & 1) return D3DERR_INVALIDCALL;
    if (fvf != handle) {
      Changed();
      fvf = handle;
    }
    return D3D_OK;
  }

  // ---- internals
  D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);
  // A state a draw reads is about to change: the batch so far is drawn under the old one.
  void Changed() {
    Flush();
    stateDirty = true;
  }
  void SetDefaultStates();
  void ReleaseBindings();
  void CreateBackBuffer();
  void DestroyBackBuffer();
  LONG PhysicalX(LONG x) const;
  LONG PhysicalY(LONG y) const;
  HWND Window() const { return parameters.hDeviceWindow ? parameters.hDeviceWindow : creation.hFocusWindow; }
  void ApplyState();
  void ApplyTexture(GlTexture* texture);
  void BindVertices(GLuint buffer, size_t offset, UINT stride, const VertexLayout& layout);
  size_t Stream(GLenum target, GLuint buffer, GLsizeiptr capacity, size_t* head, const void* data, size_t bytes,
                size_t alignment);
  HRESULT DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                         UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase);
  void Flush();
  void SetScissor(GLint x, GLint y, GLsizei width, GLsizei height);
  void ShowFrame(bool waitForRetrace);
  void ShowOnOutputs(bool waitForRetrace);
  void DrawOverlay();

  ULONG references = 1;
  IDirect3D8* direct3D;
  D3DDEVICE_CREATION_PARAMETERS creation;
  D3DPRESENT_PARAMETERS parameters;
  GlContext context;
  BackBufferPlacement placement{};
  std::unique_ptr<GlSurface> backBuffer;
  GLuint framebuffer = 0, colorTexture = 0, depthBuffer = 0;
  int depthBits = 0;
  GLuint program = 0, vertexArray = 0, stateBuffer = 0, streamVertices = 0, streamIndices = 0;
  size_t vertexHead = 0, indexHead = 0;
  bool mirrorClamp = false;
  DWORD renderStates[kRenderStateCount];
  DWORD stageStates[kStageCount][kStageStateCount];
  D3DMATRIX world, view, projection, textureMatrices[kStageCount];
  D3DVIEWPORT8 viewport;
  D3DMATERIAL8 material;
  IDirect3DBaseTexture8* textures[kStageCount] = {};
  bool inScene = false;
  Health health = kHealthy;
  int lostReports = 0;
  int defaultPoolResources = 0;
  std::vector<IUnknown*> managed;  // textures and buffers, whose GPU copies a reset drops
  bool stateDirty = true;
  StateBlock block{};
  bool blockKnown = false;
  // What the GL context was last given, so that unchanged states cost no calls.
  struct {
    int blend = -1, depthTest = -1, depthMask = -1, cull = -1;
    GLenum srcBlend = 0, destBlend = 0, equation = 0, depthFunc = 0, cullFace = 0;
    GLint scissor[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    GLuint texture = ~0u, arrayBuffer = ~0u;
    GLuint pointerBuffer = ~0u;  // the buffer the vertex attribute pointers read
    size_t vertexOffset = ~size_t(0);
    UINT vertexStride = 0;
    DWORD vertexFvf = ~0u, vertexSet = ~0u;
  } cache;
  // Triangles drawn from memory under one state, gathered into one draw.
  std::vector<uint32_t> batch;
  size_t batchFirstVertex = 0;
  size_t batchVertexEnd = 0;  // where the batch's vertices end in the stream
  UINT batchStride = 0;
  std::vector<uint32_t> pixelsOfFrame;  // a frame read back to be shown without a GL surface
  std::vector<uint32_t> overlayRows;
  EGLint swapInterval = -1;  // as last given to EGL
};

// ---------------------------------------------------------------------------------------------
// Creation

GlDevice::GlDevice(IDirect3D8* owner, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                   const D3DPRESENT_PARAMETERS& presentParameters, const GlContext& glContext)
    : direct3D(owner),
      creation{D3DADAPTER_DEFAULT, type, focusWindow, behaviorFlags},
      parameters(presentParameters),
      context(glContext) {
  direct3D->AddRef();
  if (glDevices.count < kMaxGlDevices) glDevices.devices[glDevices.count++] = this;
}

bool GlDevice::Start(char* why, size_t whySize) {
  program = GlBuildProgram(why, whySize);
  if (program == 0) return false;
  GLint major = 0, minor = 0;
  GL(GetIntegerv(GL_MAJOR_VERSION, &major));
  GL(GetIntegerv(GL_MINOR_VERSION, &minor));
  mirrorClamp = major * 10 + minor >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  GL(GenVertexArrays(1, &vertexArray));
  GL(BindVertexArray(vertexArray));
  GL(GenBuffers(1, &stateBuffer));
  GL(BindBuffer(GL_UNIFORM_BUFFER, stateBuffer));
  GL(BufferData(GL_UNIFORM_BUFFER, sizeof(StateBlock), nullptr, GL_DYNAMIC_DRAW));
  GL(BindBufferBase(GL_UNIFORM_BUFFER, 0, stateBuffer));
  GL(GenBuffers(1, &streamVertices));
  GL(BindBuffer(GL_ARRAY_BUFFER, streamVertices));
  GL(BufferData(GL_ARRAY_BUFFER, kStreamVertexBytes, nullptr, GL_STREAM_DRAW));
  cache.arrayBuffer = streamVertices;
  GL(GenBuffers(1, &streamIndices));
  GL(BindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices));
  GL(BufferData(GL_ELEMENT_ARRAY_BUFFER, kStreamIndexBytes, nullptr, GL_STREAM_DRAW));
  // Vertices without a colour are white; without texture coordinates, at (0, 0).
  GL(VertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f));
  GL(VertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f));
  GL(Disable(GL_DITHER));
  GL(Enable(GL_SCISSOR_TEST));
  GL(ProvokingVertex(GL_FIRST_VERTEX_CONVENTION));
  GL(FrontFace(GL_CCW));
  GL(PixelStorei(GL_UNPACK_ALIGNMENT, 4));
  GL(PixelStorei(GL_PACK_ALIGNMENT, 4));
  CreateBackBuffer();
  SetDefaultStates();
  if (GL(GetError()) != GL_NO_ERROR) {
    std::snprintf(why, whySize, "OpenGL refuses the device's setup");
    return false;
  }
  std::snprintf(why, whySize, "%s", context.renderer);
  return true;
}

GlDevice::~GlDevice() {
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
    std::copy(glDevices.devices + i + 1, glDevices.devices + glDevices.count, glDevices.devices + i);
    --glDevices.count;
    break;
  }
  direct3D->Release();
}

void GlDevice::CreateBackBuffer() {
  placement = ChooseBackBuffer(Window(), int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  const GLsizei width = placement.width, height = placement.height;
  // The same surface object throughout, as callers may hold it across a reset.
  if (backBuffer) {
    backBuffer->format = parameters.BackBufferFormat;
    backBuffer->width = UINT(width);
    backBuffer->height = UINT(height);
  } else {
    backBuffer = std::make_unique<GlSurface>(this, this, parameters.BackBufferFormat, UINT(width), UINT(height),
                                             D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true);
  }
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
  depthBits = parameters.EnableAutoDepthStencil ? DepthBits(parameters.AutoDepthStencilFormat) : 0;
  if (depthBits) {
    GL(GenRenderbuffers(1, &depthBuffer));
    GL(BindRenderbuffer(GL_RENDERBUFFER, depthBuffer));
    GL(RenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                           height));
    GL(FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer));
  }
  GL(Viewport(-width, -height, 3 * width, 3 * height));  // see FromWindow in the shaders
  SetScissor(0, 0, width, height);
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
  GL(ClearDepth(1.0));
  GL(DepthMask(GL_TRUE));
  cache.depthMask = 1;
  GL(Clear(GL_COLOR_BUFFER_BIT | (depthBits ? GL_DEPTH_BUFFER_BIT : 0)));
  // A target without alpha reads as opaque, as the software device's X8R8G8B8 does.
  const bool alpha = parameters.BackBufferFormat == D3DFMT_A8R8G8B8;
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alpha ? GL_TRUE : GL_FALSE));
  stateDirty = true;
}

void GlDevice::DestroyBackBuffer() {
  if (framebuffer) GL(DeleteFramebuffers(1, &framebuffer));
  if (colorTexture) GL(DeleteTextures(1, &colorTexture));
  if (depthBuffer) GL(DeleteRenderbuffers(1, &depthBuffer));
  framebuffer = colorTexture = depthBuffer = 0;
  cache.texture = ~0u;
}

void GlDevice::SetDefaultStates() {
  FillDefaultStates(renderStates, stageStates, parameters, creation.BehaviorFlags);
  for (D3DMATRIX& m : textureMatrices) m = IdentityMatrix();
  world = view = projection = IdentityMatrix();
  viewport = D3DVIEWPORT8{0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
  material = D3DMATERIAL8{};
  fvf = 0;
  stateDirty = true;
}

void GlDevice::ReleaseBindings() {
  for (IDirect3DBaseTexture8*& texture : textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* presentParameters) {
  if (!presentParameters) return D3DERR_INVALIDCALL;
  if (health == kLost) return D3DERR_DEVICELOST;
  if (defaultPoolResources > 0) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS checked = *presentParameters;
  HRESULT result = CompletePresentParameters(checked, creation.hFocusWindow);
  if (FAILED(result)) return result;
  *presentParameters = checked;
  Flush();
  parameters = checked;
  ReleaseBindings();
  // A lost device loses its video memory: the managed pool uploads again from its own copies.
  for (IUnknown* resource : managed) {
    if (GlTexture* texture = dynamic_cast<GlTexture*>(resource)) texture->Evict();
    if (GlVertexBuffer* buffer = dynamic_cast<GlVertexBuffer*>(resource)) buffer->buffer.Evict();
    if (GlIndexBuffer* buffer = dynamic_cast<GlIndexBuffer*>(resource)) buffer->buffer.Evict();
  }
  DestroyBackBuffer();
  CreateBackBuffer();
  SetDefaultStates();
  inScene = false;
  health = kHealthy;
  return D3D_OK;
}

LONG GlDevice::PhysicalX(LONG x) const {
  return LONG(placement.pictureX + int64_t(x) * placement.pictureWidth / int64_t(parameters.BackBufferWidth));
}

LONG GlDevice::PhysicalY(LONG y) const {
  return LONG(placement.pictureY + int64_t(y) * placement.pictureHeight / int64_t(parameters.BackBufferHeight));
}

D3DMATRIX* GlDevice::TransformSlot(D3DTRANSFORMSTATETYPE state) {
  DWORD s = DWORD(state);
  if (s == DWORD(D3DTS_WORLD)) return &world;
  if (s == D3DTS_VIEW) return &view;
  if (s == D3DTS_PROJECTION) return &projection;
  if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &textureMatrices[s - D3DTS_TEXTURE0];
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The back buffer and presentation

// The target's rows run top first from OpenGL's row 0, so they read back in Direct3D's order.
void GlDeviceReadBackBuffer(GlDevice* d, uint32_t* pixels) {
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, d->framebuffer));
  GL(ReadPixels(0, 0, d->placement.width, d->placement.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels));
  if (d->parameters.BackBufferFormat != D3DFMT_A8R8G8B8) {
    for (size_t i = 0, n = size_t(d->placement.width) * size_t(d->placement.height); i < n; ++i) pixels[i] |= 0xFF000000u;
  }
}

void GlDeviceWriteBackBuffer(GlDevice* d, const uint32_t* pixels) {
  GL(BindTexture(GL_TEXTURE_2D, d->colorTexture));
  d->cache.texture = d->colorTexture;
  GL(TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, d->placement.width, d->placement.height, GL_BGRA, GL_UNSIGNED_BYTE,
                   pixels));
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND destWindowOverride, const RGNDATA*) {
  if (health != kHealthy) return D3DERR_DEVICELOST;
  Flush();
  UINT interval = parameters.FullScreen_PresentationInterval;
  bool waitForRetrace = interval == D3DPRESENT_INTERVAL_ONE ||
                        (interval == D3DPRESENT_INTERVAL_DEFAULT && !parameters.Windowed);
  HWND window = destWindowOverride ? destWindowOverride : Window();
  if (window) ShowFrame(waitForRetrace);
  BackBufferPlacement wanted =
      ChooseBackBuffer(Window(), int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  if (std::memcmp(&wanted, &placement, sizeof wanted) != 0) {
    DestroyBackBuffer();
    CreateBackBuffer();
  }
  return D3D_OK;
}

// On its own surface the frame is scaled into the window by the GPU with black bars, and the swap
// waits for the retrace; without one it is read back and shown as the software device's are.
void GlDevice::ShowFrame(bool waitForRetrace) {
  DrawOverlay();
  if (context.wayland) {
    ShowOnOutputs(waitForRetrace);
    return;
  }
  int surfaceWidth, surfaceHeight;
  if (!GlContextSurfaceSize(context, &surfaceWidth, &surfaceHeight)) {
    if (!Win32HasDisplay()) {
      Win32NoteDeviceFrame(Window(), waitForRetrace);
      return;
    }
    pixelsOfFrame.resize(size_t(placement.width) * size_t(placement.height));
    GlDeviceReadBackBuffer(this, pixelsOfFrame.data());
    Win32ShowFrame(Window(), pixelsOfFrame.data(), placement.width, placement.height, placement.width * 4,
                   waitForRetrace);
    return;
  }
  if (swapInterval != EGLint(waitForRetrace)) {
    swapInterval = EGLint(waitForRetrace);
    eglSwapInterval(context.display, swapInterval);
  }
  // Fitted with its aspect kept; OpenGL's window rows run bottom first.
  int width = surfaceWidth, height = surfaceWidth * placement.height / placement.width;
  if (height > surfaceHeight) height = surfaceHeight, width = surfaceHeight * placement.width / placement.height;
  const int x = (surfaceWidth - width) / 2, y = (surfaceHeight - height) / 2;
  GL(BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  SetScissor(0, 0, surfaceWidth, surfaceHeight);
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
  GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
  GL(Clear(GL_COLOR_BUFFER_BIT));
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
  const bool scaled = width != placement.width || height != placement.height;
  GL(BlitFramebuffer(0, 0, placement.width, placement.height, x, surfaceHeight - y, x + width,
                     surfaceHeight - y - height, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST));
  eglSwapBuffers(context.display, context.surface);
  GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_TRUE : GL_FALSE));
  stateDirty = true;
  Win32NoteDeviceFrame(Window(), waitForRetrace);
}

// Each output that may take a frame gets the picture scaled by the GPU to its own pixel size, and
// asks for the frame callback that lets it take the next; outputs unseen are not drawn.
void GlDevice::ShowOnOutputs(bool waitForRetrace) {
  Win32DeviceSurface surfaces[kMaxDeviceSurfaces];
  const int count = Win32DeviceSurfaces(Window(), placement.width, placement.height, surfaces, kMaxDeviceSurfaces);
  unsigned live[kMaxDeviceSurfaces];
  for (int i = 0; i < count; ++i) live[i] = surfaces[i].serial;
  GlContextKeepOutputs(&context, live, count);
  for (int i = 0; i < count; ++i) {
    const Win32DeviceSurface& s = surfaces[i];
    if (!s.ready || GlContextUseOutput(&context, s.serial, s.nativeWindow) == EGL_NO_SURFACE) continue;
    GL(BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    SetScissor(0, 0, s.width, s.height);
    GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GL(ClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    GL(Clear(GL_COLOR_BUFFER_BIT));
    GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
    // OpenGL's window rows run bottom first, the back buffer's top first.
    const bool scaled = s.to.right - s.to.left != s.from.right - s.from.left ||
                        s.to.bottom - s.to.top != s.from.bottom - s.from.top;
    GL(BlitFramebuffer(s.from.left, s.from.top, s.from.right, s.from.bottom, s.to.left, s.height - s.to.top,
                       s.to.right, s.height - s.to.bottom, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST));
    Win32DeviceSurfaceCommitting(Window(), s.serial);
    eglSwapBuffers(context.display, eglGetCurrentSurface(EGL_DRAW));
  }
  eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context.context);
  // The first time a surface is made current EGL sets the viewport and scissor to its size.
  GL(Viewport(-placement.width, -placement.height, 3 * placement.width, 3 * placement.height));
  SetScissor(0, 0, placement.width, placement.height);
  GL(BindFramebuffer(GL_FRAMEBUFFER, framebuffer));
  GL(ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, parameters.BackBufferFormat == D3DFMT_A8R8G8B8 ? GL_TRUE : GL_FALSE));
  stateDirty = true;
  Win32NoteDeviceFrame(Window(), waitForRetrace);
}

// The --fps overlay is drawn by the processor: its rows are read back, drawn on and put back.
void GlDevice::DrawOverlay() {
  if (!FrameRateOverlayShown()) return;
  const int top = FrameRateOverlayTop(placement.height), rows = placement.height - top;
  overlayRows.resize(size_t(placement.width) * size_t(rows));
  GL(BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer));
  GL(ReadPixels(0, top, placement.width, rows, GL_BGRA, GL_UNSIGNED_BYTE, overlayRows.data()));
  DrawFrameRateOverlay(overlayRows.data(), placement.width, placement.height, placement.width, top);
  GL(BindTexture(GL_TEXTURE_2D, colorTexture));
  cache.texture = colorTexture;
  GL(TexSubImage2D(GL_TEXTURE_2D, 0, 0, top, placement.width, rows, GL_BGRA, GL_UNSIGNED_BYTE, overlayRows.data()));
}

// ---------------------------------------------------------------------------------------------
// Clear

void GlDevice::SetScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (cache.scissor[0] == x && cache.scissor[1] == y && cache.scissor[2] == width && cache.scissor[3] == height) return;
  GL(Scissor(x, y, width, height));
  cache.scissor[0] = x, cache.scissor[1] = y, cache.scissor[2] = width, cache.scissor[3] = height;
}

HRESULT GlDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthBits == 0) return D3DERR_INVALIDCALL;
  if (rectCount > 0 && !rects) return D3DERR_INVALIDCALL;
  if (health != kHealthy) return D3D_OK;
  Flush();
  // What a 16-bit target keeps of the colour, given exactly so that OpenGL rounds to it.
  QuantiseToFormat(parameters.BackBufferFormat, &color, 1);
  float c[4];
  ColorToFloats(color, c);
  GL(ClearColor(c[0], c[1], c[2], c[3]));
  GL(ClearDepth(std::clamp(z, 0.0f, 1.0f)));
  GLbitfield mask = ((flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0) |
                    ((flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0);
  if (mask & GL_DEPTH_BUFFER_BIT && cache.depthMask != 1) {
    GL(DepthMask(GL_TRUE));
    cache.depthMask = 1;
  }
  auto clearArea = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    x1 = std::max<LONG>({PhysicalX(x1), PhysicalX(LONG(viewport.X)), 0});
    y1 = std::max<LONG>({PhysicalY(y1), PhysicalY(LONG(viewport.Y)), 0});
    x2 = std::min<LONG>({PhysicalX(x2), PhysicalX(LONG(viewport.X + viewport.Width)), LONG(placement.width)});
    y2 = std::min<LONG>({PhysicalY(y2), PhysicalY(LONG(viewport.Y + viewport.Height)), LONG(placement.height)});
    if (x1 >= x2 || y1 >= y2 || mask == 0) return;
    SetScissor(x1, y1, x2 - x1, y2 - y1);
    GL(Clear(mask));
  };
  if (rectCount == 0) {
    clearArea(0, 0, LONG(parameters.BackBufferWidth), LONG(parameters.BackBufferHeight));
  } else {
    for (DWORD i = 0; i < rectCount; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  stateDirty = true;  // the scissor
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// States

void GlDevice::ApplyTexture(GlTexture* texture) {
  bool current = texture->name != 0 && cache.texture == texture->name;
  for (const GlSurface* level : texture->levels) current = current && !level->dirty;
  if (!current) texture->Bind();
  cache.texture = texture->name;
  const DWORD* stage = stageStates[0];
  DWORD mag = stage[D3DTSS_MAGFILTER];
  // As the software device: point sampling at a texel a pixel would blow texels up into blocks
  // on a back buffer larger than the drawing space, so it magnifies smoothly there.
  if (mag == D3DTEXF_POINT && placement.pictureWidth > int(parameters.BackBufferWidth)) mag = D3DTEXF_LINEAR;
  const GLint magFilter = IsLinear(mag) ? GL_LINEAR : GL_NEAREST;
  const GLint minFilter = MinFilter(stage[D3DTSS_MINFILTER], stage[D3DTSS_MIPFILTER]);
  const GLint wrapS = WrapMode(stage[D3DTSS_ADDRESSU], mirrorClamp), wrapT = WrapMode(stage[D3DTSS_ADDRESSV], mirrorClamp);
  const GLint base = GLint(std::min<DWORD>(std::max(stage[D3DTSS_MAXMIPLEVEL], texture->lod),
                                           DWORD(texture->levels.size() - 1)));
  if (texture->magFilter != magFilter) GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->magFilter = magFilter));
  if (texture->minFilter != minFilter) GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture->minFilter = minFilter));
  if (texture->wrapS != wrapS) GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, texture->wrapS = wrapS));
  if (texture->wrapT != wrapT) GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, texture->wrapT = wrapT));
  if (texture->baseLevel != base) GL(TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, texture->baseLevel = base));
}

void GlDevice::ApplyState() {
  GlTexture* texture = static_cast<GlTexture*>(static_cast<IDirect3DTexture8*>(textures[0]));
  // Texture contents may change without a state change (a level unlocked), so binding is
  // checked at every flush; it costs nothing when nothing is dirty.
  if (texture) ApplyTexture(texture);
  if (!stateDirty) return;
  stateDirty = false;
  const DWORD* rs = renderStates;
  const DWORD* stage = stageStates[0];
  VertexLayout layout = ParseFvf(fvf);
  StateBlock b{};
  D3DMATRIX combined = MultiplyMatrices(MultiplyMatrices(world, view), projection);
  std::memcpy(b.transform, &combined, sizeof b.transform);
  const D3DMATRIX& t = textureMatrices[0];
  b.textureRow[0][0] = t._11, b.textureRow[0][1] = t._12;
  b.textureRow[1][0] = t._21, b.textureRow[1][1] = t._22;
  b.textureRow[2][0] = t._31, b.textureRow[2][1] = t._32;
  const LONG vx = PhysicalX(LONG(viewport.X)), vy = PhysicalY(LONG(viewport.Y));
  const LONG vw = PhysicalX(LONG(viewport.X + viewport.Width)) - vx;
  const LONG vh = PhysicalY(LONG(viewport.Y + viewport.Height)) - vy;
  b.viewport[0] = float(vx), b.viewport[1] = float(vy), b.viewport[2] = float(vw), b.viewport[3] = float(vh);
  b.target[0] = float(placement.width), b.target[1] = float(placement.height);
  b.target[2] = viewport.MinZ, b.target[3] = viewport.MaxZ;
  b.picture[0] = float(placement.pictureX), b.picture[1] = float(placement.pictureY);
  b.picture[2] = float(placement.pictureWidth) / float(parameters.BackBufferWidth);
  b.picture[3] = float(placement.pictureHeight) / float(parameters.BackBufferHeight);
  ColorToFloats(rs[D3DRS_TEXTUREFACTOR], b.factor);
  ValueToFloats(material.Ambient, b.materialAmbient);
  ValueToFloats(material.Diffuse, b.materialDiffuse);
  ValueToFloats(material.Emissive, b.materialEmissive);
  ColorToFloats(rs[D3DRS_AMBIENT], b.ambientLight);
  b.colorStage[0] = int32_t(stage[D3DTSS_COLOROP]);
  b.colorStage[1] = int32_t(stage[D3DTSS_COLORARG1]);
  b.colorStage[2] = int32_t(stage[D3DTSS_COLORARG2]);
  b.colorStage[3] = texture != nullptr;
  b.alphaStage[0] = int32_t(stage[D3DTSS_ALPHAOP]);
  b.alphaStage[1] = int32_t(stage[D3DTSS_ALPHAARG1]);
  b.alphaStage[2] = int32_t(stage[D3DTSS_ALPHAARG2]);
  b.alphaStage[3] = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  b.alphaTest[0] = rs[D3DRS_ALPHATESTENABLE] ? int32_t(rs[D3DRS_ALPHAFUNC]) : int32_t(D3DCMP_ALWAYS);
  b.alphaTest[1] = int32_t(rs[D3DRS_ALPHAREF] & 0xFF);
  b.vertexStage[0] = layout.pretransformed;
  b.vertexStage[1] = (stage[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE;
  b.vertexStage[2] = rs[D3DRS_LIGHTING] != FALSE;
  auto source = [&](D3DRENDERSTATETYPE state) {
    DWORD which = rs[D3DRS_COLORVERTEX] ? rs[state] : DWORD(D3DMCS_MATERIAL);
    if (which == D3DMCS_COLOR1 && layout.diffuse >= 0) return 1;
    if (which == D3DMCS_COLOR2 && layout.specular >= 0) return 2;
    return 0;
  };
  b.lightSources[0] = source(D3DRS_AMBIENTMATERIALSOURCE);
  b.lightSources[1] = source(D3DRS_DIFFUSEMATERIALSOURCE);
  b.lightSources[2] = source(D3DRS_EMISSIVEMATERIALSOURCE);
  b.sampling[0] = BitsFloat(stage[D3DTSS_MIPMAPLODBIAS]);
  if (!blockKnown || std::memcmp(&b, &block, sizeof b) != 0) {
    block = b;
    blockKnown = true;
    GL(BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block));
  }

  const int blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
  if (cache.blend != blend) {
    blend ? GL(Enable(GL_BLEND)) : GL(Disable(GL_BLEND));
    cache.blend = blend;
  }
  if (blend) {
    DWORD src = rs[D3DRS_SRCBLEND], dest = rs[D3DRS_DESTBLEND];
    if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
    if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dest = D3DBLEND_SRCALPHA;
    const GLenum s = BlendFactor(src), d = BlendFactor(dest), e = BlendEquation(rs[D3DRS_BLENDOP]);
    if (cache.srcBlend != s || cache.destBlend != d) {
      GL(BlendFunc(s, d));
      cache.srcBlend = s, cache.destBlend = d;
    }
    if (cache.equation != e) {
      GL(BlendEquation(e));
      cache.equation = e;
    }
  }
  const int depthTest = depthBits && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (cache.depthTest != depthTest) {
    depthTest ? GL(Enable(GL_DEPTH_TEST)) : GL(Disable(GL_DEPTH_TEST));
    cache.depthTest = depthTest;
  }
  if (depthTest) {
    const GLenum func = CompareFunction(rs[D3DRS_ZFUNC]);
    if (cache.depthFunc != func) {
      GL(DepthFunc(func));
      cache.depthFunc = func;
    }
    const int mask = rs[D3DRS_ZWRITEENABLE] != FALSE;
    if (cache.depthMask != mask) {
      GL(DepthMask(mask ? GL_TRUE : GL_FALSE));
      cache.depthMask = mask;
    }
    if (cache.depthRange[0] != viewport.MinZ || cache.depthRange[1] != viewport.MaxZ) {
      GL(DepthRange(viewport.MinZ, viewport.MaxZ));
      cache.depthRange[0] = viewport.MinZ, cache.depthRange[1] = viewport.MaxZ;
    }
  }
  // Direct3D's rows run down and OpenGL's window rows up, but the target's rows are Direct3D's:
  // a triangle clockwise on the screen is counter-clockwise to OpenGL.
  const DWORD cullMode = rs[D3DRS_CULLMODE];
  const int cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
  if (cache.cull != cull) {
    cull ? GL(Enable(GL_CULL_FACE)) : GL(Disable(GL_CULL_FACE));
    cache.cull = cull;
  }
  const GLenum face = cullMode == D3DCULL_CW ? GL_FRONT : GL_BACK;
  if (cull && cache.cullFace != face) {
    GL(CullFace(face));
    cache.cullFace = face;
  }
  const GLint left = std::max<GLint>(vx, 0), top = std::max<GLint>(vy, 0);
  const GLint right = std::min<GLint>(vx + vw, placement.width), bottom = std::min<GLint>(vy + vh, placement.height);
  SetScissor(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void GlDevice::BindVertices(GLuint buffer, size_t offset, UINT stride, const VertexLayout& layout) {
  const DWORD set = stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  if (cache.pointerBuffer == buffer && cache.vertexOffset == offset && cache.vertexStride == stride &&
      cache.vertexFvf == fvf && cache.vertexSet == set) {
    return;
  }
  if (cache.arrayBuffer != buffer) GL(BindBuffer(GL_ARRAY_BUFFER, buffer));
  cache.arrayBuffer = cache.pointerBuffer = buffer, cache.vertexOffset = offset, cache.vertexStride = stride;
  cache.vertexFvf = fvf, cache.vertexSet = set;
  auto at = [offset](int bytes) { return reinterpret_cast<const void*>(offset + size_t(bytes)); };
  GL(EnableVertexAttribArray(0));
  GL(VertexAttribPointer(0, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0)));
  auto optional = [&](GLuint index, int byteOffset, GLint size, GLenum type, GLboolean normalized) {
    if (byteOffset < 0) {
      GL(DisableVertexAttribArray(index));
      return;
    }
    GL(EnableVertexAttribArray(index));
    GL(VertexAttribPointer(index, size, type, normalized, GLsizei(stride), at(byteOffset)));
  };
  optional(1, layout.diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE);
  optional(2, layout.specular, 4, GL_UNSIGNED_BYTE, GL_TRUE);
  optional(3, int(set) < layout.texCount ? layout.texCoords[set] : -1, 2, GL_FLOAT, GL_FALSE);
}

// Appends `bytes` to a stream ring at a multiple of `alignment`, starting the ring over (with new
// storage, so nothing waits for draws still reading the old) when it is full. Returns the offset.
size_t GlDevice::Stream(GLenum target, GLuint buffer, GLsizeiptr capacity, size_t* head, const void* data,
                        size_t bytes, size_t alignment) {
  size_t at = (*head + alignment - 1) / alignment * alignment;
  if (target == GL_ARRAY_BUFFER) {
    if (cache.arrayBuffer != buffer) GL(BindBuffer(GL_ARRAY_BUFFER, buffer));
    cache.arrayBuffer = buffer;
  } else {
    GL(BindBuffer(target, buffer));
  }
  if (at + bytes > size_t(capacity)) {
    GL(BufferData(target, capacity, nullptr, GL_STREAM_DRAW));
    at = 0;
  }
  GL(BufferSubData(target, GLintptr(at), GLsizeiptr(bytes), data));
  glCounters.vertexBytes += bytes;
  *head = at + bytes;
  return at;
}

// ---------------------------------------------------------------------------------------------
// Drawing

// Triangles drawn from memory join the batch when nothing they read has changed since its last
// draw: the sprites of a scene come one quad per call, and each costs a few OpenGL calls only
// where its state differs.
HRESULT GlDevice::DrawFromMemory(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* vertices, UINT stride,
                                 UINT vertexCount, const void* indexData, D3DFORMAT indexFormat, UINT indexBase) {
  int needed = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (needed < 0 || !layout.valid || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (health != kHealthy || primitiveCount == 0) return D3D_OK;
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) return D3D_OK;
  const size_t bytes = size_t(vertexCount) * stride;
  if (bytes > size_t(kStreamVertexBytes) / 2) return D3DERR_INVALIDCALL;
  if (!batch.empty() && (batchStride != stride || vertexHead % stride != 0 || vertexHead != batchVertexEnd ||
                         vertexHead + bytes > size_t(kStreamVertexBytes) ||
                         (batch.size() + 3 * primitiveCount) * 4 > size_t(kStreamIndexBytes) / 2)) {
    Flush();
  }
  const size_t at = Stream(GL_ARRAY_BUFFER, streamVertices, kStreamVertexBytes, &vertexHead, vertices, bytes, stride);
  if (batch.empty()) {
    batchFirstVertex = at / stride;
    batchStride = stride;
  }
  batchVertexEnd = vertexHead;
  const uint32_t first = uint32_t(at / stride - batchFirstVertex);
  bool ok = true;
  for (UINT p = 0; p < primitiveCount; ++p) {
    int corner[3];
    TriangleCorners(type, p, corner);
    uint32_t index[3];
    for (int k = 0; k < 3; ++k) {
      UINT i = UINT(corner[k]);
      if (indexData) {
        i = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indexData)[corner[k]]
                                          : static_cast<const uint16_t*>(indexData)[corner[k]];
        i -= indexBase;
      }
      ok = ok && i < vertexCount;
      index[k] = first + i;
    }
    if (!ok) break;  // as the software device: the triangles up to the first index outside
    batch.insert(batch.end(), index, index + 3);
  }
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

void GlDevice::Flush() {
  if (batch.empty()) return;
  ApplyState();
  BindVertices(streamVertices, batchFirstVertex * batchStride, batchStride, ParseFvf(fvf));
  const size_t at = Stream(GL_ELEMENT_ARRAY_BUFFER, streamIndices, kStreamIndexBytes, &indexHead, batch.data(),
                           batch.size() * 4, 4);
  GL(DrawElements(GL_TRIANGLES, GLsizei(batch.size()), GL_UNSIGNED_INT, reinterpret_cast<const void*>(at)));
  batch.clear();
}

void GlDeviceFlush(GlDevice* device) {
  if (device) device->Flush();
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
  int count = VertexCountFor(type, primitiveCount);
  if (count < 0) return D3DERR_INVALIDCALL;
  return DrawFromMemory(type, primitiveCount, static_cast<const uint8_t*>(data), stride, UINT(count), nullptr,
                        D3DFMT_UNKNOWN, 0);
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                         const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                         UINT stride) {
  if (!indexData || !vertexData) return D3DERR_INVALIDCALL;
  const uint8_t* first = static_cast<const uint8_t*>(vertexData) + size_t(minIndex) * stride;
  return DrawFromMemory(type, primitiveCount, first, stride, vertexCount, indexData, indexFormat, minIndex);
}

static GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  return type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : type == D3DPT_TRIANGLEFAN ? GL_TRIANGLE_FAN : GL_TRIANGLES;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (!stream || streamStride == 0 || count < 0 || !layout.valid) return D3DERR_INVALIDCALL;
  uint64_t end = (uint64_t(startVertex) + UINT(count)) * streamStride;
  if (end > stream->buffer.bytes.size()) return D3DERR_INVALIDCALL;
  if (health != kHealthy || primitiveCount == 0) return D3D_OK;
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) return D3D_OK;
  Flush();
  ApplyState();
  const GLuint name = stream->buffer.Upload(GL_ARRAY_BUFFER);
  cache.arrayBuffer = name;
  BindVertices(name, 0, streamStride, layout);
  GL(DrawArrays(PrimitiveMode(type), GLint(startVertex), count));
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                       UINT primitiveCount) {
  int count = VertexCountFor(type, primitiveCount);
  VertexLayout layout = ParseFvf(fvf);
  if (!stream || !indices || streamStride == 0 || count < 0 || !layout.valid) return D3DERR_INVALIDCALL;
  size_t indexSize = indices->desc.Format == D3DFMT_INDEX32 ? 4 : 2;
  if ((uint64_t(startIndex) + UINT(count)) * indexSize > indices->buffer.bytes.size()) return D3DERR_INVALIDCALL;
  uint64_t first = uint64_t(baseVertexIndex) + minIndex;
  if ((first + vertexCount) * streamStride > stream->buffer.bytes.size()) return D3DERR_INVALIDCALL;
  if (health != kHealthy || primitiveCount == 0) return D3D_OK;
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN) return D3D_OK;
  Flush();
  ApplyState();
  const GLuint name = stream->buffer.Upload(GL_ARRAY_BUFFER);
  cache.arrayBuffer = name;
  BindVertices(name, 0, streamStride, layout);
  indices->buffer.Upload(GL_ELEMENT_ARRAY_BUFFER);
  GL(DrawElementsBaseVertex(PrimitiveMode(type), count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(size_t(startIndex) * indexSize), GLint(baseVertexIndex)));
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Entry points for the resources, the device table and the tests

IDirect3DDevice8* GlDeviceInterface(GlDevice* device) { return device; }

void GlDeviceAddResource(GlDevice* device, IUnknown* resource, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolResources;
  device->managed.push_back(resource);
}

void GlDeviceRemoveResource(GlDevice* device, IUnknown* resource, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) --device->defaultPoolResources;
  auto& list = device->managed;
  list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

IDirect3DDevice8* CreateGlDevice(IDirect3D8* direct3D, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 const D3DPRESENT_PARAMETERS& parameters, bool needsHardware, char* why,
                                 size_t whySize) {
  HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
  Win32NativeWindow native{};
  if (window == nullptr || !Win32FindNativeWindow(window, &native)) native = Win32NativeWindow{};
  GlContext context;
  // Where the window's own surfaces refuse EGL, frames are read back and shown as the software
  // device's are.
  const bool onWindow = native.x11Display != nullptr || native.waylandDisplay != nullptr;
  if (!GlContextCreate(native.x11Display, native.x11Window, native.x11Visual, native.waylandDisplay, &context, why,
                       whySize) &&
      (!onWindow || !GlContextCreate(nullptr, 0, 0, nullptr, &context, why, whySize))) {
    return nullptr;
  }
  if (needsHardware && context.software) {
    std::snprintf(why, whySize, "%s draws on the processor", context.renderer);
    GlContextDestroy(&context);
    return nullptr;
  }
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

GlDeviceCounters GlDeviceCountersOf(IDirect3DDevice8*) { return glCounters; }

void GlDeviceFinish(IDirect3DDevice8* device) {
  static_cast<GlDevice*>(device)->Flush();
  GL(Finish());
}

void GlDeviceLose(IDirect3DDevice8* device, int lostReports) {
  GlDevice* d = static_cast<GlDevice*>(device);
  d->Flush();
  d->lostReports = lostReports;
  d->health = lostReports > 0 ? kLost : kNotReset;
}
