// The download dialog's rules that need no window: size texts, the Name
// column's key, where a flash file is written, progress reports and the
// controls' states.
#include <gtest/gtest.h>

#include <random>

#include <wx/filename.h>

#include "teds/LocalZone.h"
#include "wx/transfers/DownloadRules.h"

namespace {

using download_rules::ControlInput;
using download_rules::ControlStates;
using download_rules::DestinationInput;

TEST(DownloadRules, SizeTextCutsToTheFirstDecimalOfItsUnit)
{
    // The value is cut and never rounded up: 10000 / 1024 is 9.76 and shows as 9,7, and 1048575
    // bytes stay at 1023,9 KB instead of becoming 1024,0 KB. The decimal sign is a comma, and MB
    // is the largest unit here, so 2^40 bytes show as 1048576,0 MB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},          {1024, "1,0 KB"},
        {1536, "1,5 KB"},    {1048575, "1023,9 KB"},    {1048576, "1,0 MB"},
        {1572864, "1,5 MB"}, {10000, "9,7 KB"},         {std::uint64_t{1} << 40, "1048576,0 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(download_rules::SizeText(bytes), text) << bytes;
    }
}

TEST(DownloadRules, NameKeyIsTheNumberAfterTheFirstG)
{
    // The number may carry a sign and must run up to the dot or the end of the name, so LOG1A
    // gives -1. The G is case-sensitive, and the first one decides: in BIG.LOG a dot follows it,
    // so there is no number. Values outside the int range also give -1 instead of wrapping, even
    // with more digits than 64 bits can hold.
    const std::pair<const char*, int> cases[] = {
        {"LOG00012.LOG", 12},
        {"LOG-5.LOG", -5},
        {"LOG+7.LOG", 7},
        {"LOG42", 42},
        {"DATA.TXT", -1},
        {"G.LOG", -1},
        {"BIG.LOG", -1},
        {"log00012.log", -1},
        {"LOG-.LOG", -1},
        {"LOG1A.LOG", -1},
        {"LOG2147483647.LOG", 2147483647},
        {"LOG-2147483648.LOG", -2147483647 - 1},
        {"LOG2147483648.LOG", -1},
        {"LOG99999999999.LOG", -1},
        {"LOG999999999999999999999999.LOG", -1},
    };
    for (const auto& [name, key] : cases) {
        EXPECT_EQ(download_rules::NameKey(name), key) << name;
    }
}

class DownloadDestination : public ::testing::Test {
protected:
    // Pins the local time zone for the lifetime of each test, so that the {date} text does not
    // depend on the machine: 1700000000 becomes 20231114T221320.
    tavorin::test::LocalZone utc_{"UTC0"};
};

TEST_F(DownloadDestination, PlaceholdersAndTheExtensionRuleGiveTheLocalName)
{
    struct Case {
        const char* pattern;
        const char* flash;
        // With 2, DATA.TXT turns the pattern's .tvlog into .txt; with 0 the .tvlog stays. The swap
        // does not touch a .bin pattern or a .CFG file.
        int exist;
        // Adds "(gw)" behind the node's number, giving 5(gw) instead of 5.
        bool gateway;
        // Set for the {date} case, whose text comes from createTime. In the %c case it is off and
        // the placeholder expands to nothing.
        bool extended;
        const char* result;
    };
    // %d keeps the digits as written, so LOG00012 gives 00012 and LOG-3 gives -3. Slashes in a
    // node's name become underscores, which keeps "../../x" a single file name, and a name of dots
    // alone gets an underscore so that it cannot stand for a folder.
    const Case cases[] = {
        {"{id}-{name}.tvlog", "LOG00012.LOG", 2, false, false, "5-LOG00012.tvlog"},
        {"{id}-{name}.tvlog", "LOG00012.LOG", 2, true, false, "5(gw)-LOG00012.tvlog"},
        {"{name}.tvlog", "DATA.TXT", 2, false, false, "DATA.txt"},
        {"{name}.tvlog", "DATA.TXT", 0, false, false, "DATA.tvlog"},
        {"{name}.tvlog", "SETUP.CFG", 2, false, false, "SETUP.tvlog"},
        {"{name}.bin", "DATA.TXT", 2, false, false, "DATA.bin"},
        {"%d_%c.tvlog", "LOG00012.LOG", 2, false, false, "00012_.tvlog"},
        {"{date}.tvlog", "LOG00012.LOG", 2, false, true, "20231114T221320.tvlog"},
        {"%i_%s_%d.tvlog", "LOG-3.LOG", 2, false, false, "5_LOG-3_-3.tvlog"},
        {"{name}-{name}.tvlog", "A.LOG", 2, false, false, "A-A.tvlog"},
        // Placeholders in the folder or the extension stay as typed.
        {"/tmp/{name}/{name}.{id}", "A.LOG", 0, false, false, "/tmp/{name}/A.{id}"},
        // Node-supplied names never reach the folder part.
        {"/out/{name}.tvlog", "../../x.LOG", 2, false, false, "/out/.._.._x.tvlog"},
        {"/out/{name}.tvlog", "a.b/c", 2, false, false, "/out/a.tvlog"},
        {"/out/{name}", "...", 2, false, false, "/out/_."},
        {"/out/{name}.tvlog", "...LOG", 2, false, false, "/out/_.tvlog"},
        {"/out/%s.tvlog", "a/b.c-d", 2, false, false, "/out/a_b.tvlog"},
    };
    for (const Case& c : cases) {
        DestinationInput input;
        input.pattern = c.pattern;
        input.flashName = c.flash;
        input.exist = c.exist;
        input.gateway = c.gateway;
        input.nodeId = 5;
        input.hasExtendedInfo = c.extended;
        input.createTime = 1700000000;
        EXPECT_EQ(download_rules::ExpandDestination(input), c.result) << c.pattern << " " << c.flash;
    }
}

TEST_F(DownloadDestination, NulInANodeNameBecomesAnUnderscore)
{
    DestinationInput input;
    input.pattern = "/out/{name}.tvlog";
    // The NUL is joined on as a character because a plain C string would end at it and the test
    // would see just "a".
    input.flashName = wxString("a") + wxUniChar(0) + "b.LOG";
    EXPECT_EQ(download_rules::ExpandDestination(input), "/out/a_b.tvlog");
}

TEST_F(DownloadDestination, AnyNodeNameStaysInThePatternsFolder)
{
    // The pieces mix separators, dots, a NUL and texts that are placeholders themselves, so that a
    // node's name containing {name} or %s is covered as well.
    const wxString pieces[] = {"/", "..", ".", wxString(wxUniChar(0)), ":", "LOG", "7", "-", "G", "x", "%s", "{name}"};
    // The patterns cover names with and without an extension, several placeholders in a row, and a
    // placeholder in the extension.
    const char* patterns[] = {"/out/{name}.tvlog", "/out/{no}{name}%s%d", "/out/{name}", "/out/%s.%s", "/out/{id}-{name}.tvlog"};
    // A fixed seed makes a failing name come up again on the next run with the same standard
    // library.
    std::mt19937 random(97);
    // Both ends of the distribution are inclusive, hence the - 1; without it pieceOf could index
    // past the array.
    std::uniform_int_distribution<size_t> pieceOf(0, std::size(pieces) - 1);
    // Length 0 is included, so the empty node name is tried too.
    std::uniform_int_distribution<int> lengthOf(0, 8);
    for (int round = 0; round < 2000; ++round) {
        wxString flash;
        for (int i = lengthOf(random); i > 0; --i) {
            flash += pieces[pieceOf(random)];
        }
        for (const char* pattern : patterns) {
            DestinationInput input;
            input.pattern = pattern;
            input.flashName = flash;
            input.nodeId = 5;
            const wxString result = download_rules::ExpandDestination(input);
            ASSERT_TRUE(result.StartsWith("/out/")) << result;
            // Drops the five characters of "/out/", leaving the part that must be a plain file
            // name.
            const wxString full = result.substr(5);
            ASSERT_FALSE(full.Contains("/")) << pattern << " " << flash;
            // These two contain no slash and would pass the check above, yet they name the folder
            // itself and its parent.
            ASSERT_NE(full, ".");
            ASSERT_NE(full, "..");
        }
    }
}

TEST(DownloadRules, ProgressTextSplitsAtItsFirstTwoColons)
{
    struct Case {
        const char* text;
        const char* file;
        const char* state;
        const char* detail;
    };
    // Colons after the second belong to the detail, so a path such as /tmp/a:b.tvlog survives
    // whole. With one colon the detail repeats the state, and with none the whole text is the
    // file.
    const Case cases[] = {
        {"LOG1.LOG:Empty file.", "LOG1.LOG", "Empty file.", "Empty file."},
        {"LOG1.LOG:Finished.:/tmp/a:b.tvlog", "LOG1.LOG", "Finished.", "/tmp/a:b.tvlog"},
        {"LOG1.LOG:Starting...:/tmp/a.tvlog", "LOG1.LOG", "Starting...", "/tmp/a.tvlog"},
        {"LOG1.LOG", "LOG1.LOG", "", ""},
    };
    for (const Case& c : cases) {
        const download_rules::ProgressText split = download_rules::SplitProgress(c.text);
        EXPECT_EQ(split.file, c.file) << c.text;
        EXPECT_EQ(split.state, c.state) << c.text;
        EXPECT_EQ(split.detail, c.detail) << c.text;
    }
}

TEST(DownloadRules, ControlsFollowConnectionNodeSelectionAndTransfers)
{
    // The baseline is a connected node with an idle file selected. The other inputs are copies
    // with a few flags changed, so a difference in the expected states comes from those flags.
    ControlInput idleFile;
    idleFile.connected = true;
    idleFile.nodeSelected = true;
    idleFile.choiceHasEntries = true;
    idleFile.selection = true;
    idleFile.anyIdle = true;

    // While a file is being transferred, formatting, starting and changing the destination are off
    // and stopping is on; refresh and convert stay available.
    ControlInput downloading = idleFile;
    downloading.anyIdle = false;
    downloading.anyActive = true;
    downloading.nodeHasActive = true;

    // Formatting overrides the selected idle file: just the node choice remains usable.
    ControlInput formatting = idleFile;
    formatting.formatting = true;

    // A running list transfer blocks starting a download and leaves the other controls as in the
    // baseline.
    ControlInput listing = idleFile;
    listing.listTransferring = true;

    // anyIdle is cleared along with the selection, since with no file selected there is no idle
    // one among them.
    ControlInput nothingSelected = idleFile;
    nothingSelected.selection = false;
    nothingSelected.anyIdle = false;

    struct Case {
        const char* name;
        ControlInput input;
        // Filled by position in the case table, so the order of its braces must match the members
        // of ControlStates; the heading above the table names them.
        ControlStates expected;
    };
    //                         choice refresh format start  stop   dest   convert
    const Case cases[] = {
        {"not connected", ControlInput{}, {false, false, false, false, false, false, false}},
        {"idle file", idleFile, {true, true, true, true, false, true, true}},
        {"downloading", downloading, {true, true, false, false, true, false, true}},
        {"formatting", formatting, {true, false, false, false, false, false, false}},
        {"listing", listing, {true, true, true, false, false, true, true}},
        {"no selection", nothingSelected, {true, true, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const ControlStates s = download_rules::DecideControls(c.input);
        const ControlStates& e = c.expected;
        // The members are compared one by one so that a failure names the control as well as the
        // case.
        EXPECT_EQ(s.nodeChoice, e.nodeChoice) << c.name;
        EXPECT_EQ(s.refresh, e.refresh) << c.name;
        EXPECT_EQ(s.format, e.format) << c.name;
        EXPECT_EQ(s.start, e.start) << c.name;
        EXPECT_EQ(s.stop, e.stop) << c.name;
        EXPECT_EQ(s.destination, e.destination) << c.name;
        EXPECT_EQ(s.convert, e.convert) << c.name;
    }
}

}  // namespace
