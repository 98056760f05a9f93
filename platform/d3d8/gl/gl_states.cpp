// The OpenGL device's states: Direct3D's render and stage states turned into the shaders'
// state block and the GL context's own states, each given only when it changed.
#include "platform/d3d8/gl/gl_device_private.h"

namespace {

// Copied in r, g, b, a order, which matches the vec4 members of the state block.
void ValueToFloats(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// D3DBLEND_ONE and any unlisted value give GL_ONE; the two BOTH factors are rewritten in
// ApplyState before they get here.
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

// Mirror-once becomes OpenGL's mirror-clamp only when mirrorClamp says the context has it;
// otherwise it falls back to plain clamping.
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

// Each pairing of the min and mip filters picks one enum. For example, a linear min filter with
// point mips gives GL_LINEAR_MIPMAP_NEAREST, and any mip filter other than none or point is
// treated as linear between levels.
GLint MinFilter(DWORD min, DWORD mip) {
  const bool linear = IsLinear(min);
  if (mip == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

// Bind is skipped only when the texture object exists, is the cached binding and has no dirty
// level. Otherwise Bind binds it and uploads whatever is dirty, so the parameters below always go
// to this texture.
void GlDevice::ApplyTexture(GlTexture* texture) {
  bool current = texture->name != 0 && cache.texture == texture->name;
  for (const GlSurface* level : texture->levels) current = current && !level->dirty;
  if (!current) texture->Bind();
  cache.texture = texture->name;
  // Only stage 0 is kept: one texture and one colour and alpha operation.
  const DWORD* stage = stageStates[0];
  DWORD mag = stage[D3DTSS_MAGFILTER];
  // As the software device: point sampling at a texel a pixel would blow texels up into blocks
  // on a back buffer larger than the drawing space, so it magnifies smoothly there.
  if (mag == D3DTEXF_POINT && placement.pictureWidth > int(parameters.BackBufferWidth)) mag = D3DTEXF_LINEAR;
  const GLint magFilter = IsLinear(mag) ? GL_LINEAR : GL_NEAREST;
  const GLint minFilter = MinFilter(stage[D3DTSS_MINFILTER], stage[D3DTSS_MIPFILTER]);
  const GLint wrapS = WrapMode(stage[D3DTSS_ADDRESSU], mirrorClamp), wrapT = WrapMode(stage[D3DTSS_ADDRESSV], mirrorClamp);
  // The base level is the larger of MAXMIPLEVEL and the texture's lod, capped at its last level.
  // With 4 levels, MAXMIPLEVEL 0 and lod 1 give base 1; MAXMIPLEVEL 9 gives 3.
  const GLint base = GLint(std::min<DWORD>(std::max(stage[D3DTSS_MAXMIPLEVEL], texture->lod),
                                           DWORD(texture->levels.size() - 1)));
  // Each parameter is cached on the texture object itself, because OpenGL keeps these per texture,
  // not per unit.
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
  // Everything below depends only on states whose setters raise stateDirty; the texture above does
  // not.
  if (!stateDirty) return;
  stateDirty = false;
  const DWORD* rs = renderStates;
  const DWORD* stage = stageStates[0];
  VertexLayout layout = ParseFvf(fvf);
  StateBlock b{};
  // Direct3D's row-major memory read as GLSL's column-major mat4 is the transpose, so transform *
  // v in the shader equals Direct3D's v * world * view * projection.
  D3DMATRIX combined = MultiplyMatrices(MultiplyMatrices(world, view), projection);
  std::memcpy(b.transform, &combined, sizeof b.transform);
  const D3DMATRIX& t = textureMatrices[0];
  // Only the first two columns matter, because just u and v are produced; the third row is the
  // translation applied through the constant 1.
  b.textureRow[0][0] = t._11, b.textureRow[0][1] = t._12;
  b.textureRow[1][0] = t._21, b.textureRow[1][1] = t._22;
  b.textureRow[2][0] = t._31, b.textureRow[2][1] = t._32;
  const LONG vx = PhysicalX(LONG(viewport.X)), vy = PhysicalY(LONG(viewport.Y));
  // The width is the difference of the two converted edges, not a converted width, so both edges
  // are rounded the same way.
  const LONG vw = PhysicalX(LONG(viewport.X + viewport.Width)) - vx;
  const LONG vh = PhysicalY(LONG(viewport.Y + viewport.Height)) - vy;
  b.viewport[0] = float(vx), b.viewport[1] = float(vy), b.viewport[2] = float(vw), b.viewport[3] = float(vh);
  b.target[0] = float(placement.width), b.target[1] = float(placement.height);
  b.target[2] = viewport.MinZ, b.target[3] = viewport.MaxZ;
  b.picture[0] = float(placement.pictureX), b.picture[1] = float(placement.pictureY);
  // This is the scale from Direct3D's back-buffer size onto the picture; a 640-wide back buffer
  // shown 1280 wide gives 2.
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
  // When alpha testing is off, ALWAYS is sent; Passes in the shader returns true for it, as for
  // any unlisted function.
  b.alphaTest[0] = rs[D3DRS_ALPHATESTENABLE] ? int32_t(rs[D3DRS_ALPHAFUNC]) : int32_t(D3DCMP_ALWAYS);
  b.alphaTest[1] = int32_t(rs[D3DRS_ALPHAREF] & 0xFF);
  b.vertexStage[0] = layout.pretransformed;
  // The low byte holds the coordinate count; any non-zero count turns the texture transform on.
  b.vertexStage[1] = (stage[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != D3DTTFF_DISABLE;
  b.vertexStage[2] = rs[D3DRS_LIGHTING] != FALSE;
  // Without COLORVERTEX every source is the material. A vertex colour is chosen only if the layout
  // actually has that colour; otherwise it falls back to 0, the material, just as Source does in
  // the shader.
  auto source = [&](D3DRENDERSTATETYPE state) {
    DWORD which = rs[D3DRS_COLORVERTEX] ? rs[state] : DWORD(D3DMCS_MATERIAL);
    if (which == D3DMCS_COLOR1 && layout.diffuse >= 0) return 1;
    if (which == D3DMCS_COLOR2 && layout.specular >= 0) return 2;
    return 0;
  };
  b.lightSources[0] = source(D3DRS_AMBIENTMATERIALSOURCE);
  b.lightSources[1] = source(D3DRS_DIFFUSEMATERIALSOURCE);
  b.lightSources[2] = source(D3DRS_EMISSIVEMATERIALSOURCE);
  // The bias is stored as a float's bits in the DWORD stage state.
  b.sampling[0] = BitsFloat(stage[D3DTSS_MIPMAPLODBIAS]);
  // blockKnown forces the first upload. After that, the buffer bound to GL_UNIFORM_BUFFER is
  // written only when some byte of the block differs; StateBlock{} zeroes its padding, so memcmp
  // sees only real changes.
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
    // The BOTH modes set the destination factor too, overriding DESTBLEND.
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
  // Without a depth buffer the test stays off whatever ZENABLE says, and its function, mask and
  // range are left as they were.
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
    // Sets the window depth range to the viewport's MinZ..MaxZ on top of the shader's depth, whose
    // -1..1 this maps onto it.
    if (cache.depthRange[0] != viewport.MinZ || cache.depthRange[1] != viewport.MaxZ) {
      GL(DepthRange(viewport.MinZ, viewport.MaxZ));
      cache.depthRange[0] = viewport.MinZ, cache.depthRange[1] = viewport.MaxZ;
    }
  }
  // Direct3D's rows run down and OpenGL's window rows up, but the target's rows are Direct3D's:
  // a triangle clockwise on the screen is counter-clockwise to OpenGL.
  const DWORD cullMode = rs[D3DRS_CULLMODE];
  // CULL_NONE and any other value turn culling off.
  const int cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
  if (cache.cull != cull) {
    cull ? GL(Enable(GL_CULL_FACE)) : GL(Disable(GL_CULL_FACE));
    cache.cull = cull;
  }
  // Direct3D's clockwise triangles are counter-clockwise to OpenGL, which are its front faces when
  // the front face is counter-clockwise; so culling CW culls GL_FRONT.
  const GLenum face = cullMode == D3DCULL_CW ? GL_FRONT : GL_BACK;
  if (cull && cache.cullFace != face) {
    GL(CullFace(face));
    cache.cullFace = face;
  }
  // The scissor is the viewport clipped to the target. A viewport at x -10, 100 wide, on a
  // 640-wide target gives left 0 and width 90; a viewport wholly off the target gives width 0.
  const GLint left = std::max<GLint>(vx, 0), top = std::max<GLint>(vy, 0);
  const GLint right = std::min<GLint>(vx + vw, placement.width), bottom = std::min<GLint>(vy + vh, placement.height);
  SetScissor(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void GlDevice::BindVertices(GLuint buffer, size_t offset, UINT stride, const VertexLayout& layout) {
  // The low 16 bits of TEXCOORDINDEX pick which coordinate set feeds attribute 3.
  const DWORD set = stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  // Nothing is respecified while the buffer, offset, stride, FVF and coordinate set all match the
  // last call.
  if (cache.pointerBuffer == buffer && cache.vertexOffset == offset && cache.vertexStride == stride &&
      cache.vertexFvf == fvf && cache.vertexSet == set) {
    return;
  }
  if (cache.arrayBuffer != buffer) GL(BindBuffer(GL_ARRAY_BUFFER, buffer));
  cache.arrayBuffer = cache.pointerBuffer = buffer, cache.vertexOffset = offset, cache.vertexStride = stride;
  cache.vertexFvf = fvf, cache.vertexSet = set;
  // With a buffer bound, the pointer argument is a byte offset into it, so offsets are cast to
  // pointers.
  auto at = [offset](int bytes) { return reinterpret_cast<const void*>(offset + size_t(bytes)); };
  GL(EnableVertexAttribArray(0));
  // Pre-transformed positions carry x, y, z and rhw; untransformed ones carry 3 floats, and the
  // shader's w then reads as 1.
  GL(VertexAttribPointer(0, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0)));
  auto optional = [&](GLuint index, int byteOffset, GLint size, GLenum type, GLboolean normalized) {
    if (byteOffset < 0) {
      GL(DisableVertexAttribArray(index));
      return;
    }
    GL(EnableVertexAttribArray(index));
    GL(VertexAttribPointer(index, size, type, normalized, GLsizei(stride), at(byteOffset)));
  };
  // Colours are 4 normalised unsigned bytes in memory order, and the shaders swizzle them.
  optional(1, layout.diffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE);
  optional(2, layout.specular, 4, GL_UNSIGNED_BYTE, GL_TRUE);
  // A coordinate set that the layout lacks disables attribute 3, and the shader then reads its
  // constant current value.
  optional(3, int(set) < layout.texCount ? layout.texCoords[set] : -1, 2, GL_FLOAT, GL_FALSE);
}
