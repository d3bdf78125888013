/*
 * Tests the 2D context's ImageData paths on an offscreen canvas: getImageData and createImageData
 * with their size checks and errors, putImageData and setImageData writing pixels, and the
 * script-facing ImageData binding. Natively an ImageData keeps premultiplied pixels, while its
 * script `data` array shows them un-premultiplied, and the tests trace both sides with worked byte
 * values. Each case runs its canvas work inside onJSThread, where the binding objects and the
 * fixture's script context are used. Two cases watch the process itself: resident memory while
 * large ImageData objects are dropped, and a child process whose address space is capped so that
 * allocations fail.
 */
#include "Core/Engine/Binding/VLJSBindingContext.h"
#include "Core/Engine/JS/VLJSString.h"
#include "Core/Engine/JS/VLJSValueBridge.h"
#include "Modules/Canvas/Context2D/VLCanvas2DRenderingContext.h"
#include "Modules/Canvas/Context2D/VLCanvasImageData.h"
#include "Modules/Canvas/Context2D/VLCanvasImageDataJSBinding.h"
#include "Modules/Canvas/GL/VLGLTexture.h"
#include "Tests/Support/VLCanvasRuntimeTest.h"
#include "Tests/Support/VLOffscreenCanvas2DContext.h"
#include "Tests/Support/VLProcStatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 4>;

// Premultiplied RGBA bytes, the form in which canvas pixels are compared.
constexpr Pixel kBlue = {0, 0, 255, 255};
constexpr Pixel kClear = {0, 0, 0, 0};

// ImageData read, made and put on a small offscreen canvas, with the runtime's script context for the
// objects it hands out.
class VLCanvas2DImageDataTest : public VLCanvasRuntimeTest {
protected:
    // Width and height default to 20, so tests that pass nothing draw on a 20 × 20 canvas.
    std::shared_ptr<VLOffscreenCanvas2DContext> make(int16_t width = 20, int16_t height = 20,
                                                     VLOffscreenCanvas2DContext::Options options = {}) {
        return VLOffscreenCanvas2DContext::make(bindingContext(), width, height, options);
    }

    JSGlobalContextRef ctx() const { return bindingContext()->globalCtx(); }

    // Sets the fill colour in the current state and then fills, so the colour stays set for later
    // fills on the same context.
    static void fill(VLCanvas2DRenderingContext& context, VLColorRGBA color, float x, float y, float w,
                     float h) {
        context.state()->fillColor = color;
        context.fillRectX(x, y, w, h);
    }

    // Finds the native binding behind a script ImageData object; the expectation marks the test
    // failed when the value is not one.
    VLCanvasImageDataJSBinding& binding(JSValueRef object) const {
        VLCanvasImageDataJSBinding* found = VLGetImageDataFromJSValue(ctx(), object);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // The bytes of the object's `data`, as a script reads them.
    std::vector<uint8_t> scriptBytes(JSValueRef object) const {
        // Any exception thrown by data() is taken here and dropped.
        JSValueRef exception = nullptr;
        JSValueRef array = binding(object).data(ctx(), &exception);
        size_t length = 0;
        // length receives the array's byte count; a value that is no typed array gives a null
        // pointer and so an empty vector.
        const auto* bytes = static_cast<const uint8_t*>(VLJSValueGetTypedArrayPtr(ctx(), array, &length));
        return bytes ? std::vector<uint8_t>(bytes, bytes + length) : std::vector<uint8_t>();
    }

    // "Name: message" of a thrown error, or "none".
    std::string thrown(JSValueRef exception) const {
        // A null exception means nothing was thrown, which the tests compare as the text "none".
        if (!exception)
            return "none";
        JSObjectRef error = JSValueToObject(ctx(), exception, nullptr);
        // A property that is missing or not convertible reads as "?", so an odd thrown value still
        // gives a comparable string.
        const auto text = [&](const char* name) {
            return VLJSValueToNSString(ctx(), VLGetJSObjectProperty(ctx(), error, name)).value_or("?");
        };
        return text("name") + ": " + text("message");
    }

    JSValueRef evaluate(const std::string& script) const {
        JSValueRef exception = nullptr;
        // The script's result is returned even when it threw, after the failure has been recorded
        // with the error's text.
        JSValueRef result =
            JSEvaluateScript(ctx(), VLJSString(script).get(), nullptr, nullptr, 0, &exception);
        EXPECT_EQ(exception, nullptr) << thrown(exception);
        return result;
    }

    // An ImageData object of the premultiplied pixels.
    JSObjectRef imageData(uint32_t width, uint32_t height, std::vector<uint8_t> pixels) const {
        // The pixels are moved into a shared VLCanvasImageData, so the caller's vector is left
        // empty.
        return VLCanvasImageDataJSBinding::makeJSObject(
            ctx(), bindingContext(), std::make_shared<VLCanvasImageData>(width, height, std::move(pixels)));
    }

    // Lays count copies of one pixel end to end; repeated(kBlue, 400) is 1600 bytes, a full 20 ×
    // 20 canvas.
    static std::vector<uint8_t> repeated(Pixel pixel, size_t count) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        return bytes;
    }
};

TEST_F(VLCanvas2DImageDataTest, ReadBackIsPremultipliedNativelyAndUnPremultipliedInData) {
    // The same check on a canvas whose rows run upside down, so the read must still return the top
    // rows first.
    for (bool upsideDown : {false, true}) {
        SCOPED_TRACE(upsideDown ? "upside down" : "upright");
        onJSThread([&] {
            auto context = make(4, 4, {.upsideDown = upsideDown});
            VLColorRGBA color;
            // Alpha 0.5 becomes 128 in bytes; premultiplied, 100, 150 and 200 become 50, 75 and
            // 100 (100 × 128 / 255 is 50.2).
            ASSERT_TRUE(VLUTF8StringGetColorRGBA("rgba(100, 150, 200, 0.5)", &color));
            fill(*context, color, 0, 0, 4, 2);
            JSValueRef exception = nullptr;
            JSValueRef object = context->getImageData(ctx(), 0, 0, 4, 4, &exception);
            ASSERT_EQ(thrown(exception), "none");
            VLCanvasImageDataJSBinding& data = binding(object);
            EXPECT_EQ(data.imageData()->width(), 4u);
            EXPECT_EQ(data.imageData()->height(), 4u);
            const std::vector<uint8_t>& pixels = data.imageData()->pixels();
            // The top row holds the filled colour in premultiplied form, as the native pixels keep
            // it.
            EXPECT_EQ(Pixel({pixels[0], pixels[1], pixels[2], pixels[3]}), Pixel({50, 75, 100, 128}));
            const std::vector<uint8_t> bytes = scriptBytes(object);
            // 4 × 4 pixels of 4 bytes each is 64.
            ASSERT_EQ(bytes.size(), 64u);
            // The script array divides back by alpha: 50 × 255 / 128 is 99.6, read here as 99, and
            // 75 and 100 likewise give 149 and 199, so the round trip loses a little.
            EXPECT_EQ(Pixel({bytes[0], bytes[1], bytes[2], bytes[3]}), Pixel({99, 149, 199, 128}));
            // The bottom rows were not drawn.
            EXPECT_EQ(Pixel({bytes[60], bytes[61], bytes[62], bytes[63]}), kClear);
            // The array is made once: the same object after, and the native pixels stay premultiplied.
            EXPECT_EQ(data.data(ctx(), &exception), data.data(ctx(), &exception));
            EXPECT_EQ(data.imageData()->pixels()[0], 50);
        });
    }
}

TEST_F(VLCanvas2DImageDataTest, GetImageDataTakesNegativeSidesBackFromTheCorner) {
    struct Case {
        double sx, sy, sw, sh;
    };
    // Each selects the red square (5, 5, 5, 5).
    const Case cases[] = {{5, 5, 5, 5}, {10, 10, -5, -5}, {10.9, 5.2, -5.7, 5.9}, {5, 10, 5, -5}};
    onJSThread([&] {
        auto context = make();
        fill(*context, {255, 0, 0, 255}, 5, 5, 5, 5);
        // Every case must give the same 5 × 5 red block: a negative side runs back from the
        // corner, and fractions drop toward zero first, so 10.9 with −5.7 becomes 10 with −5, the
        // range 5 to 10.
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy << ", " << c.sw << ", " << c.sh);
            JSValueRef exception = nullptr;
            JSValueRef object = context->getImageData(ctx(), c.sx, c.sy, c.sw, c.sh, &exception);
            ASSERT_EQ(thrown(exception), "none");
            const std::shared_ptr<VLCanvasImageData>& data = binding(object).imageData();
            EXPECT_EQ(data->width(), 5u);
            EXPECT_EQ(data->height(), 5u);
            EXPECT_EQ(data->pixels(), repeated({255, 0, 0, 255}, 25));
        }
    });
}

TEST_F(VLCanvas2DImageDataTest, SidesAreCheckedInDoubleBeforeAnyPixelIsMade) {
    struct Case {
        double sw, sh;
        const char* error; // getImageData's; createImageData's says its own name
    };
    const double nan = std::nan("");
    // Sides that drop to zero, as 0.5, −0.9 and NaN do, give IndexSizeError; sizes past the limit
    // give RangeError. 16384 × 32768 × 4 is exactly 2^31 bytes and is refused, and −2147483648 is
    // refused too, since a negative side counts by its length.
    const Case cases[] = {
        {0.5, 10, "IndexSizeError: %s width and height must not be zero"},
        {10, -0.9, "IndexSizeError: %s width and height must not be zero"},
        {nan, 10, "IndexSizeError: %s width and height must not be zero"},
        {30000, 30000, "RangeError: %s size is too large"},
        {1e300, 1, "RangeError: %s size is too large"},
        {-2147483648.0, 1, "RangeError: %s size is too large"},
        {-INFINITY, 1, "RangeError: %s size is too large"},
        {16384, 32768, "RangeError: %s size is too large"},
    };
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sw << " × " << c.sh);
            // Both calls share the checks, so each case runs through both and only the method name
            // in the message differs.
            for (const std::string_view name : {"getImageData", "createImageData"}) {
                JSValueRef exception = nullptr;
                JSValueRef object = name == "getImageData"
                                        ? context->getImageData(ctx(), 0, 0, c.sw, c.sh, &exception)
                                        : context->createImageData(ctx(), c.sw, c.sh, nullptr, &exception);
                // A null result with the exception set shows that no object, and so no pixels, was
                // made.
                EXPECT_EQ(object, nullptr);
                std::string expected = c.error;
                // The "%s" takes the method's name, giving for instance "RangeError:
                // createImageData size is too large".
                expected.replace(expected.find("%s"), 2, std::string(name));
                EXPECT_EQ(thrown(exception), expected);
            }
        }
    });
}

// An ImageData object is small to the collector but for its pixels: unless it learns of them, a script
// dropping large ones collects none of them before its heap has grown for other reasons, and the process
// grows by every one made. 1 GiB of pixels here, in turns of the JavaScript thread, where the collected
// objects are let go.
TEST_F(VLCanvas2DImageDataTest, LargeImageDataDroppedInALoopAreCollectedAsTheyGo) {
    // Each ImageData(2048, 2048) holds 2048 × 2048 × 4 bytes, 16 MiB; two a turn over 32 turns is
    // 64 of them, 1 GiB in all.
    constexpr uint64_t kMiB = 1 << 20;
    const uint64_t before = VLProcessMemoryBytes("VmRSS");
    uint64_t most = before;
    // Each turn is its own task on the JavaScript thread, and resident size is sampled after each,
    // keeping the largest seen.
    for (int turn = 0; turn < 32; ++turn) {
        onJSThread([&] { evaluate("for (let i = 0; i < 2; i++) new ImageData(2048, 2048);"); });
        most = std::max(most, VLProcessMemoryBytes("VmRSS"));
    }
    // Room too for the freed memory that the address sanitizer holds back, 256 MiB.
    EXPECT_LT((most - before) / kMiB, 640u);
}

// Pixels that the process cannot have are a RangeError of the call, never the process's end: a process
// of its own, whose address space is kept too small for them.
TEST_F(VLCanvas2DImageDataTest, PixelsThatCannotBeHadAreARangeError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // Skipped under the address sanitizer, since there a failed allocation ends the process
    // instead of returning.
    GTEST_SKIP() << "the sanitizer's allocator ends the process at a failed allocation";
#endif
#endif
    // The threadsafe death-test style runs the test binary again for the child instead of forking
    // this process with its threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool refused = true;
            onJSThread([&] {
                auto context = make();
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                // The cap is the current virtual size plus 256 MiB, set only in the child, so
                // allocations of gigabytes fail while the child keeps running.
                limit.rlim_cur = VLProcessMemoryBytes("VmSize") + (uint64_t(256) << 20);
                setrlimit(RLIMIT_AS, &limit);
                // 23000² × 4 is 2,116,000,000 bytes, just under the 2^31 bytes the size check
                // refuses, so these pass that check and fail only at allocation; 20000² × 4 is 1.6
                // GB.
                for (const char* script : {"new ImageData(23000, 23000)", "new ImageData(20000, 20000)"}) {
                    JSValueRef exception = nullptr;
                    JSEvaluateScript(ctx(), VLJSString(script).get(), nullptr, nullptr, 0, &exception);
                    // refused stays true only if every attempt threw exactly the out-of-memory
                    // RangeError.
                    refused = refused && thrown(exception) == "RangeError: ImageData is out of memory";
                }
                JSValueRef exception = nullptr;
                context->getImageData(ctx(), 0, 0, 23000, 23000, &exception);
                refused = refused && thrown(exception) == "RangeError: getImageData out of memory";
            });
            std::exit(refused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(VLCanvas2DImageDataTest, CreateImageDataIsTransparentOrPremultipliesAnArrayOfItsSize) {
    onJSThread([&] {
        auto context = make();
        JSValueRef exception = nullptr;
        // −3 and 2.5 give a 3 × 2 image: the width counts by its length and the fraction drops, so
        // 24 zero bytes.
        JSValueRef empty = context->createImageData(ctx(), -3, 2.5, nullptr, &exception);
        EXPECT_EQ(binding(empty).imageData()->width(), 3u);
        EXPECT_EQ(binding(empty).imageData()->pixels(), std::vector<uint8_t>(24, 0));

        JSValueRef array = evaluate("new Uint8ClampedArray([100, 150, 200, 128, 10, 20, 30, 255])");
        JSValueRef made = context->createImageData(ctx(), 2, 1, array, &exception);
        ASSERT_EQ(thrown(exception), "none");
        // The array's bytes are premultiplied on the way in: 100, 150, 200 at alpha 128 give 51,
        // 76 and 101, while the opaque pixel keeps its values.
        EXPECT_EQ(binding(made).imageData()->pixels(),
                  std::vector<uint8_t>({51, 76, 101, 128, 10, 20, 30, 255}));
        // The array is read, not kept.
        EXPECT_NE(binding(made).data(ctx(), &exception), array);

        // Another kind of typed array is no data.
        JSValueRef bytes = evaluate("new Uint8Array(8).fill(255)");
        // The Uint8Array is not taken as data, so the call makes a transparent 2 × 1 image as with
        // no array.
        EXPECT_EQ(binding(context->createImageData(ctx(), 2, 1, bytes, &exception)).imageData()->pixels(),
                  std::vector<uint8_t>(8, 0));
        // Eight bytes for a 1 × 1 image, which needs four, are refused rather than cut.
        EXPECT_EQ(context->createImageData(ctx(), 1, 1, array, &exception), nullptr);
        EXPECT_EQ(thrown(exception),
                  "IndexSizeError: createImageData data must have width * height * 4 bytes");
    });
}

TEST_F(VLCanvas2DImageDataTest, PutImageDataCopiesInPlaceWhateverTheTransformAndOperation) {
    onJSThread([&] {
        auto context = make();
        // The whole canvas is blue first, so any pixel outside the put shows it unchanged.
        fill(*context, {0, 0, 255, 255}, 0, 0, 20, 20);
        context->scaleX(2, 2);
        context->translateX(3, 3);
        // Scale, translation and xor are set so that a put following any of them would land
        // elsewhere or mix with the blue.
        context->setGlobalCompositeOperation(8); // xor
        const Pixel halfGreen = {0, 64, 0, 128};
        JSValueRef exception = nullptr;
        // A 2 × 2 image put at (4, 4) covers canvas pixels 4 and 5 on both axes.
        context->putImageData(ctx(), imageData(2, 2, repeated(halfGreen, 4)), 4, 4, &exception);
        EXPECT_EQ(thrown(exception), "none");
        // The half-transparent green replaces the blue instead of being composited over it.
        for (auto [x, y] : {std::pair{4, 4}, {5, 5}, {4, 5}})
            EXPECT_EQ(context->pixel(x, y), halfGreen) << x << ", " << y;
        // Neighbours of the put, and (14, 14), where the transform would have taken it, keep the
        // blue.
        for (auto [x, y] : {std::pair{3, 4}, {6, 5}, {14, 14}, {5, 6}})
            EXPECT_EQ(context->pixel(x, y), kBlue) << x << ", " << y;
        EXPECT_EQ(context->globalCompositeOperation(), 8);

        // A plain object and a null value both give the same TypeError.
        context->putImageData(ctx(), evaluate("({})"), 0, 0, &exception);
        EXPECT_EQ(thrown(exception), "TypeError: putImageData needs an ImageData");
        exception = nullptr;
        context->putImageData(ctx(), nullptr, 0, 0, &exception);
        EXPECT_EQ(thrown(exception), "TypeError: putImageData needs an ImageData");
    });
}

TEST_F(VLCanvas2DImageDataTest, PutImageDataIgnoresTheClipWhichStillHoldsForDrawing) {
    onJSThread([&] {
        auto context = make();
        context->beginPath();
        context->rectX(0, 0, 10, 20);
        context->clip(ctx(), nullptr);
        // A 20 × 20 image over the whole canvas while the clip keeps only the left half.
        context->putImageData(ctx(), imageData(20, 20, repeated(kBlue, 400)), 0, 0, nullptr);
        EXPECT_EQ(context->pixel(9, 10), kBlue);
        // Pixel (10, 10) is outside the clip yet blue, so the put ignored the clip.
        EXPECT_EQ(context->pixel(10, 10), kBlue);
        // The whole canvas was put: it is its picture.
        EXPECT_NE(context->cachedTexture(), nullptr);
        fill(*context, {255, 0, 0, 255}, 0, 0, 20, 20);
        // A later fill still keeps to the clip: the left half turns red, the right stays blue.
        EXPECT_EQ(context->pixel(9, 10), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(context->pixel(10, 10), kBlue);
    });
}

TEST_F(VLCanvas2DImageDataTest, PixelsWiderThanATextureDrawNothing) {
    onJSThread([&] {
        auto context = make();
        fill(*context, {0, 0, 255, 255}, 0, 0, 10, 20);
        // 20000 pixels in one row, for which the binding makes no texture.
        JSObjectRef wide = imageData(20000, 1, repeated({255, 0, 0, 255}, 20000));
        EXPECT_EQ(binding(wide).texture(), nullptr);
        context->putImageData(ctx(), wide, 0, 0, nullptr);
        // The put changes nothing: the blue left half and the clear right half stay as they were.
        EXPECT_EQ(context->pixel(0, 0), kBlue);
        EXPECT_EQ(context->pixel(15, 0), kClear);
    });
}

TEST_F(VLCanvas2DImageDataTest, AFullCanvasPutAtTheOriginBecomesTheCanvasPicture) {
    onJSThread([&] {
        auto context = make(4, 2);
        const std::vector<uint8_t> pixels = repeated({10, 20, 30, 255}, 8);
        // Elsewhere, or of another size, it is not the picture.
        context->setImageData(VLCanvasImageData(4, 2, pixels), 1, 0);
        context->setImageData(VLCanvasImageData(2, 2, repeated({1, 2, 3, 255}, 4)), 0, 0);
        EXPECT_EQ(context->cachedTexture(), nullptr);
        // A 4 × 2 image at the origin covers the whole 4 × 2 canvas and becomes its cached
        // texture.
        context->setImageData(VLCanvasImageData(4, 2, pixels), 0, 0);
        const std::shared_ptr<VLGLTexture> picture = context->cachedTexture();
        ASSERT_NE(picture, nullptr);
        // The cached texture carries the canvas's current content version, marking it as matching
        // the canvas.
        EXPECT_EQ(context->cachedTextureVersion(), context->contentVersion());
        const VLData read = picture->pixels();
        // The texture holds the very bytes that were put.
        EXPECT_EQ(read, pixels);
    });
}

TEST_F(VLCanvas2DImageDataTest, PutsOfAReadArrayDrawItsBytesAndLeaveOtherReadsAlone) {
    onJSThread([&] {
        auto context = make(4, 2);
        const std::vector<uint8_t> first = repeated({10, 20, 30, 255}, 8);
        context->setImageData(VLCanvasImageData(4, 2, first), 0, 0);
        // Both reads are the canvas's picture until their pixels are asked for.
        JSValueRef exception = nullptr;
        JSValueRef kept = context->getImageData(ctx(), 0, 0, 4, 2, &exception);
        JSValueRef read = context->getImageData(ctx(), 0, 0, 4, 2, &exception);
        // Only read's array is asked for, giving bytes of its own to write into.
        JSValueRef array = binding(read).data(ctx(), &exception);
        auto* bytes = static_cast<uint8_t*>(VLJSValueGetTypedArrayPtr(ctx(), array));
        ASSERT_NE(bytes, nullptr);
        // Each write is un-premultiplied bytes and the canvas shows them premultiplied: 200, 100,
        // 50 at 128 give 101, 51, 26, and alpha 0 clears the pixel whatever its colours.
        const struct {
            Pixel written, drawn;
        } puts[] = {{{200, 100, 50, 128}, {101, 51, 26, 128}},
                    {{9, 8, 7, 0}, kClear},
                    {{40, 50, 60, 255}, {40, 50, 60, 255}}};
        for (const auto& put : puts) {
            const std::vector<uint8_t> written = repeated(put.written, 8);
            std::copy(written.begin(), written.end(), bytes);
            // The put reads the array again and draws what it holds now.
            context->putImageData(ctx(), read, 0, 0, &exception);
            EXPECT_EQ(exception, nullptr);
            // The canvas is read back natively, in premultiplied bytes, over the same 4 × 2 area.
            EXPECT_EQ(std::as_const(*context->imageDataWithSx(0, 0, 4, 2)).pixels(), repeated(put.drawn, 8));
        }
        // kept still shows the first picture, so writes to one read's array do not reach another;
        // opaque bytes are the same premultiplied or not.
        EXPECT_EQ(scriptBytes(kept), first);
    });
}

TEST_F(VLCanvas2DImageDataTest, WhatTheScriptWritesIntoDataIsWhatNativesTakeAndDraw) {
    onJSThread([&] {
        auto context = make();
        // With height left out it comes from the array: 4 bytes at width 1 is one row.
        JSValueRef object = evaluate("globalThis.source = new Uint8ClampedArray([200, 100, 50, 128]);\n"
                                     "globalThis.image = new ImageData(source, 1); image");
        VLCanvasImageDataJSBinding& data = binding(object);
        // Premultiplied on the way in: 200, 100, 50 at alpha 128 give 101, 51, 26.
        EXPECT_EQ(data.imageData()->pixels(), std::vector<uint8_t>({101, 51, 26, 128}));
        // The script writes into the same array the ImageData was made from.
        evaluate("source[0] = 0; source[3] = 255;");
        // Both a texture to draw and the pixels taken read the array again.
        EXPECT_EQ(data.texture()->pixels(), std::vector<uint8_t>({0, 100, 50, 255}));
        // At alpha 255 the new bytes premultiply to themselves.
        EXPECT_EQ(data.imageData()->pixels(), std::vector<uint8_t>({0, 100, 50, 255}));
        // The constructor keeps the array it was given as data, where createImageData reads it
        // into a new one.
        EXPECT_TRUE(JSValueToBoolean(ctx(), evaluate("image.data === source")));
    });
}

} // namespace
