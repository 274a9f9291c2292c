// Where the 3-D view puts its nodes, how it turns them and how it corrects
// models and labels, checked as the transform steps it replays on the GL
// matrix, without a context.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "wx/controls/GlPlacement.h"
#include "wx/support/NodeIdentity.h"

namespace {

using Kind = TransformStep::Kind;
// Tests placement as plain data: each function returns a list of transform steps, and the tests
// read kinds, numbers and order from it. Scene supplies the orientations and builds the input for
// PlaceNodes, which yields one entry for each node to draw. The Expect helpers check the kind of a
// step before its numbers. Model and label corrections are tested together, since a label has to
// take back the turn given to its model.
const double kGlPanePlacementHalf = std::sqrt(0.5);

// Holds the orientations that PlaceNodes looks up. The input keeps a pointer to this object and
// hands out pointers into the map, so the scene must outlive the input. A change to the map shows
// in the next placement.
struct Scene {
    std::map<unsigned, tavorin::Quaternion> oriented;

    // By default nothing is hidden, and a selection of 0 means that no node is selected.
    PlacementInput Input(TrackerViews_t view, std::vector<unsigned> order, std::vector<unsigned> hidden = {},
                         unsigned selected = 0)
    {
        PlacementInput input;
        input.view = view;
        input.order = std::move(order);
        input.hidden = std::move(hidden);
        input.selected = selected;
        // A null result marks a listed node that has no orientation yet, which is different from
        // one with the identity orientation.
        input.orientation = [this](unsigned key) -> const tavorin::Quaternion* {
            const auto found = oriented.find(key);
            return found == oriented.end() ? nullptr : &found->second;
        };
        return input;
    }
};

// The tolerance of 1e-6 allows expected values written with seven decimals. A failed ASSERT leaves
// only this helper, and the calling test goes on.
void ExpectTranslate(const TransformStep& step, double x, double y, double z)
{
    ASSERT_EQ(step.kind, Kind::Translate);
    EXPECT_NEAR(step.vector[0], x, 1e-6);
    EXPECT_NEAR(step.vector[1], y, 1e-6);
    EXPECT_NEAR(step.vector[2], z, 1e-6);
}

// Compares exactly, because the correction angles and axes are whole numbers passed through
// without arithmetic.
void ExpectRotateDegrees(const TransformStep& step, double degrees, double x, double y, double z)
{
    ASSERT_EQ(step.kind, Kind::RotateDegrees);
    EXPECT_EQ(step.degrees, degrees);
    EXPECT_EQ(step.vector, (std::array<double, 3>{x, y, z}));
}

// Compares part by part, so q and -q count as different although they describe the same turn.
void ExpectQuaternion(const TransformStep& step, const tavorin::Quaternion& q)
{
    ASSERT_EQ(step.kind, Kind::RotateQuaternion);
    EXPECT_NEAR(step.quaternion.w, q.w, 1e-12);
    EXPECT_NEAR(step.quaternion.x, q.x, 1e-12);
    EXPECT_NEAR(step.quaternion.y, q.y, 1e-12);
    EXPECT_NEAR(step.quaternion.z, q.z, 1e-12);
}

// The ring position of angle a (degrees) on radius 2.
void ExpectRingPlace(const NodePlacement& placement, unsigned key, double degrees)
{
    EXPECT_EQ(placement.key, key);
    // A ring place is a move followed by a turn; in the other order the turn would swing the node
    // off its place.
    ASSERT_EQ(placement.steps.size(), 2u);
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    ExpectTranslate(placement.steps[0], 2 * std::cos(radians), 2 * std::sin(radians), 0);
    EXPECT_EQ(placement.steps[1].kind, Kind::RotateQuaternion);
}

// Three nodes stand 360 / 3 = 120 degrees apart, starting at 90: 90, then -30, then -150. Falling
// angles run clockwise when y points up.
TEST(GlPanePlacement, RingStartsAtTheTopAndRunsClockwise)
{
    Scene scene;
    scene.oriented = {{1, {}}, {2, {}}, {3, {}}};
    const auto three = PlaceNodes(scene.Input(TRACKER_VIEW_NORMAL, {1, 2, 3}));
    ASSERT_EQ(three.size(), 3u);
    ExpectRingPlace(three[0], 1, 90);
    ExpectRingPlace(three[1], 2, -30);
    ExpectRingPlace(three[2], 3, -150);
    // The same place in plain numbers: 2 * cos(-30 degrees) = 1.7320508 and 2 * sin(-30 degrees) =
    // -1.
    ExpectTranslate(three[1].steps[0], 1.7320508, -1, 0);

    // The Model view uses the same ring.
    EXPECT_EQ(PlaceNodes(scene.Input(TRACKER_VIEW_MODEL, {1, 2, 3})).size(), 3u);

    const auto one = PlaceNodes(scene.Input(TRACKER_VIEW_NORMAL, {2}));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].steps.size(), 1u) << "a single node sits at the origin";
    EXPECT_EQ(one[0].steps[0].kind, Kind::RotateQuaternion);
}

// A hidden node takes no slot; a node without orientation keeps its slot empty.
TEST(GlPanePlacement, HiddenNodesCloseTheRingAndSilentNodesLeaveAGap)
{
    Scene scene;
    scene.oriented = {{1, {}}, {2, {}}, {3, {}}};
    // With node 2 hidden, two slots remain, 180 degrees apart, so node 3 moves from -150 to -90.
    const auto hidden = PlaceNodes(scene.Input(TRACKER_VIEW_NORMAL, {1, 2, 3}, {2}));
    ASSERT_EQ(hidden.size(), 2u);
    ExpectRingPlace(hidden[0], 1, 90);
    ExpectRingPlace(hidden[1], 3, -90);

    // Node 2 stays listed but loses its orientation. The ring still has three slots, so node 3
    // keeps -150 and nothing is placed at -30.
    scene.oriented.erase(2);
    const auto silent = PlaceNodes(scene.Input(TRACKER_VIEW_NORMAL, {1, 2, 3}));
    ASSERT_EQ(silent.size(), 2u);
    ExpectRingPlace(silent[0], 1, 90);
    ExpectRingPlace(silent[1], 3, -150);
}

TEST(GlPanePlacement, AlongSideRowAndTheSelectedNodeAtItsStart)
{
    Scene scene;
    scene.oriented = {{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    const auto row = PlaceNodes(scene.Input(TRACKER_VIEW_ALONGSIDE, {1, 2, 3, 4}));
    ASSERT_EQ(row.size(), 4u);
    // Places are 1 apart and centred on 0, so four nodes start at -(4 - 1) / 2 = -1.5.
    const double expected[] = {-1.5, -0.5, 0.5, 1.5};
    for (std::size_t i = 0; i < row.size(); ++i) {
        ExpectTranslate(row[i].steps[0], expected[i], 0, 0);
    }
    // The selected node is drawn alone and takes the first place, -1.5, neither its own place at
    // -0.5 nor the centre.
    const auto selected = PlaceNodes(scene.Input(TRACKER_VIEW_ALONGSIDE, {1, 2, 3, 4}, {}, 2));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].key, 2u);
    ExpectTranslate(selected[0].steps[0], -1.5, 0, 0);

    EXPECT_TRUE(PlaceNodes(scene.Input(TRACKER_VIEW_ALONGSIDE, {1, 2}, {}, 9)).empty()) << "selection not listed";
    EXPECT_TRUE(PlaceNodes(scene.Input(TRACKER_VIEW_BODY, {1, 2})).empty()) << "the Body view draws its figure";
}

// The steps of a later stick begin with those of the stick before, then move to its end and turn
// by the difference between the two orientations.
TEST(GlPanePlacement, ArmChainsEachStickToTheEndOfTheOneBefore)
{
    Scene scene;
    const tavorin::Quaternion q(kGlPanePlacementHalf, 0, kGlPanePlacementHalf, 0);
    scene.oriented = {{1, q}, {2, q}};
    const auto arm = PlaceNodes(scene.Input(TRACKER_VIEW_ARM, {1, 2}));
    ASSERT_EQ(arm.size(), 2u);
    ASSERT_EQ(arm[0].steps.size(), 1u);
    ExpectQuaternion(arm[0].steps[0], q);
    ASSERT_EQ(arm[1].steps.size(), 3u);
    ExpectQuaternion(arm[1].steps[0], q);
    // A stick is 1 long and runs along its own negative x axis, so this move follows the turn of
    // the first stick.
    ExpectTranslate(arm[1].steps[1], -1, 0, 0);
    // Both sticks have the orientation q, a 90-degree turn about y, so the difference is the
    // identity. Applying q again would turn the second stick by 180 degrees.
    ExpectQuaternion(arm[1].steps[2], tavorin::Quaternion());
}

// The sensor's axes map to the scene's as x to -x, y to z and z to y. The angle is twice the arc
// cosine of w: w = 0.5 gives 2 * 60 = 120 degrees, with the axis (-1, 1, 1) / sqrt(3).
TEST(GlPanePlacement, QuaternionTurnsAboutTheMappedAxis)
{
    const double third = 1.0 / std::sqrt(3.0);
    const struct {
        tavorin::Quaternion q;
        double degrees;
        std::array<double, 3> axis;  // empty: any
        bool anyAxis;
    } cases[] = {
        {{1, 0, 0, 0}, 0, {}, true},
        {{kGlPanePlacementHalf, kGlPanePlacementHalf, 0, 0}, 90, {-1, 0, 0}, false},
        {{kGlPanePlacementHalf, 0, 0, kGlPanePlacementHalf}, 90, {0, 1, 0}, false},
        {{kGlPanePlacementHalf, 0, kGlPanePlacementHalf, 0}, 90, {0, 0, 1}, false},
        {{0.5, 0.5, 0.5, 0.5}, 120, {-third, third, third}, false},
        // Not of unit length: normalised first instead of giving NaN.
        {{2, 0, 0, 0}, 0, {}, true},
        {{0, 0, 0, 0}, 0, {}, true},
        {{0, 0, 0, 2}, 180, {0, 1, 0}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.q.w << " " << test.q.x << " " << test.q.y << " " << test.q.z);
        const AxisRotation rotation = QuaternionRotation(test.q);
        EXPECT_NEAR(rotation.degrees, test.degrees, 1e-9);
        // With an angle of 0 the axis has no effect, so its direction is left open.
        if (!test.anyAxis) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(rotation.axis[i], test.axis[i], 1e-9) << i;
            }
        }
        // Checked for the open axes too: a NaN in the axis would spoil the matrix even at 0
        // degrees.
        for (const double component : rotation.axis) {
            EXPECT_TRUE(std::isfinite(component));
        }
    }
}

// The arguments are the device kind, the model in the slot and whether that model is active.
// Without an active model the kind alone picks the turns for the box.
TEST(GlPanePlacement, ModelCorrectionByDeviceKindAndActiveModel)
{
    const auto kind0 = ModelCorrectionSteps(0, -1, false);
    ASSERT_EQ(kind0.size(), 1u);
    ExpectRotateDegrees(kind0[0], -90, 1, 0, 0);

    // The order matters, since turns about y and x do not commute: y comes first, then x.
    const auto box = ModelCorrectionSteps(-1, -1, false);
    ASSERT_EQ(box.size(), 2u);
    ExpectRotateDegrees(box[0], -90, 0, 1, 0);
    ExpectRotateDegrees(box[1], 90, 1, 0, 0);

    const auto vModel = ModelCorrectionSteps(2, MODEL_V, true);
    ASSERT_EQ(vModel.size(), 1u);
    ExpectRotateDegrees(vModel[0], -90, 1, 0, 0);

    // Neither model needs a turn. The second case has kind 0, which gets -90 degrees about x as a
    // box, so an active user model overrides the kind.
    EXPECT_TRUE(ModelCorrectionSteps(1, MODEL_MINI, true).empty());
    EXPECT_TRUE(ModelCorrectionSteps(0, MODEL_USER, true).empty());
}

// Each label correction first undoes its model correction: the rotations of
// both, applied in turn, leave the frame as it was.
TEST(GlPanePlacement, LabelCorrectionUndoesTheModelCorrectionThenMovesTheLabel)
{
    const struct {
        int kind;
        int model;
        bool active;
    } corrections[] = {{0, -1, false}, {-1, -1, false}, {1, -1, false}, {2, MODEL_V, true}, {1, MODEL_MINI, true},
                       {0, MODEL_USER, true}};
    for (const auto& test : corrections) {
        SCOPED_TRACE(::testing::Message() << "kind " << test.kind << " model " << test.model);
        const TransformSteps model = ModelCorrectionSteps(test.kind, test.model, test.active);
        const TransformSteps label =
            LabelCorrectionSteps(test.kind, test.model, test.active, TRACKER_VIEW_NORMAL, 1);
        // One undo for each model step, plus the final move.
        ASSERT_EQ(label.size(), model.size() + 1);
        for (std::size_t i = 0; i < model.size(); ++i) {
            // Undoing runs backwards. For the box of kind -1 the model turns -90 about y, then 90
            // about x, so the label turns -90 about x, then 90 about y.
            const TransformStep& undo = label[model.size() - 1 - i];
            ASSERT_EQ(undo.kind, Kind::RotateDegrees);
            EXPECT_EQ(undo.degrees, -model[i].degrees);
            EXPECT_EQ(undo.vector, model[i].vector);
        }
        ExpectTranslate(label.back(), -1.6, -0.1, 0);
    }
    // In the Model view the label moves out with the scale, x = -(1 + scale / 75): scale 1 gives
    // -1.0133 and scale 150 gives -3.
    const struct {
        TrackerViews_t view;
        unsigned scale;
        double x;
        double y;
    } moves[] = {{TRACKER_VIEW_NORMAL, 1, -1.6, -0.1},          {TRACKER_VIEW_MODEL, 1, -(1 + 1 / 75.0), -0.1},
                 {TRACKER_VIEW_MODEL, 150, -3, -0.1},           {TRACKER_VIEW_ALONGSIDE, 1, -0.5, 0.5},
                 {TRACKER_VIEW_ARM, 1, -0.5, 0.5},              {TRACKER_VIEW_BODY, 1, -0.5, 0.5}};
    for (const auto& test : moves) {
        // Only the last step is read, as the move always comes after the undoing turns.
        ExpectTranslate(LabelCorrectionSteps(1, MODEL_MINI, true, test.view, test.scale).back(), test.x, test.y, 0);
    }
}

TEST(GlPanePlacement, ViewNamesAndDeviceKinds)
{
    // The position in this list is the numeric value of the view, so a change in the enum's order
    // fails here. Value 5, the one after Body, gives "Unknown".
    const char* names[] = {"Normal", "Model", "AlongSide", "Arm", "Body", "Unknown"};
    for (int view = 0; view < 6; ++view) {
        EXPECT_EQ(GetTrackerViewName(static_cast<TrackerViews_t>(view)), names[view]);
    }
    // The boxes in the pixel tests rely on this mapping: hardware 5 gives kind -1 and hardware 6
    // gives kind 0.
    const struct {
        unsigned hardware;
        int kind;
    } kinds[] = {{11, 1}, {64, 2}, {6, 0}, {5, -1}};
    for (const auto& test : kinds) {
        EXPECT_EQ(DeviceKindOf(studio::test::Identity(3, test.hardware, 3)), test.kind) << test.hardware;
    }
}

}  // namespace
