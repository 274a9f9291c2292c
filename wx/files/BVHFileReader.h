// The skeleton of a .bvh file made by another tool: joint names, nesting and
// offsets from its HIERARCHY, and the root's position from its first frame.
// Channels and motion data are not read. The file is outside input, so the
// reader is bounded in joints and nesting and stops at the first frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dll/LogSettings.h"

namespace bvhimport {

// Beyond these no real skeleton goes; the tree control and the editor's
// quadratic scans would freeze or crash on files that do.
constexpr std::size_t MaxJoints = 10000;
constexpr int MaxDepth = 256;

struct ReadJoint {
    // Brace depth at which the joint was closed: its nesting level + 1.
    int depth = 0;
    tavorin::BVHJoint joint;
};

struct Skeleton {
    // Every closed joint in file order.
    std::vector<ReadJoint> joints;
    // First tokens of hierarchy lines the reader does not know.
    std::vector<std::wstring> unhandledTokens;
    // True when the file went past MaxJoints or MaxDepth; reading stopped there.
    bool refused = false;
};

// Reads one line at a time; lines may keep their line ends.
class SkeletonReader {
public:
    // False once reading has ended (first motion data line, or a limit);
    // later lines are not looked at.
    bool ReadLine(std::wstring line);
    const Skeleton& Result() const { return m_skeleton; }
    Skeleton TakeResult() { return std::move(m_skeleton); }

private:
    enum class Section { None, Hierarchy, Motion };

    void ReadHierarchyLine(const std::vector<std::wstring>& tokens, const std::wstring& line);
    void ReadMotionLine(const std::vector<std::wstring>& tokens);
    void ClosePendingJoint();

    Section m_section = Section::None;
    int m_depth = 0;
    std::uint32_t m_nextNodeID = 1;
    tavorin::BVHJoint m_pending;
    Skeleton m_skeleton;
    bool m_done = false;
    // Indexes into the joints read: every joint closed at a depth, and the
    // last joint proper closed there.
    std::map<int, std::vector<std::size_t>> m_closedAtDepth;
    std::map<int, std::size_t> m_lastParentAtDepth;
};

// The reader over lines already in memory.
Skeleton ReadSkeleton(const std::vector<std::wstring>& lines);

// Reads the file, decoding it with the C library's current multibyte
// conversion (the program's LC_CTYPE). A file that cannot be opened reads as
// empty; an undecodable byte ends the read like a read error.
Skeleton ReadSkeletonFile(const std::string& path);

// The same decoding for bytes in memory, as the file reader applies it.
Skeleton ReadSkeletonBytes(const std::string& bytes);

} // namespace bvhimport
