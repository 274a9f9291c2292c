// The 3-D view's drawing rules as plain data: where each node goes in each
// view, how a quaternion becomes a GL rotation, and the corrections for
// models and labels, as lists of transform steps that the view replays on
// the GL matrix. Tested without a GL context.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "dll/Quaternion.h"

namespace tavorin {
class DeviceInfo;
}  // namespace tavorin

enum TrackerViews_t : int {
    TRACKER_VIEW_NORMAL = 0,
    TRACKER_VIEW_MODEL = 1,
    TRACKER_VIEW_ALONGSIDE = 2,
    TRACKER_VIEW_ARM = 3,
    TRACKER_VIEW_BODY = 4,
};

// Model slots; MODEL_ANY stands for any slot where a slot is tested.
enum ModelType : int {
    MODEL_MINI = 0,
    MODEL_V = 1,
    MODEL_USER = 2,
    MODEL_ANY = 3,
};

// "Normal", "Model", "AlongSide", "Arm", "Body"; "Unknown" above 4.
wxString GetTrackerViewName(TrackerViews_t view);

// 1 mini family, 2 V family, 0 hardware type 6, -1 anything else.
int DeviceKindOf(const tavorin::DeviceInfo& info);

struct TransformStep {
    enum class Kind { Translate, RotateQuaternion, RotateDegrees };
    Kind kind = Kind::Translate;
    // The translation, or the rotation's axis.
    std::array<double, 3> vector{0.0, 0.0, 0.0};
    double degrees = 0.0;
    tavorin::Quaternion quaternion;

    static TransformStep Translate(double x, double y, double z);
    static TransformStep RotateQuaternion(const tavorin::Quaternion& q);
    static TransformStep RotateDegrees(double degrees, double x, double y, double z);
};
using TransformSteps = std::vector<TransformStep>;

// A GL rotation: angle in degrees about an axis.
struct AxisRotation {
    double degrees = 0.0;
    std::array<double, 3> axis{0.0, 0.0, 1.0};
};
// The rotation that turns a node by its orientation: the quaternion is
// normalised first (a zero one gives no turn); sensor x maps to the view's
// -X, y to Z and z to Y.
AxisRotation QuaternionRotation(const tavorin::Quaternion& q);

// One node of a drawing pass: its key and the steps that place it.
struct NodePlacement {
    unsigned key = 0;
    TransformSteps steps;
};

struct PlacementInput {
    TrackerViews_t view = TRACKER_VIEW_NORMAL;
    std::vector<unsigned> order;
    std::vector<unsigned> hidden;
    unsigned selected = 0;
    // The node's orientation, or null when it has none yet; called once for
    // each key the pass reaches that is not hidden.
    std::function<const tavorin::Quaternion*(unsigned key)> orientation;
};

// The nodes a drawing pass draws, in order, with their placements (the
// Body view has its own figure and gets none here).
std::vector<NodePlacement> PlaceNodes(const PlacementInput& input);

// Turns a box's length axis or a device model into the view's frame.
TransformSteps ModelCorrectionSteps(int deviceKind, int model, bool modelActive);
// Undoes the model correction, then moves the label beside the node.
TransformSteps LabelCorrectionSteps(int deviceKind, int model, bool modelActive, TrackerViews_t view,
                                    unsigned scaleFactor);
