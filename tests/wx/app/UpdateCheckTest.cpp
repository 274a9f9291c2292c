#include <gtest/gtest.h>

#include "wx/app/UpdateCheck.h"

namespace {

constexpr std::int64_t kNow = 1'800'000'000;

TEST(UpdateCheck, AutomaticChecksRunOnceInSevenDays)
{
    // Seven days are 7 * 86400 = 604800 seconds, and the limit itself already counts as due. A
    // last check in the future is not due, while 0 lies far enough back to be due.
    const std::pair<std::int64_t, bool> cases[] = {
        {kNow - 604799, false}, {kNow - 604800, true}, {kNow + 1, false}, {kNow, false}, {0, true},
    };
    for (const auto& [lastCheck, due] : cases) {
        EXPECT_EQ(AutomaticCheckDue(lastCheck, kNow), due) << lastCheck;
    }
}

// hwRev is a bit mask with one bit per hardware revision: 6 is binary 110 and covers revisions 1
// and 2 but not 0, while 1 covers only revision 0. The fixed ids match the node used below.
UpdateFile::FirmwareItem Entry(std::uint32_t hwRev, const char* version)
{
    UpdateFile::FirmwareItem item;
    item.hwID = 10;
    item.hwRev = hwRev;
    item.fwID = 1;
    item.fwVersion = version;
    return item;
}

TEST(UpdateCheck, TheFirstFittingFirmwareEntryDecidesAlone)
{
    NodeFirmware node{10, 1, 1, L"v1.2.3"};
    struct Case {
        std::vector<UpdateFile::FirmwareItem> entries;
        std::uint32_t revision;
        const wchar_t* offered;  // empty: no advice
    };
    const Case cases[] = {
        {{Entry(6, "1.2.4")}, 1, L"v1.2.4"},
        {{Entry(6, "1.2.4")}, 2, L"v1.2.4"},
        {{Entry(6, "1.2.4")}, 0, L""},
        {{Entry(6, "1.2.2"), Entry(6, "9.0")}, 1, L""},
        {{Entry(1, "9.0"), Entry(6, "1.2.3+1")}, 1, L"v1.2.3+1"},
        {{Entry(6, "1.2.3")}, 1, L""},
    };
    for (const auto& test : cases) {
        UpdateFile file;
        file.firmware = test.entries;
        node.hardwareRevision = test.revision;
        const auto offered = OfferedFirmware(file, node);
        EXPECT_EQ(offered ? offered->ToString(L"+") : L"", test.offered) << test.entries.size() << " " << test.revision;
    }
    // The last case left revision 1, which mask 6 covers, so only the changed firmware id can rule
    // the entry out.
    node.firmwareId = 2;
    UpdateFile file;
    file.firmware = {Entry(6, "1.2.4")};
    EXPECT_FALSE(OfferedFirmware(file, node));
}

// Other must be ignored despite its high version. The second entry, 1.0, is older than the running
// program, so an update is found only if the first matching entry counts.
UpdateFile Offering(const char* program)
{
    UpdateFile file;
    file.software.push_back({"Other", "99.0", ""});
    if (program != nullptr) {
        file.software.push_back({"TavorinStudio", program, ""});
        file.software.push_back({"TavorinStudio", "1.0", ""});
    }
    return file;
}

TEST(UpdateCheck, AnswersForTheRunningProgram)
{
    const Version running(std::wstring(L"3.8.1.4 (master-1a2b3c4d)"));
    using Box = UpdateQuestion::Box;
    const std::wstring softwareText = L"A software update is available\n\nTavorin Studio: v9.9.9\n\nVisit download site?";
    struct Case {
        const char* program;
        bool automatic;
        std::uint32_t ignored;
        Box box;
        std::wstring text;
        bool withCancel;
    };
    // A manual check always gets an answer and disregards the ignored version. An automatic one
    // stays silent when nothing is new or the offer equals the ignored version; 9090899, one
    // below, still asks. Cancel appears only on automatic questions.
    const Case cases[] = {
        {nullptr, false, 0, Box::NoUpdates, L"No updates available.", false},
        {"3.8.1.4", false, 0, Box::NoUpdates, L"No updates available.", false},
        {"9.9.9", false, 0, Box::Software, softwareText, false},
        {"9.9.9", false, 9090900, Box::Software, softwareText, false},
        {"9.9.9", true, 0, Box::Software, softwareText, true},
        {"9.9.9", true, 9090900, Box::None, L"", false},
        {"9.9.9", true, 9090899, Box::Software, softwareText, true},
        {nullptr, true, 0, Box::None, L"", false},
    };
    for (const auto& test : cases) {
        UpdateSituation situation;
        situation.running = running;
        situation.automatic = test.automatic;
        situation.ignoredPacked = test.ignored;
        const UpdateQuestion question = AnalyzeUpdateFile(Offering(test.program), situation);
        const std::string label = std::string(test.program ? test.program : "-") + (test.automatic ? " auto " : " manual ") +
                                  std::to_string(test.ignored);
        EXPECT_EQ(question.box, test.box) << label;
        EXPECT_EQ(question.text, test.text) << label;
        EXPECT_EQ(question.withCancel, test.withCancel) << label;
        if (test.box == Box::Software) {
            EXPECT_EQ(question.answeredVersion, 9090900U) << label;
            EXPECT_EQ(question.logLines, std::vector<std::wstring>{L"A new version of Tavorin Studio is available: v9.9.9"});
        }
    }
}

TEST(UpdateCheck, DriverAndFirmwareAdvice)
{
    UpdateSituation situation;
    situation.running = Version(3080104U);
    // The list brings its own line end, so one more newline gives the blank line before the
    // question.
    situation.firmwareList = L"Node 5 (X): v1.2.4\n";
    UpdateQuestion question = AnalyzeUpdateFile(Offering(nullptr), situation);
    EXPECT_EQ(question.box, UpdateQuestion::Box::Firmware);
    EXPECT_EQ(question.text, L"Firmware updates available\n\nNode 5 (X): v1.2.4\n\nVisit download site?");
    // Firmware advice alone does not interrupt an automatic check.
    situation.automatic = true;
    EXPECT_EQ(AnalyzeUpdateFile(Offering(nullptr), situation).box, UpdateQuestion::Box::None);

    // A driver of 0 is never compared; an installed one is.
    UpdateFile file = Offering(nullptr);
    file.software.push_back({"TavorinDriver", "2.1", ""});
    situation.automatic = false;
    situation.firmwareList.clear();
    EXPECT_EQ(AnalyzeUpdateFile(file, situation).box, UpdateQuestion::Box::NoUpdates);
    // 2000000 is 2.0.0, older than the offered 2.1. The ignored version is above the driver's
    // packed 2010000, yet the driver is still reported, and without Cancel, even on an automatic
    // check.
    situation.driverPacked = 2000000;
    situation.automatic = true;
    situation.ignoredPacked = 3080104;
    question = AnalyzeUpdateFile(file, situation);
    EXPECT_EQ(question.text, L"A software update is available\n\nTavorin Driver: v2.1.0\n\nVisit download site?");
    EXPECT_FALSE(question.withCancel);
    EXPECT_EQ(question.logLines, std::vector<std::wstring>{L"A driver update is available: v2.1.0"});
}

}  // namespace
