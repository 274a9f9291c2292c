/*
 * Turns sensor orientations into one placement per body segment. PlaceBodySegments goes through
 * the segments in number order, takes each absolute orientation from the segment's node or from an
 * earlier segment, derives the relative one from the parent, and records the rotate and translate
 * steps that lead from the lower spine out to the segment. Later passes read the placements and
 * joints of earlier ones, so the tables and the loop order depend on each other.
 */
#include "wx/controls/BodyFigure.h"

#include <cmath>

namespace {

// Apart from the lower spine, which names itself, a parent has a lower number than its child, so
// its placement and joint are filled before the child reads them.
constexpr BodySegments_t kParents[kBodySegmentCount] = {
    BODY_LOWER_SPINE,     BODY_LOWER_SPINE,     BODY_UPPER_SPINE,     BODY_UPPER_SPINE,     BODY_UPPER_SPINE,
    BODY_LOWER_SPINE,     BODY_LOWER_SPINE,     BODY_UPPER_RIGHT_ARM, BODY_UPPER_LEFT_ARM,  BODY_UPPER_RIGHT_LEG,
    BODY_UPPER_LEFT_LEG,  BODY_LOWER_RIGHT_ARM, BODY_LOWER_LEFT_ARM,  BODY_LOWER_RIGHT_LEG, BODY_LOWER_LEFT_LEG,
};

// Whose absolute orientation a segment without a node orientation takes.
// Hands and feet follow the upper limb, not the lower one.
constexpr BodySegments_t kFallbacks[kBodySegmentCount] = {
    BODY_LOWER_SPINE,     BODY_LOWER_SPINE,     BODY_UPPER_SPINE,     BODY_UPPER_SPINE,     BODY_UPPER_SPINE,
    BODY_LOWER_SPINE,     BODY_LOWER_SPINE,     BODY_UPPER_RIGHT_ARM, BODY_UPPER_LEFT_ARM,  BODY_UPPER_RIGHT_LEG,
    BODY_UPPER_LEFT_LEG,  BODY_UPPER_RIGHT_ARM, BODY_UPPER_LEFT_ARM,  BODY_UPPER_RIGHT_LEG, BODY_UPPER_LEFT_LEG,
};

bool IsLeg(BodySegments_t segment)
{
    switch (segment) {
    case BODY_UPPER_RIGHT_LEG:
    case BODY_UPPER_LEFT_LEG:
    case BODY_LOWER_RIGHT_LEG:
    case BODY_LOWER_LEFT_LEG:
    case BODY_RIGHT_FOOT:
    case BODY_LEFT_FOOT:
        return true;
    default:
        return false;
    }
}

// A sensorless upper leg hangs half a turn about (1, 1, 0) from the lower
// spine. Normalised, so that the rotation and the inverse of the segments
// below stay defined.
tavorin::Quaternion LegTurn()
{
    const double half = std::sqrt(0.5);
    return tavorin::Quaternion(0.0, half, half, 0.0);
}

}  // namespace

BodySegments_t BodySegmentParent(BodySegments_t segment)
{
    return segment < kBodySegmentCount ? kParents[segment] : BODY_LOWER_SPINE;
}

std::vector<SegmentPlacement> PlaceBodySegments(
    const std::array<const tavorin::Quaternion*, kBodySegmentCount>& nodeOrientations)
{
    std::vector<SegmentPlacement> placements(kBodySegmentCount);
    std::array<double, kBodySegmentCount> joints{};
    for (unsigned index = 0; index < kBodySegmentCount; ++index) {
        const auto segment = static_cast<BodySegments_t>(index);
        const BodySegment entry = BodySegment::Get(segment, false);
        SegmentPlacement& placement = placements[index];
        placement.segment = segment;
        tavorin::Quaternion q = entry.offset;
        if (const tavorin::Quaternion* node = nodeOrientations[index]) {
            q = tavorin::Quaternion::multiply(*node, entry.offset);
        } else if (segment == BODY_UPPER_RIGHT_LEG || segment == BODY_UPPER_LEFT_LEG) {
            q = tavorin::Quaternion::multiply(placements[BODY_LOWER_SPINE].absolute, LegTurn());
        } else if (segment != BODY_LOWER_SPINE) {
            // The borrowed orientation already contains the other segment's offset, so this
            // segment's own offset is left out. A right hand without a node copies the upper right
            // arm even when the lower arm has a node.
            q = placements[kFallbacks[index]].absolute;
        }
        placement.absolute = q;
        if (segment == BODY_LOWER_SPINE) {
            placement.relative = q;
            // The lower spine counts with half its length, 0.25 for the default 0.5; the other
            // segments count with their full length.
            joints[index] = 0.5 * entry.size[0];
            placement.steps.push_back(TransformStep::RotateQuaternion(placement.relative));
            placement.steps.push_back(TransformStep::Translate(joints[index], 0.0, 0.0));
            continue;
        }
        const BodySegments_t parent = kParents[index];
        // Chosen so that the parent's absolute orientation times this one gives q back. An upper
        // leg without a node thus gets LegTurn() as its relative rotation.
        placement.relative =
            tavorin::Quaternion::multiply(tavorin::Quaternion::inverse(placements[parent].absolute), q);
        joints[index] = entry.size[0];
        // The ancestors from the lower spine down to the parent.
        std::vector<BodySegments_t> path;
        for (BodySegments_t step = parent;; step = kParents[step]) {
            path.insert(path.begin(), step);
            if (step == BODY_LOWER_SPINE) {
                break;
            }
        }
        // For a right foot with default sizes the steps are: rotate lower spine, move +0.25,
        // rotate upper leg, move -0.5, rotate lower leg, move -0.4, rotate foot. An arm or the
        // head leaves the lower spine with -0.25 instead.
        for (const BodySegments_t ancestor : path) {
            placement.steps.push_back(TransformStep::RotateQuaternion(placements[ancestor].relative));
            double along = -joints[ancestor];
            if (ancestor == BODY_LOWER_SPINE && IsLeg(segment)) {
                along = joints[ancestor];
            }
            placement.steps.push_back(TransformStep::Translate(along, 0.0, 0.0));
        }
        placement.steps.push_back(TransformStep::RotateQuaternion(placement.relative));
    }
    return placements;
}
