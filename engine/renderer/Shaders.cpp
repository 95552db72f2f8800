// The built-in GLSL ES 1.00 sources. Pieces shared by several stages are joined at compile time, so
// every stage is still one fixed text.
#include "engine/renderer/Shaders.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kovra {
namespace {

// The parts' texts one after the other, with one terminating NUL.
template <std::size_t... Sizes> constexpr auto join(const char (&... parts)[Sizes]) {
    // The size is the sum of the parts' array sizes, less one NUL per part, plus one final NUL.
    // For example, join("ab", "c") has sizes 3 and 2, so 3 + 2 - 2 + 1 = 4 chars: 'a', 'b', 'c',
    // '\0'. The braces zero-fill the array, and no part is copied into its last slot, so that slot
    // stays the terminator.
    std::array<char, (Sizes + ...) - sizeof...(Sizes) + 1> text{};
    // Write offset into text. The fold copies each part without its own NUL and then moves the
    // offset on by that length, so the parts land back to back in argument order.
    std::size_t at = 0;
    ((std::copy_n(parts, Sizes - 1, text.begin() + at), at += Sizes - 1), ...);
    // Returned by value and bound to namespace-scope constexpr objects below, so each joined text
    // has static storage for the whole program.
    return text;
}

// ---- Shared pieces ----

// Every fragment stage starts from low precision; texture coordinates ask for medium.
constexpr char kFragmentPrecision[] = R"(#ifdef GL_ES
precision lowp float;
#endif
)";

// Only GLSL ES gets a precision qualifier; the desktop branch declares the varying without one.
// Vertex and fragment stages join this same piece, so both sides declare v_fragmentColor
// identically.
constexpr char kColorVarying[] = R"(#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
)";

// The explicit mediump keeps texture coordinates out of the lowp float default that
// kFragmentPrecision sets for fragment stages. Both stages share this declaration of v_texCoord.
constexpr char kTexCoordVarying[] = R"(#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
)";

// Declares a_position as vec4. A stage joining this piece must not also join kSkinning or
// kFlippedTexCoord, which declare a_position or a_texCoord themselves.
constexpr char kPositionTextureColorAttributes[] = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
)";

// Starts mid-statement. It must follow a part that ends in an open "gl_Position = <matrix>", so
// the matrix picked by that part multiplies a_position. It then passes colour and texture
// coordinate through and closes main.
constexpr char kPassColorAndTexCoord[] = R"( * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Flips the vertical texture coordinate; for example, y = 0.25 becomes 0.75. It declares
// a_texCoord itself, so the 3D stages that join it take no other attribute block with that name.
constexpr char kFlippedTexCoord[] = R"(attribute vec2 a_texCoord;
vec2 flippedTexCoord() {
    return vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Skinning: each joint of the palette is three rows of an affine matrix. The second, third and
// fourth weights count only while each one is above zero.
constexpr char kSkinning[] = R"(attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void blendJoint(float weight, float jointIndex, inout vec4 row0, inout vec4 row1, inout vec4 row2) {
    int base = int(jointIndex) * 3;
    row0 += u_matrixPalette[base] * weight;
    row1 += u_matrixPalette[base + 1] * weight;
    row2 += u_matrixPalette[base + 2] * weight;
}

void skinMatrix(out vec4 row0, out vec4 row1, out vec4 row2) {
    row0 = vec4(0.0);
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    blendJoint(a_blendWeight.x, a_blendIndex.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0) {
        blendJoint(a_blendWeight.y, a_blendIndex.y, row0, row1, row2);
        if (a_blendWeight.z > 0.0) {
            blendJoint(a_blendWeight.z, a_blendIndex.z, row0, row1, row2);
            if (a_blendWeight.w > 0.0) {
                blendJoint(a_blendWeight.w, a_blendIndex.w, row0, row1, row2);
            }
        }
    }
}

vec4 skinPosition(vec4 row0, vec4 row1, vec4 row2) {
    vec4 position = vec4(a_position, 1.0);
    return vec4(dot(position, row0), dot(position, row1), dot(position, row2), 1.0);
}
)";

// The vertex half of lighting: eye-space vectors from the vertex to each point and spot light.
constexpr char kLightVectors[] = R"(attribute vec3 a_normal;
varying vec3 v_normal;
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLight[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLight[MAX_SPOT_LIGHT_NUM];
#endif

void passLightVectors(vec4 eyePosition) {
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        v_vertexToPointLight[i] = u_PointLightSourcePosition[i] - eyePosition.xyz;
    }
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLight[i] = u_SpotLightSourcePosition[i] - eyePosition.xyz;
    }
#endif
}
)";

// The fragment half of lighting: ambient plus Lambert terms, point and spot lights fading with
// their range, spot lights also between their outer and inner cone; "u_color" alone without lights.
constexpr char kLighting[] =
    R"(#define KV_HAS_LIGHTS (MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0)
uniform vec4 u_color;
varying vec3 v_normal;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLight[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLight[MAX_SPOT_LIGHT_NUM];
#endif
#if KV_HAS_LIGHTS
uniform vec3 u_AmbientLightSourceColor;

vec3 lambert(vec3 normal, vec3 toLight, vec3 color, float attenuation) {
    return color * max(dot(normal, toLight), 0.0) * attenuation;
}

float rangeAttenuation(vec3 toLight, float rangeInverse) {
    vec3 scaled = toLight * rangeInverse;
    return clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
}
#endif

vec4 litColor() {
#if KV_HAS_LIGHTS
    vec3 normal = normalize(v_normal);
    vec3 sum = u_AmbientLightSourceColor;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        sum += lambert(normal, -normalize(u_DirLightSourceDirection[i]), u_DirLightSourceColor[i], 1.0);
    }
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToPointLight[i];
        sum += lambert(normal, normalize(toLight), u_PointLightSourceColor[i],
                       rangeAttenuation(toLight, u_PointLightSourceRangeInverse[i]));
    }
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 toLight = v_vertexToSpotLight[i];
        vec3 direction = normalize(toLight);
        float cone = smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                dot(-direction, normalize(u_SpotLightSourceDirection[i])));
        sum += lambert(normal, direction, u_SpotLightSourceColor[i],
                       rangeAttenuation(toLight, u_SpotLightSourceRangeInverse[i]) * cone);
    }
#endif
    return u_color * vec4(sum, 1.0);
#else
    return u_color;
#endif
}
)";

// ---- Sprites and batches ----

constexpr auto kPositionTextureColorVert =
    join(kPositionTextureColorAttributes, kColorVarying, kTexCoordVarying,
         "void main() {\n    gl_Position = KV_MVPMatrix", kPassColorAndTexCoord);

// Identical to the stage above except that a_position is multiplied by KV_PMatrix alone, with no
// model-view part.
constexpr auto kPositionTextureColorNoMVPVert =
    join(kPositionTextureColorAttributes, kColorVarying, kTexCoordVarying,
         "void main() {\n    gl_Position = KV_PMatrix", kPassColorAndTexCoord);

// Vertex colour times the texel, component by component, for tinting and fading sprites.
constexpr auto kPositionTextureColorFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
void main() {
    gl_FragColor = v_fragmentColor * texture2D(KV_Texture0, v_texCoord);
}
)");

// Fragments whose texel alpha is at or below KV_alpha_value are dropped before any colour is
// written. With a value of 0.0, only fully transparent texels are dropped.
constexpr auto kPositionTextureColorAlphaTestFrag =
    join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
uniform float KV_alpha_value;

void main() {
    vec4 texColor = texture2D(KV_Texture0, v_texCoord);
    if (texColor.a <= KV_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)");

// ---- Colours and plain textures ----

constexpr auto kPositionColorVert = join(R"(attribute vec4 a_position;
attribute vec4 a_color;
)",
                                         kColorVarying, R"(
void main() {
    gl_Position = KV_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)");

// Writes the interpolated vertex colour; no texture is read.
constexpr auto kPositionColorFrag = join(kFragmentPrecision, kColorVarying, R"(
void main() {
    gl_FragColor = v_fragmentColor;
}
)");

// Declares only v_texCoord among the varyings, matching kPositionTextureFrag and
// kPositionTextureUColorFrag, which also read just that one.
constexpr auto kPositionTextureVert = join(R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
)",
                                           kTexCoordVarying, R"(
void main() {
    gl_Position = KV_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)");

// Writes the texel unchanged; no colour is applied.
constexpr auto kPositionTextureFrag = join(kFragmentPrecision, kTexCoordVarying, R"(
void main() {
    gl_FragColor = texture2D(KV_Texture0, v_texCoord);
}
)");

// The tint comes from the u_color uniform instead of a per-vertex colour, so it is the same for
// every vertex of the draw.
constexpr auto kPositionTextureUColorFrag = join(kFragmentPrecision, kTexCoordVarying, R"(
uniform vec4 u_color;

void main() {
    gl_FragColor = texture2D(KV_Texture0, v_texCoord) * u_color;
}
)");

// Colour comes from the vertex alone, and only the texture's alpha channel is read, scaling the
// vertex alpha.
constexpr auto kPositionTextureA8ColorFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
void main() {
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(KV_Texture0, v_texCoord).a);
}
)");

// ---- Shapes ----

constexpr auto kPositionUColorVert = join(R"(attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
)",
                                          kColorVarying, R"(
void main() {
    gl_Position = KV_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)");

// The texture coordinate is read from the fixed index of "a_texCoord".
constexpr auto kPositionColorLengthTextureVert =
    join(kPositionTextureColorAttributes, kColorVarying, kTexCoordVarying, R"(
void main() {
    v_fragmentColor = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texCoord;
    gl_Position = KV_MVPMatrix * a_position;
}
)");

// step(0.0, 1.0 - length(v_texCoord)) is 1 when the coordinate lies within distance 1 of the
// origin and 0 beyond. For example, (0.6, 0.8) has length 1.0 and keeps its colour, while (0.8,
// 0.8) has length about 1.13 and writes all zeros. Outside fragments are written as zero rather
// than discarded.
constexpr auto kPositionColorLengthTextureFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
void main() {
    gl_FragColor = v_fragmentColor * step(0.0, 1.0 - length(v_texCoord));
}
)");

// ---- Labels ----

constexpr auto kLabelDistanceFieldNormalFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
uniform vec4 u_textColor;

void main() {
    float dist = texture2D(KV_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)");

// The glyph edge is the same as in the normal distance-field stage. glow uses sqrt(dist), so it is
// nonzero only where dist exceeds 0.25; for example, dist 0.36 gives sqrt 0.6 and glow about 0.10.
// Where alpha is 0, the colour is the effect colour alone, and max keeps the glow alpha there.
constexpr auto kLabelDistanceFieldGlowFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main() {
    float dist = texture2D(KV_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)");

// Plain label: the text colour's rgb, with the text alpha scaled by the texel alpha, all
// multiplied by the vertex colour.
constexpr auto kLabelNormalFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
uniform vec4 u_textColor;

void main() {
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(KV_Texture0, v_texCoord).a);
}
)");

// The glyph sits in the alpha channel, the outline around it in the red channel.
constexpr auto kLabelOutlineFrag = join(kFragmentPrecision, kColorVarying, kTexCoordVarying, R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main() {
    vec4 texel = texture2D(KV_Texture0, v_texCoord);
    float glyphAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * glyphAlpha + u_effectColor * (1.0 - glyphAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(glyphAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)");

// ---- 3D ----

constexpr auto k3DPositionTexVert =
    join("attribute vec4 a_position;\n", kFlippedTexCoord, kTexCoordVarying, R"(
void main() {
    v_texCoord = flippedTexCoord();
    gl_Position = KV_MVPMatrix * a_position;
}
)");

// kSkinning declares a_position as vec3 and rebuilds a vec4 with w = 1 in skinPosition. The
// skinned position then goes through KV_MVPMatrix like the unskinned one.
constexpr auto k3DSkinPositionTexVert = join(kSkinning, kFlippedTexCoord, kTexCoordVarying, R"(
void main() {
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinMatrix(row0, row1, row2);
    gl_Position = KV_MVPMatrix * skinPosition(row0, row1, row2);
    v_texCoord = flippedTexCoord();
}
)");

// No varyings and no texture: every fragment is u_color.
constexpr auto k3DColorFrag = join(kFragmentPrecision, R"(uniform vec4 u_color;

void main() {
    gl_FragColor = u_color;
}
)");

// Declares only v_texCoord among the varyings, matching the two unlit 3D vertex stages above.
constexpr auto k3DColorTexFrag = join(kFragmentPrecision, kTexCoordVarying, R"(
uniform vec4 u_color;

void main() {
    gl_FragColor = texture2D(KV_Texture0, v_texCoord) * u_color;
}
)");

// The eye-space position is computed once. It feeds both the light vectors and the projection, so
// KV_PMatrix applied after KV_MVMatrix takes the place of KV_MVPMatrix. The varyings declared
// through kLightVectors must match those kLighting declares in the lit fragment stages.
constexpr auto k3DPositionNormalTexVert =
    join("attribute vec4 a_position;\n", kLightVectors, kFlippedTexCoord, kTexCoordVarying, R"(
void main() {
    vec4 eyePosition = KV_MVMatrix * a_position;
    passLightVectors(eyePosition);
    v_normal = KV_NormalMatrix * a_normal;
    v_texCoord = flippedTexCoord();
    gl_Position = KV_PMatrix * eyePosition;
}
)");

// The normal is skinned with w = 0, so the joint rows' translation column drops out and only their
// linear part moves it. It is then taken through KV_NormalMatrix like the unskinned normal.
constexpr auto k3DSkinPositionNormalTexVert =
    join(kSkinning, kLightVectors, kFlippedTexCoord, kTexCoordVarying, R"(
void main() {
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinMatrix(row0, row1, row2);
    vec4 eyePosition = KV_MVMatrix * skinPosition(row0, row1, row2);
    passLightVectors(eyePosition);
    vec4 normal = vec4(a_normal, 0.0);
    v_normal = KV_NormalMatrix * vec3(dot(normal, row0), dot(normal, row1), dot(normal, row2));
    v_texCoord = flippedTexCoord();
    gl_Position = KV_PMatrix * eyePosition;
}
)");

// Lit u_color only. The vertex stage's v_texCoord is not declared here, which GLSL ES allows for
// an unused varying.
constexpr auto k3DColorNormalFrag = join(kFragmentPrecision, kLighting, R"(
void main() {
    gl_FragColor = litColor();
}
)");

// The lit colour times the texel. The light counts must be the same macros for this stage and its
// vertex stage so that the varying arrays match.
constexpr auto k3DColorNormalTexFrag = join(kFragmentPrecision, kLighting, kTexCoordVarying, R"(
void main() {
    gl_FragColor = litColor() * texture2D(KV_Texture0, v_texCoord);
}
)");

} // namespace

// Each pointer refers into one of the static joined arrays and is NUL-terminated by join. The KV_
// matrices and sampler and the MAX_*_LIGHT_NUM macros are used but never declared or defined in
// these texts, so the compile step has to supply them ahead of the source.
const char* const kvPositionTextureColor_vert = kPositionTextureColorVert.data();
const char* const kvPositionTextureColor_noMVP_vert = kPositionTextureColorNoMVPVert.data();
const char* const kvPositionTextureColor_frag = kPositionTextureColorFrag.data();
const char* const kvPositionTextureColorAlphaTest_frag = kPositionTextureColorAlphaTestFrag.data();
const char* const kvPositionColor_vert = kPositionColorVert.data();
const char* const kvPositionColor_frag = kPositionColorFrag.data();
const char* const kvPositionTexture_vert = kPositionTextureVert.data();
const char* const kvPositionTexture_frag = kPositionTextureFrag.data();
const char* const kvPositionTexture_uColor_frag = kPositionTextureUColorFrag.data();
const char* const kvPositionTextureA8Color_frag = kPositionTextureA8ColorFrag.data();
const char* const kvPosition_uColor_vert = kPositionUColorVert.data();
const char* const kvPositionColorLengthTexture_vert = kPositionColorLengthTextureVert.data();
const char* const kvPositionColorLengthTexture_frag = kPositionColorLengthTextureFrag.data();
// The label vertex stage reuses the sprite vertex text, so both names point to the same array.
const char* const kvLabel_vert = kPositionTextureColorVert.data();
const char* const kvLabelDistanceFieldNormal_frag = kLabelDistanceFieldNormalFrag.data();
const char* const kvLabelDistanceFieldGlow_frag = kLabelDistanceFieldGlowFrag.data();
const char* const kvLabelNormal_frag = kLabelNormalFrag.data();
const char* const kvLabelOutline_frag = kLabelOutlineFrag.data();
const char* const kv3D_PositionTex_vert = k3DPositionTexVert.data();
const char* const kv3D_SkinPositionTex_vert = k3DSkinPositionTexVert.data();
const char* const kv3D_Color_frag = k3DColorFrag.data();
const char* const kv3D_ColorTex_frag = k3DColorTexFrag.data();
const char* const kv3D_PositionNormalTex_vert = k3DPositionNormalTexVert.data();
const char* const kv3D_SkinPositionNormalTex_vert = k3DSkinPositionNormalTexVert.data();
const char* const kv3D_ColorNormal_frag = k3DColorNormalFrag.data();
const char* const kv3D_ColorNormalTex_frag = k3DColorNormalTexFrag.data();

} // namespace kovra
