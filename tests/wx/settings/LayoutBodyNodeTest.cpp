/*
 * Checks three kinds of saved settings: plot layouts, body segments and the per-node records of
 * the configuration. Layouts are tested for their row-by-row cell order and for copying and
 * moving. Body segments are read from a line of options and written back, with a bad number both
 * logged and thrown. Node records start under the node ID and move to the serial number once it is
 * known, keeping what the user entered. The tests share no state: each builds its own objects.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "support/LogCapture.h"
#include "wx/files/BodySettings.h"
#include "wx/settings/PlotLayoutInfo.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

TEST(PlotLayoutInfo, CellsRunRowByRow)
{
    PlotLayoutInfo layout(L"Two by three");
    EXPECT_EQ(layout.rows, 0U);
    EXPECT_TRUE(layout.cells.empty());
    layout.Resize(2, 3);
    EXPECT_EQ(layout.cells.size(), 6U);
    // The index is the row times the number of columns plus the column: 1 * 3 + 0 = 3.
    EXPECT_EQ(layout.CellIndex(1, 0), 3U);
}

TEST(PlotLayoutInfo, MovingLeavesTheSourceEmpty)
{
    PlotLayoutInfo source(L"Moved");
    source.Resize(2, 2);
    // Copied before the move, so the checks below also show that copying left the source complete.
    const PlotLayoutInfo copy = source;
    EXPECT_EQ(copy.name, L"Moved");
    EXPECT_EQ(copy.cells.size(), 4U);
    const PlotLayoutInfo target = std::move(source);
    EXPECT_EQ(target.name, L"Moved");
    EXPECT_EQ(target.cells.size(), 4U);
    EXPECT_TRUE(source.name.empty());  // NOLINT: the moved-from state is what is tested
    EXPECT_TRUE(source.cells.empty());
}

struct BodyCase {
    const wchar_t* text;
    BodySettings expected;
    // The text written back; null when it is the text itself.
    const wchar_t* written;
};

class BodySettingsText : public testing::TestWithParam<BodyCase> {};

TEST_P(BodySettingsText, ReadsAndWrites)
{
    // The explicit wstring selects the constructor that splits a text, as opposed to the one that
    // takes finished words.
    const BodySettings body{std::wstring(GetParam().text)};
    EXPECT_EQ(body.name, GetParam().expected.name);
    EXPECT_EQ(body.nodeID, GetParam().expected.nodeID);
    EXPECT_EQ(body.length, GetParam().expected.length);
    EXPECT_EQ(body.width, GetParam().expected.width);
    EXPECT_EQ(body.depth, GetParam().expected.depth);
    EXPECT_EQ(body.orientation, GetParam().expected.orientation);
    // Without a separate written text the output must equal the input, which makes the row a full
    // round trip.
    EXPECT_EQ(body.ToString(), GetParam().written ? GetParam().written : GetParam().text);
}

// The second row has an escaped quote and an escaped backslash that must come back escaped. The
// third shows the tolerant side: stray words and an unknown option are skipped, absent numbers
// become 0, and the name is quoted when written.
INSTANTIATE_TEST_SUITE_P(
    Texts, BodySettingsText,
    testing::Values(
        BodyCase{L"BodySettings --name='Upper arm' --nodeID=12 --length=30 --width=8 --depth=8 --orientation=0",
                 BodySettings(L"Upper arm", 12, 30, 8, 8, 0), nullptr},
        BodyCase{L"BodySettings --name='it\\'s a \\\\ arm' --nodeID=1 --length=2 --width=3 --depth=4 --orientation=3",
                 BodySettings(L"it's a \\ arm", 1, 2, 3, 4, 3), nullptr},
        BodyCase{L"BodySettings extra --name=Leg --colour=red words",
                 BodySettings(L"Leg", 0, 0, 0, 0, 0),
                 L"BodySettings --name='Leg' --nodeID=0 --length=0 --width=0 --depth=0 --orientation=0"},
        // An empty name is written as '' and dropped by the splitter.
        BodyCase{L"BodySettings --name='' --nodeID=7 --length=0 --width=0 --depth=0 --orientation=0",
                 BodySettings(L"", 7, 0, 0, 0, 0), nullptr}));

TEST(BodySettings, WordsGiveWhatTheTextGives)
{
    // The words are already split, so the name carries its blank without quotes.
    const BodySettings body(std::vector<std::wstring>{L"BodySettings", L"--name=Upper arm", L"--nodeID=12"});
    EXPECT_EQ(body.name, L"Upper arm");
    EXPECT_EQ(body.nodeID, 12U);
}

TEST(BodySettings, BadNumberIsLoggedAndThrown)
{
    tavorin::test::LogCapture capture(0);
    try {
        BodySettings(std::wstring(L"BodySettings --name=Arm --nodeID=abc"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // Only the beginning is fixed here; the line logged, however, must equal the whole
        // exception text.
        EXPECT_EQ(std::string(error.what()).rfind("BodySettings exception: ", 0), 0U) << error.what();
        // Exactly one line, and checked before it is indexed.
        ASSERT_EQ(capture.Texts().size(), 1U);
        EXPECT_EQ(capture.Texts()[0], error.what());
    }
}

TEST(BodySettings, UpdateSettingsCopiesAllFields)
{
    BodySettings body;
    // Five different numbers, so that two fields swapped in copying would show in the text.
    body.UpdateSettings(BodySettings(L"Hand", 4, 5, 6, 7, 2));
    EXPECT_EQ(body.ToString(), L"BodySettings --name='Hand' --nodeID=4 --length=5 --width=6 --depth=7 --orientation=2");
}

void ExpectColour(const NodeInfo& node, unsigned char red, unsigned char green, unsigned char blue)
{
    // The components are read only from a valid colour. A failure here leaves this helper, not the
    // calling test.
    ASSERT_TRUE(node.colour.IsOk());
    EXPECT_EQ(node.colour.Red(), red);
    EXPECT_EQ(node.colour.Green(), green);
    EXPECT_EQ(node.colour.Blue(), blue);
    EXPECT_EQ(node.colour.Alpha(), 255);
}

TEST(NodeInformation, MovesFromTheNodeIdToTheSerial)
{
    TavorinStudioConfig config;
    NodeInfo& bare = config.GetNodeInfo(5, 0);
    EXPECT_EQ(bare.nodeID, 5U);
    EXPECT_EQ(bare.hardwareID, 0U);
    ExpectColour(bare, 235, 106, 113);
    bare.description = L"left foot";
    ASSERT_EQ(config.nodeInfo.count(5), 1U);

    // The hardware ID sits from bit 19 upwards and the node ID below it: 3 * 524288 + 5 = 1572869.
    const std::uint64_t serial = (std::uint64_t{3} << 19) | 5;
    ASSERT_EQ(serial, 1572869U);
    // The entry under key 5 goes away with this call, so the reference obtained earlier is not
    // used again.
    NodeInfo& moved = config.GetNodeInfo(5, serial);
    EXPECT_EQ(moved.nodeID, 5U);
    EXPECT_EQ(moved.hardwareID, 3U);
    EXPECT_EQ(moved.description, L"left foot");
    ExpectColour(moved, 235, 106, 113);
    EXPECT_EQ(config.nodeInfo.count(5), 0U);
    ASSERT_EQ(config.nodeInfo.size(), 1U);

    // With the serial left out, the lookup finds the moved record by its node ID instead of
    // creating a second one under 5.
    EXPECT_EQ(&config.GetNodeInfo(5, 0), &config.nodeInfo.at(serial));
    EXPECT_EQ(config.nodeInfo.size(), 1U);
}

TEST(NodeInformation, ColoursFollowTheKey)
{
    TavorinStudioConfig config;
    ExpectColour(config.GetNodeInfo(1, 0), 47, 206, 85);
    ExpectColour(config.GetNodeInfo(2, 0), 94, 53, 28);
    ExpectColour(config.GetNodeInfo(3, 0), 141, 156, 227);
    // Only the low 8 bits of the key count.
    ExpectColour(config.GetNodeInfo(0, (std::uint64_t{1} << 40) | 1), 47, 206, 85);
}

// A record is created for key 0 all the same; it just gets no valid colour, so code that draws
// with it has to check first.
TEST(NodeInformation, NodeZeroHasNoColour)
{
    TavorinStudioConfig config;
    const NodeInfo& node = config.GetNodeInfo(0, 0);
    EXPECT_EQ(config.nodeInfo.count(0), 1U);
    EXPECT_EQ(node.nodeID, 0U);
    EXPECT_EQ(node.hardwareID, 0U);
    EXPECT_FALSE(node.colour.IsOk());
}

// Old and new key are both 9 here. Moving the record must not end in erasing it.
TEST(NodeInformation, ASerialEqualToTheNodeIdIsOneRecord)
{
    TavorinStudioConfig config;
    config.GetNodeInfo(9, 0).description = L"kept";
    const NodeInfo& same = config.GetNodeInfo(9, 9);
    EXPECT_EQ(same.description, L"kept");
    EXPECT_EQ(config.nodeInfo.size(), 1U);
    EXPECT_EQ(config.nodeInfo.count(9), 1U);
}

TEST(NodeInformation, ASerialAloneKeysTheRecord)
{
    TavorinStudioConfig config;
    const std::uint64_t serial = (std::uint64_t{2} << 19) | 7;
    const NodeInfo& node = config.GetNodeInfo(0, serial);
    // Without a node ID the low 32 bits of the serial are taken whole, 1048583 here, and not just
    // the 7 at their end.
    EXPECT_EQ(node.nodeID, static_cast<std::uint32_t>(serial));
    EXPECT_EQ(node.hardwareID, 2U);
}

}  // namespace
