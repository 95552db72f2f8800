// The GLSL ES 1.00 sources of the built-in shader programs. Each stage is compiled behind the
// precision prefix and the built-in uniform header that GLProgram puts in front of it.
#pragma once

namespace kovra {

// Sprites, labels and batches: colour × texture, with the full model-view-projection or, for
// vertices the renderer has already moved into world space, the projection alone.
extern const char* const kvPositionTextureColor_vert;
extern const char* const kvPositionTextureColor_noMVP_vert;
extern const char* const kvPositionTextureColor_frag;
// Discards texels whose alpha is at most "KV_alpha_value".
extern const char* const kvPositionTextureColorAlphaTest_frag;

// Untextured colour.
extern const char* const kvPositionColor_vert;
extern const char* const kvPositionColor_frag;

// Texture without vertex colour; "u_color" tints it.
extern const char* const kvPositionTexture_vert;
extern const char* const kvPositionTexture_frag;
extern const char* const kvPositionTexture_uColor_frag;

// Alpha-only textures: the sample's alpha scales the vertex colour's alpha.
extern const char* const kvPositionTextureA8Color_frag;

// Shapes: one colour from "u_color", points sized by "u_pointSize".
extern const char* const kvPosition_uColor_vert;

// Antialiased shapes: colour inside the unit circle of the texture coordinate, transparent outside.
extern const char* const kvPositionColorLengthTexture_vert;
extern const char* const kvPositionColorLengthTexture_frag;

// Label effects ("u_textColor", "u_effectColor"); the label vertex stage is the sprite one.
extern const char* const kvLabel_vert;
extern const char* const kvLabelDistanceFieldNormal_frag;
extern const char* const kvLabelDistanceFieldGlow_frag;
extern const char* const kvLabelNormal_frag;
extern const char* const kvLabelOutline_frag;

// 3D meshes: texture v flipped, "u_color" tint, optional skinning against "u_matrixPalette".
extern const char* const kv3D_PositionTex_vert;
extern const char* const kv3D_SkinPositionTex_vert;
extern const char* const kv3D_Color_frag;
extern const char* const kv3D_ColorTex_frag;

// Lit 3D meshes; each stage expects the light-count header (MAX_DIRECTIONAL_LIGHT_NUM,
// MAX_POINT_LIGHT_NUM, MAX_SPOT_LIGHT_NUM) in front of it.
extern const char* const kv3D_PositionNormalTex_vert;
extern const char* const kv3D_SkinPositionNormalTex_vert;
extern const char* const kv3D_ColorNormal_frag;
extern const char* const kv3D_ColorNormalTex_frag;

} // namespace kovra
