/*
 * Checks how the 2D context fills paths under the nonzero and evenodd rules, how clips intersect,
 * are restored, follow the transform and outlast a resize, and how recorded Path2D objects are
 * filled, stroked and clipped. Each test runs its drawing inside onJSThread on a context from
 * make(). It reads results back through expectCovered, which takes points that must be drawn and
 * points that must stay empty, or through pixel() for one sample. Tests that loop over cases share
 * one context, so each case clears the canvas and calls beginPath before drawing. A few tests read
 * GL state directly, after flushBuffers and makeContextCurrent.
 */
#include "Modules/Canvas/Context2D/VLCanvasPath2D.h"
#include "Tests/Modules/Canvas/Context2D/VLCanvas2DPathTest.h"

#include <functional>
#include <numbers>

namespace {

using VLCanvas2DFillTest = VLCanvas2DPathTest;

// The outer square runs clockwise on screen; the inner one either runs the same way, giving
// winding 2 in the centre, or the other way, giving winding 0. So only the same-way nonzero case
// fills the centre.
TEST_F(VLCanvas2DFillTest, NestedSquaresFillByTheirWindingUnderEachRule) {
    struct Case {
        const char* name;
        bool innerReversed;
        bool evenOdd;
        bool centreFilled;
    };
    const Case cases[] = {
        {"same way, nonzero", false, false, true},
        {"same way, evenodd", false, true, false},
        {"reversed, nonzero", true, false, false},
        {"reversed, evenodd", true, true, false},
    };
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The context is shared across cases, so the previous case's fill is cleared first.
            context->clearRectX(0, 0, 100, 100);
            context->beginPath();
            polygon(*context, {{10, 10}, {90, 10}, {90, 90}, {10, 90}});
            if (c.innerReversed)
                polygon(*context, {{30, 30}, {30, 70}, {70, 70}, {70, 30}});
            else
                polygon(*context, {{30, 30}, {70, 30}, {70, 70}, {30, 70}});
            context->fill(ctx(), c.evenOdd ? evenOdd() : nullptr);
            // (20,20) and (80,50) lie in the ring between the squares, filled in every case; (5,5)
            // and (95,50) lie outside the outer square.
            expectCovered(*context, {{20, 20}, {80, 50}}, {{5, 5}, {95, 50}});
            // The centre lies inside both squares, so only the winding and the rule decide its
            // colour.
            EXPECT_EQ(context->pixel(50, 50), c.centreFilled ? kRed : kClear);
        }
    });
}

TEST_F(VLCanvas2DFillTest, APentagramsCentreIsFilledOnlyUnderNonzero) {
    onJSThread([&] {
        auto context = make();
        for (const bool odd : {false, true}) {
            SCOPED_TRACE(odd ? "evenodd" : "nonzero");
            context->clearRectX(0, 0, 100, 100);
            context->beginPath();
            // Every second point of a regular pentagon of radius 40, from the top.
            for (int i = 0; i < 5; ++i) {
                // Steps of 4π/5, twice a pentagon's 2π/5, visit the points in star order: -90°,
                // 54°, 198°, 342°, then 126°.
                const float angle =
                    -std::numbers::pi_v<float> / 2 + float(i) * 4 * std::numbers::pi_v<float> / 5;
                const float x = 50 + 40 * std::cos(angle);
                const float y = 50 + 40 * std::sin(angle);
                if (i == 0)
                    context->moveToX(x, y);
                else
                    context->lineToX(x, y);
            }
            context->closePath();
            // An unknown rule is nonzero.
            context->fill(ctx(), odd ? evenOdd() : string("EvenOdd"));
            // (50,20) lies inside the top spike below its tip at y 10; (50,95) lies below the
            // lowest points, which reach about y 82.4.
            expectCovered(*context, {{50, 20}}, {{50, 95}});
            // Only alpha is compared: the inner pentagon has winding 2, filled under nonzero and
            // empty under evenodd.
            EXPECT_EQ(context->pixel(50, 50)[3], odd ? 0 : 255);
        }
    });
}

// Each case builds one shape into a fresh path and lists points that must be filled and points
// that must stay empty.
TEST_F(VLCanvas2DFillTest, CirclesHalvesEllipsesAndMirroredRoundRectsFillTheirShapes) {
    struct Case {
        const char* name;
        void (*build)(VLCanvas2DRenderingContext&);
        std::initializer_list<std::pair<int, int>> covered;
        std::initializer_list<std::pair<int, int>> empty;
    };
    const Case cases[] = {
        {"circle",
         [](VLCanvas2DRenderingContext& c) { c.arcX(50, 50, 30, 0, 2 * std::numbers::pi_v<float>, false); },
         {{50, 50}, {50, 22}, {22, 50}, {77, 50}},
         {{50, 17}, {17, 50}, {82, 50}, {25, 25}}},
        {"lower half, clockwise",
         [](VLCanvas2DRenderingContext& c) { c.arcX(50, 50, 30, 0, std::numbers::pi_v<float>, false); },
         {{50, 70}, {25, 53}},
         {{50, 30}, {50, 47}}},
        {"upper half, anticlockwise",
         [](VLCanvas2DRenderingContext& c) { c.arcX(50, 50, 30, 0, std::numbers::pi_v<float>, true); },
         {{50, 30}, {25, 46}},
         {{50, 70}, {50, 52}}},
        {"ellipse",
         [](VLCanvas2DRenderingContext& c) {
             c.ellipseX(50, 50, 40, 10, 0, 0, 2 * std::numbers::pi_v<float>, false);
         },
         {{50, 50}, {86, 50}, {50, 42}, {50, 57}},
         {{50, 37}, {50, 62}, {92, 50}}},
        {"rotated ellipse",
         [](VLCanvas2DRenderingContext& c) {
             // Turned a quarter turn, the 40 px radius runs up and down, so (50,14) is inside and
             // (14,50) is outside.
             c.ellipseX(50, 50, 40, 10, std::numbers::pi_v<float> / 2, 0, 2 * std::numbers::pi_v<float>,
                        false);
         },
         {{50, 14}, {50, 86}},
         {{14, 50}, {86, 50}}},
        // Mirrored by its negative width, the rounded rectangle runs the other way: a hole in the square.
        {"roundRect of negative width in a square",
         [](VLCanvas2DRenderingContext& c) {
             c.rectX(10, 10, 80, 80);
             const VLVector2 radii[4] = {{10, 10}, {0, 0}, {0, 0}, {0, 0}};
             // Starting at x 70 and running 40 px left, the hole spans x 30 to 70. The listed
             // points put its single rounded corner at the top right, where (69,31) lies outside
             // the 10 px curve and stays filled, while the sharp top-left corner leaves (32,32)
             // empty.
             c.roundRectX(70, 30, -40, 40, radii);
         },
         {{20, 20}, {69, 31}},
         {{50, 50}, {32, 32}, {5, 5}}},
    };
    onJSThread([&] {
        auto context = make();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            context->clearRectX(0, 0, 100, 100);
            context->beginPath();
            c.build(*context);
            context->fill(ctx(), nullptr);
            // (25,25) in the circle case is 35.4 px from the centre, past the 30 px radius
            // although inside the circle's bounding square.
            expectCovered(*context, c.covered, c.empty);
        }
    });
}

TEST_F(VLCanvas2DFillTest, PathsOfFewerThanThreePointsDrawNothing) {
    onJSThread([&] {
        auto context = make();
        context->moveToX(10, 10);
        context->lineToX(90, 90);
        context->moveToX(50, 10);
        context->fill(ctx(), nullptr);
        // A stencil buffer that is still 0 shows these paths never reached the stencilled fill,
        // beyond drawing nothing visible.
        EXPECT_EQ(context->stencilBuffer(), 0u);
        expectCovered(*context, {}, {{50, 50}, {10, 10}, {89, 89}});
    });
}

using VLCanvas2DClipTest = VLCanvas2DPathTest;

TEST_F(VLCanvas2DClipTest, TwoClipsIntersectAndResetClipRemovesBoth) {
    onJSThread([&] {
        auto context = make();
        context->rectX(0, 0, 60, 100);
        context->clip(ctx(), nullptr);
        context->beginPath();
        context->rectX(40, 0, 60, 100);
        context->clip(ctx(), nullptr);
        context->fillRectX(0, 0, 100, 100);
        // Only x 40 to 60 lies in both clips; (37,50) is outside the second clip and (62,50) is
        // outside the first.
        expectCovered(*context, {{42, 50}, {57, 50}}, {{37, 50}, {62, 50}});
        context->resetClip();
        context->fillRectX(0, 0, 100, 100);
        // After resetClip even the corners are filled, so neither clip lingers.
        expectCovered(*context, {{37, 50}, {62, 50}, {0, 0}, {99, 99}}, {});
    });
}

TEST_F(VLCanvas2DClipTest, RestoreRebuildsOnlyAClipThatDiffersFromTheOneBelow) {
    onJSThread([&] {
        auto context = make();
        // No clip below: the clip goes, and nothing is drawn to put another back.
        context->save();
        context->rectX(0, 0, 50, 100);
        context->clip(ctx(), nullptr);
        // Flushing first keeps pending work out of the version, so the comparison measures only
        // what restore does.
        context->flushBuffers();
        uint64_t version = context->contentVersion();
        context->restore();
        // An unchanged version shows restore drew nothing when no clip was left to rebuild.
        EXPECT_EQ(context->contentVersion(), version);
        context->fillRectX(0, 0, 100, 100);
        expectCovered(*context, {{25, 50}, {75, 50}}, {});

        // The left half below, the left top quarter above: the left half comes back whole.
        context->clearRectX(0, 0, 100, 100);
        context->beginPath();
        context->rectX(0, 0, 50, 100);
        context->clip(ctx(), nullptr);
        context->save();
        context->beginPath();
        context->rectX(0, 0, 100, 50);
        context->clip(ctx(), nullptr);
        context->restore();
        context->fillRectX(0, 0, 100, 100);
        // Both left points are filled and both right points empty, so restore brought back the
        // whole left half, not the top-left quarter.
        expectCovered(*context, {{25, 25}, {25, 75}}, {{75, 25}, {75, 75}});

        // The same clip below: the depth buffer is left alone.
        context->save();
        context->flushBuffers();
        version = context->contentVersion();
        context->restore();
        EXPECT_EQ(context->contentVersion(), version);
        context->clearRectX(0, 0, 100, 100);
        context->fillRectX(0, 0, 100, 100);
        // The left-half clip from before this save still holds after the restore, so (75,75) stays
        // empty.
        expectCovered(*context, {{25, 75}}, {{75, 75}});
    });
}

TEST_F(VLCanvas2DClipTest, ClearRectClearsOnlyInsideTheClip) {
    onJSThread([&] {
        auto context = make();
        context->fillRectX(0, 0, 100, 100);
        context->rectX(0, 0, 50, 100);
        context->clip(ctx(), nullptr);
        context->clearRectX(0, 0, 100, 100);
        // The right half keeps the earlier fill and the left half is cleared.
        expectCovered(*context, {{75, 50}}, {{25, 50}});
    });
}

TEST_F(VLCanvas2DClipTest, AClipFollowsTheTransformAndSurvivesAResize) {
    onJSThread([&] {
        auto context = make();
        // A square turned 45° about the centre: a diamond reaching 28.3 px from it.
        context->translateX(50, 50);
        context->rotate(std::numbers::pi_v<float> / 4);
        context->rectX(-20, -20, 40, 40);
        context->clip(ctx(), nullptr);
        // Resetting the matrix before filling shows the clip stays where it was drawn instead of
        // following later transforms.
        context->setTransformM11(1, 0, 0, 1, 0, 0);
        context->fillRectX(0, 0, 100, 100);
        // The diamond holds points whose |dx|+|dy| from the centre is at most 28.3: (74,50) gives
        // 24 and is inside, (30,30) gives 40, and (50,19) is 31 above the centre.
        expectCovered(*context, {{50, 50}, {50, 25}, {74, 50}}, {{30, 30}, {70, 70}, {50, 19}});

        // The resize clears the canvas and drops the depth buffer; the clip is drawn into the new one.
        context->setWidth(120);
        context->fillRectX(0, 0, 120, 100);
        // (110,50) lies in the new columns beyond the diamond, so the clip survived the resize
        // instead of lifting.
        expectCovered(*context, {{50, 50}, {50, 25}}, {{30, 30}, {110, 50}});
    });
}

TEST_F(VLCanvas2DClipTest, AClipWithoutAreaClipsEverythingAway) {
    onJSThread([&] {
        auto context = make();
        context->moveToX(0, 0);
        context->lineToX(100, 100);
        context->clip(ctx(), nullptr);
        context->fillRectX(0, 0, 100, 100);
        // A clip path of one line encloses no area, so even points on the line stay empty.
        expectCovered(*context, {}, {{50, 50}, {10, 80}});
        context->resetClip();
        context->fillRectX(0, 0, 100, 100);
        expectCovered(*context, {{50, 50}, {10, 80}}, {});
    });
}

// A long run of drawing that needs neither depth nor stencil takes their buffer off the view; whatever
// needs it afterwards finds it again, and a clip keeps it on.
TEST_F(VLCanvas2DClipTest, AClipAndConcaveFillsHoldAcrossLongRunsOfRectangles) {
    onJSThread([&] {
        auto context = make();
        const auto longRun = [&](float width) {
            // Each rectangle is counted as 6 vertices here, so this many rectangles passes the
            // detach threshold by 300 rectangles' worth.
            const int rectangles = VLCanvas2DRenderingContext::kVerticesBeforeStencilDetach / 6 + 300;
            for (int i = 0; i < rectangles; ++i)
                context->fillRectX(0, float(i % 100), width, 1);
            context->flushBuffers();
        };
        const auto depthAttached = [&] {
            context->makeContextCurrent();
            GLint name = 0;
            // An attachment name of 0 means no depth buffer is on the framebuffer.
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            return name != 0;
        };
        const auto concaveFill = [&] {
            context->beginPath();
            polygon(*context, {{40, 0}, {100, 0}, {100, 20}, {60, 20}, {60, 60}, {40, 60}});
            context->fill(ctx(), nullptr);
        };
        concaveFill();
        longRun(10);
        // The concave fill made the buffer, and the long run without stencil or clip took it off.
        EXPECT_FALSE(depthAttached());

        context->clearRectX(0, 0, 100, 100);
        concaveFill();
        // The same concave fill draws correctly again: (50,40) in the stem, (90,10) in the arm,
        // and (80,40) in the notch between them stays empty.
        expectCovered(*context, {{50, 40}, {90, 10}}, {{80, 40}});

        context->clearRectX(0, 0, 100, 100);
        context->beginPath();
        context->rectX(0, 0, 50, 100);
        context->clip(ctx(), nullptr);
        longRun(100);
        // With a clip in force the same run keeps the buffer on, and the 100-wide rectangles land
        // only in the left half.
        EXPECT_TRUE(depthAttached());
        expectCovered(*context, {{25, 50}, {49, 99}}, {{50, 50}, {99, 0}});
    });
}

// A depth test that passes everywhere still costs llvmpipe work on every fragment.
TEST_F(VLCanvas2DClipTest, TheDepthTestRunsOnlyWhileAClipIsInForce) {
    onJSThread([&] {
        auto context = make();
        const auto clipLeftHalf = [&] {
            context->beginPath();
            context->rectX(0, 0, 50, 100);
            context->clip(ctx(), nullptr);
        };
        // Each step sets up state, then a fill follows it, and tested says whether the depth test
        // should be on after that fill.
        const struct {
            const char* step;
            std::function<void()> run;
            bool tested;
        } steps[] = {
            {"a concave fill, which makes the depth buffer",
             [&] {
                 // This step only builds the path; the fill after the step draws it, and being
                 // concave it needs the stencil.
                 polygon(*context, {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 60}, {0, 60}});
             },
             false},
            {"a stroke", [&] { context->strokePath(nullptr); }, false},
            {"a clip", clipLeftHalf, true},
            {"a resize, which draws the clip again", [&] { context->setWidth(120); }, true},
            {"resetClip", [&] { context->resetClip(); }, false},
            {"a clip dropped by restore",
             [&] {
                 context->save();
                 clipLeftHalf();
                 context->restore();
             },
             false},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.step);
            step.run();
            context->fill(ctx(), nullptr);
            context->flushBuffers();
            // The stencil buffer exists from the first step on, so the depth test state reflects
            // the clip, not an absent buffer.
            EXPECT_NE(context->stencilBuffer(), 0u);
            context->makeContextCurrent();
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), step.tested ? GL_TRUE : GL_FALSE);
        }
    });
}

using VLCanvas2DPath2DTest = VLCanvas2DPathTest;

TEST_F(VLCanvas2DPath2DTest, FillStrokeAndClipWithARecordedPathLeaveTheCurrentPathAlone) {
    onJSThread([&] {
        auto context = make();
        VLCanvasPath2D recorded;
        recorded.rectX(60, 60, 30, 30);
        context->rectX(10, 10, 30, 30);

        // The recorded square is filled while the current path, the square at 10,10, stays
        // unfilled until the next plain fill.
        context->fill(ctx(), nullptr, &recorded);
        expectCovered(*context, {{75, 75}}, {{25, 25}});
        context->fill(ctx(), nullptr);
        expectCovered(*context, {{25, 25}}, {{50, 50}});

        context->clearRectX(0, 0, 100, 100);
        context->state()->lineWidth = 4;
        context->strokePath(&recorded);
        // A 4 px stroke of the recorded path covers its left edge at x 60 but not its middle, and
        // the current path is not stroked.
        expectCovered(*context, {{60, 75}}, {{10, 25}, {75, 75}});
        context->stroke();
        expectCovered(*context, {{10, 25}}, {});

        context->clearRectX(0, 0, 100, 100);
        context->clip(ctx(), nullptr, &recorded);
        context->fill(ctx(), nullptr);
        // Clipped to the recorded square, the current path at 10 to 40 draws nothing.
        expectCovered(*context, {}, {{25, 25}, {75, 75}});
        context->fillRectX(0, 0, 100, 100);
        expectCovered(*context, {{75, 75}}, {{25, 25}});
    });
}

TEST_F(VLCanvas2DPath2DTest, AnAddedPathsTransformComesBeforeTheContexts) {
    onJSThread([&] {
        auto context = make();
        VLCanvasPath2D square;
        square.rectX(0, 0, 10, 10);
        VLCanvasPath2D placed;
        placed.addPath(square, VLAffineTransform(2, 0, 0, 2, 40, 40));

        context->fill(ctx(), nullptr, &placed);
        // The 10 px square scaled by 2 and moved by 40 spans 40 to 60.
        expectCovered(*context, {{42, 42}, {57, 57}}, {{37, 50}, {62, 50}});

        context->clearRectX(0, 0, 100, 100);
        context->translateX(10, 0);
        context->fill(ctx(), nullptr, &placed);
        // The context's translate of 10 applies after the path's own transform, moving the 40 to
        // 60 span to 50 to 70 rather than scaling the shift.
        expectCovered(*context, {{52, 50}, {67, 50}}, {{47, 50}, {72, 50}});
        // And the context's own transform is back afterwards.
        context->clearRectX(-10, 0, 100, 100);
        context->fillRectX(0, 0, 5, 5);
        // (12,2) filled and (2,2) empty show the context's translate still applies and the path's
        // scale of 2 did not stay on it.
        expectCovered(*context, {{12, 2}}, {{2, 2}});
    });
}

} // namespace
