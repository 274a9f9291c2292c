// The body figure: the process-wide segment tables, the figure assembled
// from them as pure transform lists, and the draw records behind the
// segments in a real 3-D view.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GlPaneFixture.h"
#include "support/LogCapture.h"
#include "wx/controls/BodyFigure.h"
#include "wx/controls/BodySegment.h"
#include "wx/support/SavedBodyTables.h"

namespace {

// About 0.7071, the value of both nonzero components once (0, 1, 1, 0) is scaled to unit length.
const double kBodySegmentHalf = std::sqrt(0.5);

using SavedTables = studio::test::SavedBodyTables;

// Compares component by component, so a quaternion and its negative count as different although
// they describe the same rotation.
void ExpectQuaternion(const tavorin::Quaternion& actual, const tavorin::Quaternion& expected, const std::string& what)
{
    EXPECT_NEAR(actual.w, expected.w, 1e-12) << what;
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

TEST(BodySegmentTables, NamesDefaultsAndRangeErrors)
{
    EXPECT_EQ(BodySegment::GetSegmentName(BODY_LOWER_SPINE), "Lower spine");
    EXPECT_EQ(BodySegment::GetSegmentName(BODY_LEFT_FOOT), "Left foot");
    EXPECT_EQ(BodySegment::GetSegmentName(static_cast<BodySegments_t>(15)), "Unknown body segment");

    const BodySegment head = BodySegment::Get(BODY_HEAD, true);
    EXPECT_EQ(head.nodeID, 2u);
    EXPECT_FLOAT_EQ(head.size[0], 0.4f);
    EXPECT_FLOAT_EQ(head.size[1], 0.08f);
    EXPECT_FLOAT_EQ(head.size[2], 0.08f);
    ExpectQuaternion(head.offset, tavorin::Quaternion(), "default offset");

    // The tables belong to the whole process, so a test that writes to them, or tries to, holds
    // this object for its scope.
    SavedTables saved;
    const auto outside = static_cast<BodySegments_t>(15);
    // The size 9 and the node number 99 below serve as markers: the loop at the end looks for them
    // in each entry to show that the refused Set wrote nothing.
    const float size[3] = {9.0f, 9.0f, 9.0f};
    // The calls are wrapped as functions so that one loop can hold all three to the same exception
    // text and the same log line.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"GetNodeID", [&] { BodySegment::GetNodeID(outside); }},
        {"Get", [&] { BodySegment::Get(outside, false); }},
        {"Set", [&] { BodySegment::Set(BodySegment(99, outside, size, tavorin::Quaternion())); }},
    };
    for (const auto& [name, call] : calls) {
        // A new capture for each call, so the comparison below demands exactly one log line from
        // that call.
        tavorin::test::LogCapture log(0);
        try {
            call();
            ADD_FAILURE() << name << " did not throw";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Body segment out of range") << name;
        }
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"Body segment=15, out of range"}) << name;
    }
    for (unsigned segment = 0; segment < kBodySegmentCount; ++segment) {
        const BodySegment entry = BodySegment::Get(static_cast<BodySegments_t>(segment), false);
        EXPECT_NE(entry.nodeID, 99u) << segment;
        EXPECT_NE(entry.size[0], 9.0f) << segment;
    }
}

TEST(BodySegmentTables, SetChangesTheCurrentValuesButNotTheDefaults)
{
    SavedTables saved;
    const float size[3] = {0.3f, 0.1f, 0.1f};
    // The offset (0, 1, 0, 0) is a half turn about X, clearly different from the identity that is
    // the default.
    BodySegment::Set(BodySegment(12, BODY_HEAD, size, tavorin::Quaternion(0, 1, 0, 0)));

    const BodySegment current = BodySegment::Get(BODY_HEAD, false);
    EXPECT_EQ(current.nodeID, 12u);
    EXPECT_EQ(current.segment, BODY_HEAD);
    EXPECT_EQ(current.size, (std::array<float, 3>{0.3f, 0.1f, 0.1f}));
    ExpectQuaternion(current.offset, tavorin::Quaternion(0, 1, 0, 0), "offset written");

    // With true, size and offset come from the defaults but the node number is still the current
    // one. That is why 12 is expected here and not the 2 that the head has before any Set.
    const BodySegment defaults = BodySegment::Get(BODY_HEAD, true);
    EXPECT_EQ(defaults.nodeID, 12u) << "the node number is not a default";
    EXPECT_EQ(defaults.size, (std::array<float, 3>{0.4f, 0.08f, 0.08f}));
    ExpectQuaternion(defaults.offset, tavorin::Quaternion(), "default offset");
    EXPECT_EQ(BodySegment::GetNodeID(BODY_HEAD), 12u);
}

// One expected step: a turn by R of a segment, or a move along X.
struct Step {
    int segment;  // -1 for a move
    // Signed distance along X for a move; it stays 0 and is not compared when the step is a turn.
    double along;
};
constexpr int kMove = -1;

TEST(BodyFigurePlacement, SegmentsHangFromTheirAncestorsAlongX)
{
    SavedTables saved;
    // One null pointer per segment means that no segment has an orientation.
    std::array<const tavorin::Quaternion*, kBodySegmentCount> none{};
    const std::vector<SegmentPlacement> figure = PlaceBodySegments(none);
    ASSERT_EQ(figure.size(), kBodySegmentCount);

    // Steps run from the lower spine outwards. The right hand, for example, turns by segments 0,
    // 1, 3, 7 and 11 with a move between each two. The first move is -0.25 towards the upper body
    // and +0.25 towards the legs, so the two halves of the figure leave the same origin in
    // opposite directions.
    const struct {
        BodySegments_t segment;
        std::vector<Step> steps;
    } cases[] = {
        {BODY_LOWER_SPINE, {{0, 0}, {kMove, 0.25}}},
        {BODY_HEAD, {{0, 0}, {kMove, -0.25}, {1, 0}, {kMove, -0.4}, {2, 0}}},
        {BODY_RIGHT_HAND,
         {{0, 0}, {kMove, -0.25}, {1, 0}, {kMove, -0.4}, {3, 0}, {kMove, -0.5}, {7, 0}, {kMove, -0.4}, {11, 0}}},
        {BODY_RIGHT_FOOT, {{0, 0}, {kMove, 0.25}, {5, 0}, {kMove, -0.5}, {9, 0}, {kMove, -0.4}, {13, 0}}},
    };
    for (const auto& each : cases) {
        const SegmentPlacement& placement = figure[each.segment];
        EXPECT_EQ(placement.segment, each.segment);
        // Equal lengths are asserted first because the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(placement.steps.size(), each.steps.size()) << "segment " << each.segment;
        for (std::size_t index = 0; index < each.steps.size(); ++index) {
            const TransformStep& step = placement.steps[index];
            const Step& expected = each.steps[index];
            const std::string where = "segment " + std::to_string(each.segment) + " step " + std::to_string(index);
            if (expected.segment == kMove) {
                ASSERT_EQ(step.kind, TransformStep::Kind::Translate) << where;
                // The distances are allowed a small error, as the segment sizes are floats and the
                // expected values doubles. Y and Z must be exactly 0.
                EXPECT_NEAR(step.vector[0], expected.along, 1e-6) << where;
                EXPECT_EQ(step.vector[1], 0.0) << where;
                EXPECT_EQ(step.vector[2], 0.0) << where;
            } else {
                ASSERT_EQ(step.kind, TransformStep::Kind::RotateQuaternion) << where;
                // The expected turn is taken from the same result, so this checks which segment's
                // turn stands at each place; the values of the turns are checked by the loop
                // further down.
                ExpectQuaternion(step.quaternion, figure[static_cast<std::size_t>(expected.segment)].relative, where);
            }
        }
    }

    // Without any orientation the spine, head and arms are straight; the
    // upper legs hang half a turn about (1, 1, 0), and what hangs below them
    // continues straight (the turn is normalised).
    const tavorin::Quaternion identity;
    // A half turn about (1, 1, 0) swaps X and Y and reverses Z, so a leg that runs along X ends up
    // along Y.
    const tavorin::Quaternion legTurn(0.0, kBodySegmentHalf, kBodySegmentHalf, 0.0);
    // Starts at 1 because segment 0, the lower spine, is the root and has no ancestor to be
    // relative to.
    for (unsigned segment = 1; segment < kBodySegmentCount; ++segment) {
        const bool upperLeg = segment == BODY_UPPER_RIGHT_LEG || segment == BODY_UPPER_LEFT_LEG;
        ExpectQuaternion(figure[segment].relative, upperLeg ? legTurn : identity,
                         "R_" + std::to_string(segment));
    }
}

using BodyFigureRecords = studio::test::GlPaneTest;

TEST_F(BodyFigureRecords, SegmentsFindTheirRecordsByNodeNumberAndMakeMissingOnes)
{
    SavedTables saved;
    // The squares of the four components add up to 0.95, so they are scaled to unit length before
    // they serve as an orientation and as the expected value.
    const tavorin::Quaternion q = tavorin::Quaternion::normalize(tavorin::Quaternion(0.9, 0.1, -0.3, 0.2));
    // Key 300 is the device with node number 1, which drives the lower spine.
    pane->UpdateNode(300, studio::test::Identity(300, 11, 1), *wxBLUE);
    pane->AddSample(300, studio::test::OrientedSample(q));
    // Makes sure that no record for node 7 exists yet, so the one found later must come from
    // BodyPlacements.
    ASSERT_EQ(pane->FindNodeRecord(7), nullptr);

    std::vector<SegmentPlacement> figure = pane->BodyPlacements();
    EXPECT_EQ(figure[BODY_LOWER_SPINE].key, 300u);
    ExpectQuaternion(figure[BODY_LOWER_SPINE].relative, q, "R_0");
    // Node 7 (upper spine) has no device: its number is the key, and the
    // record made there stays.
    EXPECT_EQ(figure[BODY_UPPER_SPINE].key, 7u);
    ASSERT_NE(pane->FindNodeRecord(7), nullptr);
    // The new record holds no orientation, and the segment therefore falls back to the identity
    // checked next.
    EXPECT_FALSE(pane->FindNodeRecord(7)->hasOrientation);
    ExpectQuaternion(figure[BODY_UPPER_SPINE].relative, tavorin::Quaternion(), "R_1");

    const float armSize[3] = {0.5f, 0.04f, 0.04f};
    // Both upper arms now name node 1, which the lower spine uses too: several segments may share
    // one device, and each finds key 300.
    BodySegment::Set(BodySegment(1, BODY_UPPER_RIGHT_ARM, armSize, tavorin::Quaternion()));
    BodySegment::Set(BodySegment(1, BODY_UPPER_LEFT_ARM, armSize, tavorin::Quaternion()));
    figure = pane->BodyPlacements();
    EXPECT_EQ(figure[BODY_UPPER_RIGHT_ARM].key, 300u);
    // The lower spine has turned by q as well, yet the arm's absolute orientation is q and not q
    // applied twice: the device's measurement is taken as it stands, whatever the ancestors do.
    ExpectQuaternion(figure[BODY_UPPER_RIGHT_ARM].absolute, q, "A_3");
    ExpectQuaternion(figure[BODY_UPPER_LEFT_ARM].absolute, q, "A_4");
}

TEST_F(BodyFigureRecords, TheBodyViewDrawsTheFigureWithDefaultTables)
{
    SavedTables saved;
    pane->SetView(TRACKER_VIEW_BODY);
    pane->SetLookAtEyeZ(3.0);
    ASSERT_TRUE(Paint());
    const wxImage image = Capture();
    ASSERT_TRUE(image.IsOk());
    // Something besides the background was drawn.
    bool drawn = false;
    // Both loops also test the flag, so the scan stops at the first pixel that differs from the
    // background. One such pixel is enough; the shape of the figure is not checked.
    for (int y = 0; y < image.GetHeight() && !drawn; ++y) {
        for (int x = 0; x < image.GetWidth() && !drawn; ++x) {
            drawn = studio::test::PixelAt(image, x, y) != studio::test::kViewBackground;
        }
    }
    EXPECT_TRUE(drawn);
    SaveFrame("tracker_body_default");
}

}  // namespace
