// The motion-capture export: the skeleton's hierarchy, the calibrated joint
// angles, gap filling, the final assembly through a temporary file, and the
// file as Blender's importer reads it.
#include "io/logger/BVHLogWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <cstring>
#include <cstdio>
#include <vector>

#include "ProgramRun.h"
#include "support/SourceNodeTable.h"
#include "WrittenText.h"
#include "support/LogCapture.h"
#include "io/CompressStream.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;
using test::TableNode;

// Feeds samples of a small skeleton to the motion-capture writer and reads back the file it
// leaves. During recording only motion lines go to the log file; closing the writer puts
// hierarchy, frame count and motion together in a temporary file, which then replaces the log
// file. Most tests therefore run the writer in an inner scope and read the file after it. The node
// table supplies the rate and the mapping from node number to node id, and must be set up before
// the writer gets samples.
const std::wstring kBVHLogWriterSource = L"bvh-writer-source";
// Node numbers differ from node ids, so that the writer must map them.
constexpr unsigned kRootNode = 11;
constexpr unsigned kChildNode = 12;
constexpr unsigned kThirdNode = 13;

// Puts a joint at child index 0 unless told otherwise. The index orders siblings, and the
// skeletons here use an empty name for an end site.
BVHJoint joint(const std::wstring& name, std::uint32_t nodeID, std::uint32_t parentID, std::uint32_t childIndex = 0)
{
    return BVHJoint(name, nodeID, parentID, childIndex);
}

// Root (node id 1, at 0, 0, 1), child (node id 2), an end site under the child.
std::vector<BVHJoint> twoJoints()
{
    BVHJoint root = joint(L"root", 1, 0);
    root.SetPosition(0, 0, 1);
    return {root, joint(L"child", 2, 1), joint(L"", 0, 2)};
}

// A sample with a valid time and orientation, identity by default. The time always advances 5 ms
// per counter, whatever rate the node table gives, so tests with nodes at 100 Hz show that frame
// time and calibration length follow the table.
Sample frame(std::uint32_t counter, const Quaternion& orientation = Quaternion())
{
    Sample sample;
    sample.timestampValid = true;
    sample.timestamp = counter * 0.005;
    sample.sampleNr = counter;
    sample.orientationValid = true;
    sample.orientation = orientation;
    return sample;
}

// A unit quaternion holds half the angle, hence 360 and not 180 in the division: 90 degrees gives
// cos and sin of 45 degrees, about 0.707 each.
Quaternion aboutZ(double degrees)
{
    const double half = degrees * M_PI / 360.0;
    return Quaternion(std::cos(half), 0, 0, std::sin(half));
}

// Reads blank-separated numbers and stops at the first text that is not one, so callers also check
// how many came back.
std::vector<double> numbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> values;
    for (double value = 0; in >> value;) {
        values.push_back(value);
    }
    return values;
}

// The lines behind the frame time, which is the last header line. Without that line the result is
// empty, so a file without a header yields no motion.
std::vector<std::string> motionLines(const std::vector<std::string>& lines)
{
    const auto frameTime = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.rfind("Frame Time: ", 0) == 0; });
    return frameTime == lines.end() ? std::vector<std::string>() : std::vector<std::string>(frameTime + 1, lines.end());
}

class BVHWriterFile : public testing::Test {
protected:
    // Uses path as it is at the time of the call, so a test may change it first. The callback runs
    // after the default skeleton is set and can replace or move joints.
    LogWriterSettings Settings(const std::function<void(LogWriterBVHSettings&)>& configure = {}) const
    {
        LogWriterSettings settings = test::WriterSettingsFor(path);
        settings.bvhSettings.joints = twoJoints();
        // An empty std::function throws when called, and the default argument is empty.
        if (configure) {
            configure(settings.bvhSettings);
        }
        return settings;
    }
    std::vector<std::string> Lines() const { return test::SplitLines(test::FileText(path)); }

    test::TempDir dir;
    // Initialized from dir, so it has to be declared after it.
    fs::path path = dir.Path() / "run.bvh";
};

// One column style with the text expected for zero offsets and for the root position at the start
// of each motion line.
struct LayoutCase {
    std::string name;
    LogWriterBVHSettings::BVHAngleSeparator separator;
    std::string offset;
    std::string motionStart;
    // Characters of each of the six angles; 0: as wide as the number.
    std::size_t angleWidth;
};

class BVHWriterLayout : public BVHWriterFile, public testing::WithParamInterface<LayoutCase> {};

TEST_P(BVHWriterLayout, WritesHierarchyAndMotion)
{
    const LayoutCase& c = GetParam();
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}, {kChildNode, 2, false, 200}});
    {
        BVHLogWriter writer(Settings([&c](LogWriterBVHSettings& s) {
                                s.separator = c.separator;
                                // Without a calibration time the first frame is already recorded.
                                s.initialPositionTime = 0;
                            }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 30; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
            // The child turns one degree further per frame, so its numbers change in width: 9.000
            // is followed by 10.000.
            writer.ReceivedSample(kChildNode, frame(counter, aboutZ(counter)));
        }
    }
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> head = {
        "HIERARCHY",
        "ROOT root",
        "{",
        "  OFFSET" + c.offset,
        "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation",
        "  JOINT child",
        "  {",
        "    OFFSET" + c.offset,
        "    CHANNELS 3 Xrotation Zrotation Yrotation",
        "    End Site",
        "    {",
        "      OFFSET" + c.offset,
        "    }",
        "  }",
        "}",
        "MOTION",
        "Frames: 30",
        "Frame Time: 0.005",
    };
    // There are 18 header lines and 30 motion lines. Stopping on a wrong count keeps the iterator
    // range below inside the vector.
    ASSERT_EQ(lines.size(), head.size() + 30);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + head.size()), head);
    for (const std::string& line : motionLines(lines)) {
        EXPECT_EQ(line.rfind(c.motionStart, 0), 0u) << line;
        // In columns a line has 23 characters of position and six angles of 9, 77 in all. With
        // single blanks the width follows the numbers and is not checked.
        if (c.angleWidth != 0) {
            EXPECT_EQ(line.size(), c.motionStart.size() + 6 * c.angleWidth) << line;
        }
        // Three positions and three angles each for root and child; the end site has no channels.
        EXPECT_EQ(numbers(line).size(), 9u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, BVHWriterLayout,
                         testing::Values(LayoutCase{"SingleBlanks", LogWriterBVHSettings::SEPARATOR_BLANK,
                                                    " 0.000 0.000 0.000", "0.000 0.000 1.000", 0},
                                         LayoutCase{"NineCharacterColumns", LogWriterBVHSettings::SEPARATOR_ALIGNED,
                                                    "    0.000    0.000    0.000", "0.000    0.000    1.000", 9}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A value and the text expected for it alone; the test writes it three times.
struct TripletCase {
    double value;
    LogWriterBVHSettings::BVHAngleSeparator separator;
    std::string one;
};

class BVHTriplet : public testing::TestWithParam<TripletCase> {};

TEST_P(BVHTriplet, FormatsThreeDecimals)
{
    const TripletCase& c = GetParam();
    EXPECT_EQ(writeTriplet(c.value, c.value, c.value, c.separator), c.one + c.one + c.one);
}

// A column is nine characters wide, blank included. 123456.789 needs ten by itself and still gets
// a blank in front, so neighbours never run together. A separator outside the named values is
// written as columns.
INSTANTIATE_TEST_SUITE_P(Values, BVHTriplet,
                         testing::Values(TripletCase{1.5, LogWriterBVHSettings::SEPARATOR_BLANK, " 1.500"},
                                         TripletCase{1.5, LogWriterBVHSettings::SEPARATOR_ALIGNED, "    1.500"},
                                         TripletCase{-2, LogWriterBVHSettings::SEPARATOR_ALIGNED, "   -2.000"},
                                         TripletCase{-2, static_cast<LogWriterBVHSettings::BVHAngleSeparator>(7),
                                                     "   -2.000"},
                                         TripletCase{123456.789, LogWriterBVHSettings::SEPARATOR_ALIGNED,
                                                     " 123456.789"}));

// The joints are listed in the wrong order on purpose: child index 0 must come first in the file.
// At 100 Hz calibration takes 100 frames, so closing after 99 leaves a valid file with a full
// hierarchy and no motion.
TEST_F(BVHWriterFile, SiblingsInChildIndexOrderAndClosedBeforeCalibration)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 100}});
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) {
                                s.joints = {joint(L"root", 1, 0), joint(L"second", 3, 1, 1), joint(L"first", 2, 1, 0)};
                            }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 99; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
        }
        EXPECT_EQ(test::FileText(path), "") << "nothing before calibration";
    }
    const std::vector<std::string> lines = Lines();
    const auto first = std::find(lines.begin(), lines.end(), "  JOINT first");
    const auto second = std::find(lines.begin(), lines.end(), "  JOINT second");
    ASSERT_NE(first, lines.end());
    EXPECT_LT(first, second);
    // No frame was written, so the frame time, 1/100 from the node's rate, is the last line.
    const std::vector<std::string> tail = {"MOTION", "Frames: 0", "Frame Time: 0.01"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), tail);
}

// A skeleton in which no moving joint can be reached from a root.
struct NoJointCase {
    std::string name;
    std::vector<BVHJoint> joints;
};

class BVHWriterWithoutJoints : public BVHWriterFile, public testing::WithParamInterface<NoJointCase> {};

// A hierarchy without a moving joint would be a file of no motion: refused,
// with no file and one clear failure.
TEST_P(BVHWriterWithoutJoints, WritesNoFileAndSaysWhy)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 100}});
    test::LogCapture log(0);
    std::wstring failure;
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) {
                                s.joints = GetParam().joints;
                                s.initialPositionTime = 0;
                            }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 50; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
        }
        // Closing explicitly keeps the writer alive, so that its failure text can still be read.
        writer.Close();
        failure = writer.GetWriteFailure();
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(failure, L"Error: the BVH skeleton has no joints; no file was written.");
    const std::vector<std::string> texts = log.Texts();
    // The error is logged once, although 50 samples arrived and both Close and the destructor have
    // run.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Error: the BVH skeleton has no joints; no file was written."), 1);
}

// NoRoot has a named joint, but its parent 1 is not in the list and no entry has parent 0.
INSTANTIATE_TEST_SUITE_P(Skeletons, BVHWriterWithoutJoints,
                         testing::Values(NoJointCase{"Empty", {}},
                                         NoJointCase{"EndSiteAlone", {joint(L"", 0, 0)}},
                                         NoJointCase{"NoRoot", {joint(L"child", 2, 1), joint(L"", 0, 2)}}),
                         [](const testing::TestParamInfo<NoJointCase>& info) { return info.param.name; });

// Pushes what was written so far to the disk.
class FlushableWriter : public BVHLogWriter {
public:
    using BVHLogWriter::BVHLogWriter;
    // Takes the writer's own lock, since it touches the file list directly. at throws when no file
    // is open.
    void Flush()
    {
        const std::lock_guard<std::mutex> lock(filesMutex);
        files.at(0)->flush();
    }
};

TEST_F(BVHWriterFile, CalibratesAfterInitialPositionTimeAndHoldsTwentyFrames)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 100}, {kChildNode, 2, false, 100}});
    FlushableWriter writer(Settings(), kBVHLogWriterSource);
    for (std::uint32_t counter = 1; counter <= 100; ++counter) {
        writer.ReceivedSample(kRootNode, frame(counter));
        writer.ReceivedSample(kChildNode, frame(counter));
        // One frame before calibration ends the disk must still hold nothing, even after a flush.
        if (counter == 99) {
            writer.Flush();
            EXPECT_EQ(test::FileText(path), "");
        }
    }
    // Calibration ends with frame 100. The writer holds back the newest 20 frames, so 80 lines are
    // on disk.
    writer.Flush();
    EXPECT_EQ(Lines().size(), 80u) << "motion lines only while recording";
    // Closing writes the 20 held frames and puts the hierarchy in front, so all 100 frames appear,
    // those of the calibration window included.
    writer.Close();
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(motionLines(lines).size(), 100u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frames: 100"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frame Time: 0.01"), lines.end());
}

TEST_F(BVHWriterFile, FrameTimeKeepsTheRateToSevenDigits)
{
    // 1/120 has no finite decimal form and is written as 0.008333333; 1/400 is 0.0025 exactly.
    // With too few digits the first would play at a slightly different speed.
    for (const double rate : {120.0, 400.0}) {
        SCOPED_TRACE(rate);
        {
            test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, rate}});
            BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) { s.joints = {joint(L"root", 1, 0)}; }),
                                kBVHLogWriterSource);
            // A single sample ends before calibration, so no motion follows and the frame time is
            // the file's last line.
            writer.ReceivedSample(kRootNode, frame(1));
        }
        const std::string last = Lines().back();
        ASSERT_EQ(last.rfind("Frame Time: ", 0), 0u) << last;
        const std::string written = last.substr(std::strlen("Frame Time: "));
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.7g", 1.0 / rate);
        EXPECT_EQ(written, expected);
        EXPECT_NEAR(1.0 / std::stod(written), rate, rate * 1e-7) << "plays at its own rate";
        // The second rate starts without the file of the first.
        fs::remove(path);
    }
}

TEST_F(BVHWriterFile, WideRootPositionKeepsItsBlankInAlignedColumns)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 100}, {kChildNode, 2, false, 100}});
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) {
                                s.separator = LogWriterBVHSettings::SEPARATOR_ALIGNED;
                                // -1000.000 fills all nine characters of a column, so the blank
                                // before it has to be added beyond the width.
                                s.joints[0].SetPosition(12345.678, -1000, 0);
                            }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 100; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
            writer.ReceivedSample(kChildNode, frame(counter));
        }
    }
    const std::vector<std::string> motion = motionLines(Lines());
    ASSERT_EQ(motion.size(), 100u);
    for (const std::string& line : motion) {
        // Blank-separated fields, each a whole number text.
        std::istringstream fields(line);
        std::vector<double> values;
        for (std::string field; fields >> field;) {
            std::size_t used = 0;
            values.push_back(std::stod(field, &used));
            // The number must use up the whole field. Had two run together, as in
            // 12345.678-1000.000, stod would stop at the second sign and used would be smaller
            // than the field.
            EXPECT_EQ(used, field.size()) << line;
        }
        ASSERT_EQ(values.size(), 9u) << line;
        EXPECT_EQ(values[0], 12345.678) << line;
        EXPECT_EQ(values[1], -1000) << line;
    }
}

// Counters 12 and 13 are missing and get copies of the line for 11. The jump from 14 to 214 is as
// long as one second of frames and stays open. The file then holds the lines for 10, 11, 11, 11,
// 14 and 214.
TEST_F(BVHWriterFile, FillsSmallGapsWithThePreviousLine)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}, {kChildNode, 2, false, 200}});
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) { s.initialPositionTime = 0; }), kBVHLogWriterSource);
        // A jump of the frame rate (200 counters) is not filled.
        for (const std::uint32_t counter : {10u, 11u, 14u, 214u}) {
            // The root's angle follows the counter, so each received frame gives a different line
            // and copies can be told apart.
            writer.ReceivedSample(kRootNode, frame(counter, aboutZ(counter)));
            writer.ReceivedSample(kChildNode, frame(counter));
        }
    }
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> motion = motionLines(lines);
    ASSERT_EQ(motion.size(), 6u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frames: 6"), lines.end());
    EXPECT_NE(motion[0], motion[1]);
    EXPECT_EQ(motion[2], motion[1]);
    EXPECT_EQ(motion[3], motion[1]);
    EXPECT_NE(motion[4], motion[1]);
    EXPECT_NE(motion[5], motion[4]);
}

// Angles are relative to the calibration window and to the parent joint;
// a joint whose node never has an orientation keeps the identity.
TEST_F(BVHWriterFile, AnglesRelativeToCalibrationAndParent)
{
    test::SourceNodeTable nodes(
        kBVHLogWriterSource, {{kRootNode, 1, false, 200}, {kChildNode, 2, false, 200}, {kThirdNode, 3, false, 200}});
    // A constant pose away from the identity: it has to vanish from the output, since angles count
    // from the calibration window.
    const Quaternion childPose = Quaternion::normalize(Quaternion(0.9, 0.3, -0.2, 0.1));
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) { s.joints.push_back(joint(L"third", 3, 1, 1)); }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 260; ++counter) {
            // At 200 Hz the window covers 200 frames; the root turns only after it.
            writer.ReceivedSample(kRootNode, frame(counter, counter <= 200 ? Quaternion() : aboutZ(90)));
            writer.ReceivedSample(kChildNode, frame(counter, childPose));
            Sample withoutOrientation = frame(counter);
            // The third node still sends a sample for each frame, so only its orientation is
            // absent, not its data.
            withoutOrientation.orientationValid = false;
            writer.ReceivedSample(kThirdNode, withoutOrientation);
        }
    }
    const std::vector<std::string> motion = motionLines(Lines());
    ASSERT_EQ(motion.size(), 260u);
    // Compares in order with half a unit of the third decimal as tolerance. The size check returns
    // from this lambda alone, and the test goes on.
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want, const std::string& line) {
        ASSERT_EQ(got.size(), want.size()) << line;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i], want[i], 0.0005) << line << " value " << i;
        }
    };
    // Position, root, child, third.
    near(numbers(motion[0]), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, motion[0]);
    near(numbers(motion[199]), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, motion[199]);
    // The root turned by 90 while child and third kept their orientation in space. Relative to
    // their parent they have therefore turned by -90.
    near(numbers(motion[259]), {0, 0, 1, 0, 0, 90, 0, 0, -90, 0, 0, -90}, motion[259]);
}

// A setting of rotationAngle with the root angles it must lead to.
struct TurnCase {
    std::string name;
    double rotationAngle;
    // The root's angles about X, Y and Z once its node turned 30 degrees about X.
    std::vector<double> rootAngles;
};

class BVHWriterTurn : public BVHWriterFile, public testing::WithParamInterface<TurnCase> {};

// The x component's sign flips, and rotationAngle turns every orientation
// about Z first: a turn about X then shows about Y.
TEST_P(BVHWriterTurn, OrientationsTurnedAboutZ)
{
    const TurnCase& c = GetParam();
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}});
    // cos and sin of 15 degrees, half of the 30 degree turn.
    const Quaternion turnedAboutX(std::cos(M_PI / 12), std::sin(M_PI / 12), 0, 0);
    {
        BVHLogWriter writer(Settings([&c](LogWriterBVHSettings& s) { s.rotationAngle = c.rotationAngle; }), kBVHLogWriterSource);
        // The first 200 frames calibrate with the identity, and the last ten carry the turn.
        for (std::uint32_t counter = 1; counter <= 210; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter, counter <= 200 ? Quaternion() : turnedAboutX));
        }
    }
    const std::vector<std::string> motion = motionLines(Lines());
    ASSERT_EQ(motion.size(), 210u);
    const std::vector<double> last = numbers(motion.back());
    // The child's node is not in the table and sends nothing, but its three angles are still
    // written.
    ASSERT_EQ(last.size(), 9u);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The first three values are the position, so the root's angles start at index 3. In the
        // first frame they are zero, because it lies in the calibration window.
        EXPECT_NEAR(numbers(motion.front())[3 + axis], 0, 0.0005);
        EXPECT_NEAR(last[3 + axis], c.rootAngles[axis], 0.0005) << motion.back();
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, BVHWriterTurn,
                         testing::Values(TurnCase{"None", 0, {-30, 0, 0}}, TurnCase{"Quarter", 90, {0, 30, 0}}),
                         [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST_F(BVHWriterFile, CompressedFileThroughNextFreeTemporaryName)
{
    // Set before Settings is called, which takes the path over; the .gz ending makes the writer
    // compress.
    path = dir.Path() / "run.bvh.gz";
    const fs::path takenTemporary = dir.Path() / "run.bvh.gz.temp";
    // The temporary stream object closes at the end of this statement, so the file is complete
    // before the writer looks for a free name.
    std::ofstream(takenTemporary) << "keep me";
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}, {kChildNode, 2, false, 200}});
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) { s.initialPositionTime = 0; }), kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 25; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
            writer.ReceivedSample(kChildNode, frame(counter));
        }
    }
    EXPECT_EQ(test::FileText(takenTemporary), "keep me");
    // The next name in line must not be left behind once the final file is in place.
    EXPECT_FALSE(fs::exists(dir.Path() / "run.bvh.gz.temp1"));
    const std::string bytes = test::FileText(path);
    ASSERT_GE(bytes.size(), 2u);
    // Gzip data begins with these two bytes. The separate gzip program then shows that the stream
    // is complete, not just its start.
    EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    const test::ProgramResult inflated = test::RunProgram({"gzip", "-dc", path.string()});
    ASSERT_EQ(inflated.exitCode, 0);
    const std::vector<std::string> lines = test::SplitLines(inflated.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "HIERARCHY");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frames: 25"), lines.end());
    EXPECT_EQ(motionLines(lines).size(), 25u);
}

TEST_F(BVHWriterFile, JointListWithCycleEndsAtTheCycle)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}});
    test::LogCapture log(0);
    {
        BVHLogWriter writer(Settings([](LogWriterBVHSettings& s) {
                                // Joint 2 appears again below joint 3, so following the children
                                // would go 2, 3, 2, 3 without end.
                                s.joints = {joint(L"root", 1, 0), joint(L"child", 2, 1), joint(L"grandchild", 3, 2),
                                            joint(L"loop", 2, 3)};
                            }),
                            kBVHLogWriterSource);
        writer.ReceivedSample(kRootNode, frame(1));
    }
    std::size_t faults = 0;
    for (const std::string& text : log.Texts()) {
        faults += text.find("not a tree") != std::string::npos ? 1 : 0;
    }
    // The cycle is reported once, and the file is still written up to it.
    EXPECT_EQ(faults, 1u);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    JOINT grandchild"), lines.end());
    // Indentation grows by two blanks per level, so the repeated joint would stand at six.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "      JOINT loop"), lines.end());
    EXPECT_EQ(lines.back(), "Frame Time: 0.005");
}

// Lets everything succeed up to the last step, where the temporary file should take the place of
// the log file.
class FailingRename : public BVHLogWriter {
public:
    using BVHLogWriter::BVHLogWriter;
    // The close has to happen here: once the base destructor runs, the object is no longer a
    // FailingRename and the call would reach the base ReplaceFile.
    ~FailingRename() override { Close(); }

protected:
    std::wstring ReplaceFile(const std::wstring&, const std::wstring&) override { return L"injected failure"; }
};

// When the replacement fails, no data may be lost: the temporary file keeps the assembled result
// and the log file its raw motion lines.
TEST_F(BVHWriterFile, FailedRenameKeepsTheCompleteTemporaryFile)
{
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, 200}, {kChildNode, 2, false, 200}});
    test::LogCapture log(0);
    {
        FailingRename writer(Settings([](LogWriterBVHSettings& s) { s.initialPositionTime = 0; }), kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 5; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter));
            writer.ReceivedSample(kChildNode, frame(counter));
        }
    }
    const fs::path temporary = dir.Path() / "run.bvh.temp";
    const std::vector<std::string> complete = test::SplitLines(test::FileText(temporary));
    ASSERT_FALSE(complete.empty());
    EXPECT_EQ(complete.front(), "HIERARCHY");
    EXPECT_EQ(motionLines(complete).size(), 5u);
    // Five lines without a header, just as they were recorded.
    EXPECT_EQ(Lines().size(), 5u) << "the log file keeps the motion lines";
    std::size_t reported = 0;
    // Counts the log lines that name both files, so the user can find the complete one.
    for (const std::string& text : log.Texts()) {
        reported += text.find(path.string()) != std::string::npos &&
                            text.find(temporary.string()) != std::string::npos
                        ? 1
                        : 0;
    }
    EXPECT_EQ(reported, 1u);
}

// A column style paired with a rate, so that two imports cover both styles and two frame times.
struct BlenderCase {
    std::string name;
    LogWriterBVHSettings::BVHAngleSeparator separator;
    double rate;
};

class BVHWriterBlender : public BVHWriterFile, public testing::WithParamInterface<BlenderCase> {};

TEST_P(BVHWriterBlender, ImportsBonesFramesAndRate)
{
    // Blender is an optional tool; where it cannot be run the test is skipped and does not fail.
    if (test::RunProgram({"blender", "--version"}).exitCode != 0) {
        GTEST_SKIP() << "blender is not installed (scripts/install-deps.sh installs it)";
    }
    const BlenderCase& c = GetParam();
    test::SourceNodeTable nodes(kBVHLogWriterSource, {{kRootNode, 1, false, c.rate}, {kChildNode, 2, false, c.rate}});
    {
        BVHLogWriter writer(Settings([&c](LogWriterBVHSettings& s) {
                                s.separator = c.separator;
                                s.initialPositionTime = 0;
                                // The child sits 0.5 from the root and the end site 0.25 beyond
                                // the child, which gives both bones a length.
                                s.joints[1].SetOffset(0, 0, 0.5);
                                s.joints[2].SetOffset(0, 0, 0.25);
                            }),
                            kBVHLogWriterSource);
        for (std::uint32_t counter = 1; counter <= 40; ++counter) {
            writer.ReceivedSample(kRootNode, frame(counter, aboutZ(counter)));
            writer.ReceivedSample(kChildNode, frame(counter, aboutZ(-counter)));
        }
    }
    // Blender runs without a window and with factory settings, so a user's configuration has no
    // influence. Arguments after the double dash are left to the script.
    const test::ProgramResult result =
        test::RunProgram({"blender", "-b", "--factory-startup", "--python",
                          TAVORIN_TESTS_DIR "/consumers/bvh_blender.py", "--", path.string()});
    ASSERT_EQ(result.exitCode, 0);
    nlohmann::json imported;
    for (const std::string& line : test::SplitLines(result.output)) {
        // Blender prints lines of its own, so the script's result is recognized by how its line
        // begins. Without such a line imported stays null and the whole output is shown.
        if (line.rfind("{\"result\"", 0) == 0) {
            imported = nlohmann::json::parse(line);
        }
    }
    ASSERT_FALSE(imported.is_null()) << result.output;
    EXPECT_EQ(imported["result"], nlohmann::json::array({"FINISHED"}));
    // The end site closes the child bone and is not a bone itself.
    EXPECT_EQ(imported["bones"], nlohmann::json::array({"root", "child"}));
    // The 40 frames are numbered from 1.
    EXPECT_EQ(imported["frameRange"], nlohmann::json::array({1.0, 40.0}));
    EXPECT_DOUBLE_EQ(imported["fps"].get<double>(), c.rate);
}

INSTANTIATE_TEST_SUITE_P(Separators, BVHWriterBlender,
                         testing::Values(BlenderCase{"SingleBlanksAt200Hz", LogWriterBVHSettings::SEPARATOR_BLANK, 200},
                                         BlenderCase{"ColumnsAt100Hz", LogWriterBVHSettings::SEPARATOR_ALIGNED, 100}),
                         [](const testing::TestParamInfo<BlenderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavorin
