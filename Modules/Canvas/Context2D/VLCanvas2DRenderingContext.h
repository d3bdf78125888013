#pragma once

#include "Modules/Canvas/Context2D/VLCanvas2DPathBuilding.h"
#include "Modules/Canvas/Context2D/VLCanvasShadowBlur.h"
#include "Modules/Canvas/Context2D/VLCanvasState.h"
#include "Modules/Canvas/Context2D/VLGLProgram2DGradient.h"
#include "Modules/Canvas/GL/VLEGLContext.h"
#include "Modules/Canvas/VLCanvasRenderingContext.h"
#include "Platform/Foundation/VLRect.h"
#include "Platform/Graphics/VLGLFunctions.h"

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class VLCanvas2DFillable;
class VLCanvasGradient;
class VLCanvasHeldJSValue;
class VLCanvasImageData;
class VLCanvasPath2D;
class VLCanvasPattern;
class VLGLFrameBufferObject;
class VLGLProgram2D;
class VLGLProgram2DBlend;
class VLGLProgram2DConicGradient;
class VLGLProgram2DLinearGradient;
class VLGLProgram2DRadialGradient;
class VLGLProgram2DShadow;
class VLFont;
class VLFontDescriptor;
class VLGLStreamBuffer;
class VLGLTexture;
class VLPath;
struct VLVector2;
class VLTimer;

// One vertex of the 2D batch, as the programs read it: a position in canvas pixels (already
// transformed), a texture coordinate and a premultiplied colour (red in the low byte).
struct VLCanvas2DVertex {
    float x;
    float y;
    float u;
    float v;
    uint32_t color;
};
static_assert(sizeof(VLCanvas2DVertex) == 20);

// Source and destination blend factors of each composite operation, by its index.
struct VLCompositeOperationFunc {
    GLenum source;
    GLenum destination;
};
extern const std::array<VLCompositeOperationFunc, 27> VLCompositeOperationFuncs;
// The index of source-over, the operation a context starts with.
constexpr int32_t kVLSourceOverOperation = 0;

// The engine of a canvas's "2d" context: everything drawn becomes triangles appended to one client-side
// batch, drawn with one of the small programs whenever what the triangles depend on (program, texture,
// blend function, target) changes or the batch is full. Each draw's vertices reach GL through one
// streaming buffer object of the context. Its drawing state is a stack of 16 records.
// The on-screen kind ties the view renderbuffer to what it presents; this class gives it no storage.
// It is also the builder that recorded paths replay into.
//
// Made with std::make_shared on the runtime's JavaScript thread, where every call runs with its EGL
// context current (makeContextCurrent); freed on any thread, its GL objects deleted in its context.
class VLCanvas2DRenderingContext : public VLCanvasRenderingContext, public VLCanvas2DPathBuilding {
public:
    static constexpr int32_t kVertexBufferBytes = 32768;
    // Vertices drawn without the stencil, since it was last needed, before it comes off the view: a few
    // batches, so that drawing that keeps needing it now and then does not take it off and on each time.
    static constexpr int32_t kVerticesBeforeStencilDetach = 4096;
    static constexpr int32_t kStateStackSize = 16;

    // No GL object yet: create() makes them, once multisampling and opacity are set.
    VLCanvas2DRenderingContext(const std::shared_ptr<VLJSBindingContext>& bindingContext, int16_t width,
                               int16_t height);
    ~VLCanvas2DRenderingContext() override;

    void create() override;
    // Clears the canvas to transparent black and drops the depth-and-stencil buffer and every auxiliary
    // framebuffer; the drawing state stays.
    void resizeToWidth(int16_t width, int16_t height) override;
    // Resize when the side changes; nothing otherwise.
    void setWidth(int16_t width) override;
    void setHeight(int16_t height) override;
    void resetFramebuffer();
    // The combined depth-and-stencil buffer of the current target, made the first time a path needs it;
    // cleared, with the depth test on while a clip is in force.
    void createStencilBufferOnce();
    // Points the three attributes at the batch's vertices as the next flush hands them to GL.
    void bindVertexBuffer();
    // Where attribute pointers find these points for the next draw: copied into the streaming buffer
    // (an offset in it), or the points themselves before create() made one. Attribute 0 then reads them.
    const void* positionsForDraw(const std::vector<VLVector2>& points);
    // Binds the target and forgets the program and texture bound, so the next ones bind again.
    void prepare() override;
    void setProgram(const std::shared_ptr<VLGLProgram2D>& program);
    void setTexture(const std::shared_ptr<VLGLTexture>& texture);
    // The same, bound with the filter given rather than the context's; the texture already bound with
    // another filter is drawn first and bound again.
    void setTexture(const std::shared_ptr<VLGLTexture>& texture, GLenum filter);
    // Draws the batch (or, while hit testing, tests the point against its triangles) and empties it.
    void flushBuffers();

    // Pushes: the points are mapped by the transform (in double precision, kept as floats); a push that
    // would not fit draws the batch first, so no primitive is split.
    void pushTriX1(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t color,
                   const VLAffineTransform& transform);
    void pushQuadV1(const std::array<float, 2>& v1, const std::array<float, 2>& v2,
                    const std::array<float, 2>& v3, const std::array<float, 2>& v4, uint32_t color,
                    const VLAffineTransform& transform);
    void pushRectX(float x, float y, float w, float h, uint32_t color, const VLAffineTransform& transform);
    void pushTexturedRectX(float x, float y, float w, float h, float tx, float ty, float tw, float th,
                           uint32_t color, const VLAffineTransform& transform);
    // A rectangle in a gradient or a pattern; anything else draws nothing.
    void pushFilledRectX(float x, float y, float w, float h,
                         const std::shared_ptr<VLCanvas2DFillable>& fillable, uint32_t color,
                         const VLAffineTransform& transform);

    // The packed colour of a solid draw of the colour under the current global alpha, premultiplied.
    uint32_t vertexColor(VLColorRGBA color) const;
    // The packed colour of an image or pattern draw: the global alpha in every byte.
    uint32_t textureVertexColor() const;

    // The programs, each made at first use and kept.
    const std::shared_ptr<VLGLProgram2D>& programFlat();
    // The flat program again, for opaque colours under source-over: while it is the program, drawing
    // replaces what is under it (the same pixels; the blend takes nothing from the destination).
    const std::shared_ptr<VLGLProgram2D>& programOpaqueFlat();
    // The program of a fill in the vertex colour given, in the canvas itself.
    const std::shared_ptr<VLGLProgram2D>& flatProgram(uint32_t color);
    const std::shared_ptr<VLGLProgram2D>& programTexture();
    const std::shared_ptr<VLGLProgram2D>& programPlainTexture();
    // The plain texture again, for opaque images under source-over: while it is the program, drawing
    // replaces what is under it (the same pixels; the blend takes nothing from the destination).
    const std::shared_ptr<VLGLProgram2D>& programOpaqueImage();
    // The program of an image's own pass drawn in the vertex colour given.
    const std::shared_ptr<VLGLProgram2D>& imageProgram(const VLGLTexture& texture, uint32_t color);
    const std::shared_ptr<VLGLProgram2D>& programAlphaTexture();
    const std::shared_ptr<VLGLProgram2D>& programPattern();
    // A pattern's alpha in the vertex colour: the shadow it casts.
    const std::shared_ptr<VLGLProgram2D>& programAlphaPattern();

    // Fill and stroke styles: a CSS colour, or a "Gradient" or "Pattern" object, which reads back as the
    // very object assigned (a colour as "rgba(r,g,b,a)"); anything else changes nothing.
    void setFillStyleWith(JSContextRef ctx, JSValueRef style);
    void setStrokeStyleWith(JSContextRef ctx, JSValueRef style);
    JSValueRef fillStyle(JSContextRef ctx);
    JSValueRef strokeStyle(JSContextRef ctx);
    // New "Gradient" and "Pattern" objects. A pattern keeps a copy of the image's texture and repeats
    // as the value names ("repeat-x", "repeat-y", "no-repeat"; anything else both ways).
    JSValueRef createLinearGradient(JSContextRef ctx, float x1, float y1, float x2, float y2);
    JSValueRef createRadialGradient(JSContextRef ctx, float x1, float y1, float r1, float x2, float y2,
                                    float r2);
    JSValueRef createConicGradient(JSContextRef ctx, float startAngle, float x, float y);
    JSValueRef createPattern(JSContextRef ctx, const std::shared_ptr<VLGLTexture>& image, JSValueRef repeat);
    // A rectangle in the gradient, laid out in the space that the transform maps to the canvas.
    void pushGradientRectX(float x, float y, float w, float h, VLCanvasGradient& gradient, uint32_t color,
                           const VLAffineTransform& transform);
    // A rectangle in the pattern, whose image starts at the origin of the space that the transform maps
    // to the canvas; what the image does not cover is drawn in transparent black.
    void pushPatternedRectX(float x, float y, float w, float h, const VLCanvasPattern& pattern,
                            uint32_t color, const VLAffineTransform& transform);
    // Makes the gradient's program current with its stops (under the global alpha) and geometry; masked,
    // it multiplies by the alpha of the texture bound, else it samples no texture. An unmasked gradient
    // that is one colour wherever it reaches makes the solid fill's program current instead, and answers
    // the vertex colour to draw with.
    std::optional<uint32_t> setProgramWithGradient(VLCanvasGradient& gradient, bool masked = true);
    // Each kind's program at that index (VLGLGradientProgramIndex).
    const std::shared_ptr<VLGLProgram2DLinearGradient>& programLinearGradient(size_t index);
    const std::shared_ptr<VLGLProgram2DRadialGradient>& programRadialGradient(size_t index);
    const std::shared_ptr<VLGLProgram2DConicGradient>& programConicGradient(size_t index);

    // State and transforms.
    VLCanvasState* state() { return _state; }
    int32_t stateIndex() const { return _stateIndex; }
    void save();
    void restore();
    void resetCurrentState();
    void rotate(float angle);
    void translateX(float x, float y);
    void scaleX(float x, float y);
    void transformM11(float m11, float m12, float m21, float m22, float dx, float dy);
    void setTransformM11(float m11, float m12, float m21, float m22, float dx, float dy);
    VLAffineTransform pathTransform() const override { return _state->transform; }
    void setPathTransform(const VLAffineTransform& transform) override;
    void setGlobalAlpha(float alpha);
    bool imageSmoothingEnabled() const { return _textureFilter == GL_LINEAR; }
    void setImageSmoothingEnabled(bool enabled);
    void setShadowColorWith(JSContextRef ctx, JSValueRef color);
    void setShadowBlur(float blur);
    void setShadowOffsetX(float offset);
    void setShadowOffsetY(float offset);
    // After any change of the shadow's settings or the transform: without a shadow, drops its path and
    // framebuffers; with one, keeps its path (made from the current path when missing) at the offset,
    // which moves it in canvas pixels whatever the transform.
    void updateShadow();
    // Name setters and getters of the enumerated settings: a script string matching a name exactly;
    // anything else changes nothing.
    void setGlobalCompositeOperationWith(JSContextRef ctx, JSValueRef op);
    JSValueRef globalCompositeOperationByJSValue(JSContextRef ctx) const;
    void setLineCapWith(JSContextRef ctx, JSValueRef lineCap);
    JSValueRef lineCapByJSValue(JSContextRef ctx) const;
    void setLineJoinWith(JSContextRef ctx, JSValueRef lineJoin);
    JSValueRef lineJoinByJSValue(JSContextRef ctx) const;
    void setTextAlignWith(JSContextRef ctx, JSValueRef textAlign);
    JSValueRef textAlignByJSValue(JSContextRef ctx) const;
    void setTextBaseLineWith(JSContextRef ctx, JSValueRef textBaseLine);
    JSValueRef textBaseLineByJSValue(JSContextRef ctx) const;
    // An array of non-negative finite numbers (or texts that start with one); odd lists are doubled.
    void setLineDashWith(JSContextRef ctx, JSValueRef lineDash);

    // Compositing.
    int32_t globalCompositeOperation() const { return _state->globalCompositeOperation; }
    // Draws the batch, then blends with the operation's factors from now on.
    void setGlobalCompositeOperation(int32_t operation);
    // Runs a drawing under the current composite operation: operations that reach past the shape, and
    // the blend modes, draw it into a transparent layer first and composite that, under the clip.
    void drawComposited(const std::function<void()>& block);
    const std::shared_ptr<VLGLProgram2DBlend>& programBlend();
    // The layers, kept from the first layered draw until 2 s after the last one.
    const VLGLFrameBufferObject* layerFbo() const { return _layerFbo.get(); }
    const VLGLFrameBufferObject* destinationFbo() const { return _destinationFbo.get(); }

    // Drawing.
    void fillRectX(float x, float y, float w, float h);
    // Makes the rectangle transparent under the transform and the clip, with no shadow and whatever the
    // composite operation.
    void clearRectX(float x, float y, float w, float h);
    void resetClip();
    // Shadows. One is drawn when its colour is not transparent and it is offset or blurred (a NaN blur
    // counts as a blur).
    bool shouldDrawShadow() const;
    // A rectangle as fillRect takes it, in user space.
    struct FilledRect {
        float x;
        float y;
        float w;
        float h;
    };
    // Draws the shadow of an operation whose block draws its geometry with the state current when it runs:
    // in the shadow's colour under the style's alpha (a gradient's or a pattern's at each pixel), at the
    // offset, blurred when asked. The state is put back, even when the block throws. `rect`, when given,
    // is all that the block fills.
    void drawShadow(const std::function<void()>& block, const FilledRect* rect = nullptr);
    const std::shared_ptr<VLGLProgram2DShadow>& programShadow();
    // Strokes the rectangle as a closed path of its own; the current path stays.
    void strokeRectX(float x, float y, float w, float h);
    // The source rectangle in texture pixels into the destination in canvas units, both normalised to
    // positive sides; the source is cut to the image and the destination with it, in proportion.
    void drawImage(const std::shared_ptr<VLGLTexture>& texture, float sx, float sy, float sw, float sh,
                   float dx, float dy, float dw, float dh);

    // Text. A value that is not a string draws nothing (measures as the empty string), and neither do a
    // position that is not finite or, for outlines, a line width FreeType cannot stroke. A maxWidth of
    // -1 (or anything not above 0) draws at full width. Text in a pattern style draws nothing.
    void fillText(JSContextRef ctx, JSValueRef text, float x, float y, float maxWidth);
    void strokeText(JSContextRef ctx, JSValueRef text, float x, float y, float maxWidth);
    // A new "TextMetrics" object.
    JSValueRef measureText(JSContextRef ctx, JSValueRef text);
    // A CSS font string, resolved against the runtime's script faces; anything else, or a string that
    // does not resolve, changes nothing.
    void setFontWith(JSContextRef ctx, JSValueRef font);
    // The current font, resolved again from the string last set once the script faces have changed.
    std::shared_ptr<const VLFontDescriptor> font();
    // The spacing settings: a length string such as "2px" or "0.1em"; anything else changes nothing.
    void setSpacingWith(JSContextRef ctx, JSValueRef value, bool word);
    // The setting as text, "0px" or "1.5em".
    JSValueRef spacingByJSValue(JSContextRef ctx, bool word) const;

    // The current path. Every command but beginPath goes to the hit tests' recording first (once one
    // is kept), then to the path and the shadow's path.
    void beginPath();
    void closePath() override;
    void moveToX(float x, float y) override;
    void lineToX(float x, float y) override;
    // A closed rectangle, then a move back to its first corner.
    void rectX(float x, float y, float w, float h) override;
    void bezierCurveToCpx1(float cpx1, float cpy1, float cpx2, float cpy2, float x, float y) override;
    void quadraticCurveToCpx(float cpx, float cpy, float x, float y) override;
    void arcToX1(float x1, float y1, float x2, float y2, float radius) override;
    void arcX(float x, float y, float radius, float startAngle, float endAngle, bool antiClockwise) override;
    void ellipseX(float x, float y, float radiusX, float radiusY, float rotation, float startAngle,
                  float endAngle, bool antiClockwise) override;
    void roundRectX(float x, float y, float w, float h, const VLVector2 radii[4]) override;

    // Filling, stroking and clipping with the current path, or with a recorded one (nullptr for the
    // current path), which leaves the current path alone. The fill rule is the script's value.
    void fill(JSContextRef ctx, JSValueRef fillRule, const VLCanvasPath2D* path = nullptr);
    void stroke() { strokePath(nullptr); }
    void strokePath(const VLCanvasPath2D* path);
    // The clip becomes its intersection with the path.
    void clip(JSContextRef ctx, JSValueRef fillRule, const VLCanvasPath2D* path = nullptr);
    // Hit tests in canvas pixels; they draw nothing and leave the state as it was.
    bool isPointInPath(const VLCanvasPath2D* path, double x, double y, JSValueRef fillRule, JSContextRef ctx);
    bool isPointInStroke(const VLCanvasPath2D* path, double x, double y);

    // The drawing buffer's pixels in the rectangle, premultiplied, rows top to bottom, after pending
    // drawing; what lies outside the buffer reads as transparent black.
    std::shared_ptr<VLCanvasImageData> imageDataWithSx(int32_t sx, int32_t sy, int32_t sw, int32_t sh);
    // A new ImageData object of the rectangle (a negative side reaches back from the given corner), or
    // nullptr with the exception stored.
    JSValueRef getImageData(JSContextRef ctx, double sx, double sy, double sw, double sh,
                            JSValueRef* exception);
    // A new transparent ImageData object, or one holding the bytes of a Uint8ClampedArray of exactly its
    // size (imageRef, or nullptr); any other imageRef is ignored.
    JSValueRef createImageData(JSContextRef ctx, double sw, double sh, JSValueRef imageRef,
                               JSValueRef* exception);
    // A rectangle of an ImageData's pixels, as a script gives it: a negative side reaches back from the
    // corner.
    struct PixelRect {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    // Copies an ImageData object's pixels in at (dx, dy) as setImageData does: all of them, or only the
    // dirty rectangle's, cut to the image.
    void putImageData(JSContextRef ctx, JSValueRef imageRef, float dx, float dy, JSValueRef* exception,
                      const std::optional<PixelRect>& dirty = std::nullopt);
    // Replaces the pixels under the image's rectangle at (dx, dy) with it, in canvas pixels whatever the
    // transform, the composite operation and the clip. Pixels that fit no texture draw nothing.
    void setImageData(const VLCanvasImageData& imageData, float dx, float dy);
    // A picture of the whole canvas, current while contentVersion() is cachedTextureVersion(): kept by
    // a full-canvas setImageData and by the on-screen kind's snapshots.
    const std::shared_ptr<VLGLTexture>& cachedTexture() const { return _cachedTexture; }
    uint64_t cachedTextureVersion() const { return _cachedTextureVersion; }
    void setCachedTexture(std::shared_ptr<VLGLTexture> texture, uint64_t version);

    // Hit testing: while on, a flush tests the point against its triangles instead of drawing.
    bool hitTesting() const { return _hitTesting; }
    void setHitTesting(bool hitTesting) { _hitTesting = hitTesting; }
    void setHitPoint(float x, float y) { _hitPoint = {x, y}; }
    bool hitFound() const { return _hitFound; }
    void setHitFound(bool found) { _hitFound = found; }

    int16_t bufferWidth() const { return _bufferWidth; }
    int16_t bufferHeight() const { return _bufferHeight; }
    GLuint viewFrameBuffer() const { return _viewFrameBuffer; }
    GLuint viewRenderBuffer() const { return _viewRenderBuffer; }
    // BGRA, which llvmpipe fills fastest, unless a multisampled buffer resolves into the view: a resolve
    // takes the same format on both sides.
    VLEGLContext::PixelOrder viewPixelOrder() const {
        return msaaEnabled() ? VLEGLContext::PixelOrder::RGBA : VLEGLContext::PixelOrder::BGRA;
    }
    GLuint msaaFrameBuffer() const { return _msaaFrameBuffer; }
    GLuint stencilBuffer() const { return _stencilBuffer; }
    // Whether drawing goes to the canvas's own buffers, not into a layer or a shadow's framebuffer.
    bool drawsOnCanvas() const { return !_drawingShadow && !_drawingLayer; }
    uint8_t stencilMask() const { return _stencilMask; }
    void setStencilMask(uint8_t mask) { _stencilMask = mask; }
    GLenum textureFilter() const { return _textureFilter; }
    const std::shared_ptr<VLGLTexture>& currentTexture() const { return _currentTexture; }
    const std::shared_ptr<VLGLProgram2D>& currentProgram() const { return _currentProgram; }
    VLPath& path() { return *_path; }
    int32_t vertexBufferSize() const { return _vertexBufferSize; }
    int32_t vertexBufferIndex() const { return _vertexBufferIndex; }
    bool upsideDown() const { return _upsideDown; }
    void setUpsideDown(bool upsideDown) { _upsideDown = upsideDown; }
    uint64_t contentVersion() const { return _contentVersion; }
    // Ways of drawing that give the same pixels with less work (a convex fill drawn as its fan, layer and
    // shadow framebuffers cleared only where they were drawn, a whole-canvas read-back that is the kept
    // picture, a put written into the last put's texture, an image at full opacity drawn without its
    // white vertex colour and, when opaque under source-over, replacing what is under it, as fills of an
    // opaque colour do); on unless turned off to compare with the general ways.
    bool fastPathsEnabled() const { return _fastPathsEnabled; }
    void setFastPathsEnabled(bool enabled) { _fastPathsEnabled = enabled; }

protected:
    // For kinds that size the buffers themselves before resetFramebuffer().
    void storeSizeWidth(int16_t width, int16_t height);

private:
    void pushVertex(float x, float y, float u, float v, uint32_t color, const VLAffineTransform& transform);
    // Draws the batch first when fewer than count more vertices would fit.
    void makeRoomFor(int32_t count);
    // The batch's bounds, without non-finite positions, into the layer's or the shadow's bounds.
    void uniteBatchBounds();
    void hitTestBatch();
    void drawBatch();
    const std::shared_ptr<VLGLProgram2D>& program(std::shared_ptr<VLGLProgram2D>& slot,
                                                  const char* fragmentShader);
    // Whether the program is one of those that replace what is under them.
    bool replacesDestination(const std::shared_ptr<VLGLProgram2D>& program) const;
    // Stores the index of the first name that the value matches exactly.
    static bool enumIndexOf(JSContextRef ctx, JSValueRef value, const std::string_view* names, size_t count,
                            int32_t& index);
    void setTransformOfPaths();
    // Draws the state's clip paths into the depth buffer again, from no clip.
    void rebuildClip();
    // The depth test on while a clip is in force or being drawn, off otherwise.
    void useDepthTestForClip();
    // The buffer as the bound framebuffer's depth and stencil (0: none).
    void attachStencilBuffer(GLuint renderbuffer);
    // Before a batch is drawn into the view: the depth-and-stencil buffer off after a long run without
    // it, or on for slanted edges that reach past the canvas.
    void chooseStencilAttachmentForBatch();
    // Whether the point lies on the canvas, its edges included (false for a point that is not a number).
    bool onCanvas(float x, float y) const;
    // Marks the batch when a vertex pushed since `first` lies outside the canvas.
    void noteSlantedVertices(int32_t first);
    // The upright rectangle of six vertices from `first` cut to the canvas.
    void cutUprightRectToCanvas(int32_t first);
    // The blend factors of the composite operation, or source-over inside a layer.
    void applyStateBlendFunc();
    // Compositing through layers.
    // Composites the layer just drawn over the rectangle, in the current operation's way.
    void compositeLayerInRect(const VLRect& rect, int32_t operation);
    // Copies that part of the drawn canvas into the destination layer's texture, at the same place.
    void copyCanvasToDestination(const VLRect& rect);
    // Releases both layers once they have gone unused for the delay (nanoseconds); nothing while a
    // release is pending.
    void scheduleLayerRelease(uint64_t delay);
    void releaseIdleLayers();
    // The font the text is drawn in at the transform's horizontal scale: filled, or outlined with the
    // line width.
    std::shared_ptr<VLFont> textFont(bool fill);
    void drawText(JSContextRef ctx, JSValueRef text, float x, float y, float maxWidth, bool fill);
    // Runs a drawing under the composite operation; it learns whether it draws the shadow's pass. `rect`:
    // as drawShadow takes it.
    void drawShape(const std::function<void(bool shadowPass)>& draw, const FilledRect* rect = nullptr);
    // The hard shadow draws the silhouette onto the current target; the blurred one draws it into the
    // shadow framebuffer (a filled rectangle's is found without drawing), blurs it on the CPU over the
    // texels that can reach the canvas, and draws the result onto the target.
    void drawPureShadow(const std::function<void()>& block);
    void drawBlurShadow(const std::function<void()>& block, const FilledRect* rect);
    void drawShadowSilhouette(const std::function<void()>& block, const VLCanvasShadowBlur& blur);
    void endShadowSilhouette();
    // The shadow framebuffer's texels that the rectangle's silhouette covers, as drawing it would fill
    // them, with the shadow's bounds set as drawing would set them; nothing when that is not sure (a
    // turned rectangle, an edge on a row or column of texel centres).
    std::optional<VLCanvasShadowBlur::Texels> rectSilhouette(const FilledRect& rect,
                                                             const VLCanvasShadowBlur& blur);
    // The shadow's colour under the alpha of a style's colour.
    VLColorRGBA shadowColorOver(VLColorRGBA style) const;
    // The alpha with which a rectangle filled in a colour casts its shadow over the texels it covers.
    uint8_t rectShadowAlpha() const;
    // Pushes a rectangle in the solid colour through the texture of the shadow drawn last while it is
    // still bound, so that it joins its draw; false otherwise.
    bool fillOverShadow(float x, float y, float w, float h, uint32_t color);
    // A texture of the blurred shadow in the texels of the shadow framebuffer, the silhouette read back
    // from it or, when given, the texels a rectangle covers. The last rectangle's is kept and given again
    // for the same rectangle, blur and colour, moved along with its texels, away from the edges.
    std::shared_ptr<VLGLTexture> blurredShadow(const VLCanvasShadowBlur& blur,
                                               const VLCanvasShadowBlur::Texels& texels,
                                               const std::optional<VLCanvasShadowBlur::Texels>& covered);
    // The silhouette's texels in `read`, narrowed to the framebuffer's rows that may hold it: read back
    // from the shadow framebuffer, or the texels a rectangle covers, when given.
    std::vector<uint8_t> silhouetteTexels(VLCanvasShadowBlur::Texels& read,
                                          const std::optional<VLCanvasShadowBlur::Texels>& covered,
                                          const VLCanvasShadowBlur& blur);
    // Draws the texture of blurred texels of the shadow framebuffer onto the target over the visible
    // rectangle of canvas pixels.
    void drawBlurredShadow(const std::shared_ptr<VLGLTexture>& texture,
                           const VLCanvasShadowBlur::Texels& texels, const VLCanvasShadowBlur& blur,
                           const VLRect& visible);
    // Binds a layer or shadow framebuffer cleared: only where it was drawn last, unless the fast ways are
    // off.
    void clearForDrawing(VLGLFrameBufferObject& framebuffer);
    // The pixels of the framebuffer that the canvas rectangle, drawn with the margin, may have touched
    // (all of them when `open`: something was drawn with no place), a pixel around for rounding; null for
    // the null rectangle. markDrawnIn tells the framebuffer.
    VLRect drawnRectIn(const VLGLFrameBufferObject& framebuffer, const VLRect& rect, bool open,
                       float margin) const;
    void markDrawnIn(VLGLFrameBufferObject& framebuffer, const VLRect& rect, bool open, float margin) const;
    // Runs the block with the recorded path (replayed with that precision) as the current path, or with
    // the current path when there is none; the current path and its transform stay.
    void withPath(const VLCanvasPath2D* path, bool precise, const std::function<void()>& block);
    // The recording that path commands go to, or nullptr while none is kept or a path is replayed.
    VLCanvasPath2D* pathRecorder();
    // The recording to test, or nullptr for the live path, which also asks for recording from the next
    // beginPath on; `empty` tells that a recording was asked for and nothing was recorded.
    const VLCanvasPath2D* currentPathForHitTest(bool& empty);
    // Gives a path command to the recording, the path and the shadow's path.
    template <typename Record, typename Build>
    void pathCommand(const Record& record, const Build& build);
    // Reads the pixels of the part of the rectangle inside the buffer into its place in the block.
    void readPixelsInto(std::vector<uint8_t>& block, int64_t sx, int64_t sy, int64_t sw, int64_t sh) const;
    // A texture of the pixels for a put: the picture they still are; the last put's, written over, when
    // only this context holds it; else a new one. nullptr when the pixels fit no texture.
    std::shared_ptr<VLGLTexture> textureOfImageData(const VLCanvasImageData& imageData);
    // The same for premultiplied pixels of that size, or the picture (nullptr when none) they are.
    // The same for premultiplied pixels of that size, or the picture (nullptr when none) they are.
    std::shared_ptr<VLGLTexture> textureOfPixels(std::span<const uint8_t> pixels, uint32_t width,
                                                 uint32_t height,
                                                 const std::shared_ptr<VLGLTexture>& picture);
    // Draws the texture, or its dirty rectangle, in at (dx, dy) as setImageData does.
    void drawPut(std::shared_ptr<VLGLTexture> texture, float dx, float dy,
                 const std::optional<PixelRect>& dirty = std::nullopt);
    // The style setter and getter on the colour, object and held script object of the fill or stroke.
    void setStyle(JSContextRef ctx, JSValueRef value, VLColorRGBA& color,
                  std::shared_ptr<VLCanvas2DFillable>& object,
                  std::shared_ptr<VLCanvasHeldJSValue>& jsObject);
    JSValueRef style(JSContextRef ctx, VLColorRGBA color, const std::shared_ptr<VLCanvas2DFillable>& object,
                     const std::shared_ptr<VLCanvasHeldJSValue>& jsObject);
    // A new script object for a gradient or a pattern; nullptr for anything else.
    JSValueRef styleObjectByJSValue(JSContextRef ctx, const std::shared_ptr<VLCanvas2DFillable>& object);

    int16_t _bufferWidth;
    int16_t _bufferHeight;
    GLuint _viewFrameBuffer = 0;
    GLuint _viewRenderBuffer = 0;
    GLuint _msaaFrameBuffer = 0;
    GLuint _msaaRenderBuffer = 0;
    GLuint _stencilBuffer = 0;
    bool _stencilAttached = false; // to the view's framebuffer
    int32_t _verticesWithoutStencil = 0;
    // The batch holds triangles, other than upright rectangles, that reach past the canvas.
    bool _batchHasSlantedEdgesPastCanvas = false;
    uint8_t _stencilMask = 1;
    GLenum _textureFilter = GL_LINEAR;
    std::shared_ptr<VLGLTexture> _currentTexture;
    std::shared_ptr<VLGLProgram2D> _currentProgram;
    std::unique_ptr<VLPath> _path;
    // The current path again for the shadow's pass, kept while a shadow is to be drawn.
    std::unique_ptr<VLPath> _shadowPath;
    std::unique_ptr<VLCanvasPath2D> _pathRecording;
    bool _wantsPathRecording = false;
    bool _recordsPath = false;
    bool _pathRecordingHasTransform = false;
    VLAffineTransform _pathRecordingTransform;
    bool _replayingPath = false;
    int32_t _vertexBufferSize = kVertexBufferBytes / int32_t(sizeof(VLCanvas2DVertex));
    int32_t _vertexBufferIndex = 0;
    // The batches drawn because they were full.
    uint32_t _fullBatches = 0;
    int32_t _stateIndex = 0;
    std::array<VLCanvasState, kStateStackSize> _stateStack;
    VLCanvasState* _state;
    bool _upsideDown = false;
    bool _fastPathsEnabled = true;
    uint64_t _contentVersion = 0;
    std::shared_ptr<VLGLTexture> _cachedTexture;
    uint64_t _cachedTextureVersion = 0;
    // The texture the last setImageData drew from, written over by the next one of its size.
    std::shared_ptr<VLGLTexture> _imageDataTexture;
    // A script's put premultiplied, kept for the next while no larger than the canvas.
    std::vector<uint8_t> _putPixels;
    std::unique_ptr<VLGLFrameBufferObject> _shadowFbo;
    bool _drawingShadow = false;
    // While a shadow's shape is drawn: gradients and patterns draw the shadow's colour under their alpha.
    bool _castingShadow = false;
    float _shadowMargin = 0;
    VLRect _shadowBounds = VLRectNull;
    // A vertex with no place (not finite) was drawn: the bounds do not hold all that was.
    bool _shadowBoundsOpen = false;
    // What the last rectangle's blurred shadow was made of, its covered texels counted from its texels,
    // and its texture.
    struct RectShadowKey {
        double sigma = 0;
        int32_t scale = 0;
        int32_t radius = 0;
        VLCanvasShadowBlur::Texels covered;
        int32_t width = 0;
        int32_t height = 0;
        // The shadow's red, green and blue, and the silhouette's alpha.
        uint32_t color = 0;
        bool operator==(const RectShadowKey&) const = default;
    };
    RectShadowKey _rectShadowKey;
    std::shared_ptr<VLGLTexture> _rectShadowTexture;
    // The last blurred shadow's texture, and where its column of white lies.
    std::shared_ptr<VLGLTexture> _shadowTexture;
    VLVector2 _shadowWhiteTexel;
    // The offset the shadow's path has moved the current path's points by.
    VLVector2 _shadowPathOffset;
    std::unique_ptr<VLGLFrameBufferObject> _layerFbo;
    bool _drawingLayer = false;
    VLRect _layerBounds = VLRectNull;
    bool _layerBoundsOpen = false;
    std::unique_ptr<VLGLFrameBufferObject> _destinationFbo;
    // Clock nanoseconds of the last layered draw; the one-shot timer that releases the layers runs on
    // this (the JavaScript) thread's run loop.
    uint64_t _layerLastUsed = 0;
    std::shared_ptr<VLTimer> _layerReleaseTimer;
    bool _hitTesting = false;
    struct {
        float x = 0;
        float y = 0;
    } _hitPoint;
    bool _hitFound = false;
    // The batch: zero-filled, reused for the context's life.
    std::vector<VLCanvas2DVertex> _buffer;
    // Made by create(); what every draw's vertices are copied into.
    std::unique_ptr<VLGLStreamBuffer> _vertexStream;
    std::shared_ptr<VLGLProgram2D> _programFlat;
    std::shared_ptr<VLGLProgram2D> _programOpaqueFlat;
    std::shared_ptr<VLGLProgram2D> _programTexture;
    std::shared_ptr<VLGLProgram2D> _programPlainTexture;
    std::shared_ptr<VLGLProgram2D> _programOpaqueImage;
    std::shared_ptr<VLGLProgram2D> _programAlphaTexture;
    std::shared_ptr<VLGLProgram2D> _programPattern;
    std::shared_ptr<VLGLProgram2D> _programAlphaPattern;
    std::shared_ptr<VLGLProgram2DBlend> _programBlend;
    // Per kind, one program per count of ramp terms, made at its first use.
    template <typename Program>
    using GradientPrograms = std::array<std::shared_ptr<Program>, VLGLGradientProgramCount>;
    GradientPrograms<VLGLProgram2DLinearGradient> _programsLinearGradient;
    GradientPrograms<VLGLProgram2DRadialGradient> _programsRadialGradient;
    GradientPrograms<VLGLProgram2DConicGradient> _programsConicGradient;
    std::shared_ptr<VLGLProgram2DShadow> _programShadow;
};
