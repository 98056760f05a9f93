// The fixed-function pipeline of Direct3D 8 as far as the device keeps it, in one program whose
// behaviour the state block chooses: the vertex stage (transforms, the viewport with Direct3D's
// pixel centres, lighting without lights, the texture transform) and texture stage 0 with the
// alpha test. Blending, depth and culling are OpenGL's own.
#include <cstdio>

#include "platform/d3d8/gl/gl_objects.h"

namespace {

// Prepended to both shaders. Every member is a mat4, a vec4, an ivec4 or an array of vec4, so
// std140 lays them back to back in 16-byte steps, and ApplyState's StateBlock must match it byte
// for byte, because it is copied into the uniform buffer whole.
const char* const kStateBlock = R"(
layout(std140) uniform State {
  mat4 transform;       // world x view x projection, Direct3D's row vectors
  vec4 textureRow[3];   // the texture transform's rows for (u, v, 1)
  vec4 viewport;        // x, y, width, height in back-buffer pixels
  vec4 target;          // back buffer width, height; viewport min z, max z
  vec4 picture;         // pre-transformed vertices: x, y offset and scale onto the back buffer
  vec4 factor;          // texture factor
  vec4 materialAmbient;
  vec4 materialDiffuse;
  vec4 materialEmissive;
  vec4 ambientLight;
  ivec4 colorStage;     // operation, argument 1, argument 2, a texture is bound
  ivec4 alphaStage;     // operation, argument 1, argument 2, flat shading
  ivec4 alphaTest;      // comparison (always when off), reference
  ivec4 vertexStage;    // pre-transformed, texture transform, lighting
  ivec4 lightSources;   // ambient, diffuse, emissive: 0 material, 1 diffuse colour, 2 specular colour
  vec4 sampling;        // mip level bias
};
)";

// Colours arrive as normalised bytes in memory order and are swizzled with .bgra into RGBA.
// Pre-transformed vertices are scaled onto the picture, take w from their reciprocal, and have
// their depth mapped from MinZ..MaxZ onto -1..1. For a 640-pixel-wide target, FromWindow turns
// window x 0 into 0.5 and then into ndc (640.5 / 1920) * 2 - 1 ≈ -0.333, which a viewport at x
// -640 with width 1920 maps back to 0.5, a pixel centre. Lighting gives ambient times the ambient
// light plus emissive, with alpha taken from the diffuse source.
const char* const kVertexShader = R"(
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 diffuse;    // bytes B, G, R, A
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 texCoord;
out vec4 color;
flat out vec4 flatColor;
out vec2 coord;

// Direct3D puts pixel centres on whole coordinates and snaps corners to sixteenths of a pixel;
// OpenGL's centres lie half a pixel further, and its rule for centres on an edge is Direct3D's
// top-left rule in this orientation (the target's row 0 is the top). OpenGL's viewport reaches a
// target's size beyond each side, so that triangles reaching off the target are not cut into new
// corners that would move their edges (the software device clips only far beyond).
vec4 FromWindow(vec2 window, float depth, float w) {
  window = floor(window * 16.0 + 0.5) / 16.0 + 0.5;
  vec2 ndc = (window + target.xy) / (3.0 * target.xy) * 2.0 - 1.0;
  return vec4(ndc * w, depth * w, w);
}

vec4 Source(int which, vec4 material, vec4 d, vec4 s) {
  return which == 1 ? d : which == 2 ? s : material;
}

void main() {
  vec4 d = diffuse.bgra;
  if (vertexStage.x != 0) {
    vec2 window = picture.xy + position.xy * picture.zw;
    float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
    float range = target.w - target.z;
    float depth = range != 0.0 ? 2.0 * (position.z - target.z) / range - 1.0 : 0.0;
    gl_Position = FromWindow(window, depth, w);
  } else {
    vec4 clip = transform * vec4(position.xyz, 1.0);
    if (clip.w > 0.0) {
      vec2 ndc = clip.xy / clip.w;
      vec2 window = vec2(viewport.x + (ndc.x + 1.0) * viewport.z * 0.5, viewport.y + (1.0 - ndc.y) * viewport.w * 0.5);
      gl_Position = FromWindow(window, 2.0 * clip.z / clip.w - 1.0, clip.w);
    } else {
      gl_Position = vec4(0.0, 0.0, 0.0, -1.0);  // behind the eye: the clipper drops it
    }
    if (vertexStage.z != 0) {
      vec4 s = specular.bgra;
      vec4 ambient = Source(lightSources.x, materialAmbient, d, s);
      vec4 emissive = Source(lightSources.z, materialEmissive, d, s);
      d = vec4(clamp(ambient.rgb * ambientLight.rgb + emissive.rgb, 0.0, 1.0),
               clamp(Source(lightSources.y, materialDiffuse, d, s).a, 0.0, 1.0));
    }
  }
  color = d;
  flatColor = d;
  vec2 uv = texCoord;
  if (vertexStage.y != 0) {
    uv = vec2(dot(vec3(uv, 1.0), vec3(textureRow[0].x, textureRow[1].x, textureRow[2].x)),
              dot(vec3(uv, 1.0), vec3(textureRow[0].y, textureRow[1].y, textureRow[2].y)));
  }
  coord = uv;
}
)";

// In Argument, the low four bits pick the input: 2 is the texture, 3 the factor, 4 and 5 zero, and
// anything else the diffuse colour; bit 16 takes the complement and bit 32 copies alpha into every
// channel. Operation 1 never reaches Operation, because main skips the stage for it. Quantised
// gives 0.5 as floor(127.5 + 0.5) / 255 = 128/255. A footprint of 2 texels per pixel gives a level
// of detail of 1 before the bias. The alpha test compares whole 8-bit values, so alpha 0.5 gives
// 128.
const char* const kFragmentShader = R"(
in vec4 color;
flat in vec4 flatColor;
in vec2 coord;
out vec4 fragment;
uniform sampler2D stageTexture;

const float kHalf = 128.0 / 255.0;

vec4 Argument(int argument, vec4 d, vec4 t) {
  int which = argument & 15;
  vec4 c = which == 2 ? t : which == 3 ? factor : (which == 4 || which == 5) ? vec4(0.0) : d;
  if ((argument & 16) != 0) c = vec4(1.0) - c;
  if ((argument & 32) != 0) c = vec4(c.a);
  return c;
}

vec4 Operation(int op, vec4 x, vec4 y, float da, float ta, float fa) {
  vec4 v;
  if (op == 2) return x;
  if (op == 3) return y;
  if (op == 5) v = x * y * 2.0;
  else if (op == 6) v = x * y * 4.0;
  else if (op == 7) v = x + y;
  else if (op == 8) v = x + y - kHalf;
  else if (op == 9) v = (x + y - kHalf) * 2.0;
  else if (op == 10) v = x - y;
  else if (op == 11) v = x + y - x * y;
  else if (op == 12 || op == 16) v = x * da + y * (1.0 - da);
  else if (op == 13) v = x * ta + y * (1.0 - ta);
  else if (op == 14) v = x * fa + y * (1.0 - fa);
  else if (op == 15) v = x + y * (1.0 - ta);
  else v = x * y;  // modulate, and the operations the device lacks
  return clamp(v, 0.0, 1.0);
}

bool Passes(int func, int value, int reference) {
  if (func == 1) return false;
  if (func == 2) return value < reference;
  if (func == 3) return value == reference;
  if (func == 4) return value <= reference;
  if (func == 5) return value > reference;
  if (func == 6) return value != reference;
  if (func == 7) return value >= reference;
  return true;
}

// The software device works in 8-bit channels, rounding the interpolated colour, the sample and
// the stage's result; so does this, or layers blended over each other drift apart by a step.
vec4 Quantised(vec4 c) { return floor(c * 255.0 + 0.5) / 255.0; }

void main() {
  vec4 d = Quantised(alphaStage.w != 0 ? flatColor : color);
  vec4 result = d;
  // Without a texture, or with colour disabled, the stage yields the diffuse colour.
  if (colorStage.w != 0 && colorStage.x != 1) {
    // The level of detail from the texel footprint, exactly, as the software device works it
    // out (drivers may approximate it). A sample exactly on a texel's edge takes the texel beyond
    // it, as the software device's floor of the exact coordinate does; interpolation in floating
    // point may fall just short.
    vec2 size = vec2(textureSize(stageTexture, 0));
    vec2 texels = coord * size;
    float footprint = max(length(dFdx(texels)), length(dFdy(texels)));
    float lod = (footprint > 0.0 ? log2(footprint) : -100.0) + sampling.x;
    vec4 t = Quantised(textureLod(stageTexture, coord + 1.0 / (512.0 * size), lod));
    result.rgb = Operation(colorStage.x, Argument(colorStage.y, d, t), Argument(colorStage.z, d, t), d.a, t.a,
                           factor.a).rgb;
    if (alphaStage.x != 1) {
      result.a = Operation(alphaStage.x, vec4(Argument(alphaStage.y, d, t).a), vec4(Argument(alphaStage.z, d, t).a),
                           d.a, t.a, factor.a).a;
    }
  }
  result = Quantised(result);
  if (!Passes(alphaTest.x, int(result.a * 255.0 + 0.5), alphaTest.y)) discard;
  fragment = result;
}
)";

// Both stages get the same version line and state block, so they declare State identically and can
// link.
GLuint Compile(GLenum kind, const char* body, char* why, size_t whySize) {
  const char* sources[3] = {"#version 330 core\n", kStateBlock, body};
  GLuint shader = GL(CreateShader(kind));
  GL(ShaderSource(shader, 3, sources, nullptr));
  GL(CompileShader(shader));
  GLint ok = 0;
  GL(GetShaderiv(shader, GL_COMPILE_STATUS, &ok));
  // The log is cut to 511 characters, and snprintf cuts the message to whySize; the shader is
  // deleted and 0 marks the failure.
  if (!ok) {
    char log[512] = "";
    GL(GetShaderInfoLog(shader, sizeof log, nullptr, log));
    std::snprintf(why, whySize, "shader does not compile: %s", log);
    GL(DeleteShader(shader));
    return 0;
  }
  return shader;
}

}  // namespace

// The fragment shader is compiled only after the vertex shader compiles, so `why` holds the first
// failure's message.
GLuint GlBuildProgram(char* why, size_t whySize) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, why, whySize);
  GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, why, whySize) : 0;
  if (!fragment) {
    if (vertex) GL(DeleteShader(vertex));
    return 0;
  }
  GLuint program = GL(CreateProgram());
  GL(AttachShader(program, vertex));
  GL(AttachShader(program, fragment));
  GL(LinkProgram(program));
  // Detaching is not needed: OpenGL keeps attached shaders until the program is deleted, and these
  // calls only flag them for deletion.
  GL(DeleteShader(vertex));
  GL(DeleteShader(fragment));
  GLint ok = 0;
  GL(GetProgramiv(program, GL_LINK_STATUS, &ok));
  if (!ok) {
    char log[512] = "";
    GL(GetProgramInfoLog(program, sizeof log, nullptr, log));
    std::snprintf(why, whySize, "shaders do not link: %s", log);
    GL(DeleteProgram(program));
    return 0;
  }
  // The state block is bound to binding 0, which is where the header says the device's state block
  // lives.
  const GLuint block = GL(GetUniformBlockIndex(program, "State"));
  GL(UniformBlockBinding(program, block, 0));
  // glUniform sets uniforms of the program in use, so it is made current first; it stays current
  // when this returns. The sampler reads unit 0, where GlTexture::Bind binds.
  GL(UseProgram(program));
  const GLint sampler = GL(GetUniformLocation(program, "stageTexture"));
  GL(Uniform1i(sampler, 0));
  return program;
}
