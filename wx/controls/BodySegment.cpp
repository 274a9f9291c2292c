/*
 * Keeps the current node number, box size and offset of each body segment in one set of tables
 * shared by the whole program. The tables start from built-in defaults, Set overwrites the entries
 * of one segment, and Get hands out copies, so a BodySegment already fetched does not follow later
 * changes. The name lookup answers a bad segment number with a text, while the other static
 * functions throw.
 */
#include "wx/controls/BodySegment.h"

#include <stdexcept>

#include "dll/DebugLog.h"

namespace {

struct SegmentDefaults {
    const char* name;
    unsigned node;
    std::array<float, 3> size;
};

// Indexed by segment number, so the rows must keep the order of BodySegments_t. The node number
// does not follow from the segment number: the upper spine is segment 1 on node 7, the head
// segment 2 on node 2.
constexpr SegmentDefaults kDefaults[kBodySegmentCount] = {
    {"Lower spine", 1, {0.5f, 0.1f, 0.1f}},       {"Upper spine", 7, {0.4f, 0.1f, 0.1f}},
    {"Head", 2, {0.4f, 0.08f, 0.08f}},            {"Upper right arm", 3, {0.5f, 0.04f, 0.04f}},
    {"Upper left arm", 4, {0.5f, 0.04f, 0.04f}},  {"Upper right leg", 5, {0.5f, 0.05f, 0.05f}},
    {"Upper left leg", 6, {0.5f, 0.05f, 0.05f}},  {"Lower right arm", 8, {0.4f, 0.03f, 0.03f}},
    {"Lower left arm", 9, {0.4f, 0.03f, 0.03f}},  {"Lower right leg", 10, {0.4f, 0.04f, 0.04f}},
    {"Lower left leg", 11, {0.4f, 0.04f, 0.04f}}, {"Right hand", 12, {0.2f, 0.04f, 0.04f}},
    {"Left hand", 13, {0.2f, 0.04f, 0.04f}},      {"Right foot", 14, {0.2f, 0.05f, 0.05f}},
    {"Left foot", 15, {0.2f, 0.05f, 0.05f}},
};

struct SegmentTables {
    std::array<unsigned, kBodySegmentCount> segmentNodes{};
    std::array<std::array<float, 3>, kBodySegmentCount> segmentSizes{};
    std::array<tavorin::Quaternion, kBodySegmentCount> offsetNodes{};

    // Copies nodes and sizes; the offsets stay default-constructed, the same value Get returns
    // when asked for defaults.
    SegmentTables()
    {
        for (unsigned segment = 0; segment < kBodySegmentCount; ++segment) {
            segmentNodes[segment] = kDefaults[segment].node;
            segmentSizes[segment] = kDefaults[segment].size;
        }
    }
};

// Built on first use, kept until the program ends.
SegmentTables& Tables()
{
    static SegmentTables tables;
    return tables;
}

// The enum is unsigned, so an upper bound is enough: 14 passes, 15 throws.
void CheckRange(BodySegments_t segment)
{
    if (segment >= kBodySegmentCount) {
        TAVORIN_LOG(0, L"Body segment=" << static_cast<unsigned>(segment) << L", out of range");
        throw std::runtime_error("Body segment out of range");
    }
}

}  // namespace

// Reads size[0] to size[2] unchecked, so the pointer must lead to at least three floats.
BodySegment::BodySegment(unsigned nodeID, BodySegments_t segment, const float* size, tavorin::Quaternion offset)
    : nodeID(nodeID), segment(segment), size{size[0], size[1], size[2]}, offset(offset)
{
}

BodySegment BodySegment::Get(BodySegments_t segment, const bool& defaults)
{
    CheckRange(segment);
    const SegmentTables& tables = Tables();
    if (defaults) {
        return BodySegment(tables.segmentNodes[segment], segment, kDefaults[segment].size.data(),
                           tavorin::Quaternion());
    }
    return BodySegment(tables.segmentNodes[segment], segment, tables.segmentSizes[segment].data(),
                       tables.offsetNodes[segment]);
}

void BodySegment::Set(const BodySegment& s)
{
    // Checked before the first write, so a bad segment number leaves all three tables unchanged.
    CheckRange(s.segment);
    SegmentTables& tables = Tables();
    tables.segmentNodes[s.segment] = s.nodeID;
    tables.segmentSizes[s.segment] = s.size;
    tables.offsetNodes[s.segment] = s.offset;
}

unsigned BodySegment::GetNodeID(BodySegments_t segment)
{
    CheckRange(segment);
    return Tables().segmentNodes[segment];
}

wxString BodySegment::GetSegmentName(BodySegments_t segment)
{
    if (segment >= kBodySegmentCount) {
        return "Unknown body segment";
    }
    return kDefaults[segment].name;
}
