/*
 * Turns a list of nodes, their orientations and the chosen view into ordered transform steps,
 * without calling GL. PlaceNodes builds one list per drawn node, QuaternionRotation converts a
 * quaternion into the angle and axis a GL rotation takes, and the two correction functions choose
 * extra turns by device kind. Order within a list matters: replayed on a GL matrix, the last step
 * acts on the geometry first.
 */
#include "wx/controls/GlPlacement.h"

#include <algorithm>
#include <cmath>

#include "data/DeviceInfo.h"

namespace {

constexpr double kPlacementPi = 3.14159265358979323846;
// Ring radius of the Normal and Model views; stick length of the Arm view.
constexpr double kRingRadius = 2.0;
constexpr double kStickLength = 1.0;

bool Contains(const std::vector<unsigned>& list, unsigned key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

wxString GetTrackerViewName(TrackerViews_t view)
{
    static const wxString names[] = {"Normal", "Model", "AlongSide", "Arm", "Body"};
    // The names are indexed by the enum's value, so a number cast from outside 0 to 4 must not
    // reach the lookup.
    if (view < TRACKER_VIEW_NORMAL || view > TRACKER_VIEW_BODY) {
        return "Unknown";
    }
    return names[view];
}

int DeviceKindOf(const tavorin::DeviceInfo& info)
{
    if (info.IsZentaloMini()) {
        return 1;
    }
    if (info.IsZentaloV()) {
        return 2;
    }
    return info.hardwareID == 6 ? 0 : -1;
}

TransformStep TransformStep::Translate(double x, double y, double z)
{
    TransformStep step;
    step.kind = Kind::Translate;
    step.vector = {x, y, z};
    return step;
}

TransformStep TransformStep::RotateQuaternion(const tavorin::Quaternion& q)
{
    TransformStep step;
    step.kind = Kind::RotateQuaternion;
    step.quaternion = q;
    return step;
}

TransformStep TransformStep::RotateDegrees(double degrees, double x, double y, double z)
{
    TransformStep step;
    step.kind = Kind::RotateDegrees;
    step.degrees = degrees;
    step.vector = {x, y, z};
    return step;
}

AxisRotation QuaternionRotation(const tavorin::Quaternion& q)
{
    AxisRotation rotation;
    const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (length == 0.0 || !std::isfinite(length)) {
        return rotation;
    }
    // Normalised, so that acos and sqrt stay defined for rounding errors and
    // unnormalised input alike.
    const double w = std::clamp(q.w / length, -1.0, 1.0);
    double s = std::sqrt(1.0 - w * w);
    // s is the sine of half the angle; where it is 0 the vector part vanishes too, and dividing by
    // 1 avoids NaN.
    if (s == 0.0) {
        s = 1.0;
    }
    rotation.degrees = 2.0 * std::acos(w) * 180.0 / kPlacementPi;
    // Mapping (x, y, z) to (-x, z, y) is itself a rotation, so the sense of the turn is kept. For
    // w = x = 0.7071 the result is 90 degrees about (-1, 0, 0).
    rotation.axis = {-q.x / length / s, q.z / length / s, q.y / length / s};
    return rotation;
}

std::vector<NodePlacement> PlaceNodes(const PlacementInput& input)
{
    std::vector<NodePlacement> placements;
    if (input.view == TRACKER_VIEW_BODY) {
        return placements;
    }
    // Capped so that the unsigned subtraction below cannot wrap when hidden holds more keys than
    // order.
    const std::size_t hiddenCount = std::min(input.hidden.size(), input.order.size());
    const std::size_t visible = input.order.size() - hiddenCount;
    std::size_t start = 0;
    std::size_t covered = visible;
    bool single = visible == 1;
    if (input.selected != 0) {
        const auto found = std::find(input.order.begin(), input.order.end(), input.selected);
        if (found == input.order.end()) {
            return placements;
        }
        start = static_cast<std::size_t>(found - input.order.begin());
        covered = 1;
        single = true;
    }
    if (covered == 0) {
        return placements;
    }
    std::size_t slot = 0;
    std::size_t drawn = 0;
    // The Arm chain: absolute and relative orientations of the drawn nodes.
    std::vector<tavorin::Quaternion> absolute;
    std::vector<tavorin::Quaternion> relative;
    // slot counts places, including those of nodes without an orientation, while drawn counts the
    // nodes really placed. The ring uses slot, so its gaps stay; the row and the arm use drawn, so
    // they close up.
    for (std::size_t index = start; index < input.order.size() && slot < covered; ++index) {
        const unsigned key = input.order[index];
        if (input.selected != 0 && key != input.selected) {
            break;
        }
        if (Contains(input.hidden, key)) {
            continue;
        }
        // An unset function counts as no orientation, since calling an empty std::function throws.
        // The quaternion is copied into the steps before the next key is asked for.
        const tavorin::Quaternion* orientation = input.orientation ? input.orientation(key) : nullptr;
        if (orientation == nullptr) {
            ++slot;  // its place stays empty
            continue;
        }
        const tavorin::Quaternion& q = *orientation;
        NodePlacement placement;
        placement.key = key;
        switch (input.view) {
        case TRACKER_VIEW_NORMAL:
        case TRACKER_VIEW_MODEL:
            if (!single) {
                // Places run clockwise from the top: with 4 visible nodes, slots 0 to 3 lie at (0,
                // 2), (2, 0), (0, -2) and (-2, 0), up to float rounding.
                const float angle = static_cast<float>(kPlacementPi / 2.0 - 2.0 * kPlacementPi * static_cast<double>(slot) /
                                                                       static_cast<double>(visible));
                placement.steps.push_back(
                    TransformStep::Translate(kRingRadius * std::cos(angle), kRingRadius * std::sin(angle), 0.0));
            }
            placement.steps.push_back(TransformStep::RotateQuaternion(q));
            break;
        case TRACKER_VIEW_ALONGSIDE:
            // Placed by the count of all visible nodes, also when one is selected.
            placement.steps.push_back(TransformStep::Translate(
                static_cast<double>(drawn) - static_cast<double>(visible) * 0.5 + 0.5, 0.0, 0.0));
            placement.steps.push_back(TransformStep::RotateQuaternion(q));
            break;
        case TRACKER_VIEW_ARM:
            // Each turn is stored relative to the node drawn before, so the turns along the chain
            // multiply up to the node's absolute orientation. The third node gets turn 0, stick,
            // turn 1, stick, turn 2. Both vectors hold one entry per drawn node, so drawn can
            // index them.
            absolute.push_back(q);
            relative.push_back(drawn == 0
                                   ? q
                                   : tavorin::Quaternion::multiply(tavorin::Quaternion::inverse(absolute[drawn - 1]), q));
            for (std::size_t link = 0; link < drawn; ++link) {
                placement.steps.push_back(TransformStep::RotateQuaternion(relative[link]));
                placement.steps.push_back(TransformStep::Translate(-kStickLength, 0.0, 0.0));
            }
            placement.steps.push_back(TransformStep::RotateQuaternion(relative[drawn]));
            break;
        case TRACKER_VIEW_BODY:
            break;
        }
        ++drawn;
        ++slot;
        placements.push_back(std::move(placement));
    }
    return placements;
}

TransformSteps ModelCorrectionSteps(int deviceKind, int model, bool modelActive)
{
    if (deviceKind == 0) {
        if (modelActive) {
            return {};
        }
        return {TransformStep::RotateDegrees(-90.0, 1.0, 0.0, 0.0)};
    }
    // Kinds 1, 2 and -1 share this path. Without a model, the X turn listed last acts first and
    // takes +Y to +Z, then the Y turn takes +Z to -X.
    if (modelActive) {
        if (model == MODEL_V) {
            return {TransformStep::RotateDegrees(-90.0, 1.0, 0.0, 0.0)};
        }
        return {};
    }
    // Turns the box's length axis (+Y) to -X.
    return {TransformStep::RotateDegrees(-90.0, 0.0, 1.0, 0.0), TransformStep::RotateDegrees(90.0, 1.0, 0.0, 0.0)};
}

TransformSteps LabelCorrectionSteps(int deviceKind, int model, bool modelActive, TrackerViews_t view,
                                    unsigned scaleFactor)
{
    TransformSteps steps;
    if (!modelActive) {
        if (deviceKind == 0) {
            steps.push_back(TransformStep::RotateDegrees(90.0, 1.0, 0.0, 0.0));
        } else {
            // The inverse of the two box turns: opposite angles in reverse order.
            steps.push_back(TransformStep::RotateDegrees(-90.0, 1.0, 0.0, 0.0));
            steps.push_back(TransformStep::RotateDegrees(90.0, 0.0, 1.0, 0.0));
        }
    } else if (model == MODEL_V) {
        steps.push_back(TransformStep::RotateDegrees(90.0, 1.0, 0.0, 0.0));
    }
    switch (view) {
    case TRACKER_VIEW_NORMAL:
        steps.push_back(TransformStep::Translate(-1.6, -0.1, 0.0));
        break;
    case TRACKER_VIEW_MODEL:
        // The label moves out with the scale: a factor of 75 puts it at x = -2, 150 at x = -3.
        steps.push_back(TransformStep::Translate(-(1.0 + static_cast<double>(scaleFactor) / 75.0), -0.1, 0.0));
        break;
    default:
        steps.push_back(TransformStep::Translate(-0.5, 0.5, 0.0));
        break;
    }
    return steps;
}
