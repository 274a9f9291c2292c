// The body figure's segments: which device node drives each of the 15
// boxes, how long, wide and deep each box is, and the fixed mounting offset
// applied to the node's orientation. The tables are process-wide: the
// preferences dialog writes them, every 3-D view reads them at each drawing
// pass, and they outlive any view.
#pragma once

#include <array>

#include <wx/string.h>

#include "dll/Quaternion.h"

enum BodySegments_t : unsigned {
    BODY_LOWER_SPINE = 0,
    BODY_UPPER_SPINE = 1,
    BODY_HEAD = 2,
    BODY_UPPER_RIGHT_ARM = 3,
    BODY_UPPER_LEFT_ARM = 4,
    BODY_UPPER_RIGHT_LEG = 5,
    BODY_UPPER_LEFT_LEG = 6,
    BODY_LOWER_RIGHT_ARM = 7,
    BODY_LOWER_LEFT_ARM = 8,
    BODY_LOWER_RIGHT_LEG = 9,
    BODY_LOWER_LEFT_LEG = 10,
    BODY_RIGHT_HAND = 11,
    BODY_LEFT_HAND = 12,
    BODY_RIGHT_FOOT = 13,
    BODY_LEFT_FOOT = 14,
};

constexpr unsigned kBodySegmentCount = 15;

class BodySegment {
public:
    // Copies the three floats at `size`: length, width, depth.
    BodySegment(unsigned nodeID, BodySegments_t segment, const float* size, tavorin::Quaternion offset);

    // The node number from the tables; with `defaults` the original sizes
    // and the identity offset, else the current ones. A segment above 14
    // logs and throws std::runtime_error, as do Set and GetNodeID.
    static BodySegment Get(BodySegments_t segment, const bool& defaults);
    static void Set(const BodySegment& s);
    static unsigned GetNodeID(BodySegments_t segment);
    // "Unknown body segment" above 14.
    static wxString GetSegmentName(BodySegments_t segment);

    unsigned nodeID;
    BodySegments_t segment;
    // Length, then width and depth as half extents.
    std::array<float, 3> size;
    tavorin::Quaternion offset;
};
