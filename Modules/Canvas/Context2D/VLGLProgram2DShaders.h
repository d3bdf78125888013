#pragma once

// The texts of the 2D context's shader programs (GLSL ES 1.00): one vertex stage that all of them share
// but the gradients, which have one of their own, and their fragment stages.

// Maps canvas pixels to clip space: "screen" is the target's size (its y negated to draw the first row
// at the top), "offset" the margin around the canvas.
extern const char* const VLCanvas2DVertexShader;
// The same mapping for the radial and conic gradients, which hand on the point in the gradient's own
// space (the canvas position through "u_invertTransform") instead of the vertex colour.
extern const char* const VLCanvas2DGradientVertexShader;
// The same mapping for the linear gradients, which hand on their parameter ("u_parameter" dotted with
// the canvas position and 1).
extern const char* const VLCanvas2DLinearGradientVertexShader;

// The vertex colour.
extern const char* const VLCanvas2DFlatFragmentShader;
// The texture, times the vertex colour.
extern const char* const VLCanvas2DTextureFragmentShader;
// The texture as it is, for a white vertex colour.
extern const char* const VLCanvas2DPlainTextureFragmentShader;
// The texture's alpha in every channel, times the vertex colour: glyphs and the shadows of images.
extern const char* const VLCanvas2DAlphaTextureFragmentShader;
// The texture repeated (coordinates taken modulo 1), times the vertex colour.
extern const char* const VLCanvas2DPatternFragmentShader;
// The repeated texture's alpha in every channel, times the vertex colour: the shadows of patterns.
extern const char* const VLCanvas2DAlphaPatternFragmentShader;
// A layer composited over a copy of the canvas with one of the blend modes ("mode", 0 to 14): both read
// at the fragment's window position divided by "size", blended on un-premultiplied colour and put
// source-over.
extern const char* const VLCanvas2DBlendFragmentShader;

// The gradients: the ramp's colour at the gradient's parameter, times the texture's alpha when masked.
// Along a line, between two circles, or around a centre. Each text is preceded by the definitions of
// VL_GRADIENT_TERMS, the number of ramp terms, and of VL_GRADIENT_MASKED and VL_GRADIENT_OPAQUE, 1 or 0.
extern const char* const VLCanvas2DLinearGradientFragmentShader;
extern const char* const VLCanvas2DRadialGradientFragmentShader;
extern const char* const VLCanvas2DConicGradientFragmentShader;
// One pass of the shadow's blur: the texture's alpha under the weighted taps along the step, in the
// vertex colour, premultiplied.
extern const char* const VLCanvas2DShadowFragmentShader;
