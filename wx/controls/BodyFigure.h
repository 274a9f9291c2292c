// How the Body view assembles its human figure from the segment tables:
// every segment's absolute and relative orientation and the transform steps
// that place its box, as plain data. Tested without a GL context.
#pragma once

#include <array>
#include <vector>

#include "dll/Quaternion.h"
#include "wx/controls/BodySegment.h"
#include "wx/controls/GlPlacement.h"

struct SegmentPlacement {
    BodySegments_t segment = BODY_LOWER_SPINE;
    // The draw record driving the segment; filled in by the view.
    unsigned key = 0;
    // A_i and R_i of the drawing pass.
    tavorin::Quaternion absolute;
    tavorin::Quaternion relative;
    TransformSteps steps;
};

// The parent of a segment; the lower spine is its own root (returns 0).
BodySegments_t BodySegmentParent(BodySegments_t segment);

// The 15 segments in number order. `nodeOrientations[i]` is the orientation
// of the node driving segment i, or null when that node sent none.
std::vector<SegmentPlacement> PlaceBodySegments(
    const std::array<const tavorin::Quaternion*, kBodySegmentCount>& nodeOrientations);
