// The skeleton import from .bvh files written by other tools: the reader as a
// function, on hand-written fixtures and on generated files at its limits.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "wx/files/BVHFileReader.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/NumericLocale.h"

namespace {

using bvhimport::ReadSkeleton;
using bvhimport::ReadSkeletonFile;
using bvhimport::Skeleton;

std::string fixture(const std::string& name) { return studio::test::SourcePath("/tests/wx/files/data/" + name); }

// The order of the fields matters, since the tests fill this with plain brace lists: name, node
// ID, parent ID, child index, three offsets, three positions.
struct Expected {
    std::wstring name;
    std::uint32_t nodeID, parentID, childIndex;
    double offsetX, offsetY, offsetZ, posX, posY, posZ;
};

// Compares joint by joint in the reader's order. The size is asserted first, because the loop
// indexes both lists; a mismatch leaves this helper but not the calling test.
void expectJoints(const Skeleton& skeleton, const std::vector<Expected>& expected)
{
    ASSERT_EQ(skeleton.joints.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tavorin::BVHJoint& joint = skeleton.joints[i].joint;
        const Expected& want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(joint.name, want.name);
        EXPECT_EQ(joint.nodeID, want.nodeID);
        EXPECT_EQ(joint.parentID, want.parentID);
        EXPECT_EQ(joint.childIndex, want.childIndex);
        EXPECT_DOUBLE_EQ(joint.offsetX, want.offsetX);
        EXPECT_DOUBLE_EQ(joint.offsetY, want.offsetY);
        EXPECT_DOUBLE_EQ(joint.offsetZ, want.offsetZ);
        EXPECT_DOUBLE_EQ(joint.posX, want.posX);
        EXPECT_DOUBLE_EQ(joint.posY, want.posY);
        EXPECT_DOUBLE_EQ(joint.posZ, want.posZ);
    }
}

TEST(BVHImport, HipsAndChestGiveNestingOffsetsAndTheFirstFramesPosition)
{
    const Skeleton skeleton = ReadSkeletonFile(fixture("hips-chest.bvh"));
    // An End Site gets node ID 0 and the ID of its enclosing joint as parent. The position 1, 90,
    // 2 comes from the motion data and goes to the root alone; the other joints keep 0.
    expectJoints(skeleton, {{L"Hips", 1, 0, 0, 0, 0, 0, 1, 90, 2},
                            {L"Chest", 2, 1, 0, 0, 5.21, 0, 0, 0, 0},
                            {L"End Site", 0, 2, 0, 0, 10, 0, 0, 0, 0}});
    EXPECT_TRUE(skeleton.unhandledTokens.empty());
    EXPECT_FALSE(skeleton.refused);
}

TEST(BVHImport, NamesWithBlanksSiblingsOddEndSitesAndASecondRoot)
{
    const Skeleton skeleton = ReadSkeletonFile(fixture("legs-two-roots.bvh"));
    // IDs count up in reading order and skip End Sites, so RightLeg is 4 after LeftFoot with 3.
    // "End  Site" with two blanks is an ordinary joint and takes ID 5. The second root has parent
    // 0 and child index 1, because roots are numbered as siblings.
    expectJoints(skeleton, {{L"Hips", 1, 0, 0, 0, 0, 0, 0, 0, 0},
                            {L"Left Upper Leg", 2, 1, 0, 1, 0, 0, 0, 0, 0},
                            {L"LeftFoot", 3, 2, 0, 0, -1, 0, 0, 0, 0},
                            {L"End Site", 0, 3, 0, 0, -0.5, 0, 0, 0, 0},
                            {L"RightLeg", 4, 1, 1, -1, 0, 0, 0, 0, 0},
                            {L"End  Site", 5, 4, 0, 0, -1, 0, 0, 0, 0},
                            {L"Second", 6, 0, 1, 5, 0, 0, 0, 0, 0}});
    EXPECT_EQ(skeleton.unhandledTokens, std::vector<std::wstring>{L"joint"});
}

TEST(BVHImport, TabsSeparateNumbersAndCarriageReturnsAreTrimmed)
{
    const Skeleton skeleton = ReadSkeletonFile(fixture("tabs-crlf.bvh"));
    expectJoints(skeleton, {{L"A", 1, 0, 0, 1, 2, 3, 7, 8, 9}, {L"End Site", 0, 1, 0, 0, 4, 0, 0, 0, 0}});
    EXPECT_TRUE(skeleton.unhandledTokens.empty());
}

TEST(BVHImport, FilesWithoutJointsGiveNone)
{
    for (const char* name : {"empty.bvh", "no-hierarchy.bvh", "root-alone.bvh", "missing.bvh"}) {
        SCOPED_TRACE(name);
        const Skeleton skeleton = ReadSkeletonFile(fixture(name));
        EXPECT_TRUE(skeleton.joints.empty());
        // Having no joints and being refused are separate results: `refused` is kept for skeletons
        // past the limits.
        EXPECT_FALSE(skeleton.refused);
    }
}

TEST(BVHImport, OutsideNamesDecodeWithTheProgramsCharacterType)
{
    // The reader decodes the file's bytes with the current character type, so the non-ASCII name
    // needs a UTF-8 locale. The assertion below stops the test if that locale could not be set.
    const studio::test::ScopedLocale utf8(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(utf8.Active());
    const Skeleton skeleton = ReadSkeletonFile(fixture("outside-names.bvh"));
    const std::vector<std::wstring> names{L"Arm \"L\"", L"it's", L"back\\slash", L"x --nodeID=99", L"Brustk\u00f6rper"};
    // There is one entry more than there are names, and the loop leaves that last one alone. Each
    // named joint is nested in the one before it, so entry i has ID i + 1 and parent i.
    ASSERT_EQ(skeleton.joints.size(), names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(skeleton.joints[i].joint.name, names[i]);
        EXPECT_EQ(skeleton.joints[i].joint.nodeID, i + 1);
        EXPECT_EQ(skeleton.joints[i].joint.parentID, i);
    }
}

// Line-level cases the fixtures do not show.
TEST(BVHImport, LineCases)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> lines;
        std::vector<std::wstring> names;
        std::vector<std::wstring> unhandled;
    };
    // Each case gives the lines, the names that must come out and the tokens that must be
    // reported. In the brace case the closing line alone completes the joint "A {", although no
    // line holds just an opening brace.
    const std::vector<Case> cases{
        {"keywords are case-sensitive", {L"HIERARCHY", L"Root A", L"{", L"}"}, {}, {L"Root"}},
        {"a keyword alone is unhandled", {L"HIERARCHY", L"JOINT", L"End"}, {}, {L"JOINT", L"End"}},
        {"a brace on a keyword line is part of the name", {L"HIERARCHY", L"ROOT A {", L"}"}, {L"A {"}, {}},
        {"inner tabs of a name stay", {L"HIERARCHY", L"ROOT \tA\tB ", L"{", L"}"}, {L"A\tB"}, {}},
        {"End, tab, Site is an End Site line named so", {L"HIERARCHY", L"ROOT A", L"{", L"End\tSite", L"{", L"}", L"}"},
         {L"A", L"End\tSite"}, {}},
        {"lines before HIERARCHY are ignored", {L"ROOT A", L"{", L"}", L"HIERARCHY"}, {}, {}},
        {"lines after the first frame are never read",
         {L"HIERARCHY", L"ROOT A", L"{", L"}", L"MOTION", L"1 2 3", L"HIERARCHY", L"ROOT B", L"{", L"}"}, {L"A"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Skeleton skeleton = ReadSkeleton(c.lines);
        std::vector<std::wstring> names;
        for (const auto& read : skeleton.joints) {
            names.push_back(read.joint.name);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(skeleton.unhandledTokens, c.unhandled);
    }
}

TEST(BVHImport, UnparsableNumbersLeaveZero)
{
    // Each number must parse as a whole: "3x" gives 0 and not 3, while the 1 before it is kept.
    // The motion lines of this file leave the position at 0 too.
    const Skeleton skeleton = ReadSkeleton({L"HIERARCHY", L"ROOT A", L"{", L"OFFSET 1 y 3x", L"}", L"MOTION",
                                            L"Frames: 1", L"FrameTime: 1", L"4 z"});
    expectJoints(skeleton, {{L"A", 1, 0, 0, 1, 0, 0, 0, 0, 0}});
    // A bad value does not spoil its neighbours: "q 5 6" leaves X at 0 and still sets Y to 5 and Z
    // to 6.
    const Skeleton partial = ReadSkeleton({L"HIERARCHY", L"ROOT A", L"{", L"}", L"MOTION", L"q 5 6"});
    expectJoints(partial, {{L"A", 1, 0, 0, 0, 0, 0, 0, 5, 6}});
}

// Gives a root with that many children beside each other and no End Sites, so children + 1 joints
// in all: siblings(2) yields R, J0 and J1.
std::vector<std::wstring> siblings(std::size_t children)
{
    std::vector<std::wstring> lines{L"HIERARCHY", L"ROOT R", L"{", L"OFFSET 0 0 0"};
    for (std::size_t i = 0; i < children; ++i) {
        lines.insert(lines.end(), {L"JOINT J" + std::to_wstring(i), L"{", L"OFFSET 1 0 0", L"}"});
    }
    lines.push_back(L"}");
    return lines;
}

// Gives one branch that is `depth` levels deep. The root is level 1, the joints J2 up to J(depth -
// 1) follow and the End Site is the last level: chain(4) yields R, J2, J3 and End Site, which is
// four joints.
std::vector<std::wstring> chain(int depth)
{
    std::vector<std::wstring> lines{L"HIERARCHY", L"ROOT R", L"{"};
    for (int level = 2; level < depth; ++level) {
        lines.insert(lines.end(), {L"JOINT J" + std::to_wstring(level), L"{", L"OFFSET 0 1 0"});
    }
    lines.insert(lines.end(), {L"End Site", L"{", L"OFFSET 0 1 0"});
    // Each level was opened once, the root and the End Site included, so `depth` closing braces
    // balance the text.
    lines.insert(lines.end(), depth, L"}");
    return lines;
}

TEST(BVHImport, TenThousandJointsAreReadAndOneMoreIsRefused)
{
    // The root counts towards the limit, so one child less than MaxJoints fills it exactly. Child
    // indexes start at 0, which makes the last one MaxJoints - 2.
    const Skeleton full = ReadSkeleton(siblings(bvhimport::MaxJoints - 1));
    ASSERT_EQ(full.joints.size(), bvhimport::MaxJoints);
    EXPECT_FALSE(full.refused);
    EXPECT_EQ(full.joints.back().joint.childIndex, bvhimport::MaxJoints - 2);
    EXPECT_EQ(full.joints.back().joint.parentID, 1u);

    const Skeleton over = ReadSkeleton(siblings(bvhimport::MaxJoints));
    EXPECT_TRUE(over.refused);
}

TEST(BVHImport, ABraceDepthOf256IsReadAndOneMoreIsRefused)
{
    const Skeleton deepest = ReadSkeleton(chain(bvhimport::MaxDepth));
    EXPECT_FALSE(deepest.refused);
    ASSERT_EQ(deepest.joints.size(), static_cast<std::size_t>(bvhimport::MaxDepth));
    EXPECT_EQ(deepest.joints.back().depth, bvhimport::MaxDepth);
    // The End Site is at level 256 and takes no ID of its own, so its parent is J255, the joint
    // with ID 255.
    EXPECT_EQ(deepest.joints.back().joint.parentID, static_cast<std::uint32_t>(bvhimport::MaxDepth - 1));

    EXPECT_TRUE(ReadSkeleton(chain(bvhimport::MaxDepth + 1)).refused);
}

TEST(BVHImport, AnUndecodableByteEndsTheReadWithWhatWasClosed)
{
    const studio::test::ScopedLocale utf8(LC_CTYPE, "C.UTF-8");
    ASSERT_TRUE(utf8.Active());
    // The byte 0xff cannot occur in UTF-8, so decoding stops at the line of the second root. A was
    // closed before that point and is kept; B never gets that far.
    const Skeleton skeleton = bvhimport::ReadSkeletonBytes("HIERARCHY\nROOT A\n{\n}\nROOT B\xff\n{\n}\n");
    ASSERT_EQ(skeleton.joints.size(), 1u);
    EXPECT_EQ(skeleton.joints[0].joint.name, L"A");
}

} // namespace
