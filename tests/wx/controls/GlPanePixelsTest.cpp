// What the 3-D view shows, read back from the screen under Xvfb with Mesa's
// software renderer: which face of a box looks at the camera for a device
// kind and an orientation, the empty view, and the axis cross. Labels are
// off; probes keep away from edges, which polygon smoothing blends.
#include "GlPaneFixture.h"

#include <cmath>
#include <tuple>


namespace {

using studio::test::GlPaneTest;
using studio::test::kViewBackground;
using studio::test::PixelAt;
using studio::test::Rgb;

// Paints the view and compares single pixels of the captured image with expected colours. Each
// test changes nodes or settings, calls Paint and only then Capture, because the capture holds the
// last finished paint. The screenshot test follows the same order but saves its frames instead of
// checking them.
const wxColour kGlPanePixelsOrange(255, 128, 0);
// cos and sin of 45 degrees, the quaternion parts of a 90-degree turn.
const double kGlPanePixelsHalf = std::sqrt(0.5);

using GlPanePixels = GlPaneTest;

TEST_F(GlPanePixels, FaceTowardsTheCameraFollowsKindAndOrientation)
{
    const struct {
        const char* name;
        unsigned hardware;
        tavorin::Quaternion orientation;
        wxColour centre;
    } cases[] = {
        {"kind -1, identity: high X face (green)", 5, {}, wxColour(0, 255, 0)},
        {"kind -1, turned about x: high Z face (node colour)", 5, {kGlPanePixelsHalf, kGlPanePixelsHalf, 0, 0}, kGlPanePixelsOrange},
        {"kind 0, identity: low Y face (yellow)", 6, {}, wxColour(255, 255, 0)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the node of the case before, so that each case starts from an empty list.
        pane->ClearNodeIDs();
        AddNode(1, test.hardware, kGlPanePixelsOrange, test.orientation);
        ASSERT_TRUE(Paint());
        const wxImage image = Capture();
        // (160, 120) is the middle of the 320 x 240 view, where a single node sits. Comparing the
        // text form prints both colours on a failure.
        EXPECT_EQ(Rgb(PixelAt(image, 160, 120)), Rgb(test.centre));
        EXPECT_EQ(Rgb(PixelAt(image, 5, 5)), Rgb(kViewBackground));
    }
}

TEST_F(GlPanePixels, WithoutNodesTheViewIsBackground)
{
    ASSERT_TRUE(Paint());
    const wxImage image = Capture();
    // The centre, two opposite corners and a point in the lower left quarter.
    for (const wxPoint probe : {wxPoint(160, 120), wxPoint(5, 5), wxPoint(314, 234), wxPoint(80, 180)}) {
        EXPECT_EQ(Rgb(PixelAt(image, probe.x, probe.y)), Rgb(kViewBackground)) << probe.x << "," << probe.y;
    }
}

TEST_F(GlPanePixels, AxisCrossSitsInTheLowerLeftCorner)
{
    // Captures anew on each call, so it reports on the latest paint.
    const auto redAndGreenNearCorner = [this] {
        const wxImage image = Capture();
        bool red = false;
        bool green = false;
        bool other = false;
        // Image rows count from the top: at height 240 this covers rows 200 to 239.
        for (int y = image.GetHeight() - 40; y < image.GetHeight(); ++y) {
            for (int x = 0; x < 40; ++x) {
                const wxColour pixel = PixelAt(image, x, y);
                // The limits leave room for blended line edges, yet the grey background of 240 in
                // each channel passes neither test.
                red = red || (pixel.Red() > 200 && pixel.Green() < 80 && pixel.Blue() < 80);
                green = green || (pixel.Green() > 200 && pixel.Red() < 80 && pixel.Blue() < 80);
                // True for a single pixel that differs from the background, red and green ones
                // included, so the last check needs a clean corner.
                other = other || pixel != kViewBackground;
            }
        }
        return std::make_tuple(red, green, other);
    };
    pane->UpdateSettings(false, false, true, "", 1);
    ASSERT_TRUE(Paint());
    const auto [red, green, drawn] = redAndGreenNearCorner();
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
    EXPECT_TRUE(drawn);

    pane->UpdateSettings(false, false, false, "", 1);
    ASSERT_TRUE(Paint());
    EXPECT_EQ(std::get<2>(redAndGreenNearCorner()), false) << "without the cross the corner is background";
}

class GlPaneScreenshots : public GlPaneTest {
protected:
    // The constructor runs before SetUp, which sizes the frame from viewSize.
    GlPaneScreenshots() { viewSize = wxSize(480, 360); }
};

// Pictures for a person to look at; nothing is checked on them.
TEST_F(GlPaneScreenshots, NormalAlongSideArmAndOutlines)
{
    const wxColour colours[] = {wxColour(220, 40, 40), wxColour(40, 160, 40), wxColour(40, 80, 220),
                                wxColour(200, 160, 20)};
    // No turn, then 45 degrees about x, y and z: cos(22.5 degrees) = 0.9238795 and sin(22.5
    // degrees) = 0.3826834.
    const tavorin::Quaternion turns[] = {{1, 0, 0, 0}, {0.9238795, 0.3826834, 0, 0}, {0.9238795, 0, 0.3826834, 0},
                                         {0.9238795, 0, 0, 0.3826834}};
    // Replaces the whole node list. Both tables are indexed by node - 1, so count may be at most
    // 4.
    const auto nodes = [&](unsigned count) {
        pane->ClearNodeIDs();
        for (unsigned node = 1; node <= count; ++node) {
            AddNode(node, node % 2 == 0 ? 11 : 5, colours[node - 1], turns[node - 1]);
        }
    };
    pane->UpdateSettings(true, false, false, "", 1);
    nodes(3);
    pane->SetLookAtEyeZ(8.0);
    ASSERT_TRUE(Paint());
    SaveFrame("GlPaneNormal");

    nodes(4);
    pane->SetView(TRACKER_VIEW_ALONGSIDE);
    pane->SetLookAtEyeZ(4.0);
    ASSERT_TRUE(Paint());
    SaveFrame("GlPaneAlongSide");

    nodes(3);
    // The eye distance stays at the 4.0 set for the view before.
    pane->SetView(TRACKER_VIEW_ARM);
    ASSERT_TRUE(Paint());
    SaveFrame("GlPaneArm");

    pane->SetView(TRACKER_VIEW_NORMAL);
    // Moves the eye back to the distance of the first picture; the three nodes listed for the Arm
    // view are still there.
    pane->SetLookAtEyeZ(8.0);
    pane->UpdateSettings(true, true, true, "", 1);
    ASSERT_TRUE(Paint());
    SaveFrame("GlPaneOutlinesAndAxes");
}

}  // namespace
