// Checking a firmware update file against a device: the texts of file and
// device, the component table, the compatibility rules and the validation
// step with its reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"
#include "dll/FirmwareSettings.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "support/FakeLink.h"
#include "support/FirmwareFiles.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using test::Bytes;

// Builds one record of a device's extended version list. The braces of the version read major,
// minor, patch, so {2, 4, 17} shows up as "2.4.17" in the texts tested below.
ServiceResponseGetVersionExtended Entry(std::uint32_t type, ServiceVersionNumber version, const std::wstring& name,
                                        const std::wstring& info = L"", const std::wstring& options = L"")
{
    ServiceResponseGetVersionExtended entry;
    entry.type = type;
    entry.version = version;
    entry.name = name;
    entry.versionInfo = info;
    entry.options = options;
    return entry;
}

// The board number 0x123456 is 1193046 in decimal, the form in which the component table prints
// it. The single type 0 entry makes 0.11.1 the device's version; tests that need sub-boards or
// other version texts replace the whole list afterwards.
std::shared_ptr<ServiceResponseGetVersion> Device(std::uint32_t hardwareType, std::uint8_t firmwareID,
                                                  std::uint8_t revision = 0)
{
    auto device = std::make_shared<ServiceResponseGetVersion>(static_cast<ServiceHardwareTypeID>(hardwareType),
                                                              static_cast<ServiceRevisionTypeID>(revision));
    device->firmwareID = firmwareID;
    device->hardwarePCANumber = 0x123456;
    device->extended.push_back(Entry(0, {0, 11, 1}, L"app"));
    return device;
}

FirmwareUpdateFile ExampleFile()
{
    FirmwareUpdateFile file;
    const Bytes body = test::ExampleFwuBody();
    unsigned long position = 0;
    // EXPECT and not ASSERT, because a fatal gtest assertion needs a function returning void and
    // this one returns the file.
    EXPECT_TRUE(file.ParseBytes(body, position));
    return file;
}

TEST(FirmwareTexts, NumbersAndHardware)
{
    EXPECT_EQ(VersionNumberToString(0x010203), L"1.2.3");
    EXPECT_EQ(VersionNumberToString(0x10800), L"1.8.0");
    // Three bytes count, one per part: 0x0A, 0x0B and 0x0C give 10.11.12, and the top byte 0xFF is
    // dropped.
    EXPECT_EQ(VersionNumberToString(0xFF0A0B0C), L"10.11.12");
    const std::wstring ten = HardwareIDToString(static_cast<ServiceHardwareTypeID>(10));
    EXPECT_EQ(ten, ServiceResponseGetVersion::ToHardwareString(static_cast<ServiceHardwareTypeID>(10)) + L" (000A)");
    const std::wstring wide = HardwareIDToString(static_cast<ServiceHardwareTypeID>(0x12345));
    // The hex number is padded to four digits, as in 000A, but grows when it needs more. A space,
    // two brackets and the five digits of 12345 make the eight characters compared here.
    EXPECT_EQ(wide.substr(wide.size() - 8), L" (12345)");
}

TEST(FirmwareTexts, ComponentRow)
{
    TargetInfo device;
    device.name = L"main";
    device.pcaNumber = 5;
    device.version = 0x000101;
    // A row has eight cells split by seven tabs: index, then name, board number and version of the
    // device, the same three of the file, and the binary file's name. Index -1 and the unset
    // fields of an empty TargetInfo leave their cells blank, but the tabs stay, so the columns
    // keep their places.
    EXPECT_EQ(TargetInfoToString(-1, device, TargetInfo(), L""), L"\tmain\t5\t0.1.1\t\t\t\t");
    EXPECT_EQ(TargetInfoToString(3, TargetInfo(), device, L"x.bin"), L"3\t\t\t\tmain\t5\t0.1.1\tx.bin");
}

struct FileTextCase {
    const char* name;
    std::uint32_t fileVersion;
    std::uint32_t hardwareType;
    // Bit mask of accepted revisions: bit 0 is rev0, bit 1 revA, bit 2 revB, up to bit 7 for revG.
    // So 0b101 reads "rev0, revB" and 0x80 reads "revG". 0xFF00 sets no bit with a name and gives
    // "Unknown", while all 32 bits set give "rev*".
    std::uint32_t revisions;
    std::wstring hardware;
    std::wstring firmwareID;
    std::wstring revision;
};

// gtest finds this overload through the parameter's namespace, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const FileTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileTexts : public ::testing::TestWithParam<FileTextCase> {};

TEST_P(FileTexts, DescribeTheFile)
{
    const FileTextCase& c = GetParam();
    FirmwareUpdateFile file = ExampleFile();
    // Three fields of the parsed example are replaced; its firmware ID 2 and its target of version
    // 0.11.3 stay. That is why the version is the same in each case, and why a "*" for the
    // firmware ID must come from the file version and not from the ID.
    file.fileVersion = c.fileVersion;
    file.hardwareType = c.hardwareType;
    file.hardwareRevisions = c.revisions;
    const RRPHandler handler(L"port", 1, FirmwareSettings());
    std::wstring hardware, firmwareID, revision, version;
    ASSERT_TRUE(handler.GetFWUInfo(file, hardware, firmwareID, revision, version));
    EXPECT_EQ(hardware, c.hardware);
    EXPECT_EQ(firmwareID, c.firmwareID);
    EXPECT_EQ(revision, c.revision);
    EXPECT_EQ(version, L"0.11.3");
}

// The file version decides how the hardware number is read. At 0x10401 (1.4.1) and 0x10800 it is a
// hardware ID and the firmware ID is printed. At 0x10400 and 0x10300 it is a model code with a
// fixed product text, the firmware ID becomes "*", and a code without a text, such as 9, gives
// "Unknown".
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTexts,
    ::testing::Values(
        FileTextCase{"revisions 0 and B", 0x10800, 11, 0b101,
                     HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)), L"2", L"rev0, revB"},
        FileTextCase{"every revision", 0x10401, 11, 0xFFFFFFFF,
                     HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)), L"2", L"rev*"},
        FileTextCase{"no known revision", 0x10800, 11, 0xFF00, HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)),
                     L"2", L"Unknown"},
        FileTextCase{"revision G", 0x10800, 11, 0x80, HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)), L"2",
                     L"revG"},
        FileTextCase{"model code 5", 0x10400, 5, 0xFFFFFFFF, L"Zentalo-mini", L"*", L"rev*"},
        FileTextCase{"model code 7", 0x10300, 7, 0xFFFFFFFF, L"Tavorin Gateway", L"*", L"rev*"},
        FileTextCase{"unknown model code", 0x10300, 9, 0xFFFFFFFF, L"Unknown", L"*", L"rev*"}));

TEST(FileTextsVersion, TheLastMainTargetCountsAndTheFirstAlways)
{
    // An empty binary name leaves binaryFile null, which marks a firmware target as opposed to a
    // plain file carried along.
    const auto target = [](std::uint32_t number, std::uint32_t version, const std::string& binaryName = "") {
        auto component = std::make_shared<TargetComponent>();
        component->target = number;
        component->version = version;
        if (!binaryName.empty()) {
            component->binaryFile = std::make_shared<BinaryFile>();
            component->binaryFile->name = binaryName;
        }
        return component;
    };
    // The first target sets the version whatever its kind. A later one replaces it only if its
    // number is 0 and it has no binary file: 4 then 0 gives the second version 3.0.0, while a
    // second target 0 holding f.bin leaves 1.0.0 standing.
    const struct {
        const char* name;
        std::vector<std::shared_ptr<TargetComponent>> targets;
        std::wstring version;
    } cases[] = {
        {"first target of another number", {target(4, 0x10000), target(5, 0x20000)}, L"1.0.0"},
        {"last main target", {target(4, 0x10000), target(0, 0x30000)}, L"3.0.0"},
        {"a binary file after a version", {target(0, 0x10000), target(0, 0x40000, "f.bin")}, L"1.0.0"},
        {"a binary file first", {target(0, 0x40000, "f.bin"), target(3, 0x10000)}, L"4.0.0"},
    };
    const RRPHandler handler(L"port", 1, FirmwareSettings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareUpdateFile file;
        file.fileVersion = 0x10800;
        file.targets = c.targets;
        std::wstring hardware, firmwareID, revision, version;
        ASSERT_TRUE(handler.GetFWUInfo(file, hardware, firmwareID, revision, version));
        EXPECT_EQ(version, c.version);
    }
    // One string serves as all four outputs, so a write to any of them would show. A refused file
    // must leave the caller's texts as they were.
    std::wstring untouched = L"x";
    EXPECT_FALSE(handler.GetFWUInfo(FirmwareUpdateFile(), untouched, untouched, untouched, untouched));
    EXPECT_EQ(untouched, L"x");
}

TEST(DeviceTexts, TheApplicationEntryGivesTheVersion)
{
    RRPHandler handler(L"port", 1, FirmwareSettings());
    std::wstring hardware, firmwareID, revision, version;
    EXPECT_FALSE(handler.GetDevInfo(hardware, firmwareID, revision, version));

    handler.deviceVersion = Device(11, 2, 2);
    // The sensor entry before the app entry and the second type 0 entry after it are there to be
    // passed over: neither 1.0.0 nor 9.9.9 may appear in the version.
    handler.deviceVersion->extended = {Entry(3, {1, 0, 0}, L"sensor.ABCDEF"), Entry(0, {2, 4, 17}, L"app", L"rc1", L"beta"),
                                       Entry(0, {9, 9, 9}, L"other")};
    ASSERT_TRUE(handler.GetDevInfo(hardware, firmwareID, revision, version));
    EXPECT_EQ(hardware, HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)));
    EXPECT_EQ(firmwareID, L"2");
    EXPECT_EQ(revision, L"revB");
    // Version info follows a plus sign and options follow a space. Each separator goes with its
    // part, so an empty info gives "2.4.17 beta" without a stray plus.
    EXPECT_EQ(version, L"2.4.17+rc1 beta");

    handler.deviceVersion->extended = {Entry(0, {2, 4, 17}, L"app", L"", L"beta")};
    ASSERT_TRUE(handler.GetDevInfo(hardware, firmwareID, revision, version));
    EXPECT_EQ(version, L"2.4.17 beta");
    // With no entries left there is no application version to take, and the text falls back to the
    // device's own version string.
    handler.deviceVersion->extended.clear();
    ASSERT_TRUE(handler.GetDevInfo(hardware, firmwareID, revision, version));
    EXPECT_EQ(version, handler.deviceVersion->GetVersionString());
}

TEST(ComponentTable, TheExampleFileWithAndWithoutADevice)
{
    test::TempDir dir;
    FirmwareSettings settings;
    settings.firmwareFile = (dir.Path() / "a.fwu").wstring();
    // A file on disk needs the magic in front of the body, whereas ParseBytes in ExampleFile takes
    // the body alone.
    test::WriteBytes(settings.firmwareFile, test::WithMagic(test::ExampleFwuBody()));
    RRPHandler handler(L"port", 1, settings);
    FirmwareUpdateFile file;
    // An empty string means success; otherwise the result is the error text. Opening the file also
    // fills the handler's component table, which GetTargetInfo reads below.
    ASSERT_EQ(handler.OpenFWUFile(file), L"");

    std::wstring text;
    ASSERT_TRUE(handler.GetTargetInfo(text));
    EXPECT_EQ(text, L"0\t\t\t\tmain\t1193046\t0.11.3\t\n");
    // The device is set after the file was opened and still appears in the next table, so pairing
    // happens when GetTargetInfo is called and not when the file is read.
    handler.deviceVersion = Device(11, 2);
    ASSERT_TRUE(handler.GetTargetInfo(text));
    EXPECT_EQ(text, L"0\tmain\t1193046\t0.11.1\tmain\t1193046\t0.11.3\t\n");

    // Settings that name a file are not enough: without OpenFWUFile the table is empty, the call
    // returns false and the old text is cleared.
    RRPHandler empty(L"port", 1, settings);
    text = L"x";
    EXPECT_FALSE(empty.GetTargetInfo(text));
    EXPECT_EQ(text, L"");
}

// Giving a binary name turns the target into a carried file with four bytes of data. Such targets
// do not pair with device boards in the tests below; they are listed after them.
std::shared_ptr<TargetComponent> FileTarget(const std::string& name, std::uint32_t pca, std::uint8_t target,
                                            std::uint32_t version, const std::string& binaryName = "")
{
    auto component = std::make_shared<TargetComponent>();
    component->name = name;
    component->pcaNumber = pca;
    component->target = target;
    component->version = version;
    if (!binaryName.empty()) {
        component->binaryFile = std::make_shared<BinaryFile>();
        component->binaryFile->name = binaryName;
        component->binaryFile->data = Bytes(4, 1);
    }
    return component;
}

TEST(ComponentTable, SubBoardsPairByTargetNumberUnlessOneIsUnknown)
{
    RRPHandler handler(L"port", 1, FirmwareSettings());
    handler.deviceVersion = Device(11, 2);
    // A sub-board's name carries its board number in hex, so 00000A is 10 and 00000B is 11. The
    // type 4 entry adds the target number as its last part, here 3 and 4, and its version replaces
    // that of the type 3 entry: the table shows 0.5.0 and not 1.0.0.
    handler.deviceVersion->extended = {
        Entry(3, {1, 0, 0}, L"sensor.00000A"), Entry(4, {0, 5, 0}, L"sensor.00000A.01.03"),
        Entry(3, {1, 0, 0}, L"sensor.00000B"), Entry(4, {0, 6, 0}, L"sensor.00000B.02.04"),
        // Not decimal: the target stays as it was.
        Entry(4, {0, 6, 0}, L"sensor.00000B.02.x4")};
    FirmwareUpdateFile file;
    file.targets = {FileTarget("sensor", 11, 4, 0x000601), FileTarget("sensor2", 10, 3, 0x000501),
                    FileTarget("cfg", 0, 9, 0x000100, "cfg.bin")};
    for (std::uint32_t index = 0; index < file.targets.size(); ++index) {
        handler.ParseTargetComponent(index, file);
    }

    std::wstring text;
    // Rows follow the device's boards, not the file: board 10 has target 3 and finds file index 1,
    // board 11 has target 4 and finds index 0. Names do not matter here, as sensor pairs with
    // sensor2. The unpaired cfg comes last, with its board number 0 shown as a blank cell.
    ASSERT_TRUE(handler.GetTargetInfo(text));
    EXPECT_EQ(text,
              L"1\tsensor\t10\t0.5.0\tsensor2\t10\t0.5.1\t\n"
              L"0\tsensor\t11\t0.6.0\tsensor\t11\t0.6.1\t\n"
              L"2\t\t\t\tcfg\t\t0.1.0\tcfg.bin\n");

    // One unknown target number: pairs by name and board, the last one left
    // whatever its name.
    file.targets[0]->target = 0xFF;
    // Parsing an index again replaces its table entry instead of adding one, so the table still
    // has three file targets.
    handler.ParseTargetComponent(0, file);
    ASSERT_TRUE(handler.GetTargetInfo(text));
    EXPECT_EQ(text,
              L"0\tsensor\t11\t0.6.0\tsensor\t11\t0.6.1\t\n"
              L"1\tsensor\t10\t0.5.0\tsensor2\t10\t0.5.1\t\n"
              L"2\t\t\t\tcfg\t\t0.1.0\tcfg.bin\n");

    // Two left over: by name only, else unpaired.
    file.targets[0]->pcaNumber = 12;
    handler.ParseTargetComponent(0, file);
    ASSERT_TRUE(handler.GetTargetInfo(text));
    EXPECT_EQ(text,
              L"0\tsensor\t10\t0.5.0\tsensor\t12\t0.6.1\t\n"
              L"\tsensor\t11\t0.6.0\t\t\t\t\n"
              L"1\t\t\t\tsensor2\t10\t0.5.1\t\n"
              L"2\t\t\t\tcfg\t\t0.1.0\tcfg.bin\n");
}

TEST(Compatibility, MiniMixedFirmwareVersions)
{
    const struct {
        std::uint32_t version;
        // The cases bracket the limits: 0.11.0 to 0.11.255 is accepted, 0.10.255 is not, all of
        // 0.12 tested here is refused, and 0.13.0 is accepted again.
        bool supported;
    } cases[] = {{0x0AFF, false}, {0x0B00, true}, {0x0BFF, true}, {0x0C00, false}, {0x0CFF, false}, {0x0D00, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(RRPHandler::IsMiniMixedFirmwareSupported(c.version), c.supported) << c.version;
    }
}

struct RuleCase {
    const char* name;
    std::uint32_t fileVersion;
    // A hardware ID for file version 0x10800, but a model code in the rows with 0x10300 or
    // 0x10400.
    std::uint32_t fileHardware;
    std::uint32_t fileFirmware;
    // Bit n accepts revision n: 0b10 takes revision 1 and refuses revision 0.
    std::uint32_t revisions;
    std::uint32_t deviceHardware;
    std::uint8_t deviceFirmware;
    std::uint8_t deviceRevision;
    // Versions of the prepared targets 0 and 1, with their target numbers.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> targets;
    bool hardwareOK;
    bool firmwareOK;
    bool revisionOK;
};

void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << c.name;
}

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, JudgeFileAgainstDevice)
{
    const RuleCase& c = GetParam();
    RRPHandler handler(L"port", 1, FirmwareSettings());
    FirmwareUpdateFile file;
    // Each pair holds the target number first and its version second. The targets go both into the
    // file and, by ParseTargetComponent, into the handler's table.
    for (const auto& [target, version] : c.targets) {
        file.targets.push_back(FileTarget("", 0, target, version));
    }
    for (std::uint32_t i = 0; i < file.targets.size(); ++i) {
        handler.ParseTargetComponent(i, file);
    }
    file.fileVersion = c.fileVersion;
    file.hardwareType = c.fileHardware;
    file.firmwareID = c.fileFirmware;
    file.hardwareRevisions = c.revisions;
    // Starting from false means that an expected true must have been written by ValidateInfo.
    bool hardwareOK = false, firmwareOK = false, revisionOK = false;
    ASSERT_TRUE(handler.ValidateInfo(file, Device(c.deviceHardware, c.deviceFirmware, c.deviceRevision), hardwareOK,
                                     firmwareOK, revisionOK));
    EXPECT_EQ(hardwareOK, c.hardwareOK);
    EXPECT_EQ(firmwareOK, c.firmwareOK);
    EXPECT_EQ(revisionOK, c.revisionOK);
}

// Used in two roles: as a firmware ID it fits any device, as a revision mask it accepts any
// revision, even 8, for which 0xFF has no bit.
const std::uint32_t kAll = 0xFFFFFFFF;

// Mini mixed rows: file hardware 14 fits device 11 despite firmware 5 against 2, if the deciding
// version is supported. Target 0 decides, else the first one, so {3, 0.12.0}, {4, 0.11.3} fails on
// its first entry. A refused pair loses the hardware and the firmware flag together. In the model
// rows the firmware flag stays true; a firmware that does not suit the model, such as 6 for model
// 3, clears hardware and revision instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rules,
    ::testing::Values(
        RuleCase{"matching", 0x10800, 11, 2, kAll, 11, 2, 3, {}, true, true, true},
        RuleCase{"any firmware id", 0x10800, 11, kAll, 0b10, 11, 7, 1, {}, true, true, true},
        RuleCase{"other hardware", 0x10800, 12, 2, 0b10, 11, 2, 0, {}, false, true, false},
        RuleCase{"revision above 7", 0x10800, 11, 2, 0xFF, 11, 2, 8, {}, true, true, false},
        RuleCase{"revision above 7, all accepted", 0x10800, 11, 2, kAll, 11, 2, 8, {}, true, true, true},
        RuleCase{"mini mixed 0.11.3", 0x10800, 14, 5, kAll, 11, 2, 0, {{0, 0x000B03}}, true, true, true},
        RuleCase{"mini mixed 0.12.0", 0x10800, 14, 5, kAll, 11, 2, 0, {{0, 0x000C00}}, false, false, true},
        RuleCase{"mini mixed, the main target decides", 0x10800, 14, 5, kAll, 11, 2, 0, {{3, 0x000C00}, {0, 0x000B03}},
                 true, true, true},
        RuleCase{"mini mixed, else the first target", 0x10800, 14, 5, kAll, 11, 2, 0, {{3, 0x000C00}, {4, 0x000B03}},
                 false, false, true},
        RuleCase{"mini mixed without targets", 0x10800, 15, 5, kAll, 11, 0xF0, 0, {}, true, true, true},
        RuleCase{"mini mixed 14 to 16", 0x10800, 16, 5, kAll, 14, 0xF0, 0, {}, true, true, true},
        RuleCase{"mini mixed, no fitting pair", 0x10800, 16, 5, kAll, 11, 2, 0, {}, false, false, true},
        RuleCase{"outside the mini family", 0x10800, 14, 5, kAll, 12, 2, 0, {}, false, false, true},
        RuleCase{"model 3", 0x10400, 3, 0, 0, 10, 1, 1, {}, true, true, true},
        RuleCase{"model 3, firmware 6", 0x10400, 3, 0, 0, 10, 6, 0, {}, false, true, false},
        RuleCase{"model 4", 0x10400, 4, 0, 0, 10, 6, 1, {}, true, true, true},
        RuleCase{"model 5", 0x10300, 5, 0, 0, 11, 1, 0, {}, true, true, false},
        RuleCase{"model 6", 0x10300, 6, 0, 0b1, 11, 2, 0, {}, true, true, true},
        RuleCase{"model 7", 0x10300, 7, 0, 0b1, 12, 9, 0, {}, true, true, true},
        RuleCase{"model 1", 0x10300, 1, 0, kAll, 11, 2, 0, {}, false, true, true}));

TEST(Compatibility, NothingToJudgeLeavesTheFlags)
{
    RRPHandler handler(L"port", 1, FirmwareSettings());
    FirmwareUpdateFile file = ExampleFile();
    // The flags start with mixed values so that a reset to either true or false would be noticed
    // when there is no device or the file version is 0.
    bool hardwareOK = true, firmwareOK = true, revisionOK = false;
    EXPECT_FALSE(handler.ValidateInfo(file, nullptr, hardwareOK, firmwareOK, revisionOK));
    file.fileVersion = 0;
    EXPECT_FALSE(handler.ValidateInfo(file, Device(11, 2), hardwareOK, firmwareOK, revisionOK));
    EXPECT_TRUE(hardwareOK && firmwareOK);
    EXPECT_FALSE(revisionOK);
}

// A validation run with a fake link registered under the handler's port.
class Validation : public ::testing::Test {
protected:
    // Only the path is set here; the file appears when a test calls WriteExample.
    Validation() { settings.firmwareFile = (dir.Path() / "update.fwu").wstring(); }
    // Connections are registered statically and outlive the fixture. Without this removal a link
    // left by one test would hide the closed connection that another test expects.
    ~Validation() override { ConnectionHandler::RemoveConnection(L"port"); }

    void WriteExample() { test::WriteBytes(settings.firmwareFile, test::WithMagic(test::ExampleFwuBody())); }
    void Connect() { ASSERT_TRUE(ConnectionHandler::RegisterConnection(test::FakeLink::Create(L"port"))); }

    // The kind 13 reports: text and success.
    std::vector<std::pair<std::wstring, bool>> Run(const std::shared_ptr<ServiceResponseGetVersion>& device)
    {
        // A fresh handler takes the settings as they are at this moment, so tests change them
        // before calling Run. It stays in the fixture afterwards so that its state and components
        // can be checked.
        handler = std::make_unique<RRPHandler>(L"port", 1, settings);
        handler->stopState = RRPHandler::StateValidated;
        // Setting the device directly lets the validation step run alone, without first asking a
        // device for its version.
        handler->deviceVersion = device;
        handler->StateValidate();
        std::vector<std::pair<std::wstring, bool>> verdicts;
        for (const auto& report : handler->TakeReports()) {
            if (report.type == RRPInfo::Validation) {
                verdicts.emplace_back(report.message, report.success);
            }
        }
        return verdicts;
    }

    test::TempDir dir;
    FirmwareSettings settings;
    std::unique_ptr<RRPHandler> handler;
};

TEST_F(Validation, AMatchingDeviceIsReportedInOrder)
{
    WriteExample();
    Connect();
    RRPHandler run(L"port", 1, settings);
    run.stopState = RRPHandler::StateValidated;
    run.deviceVersion = Device(11, 2);
    run.StateValidate();
    std::vector<unsigned> kinds;
    std::vector<std::wstring> texts;
    for (const auto& report : run.TakeReports()) {
        kinds.push_back(report.type);
        texts.push_back(report.message);
        EXPECT_TRUE(report.success) << report.message;
    }
    // The order is not numeric: the device's reports (4 to 7) come before the file's (8 to 11),
    // and in both groups the revision precedes the firmware ID, hence 6 before 5 and 10 before 9.
    // The component table and the verdict close the list.
    EXPECT_EQ(kinds, (std::vector<unsigned>{2, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 13}));
    // Fatal, since the lines below index into the list.
    ASSERT_EQ(texts.size(), 12u);
    EXPECT_EQ(texts[0], L"1.8.0 (1.3.0-1.8.0)");
    EXPECT_EQ(texts[1], L"0");
    EXPECT_EQ(texts[2], HardwareIDToString(static_cast<ServiceHardwareTypeID>(11)));
    EXPECT_EQ(texts[3], L"rev0");
    EXPECT_EQ(texts[4], L"2");
    EXPECT_EQ(texts[5], L"0.11.1");
    EXPECT_EQ(texts[7], L"rev*");
    EXPECT_EQ(texts[8], L"2");
    EXPECT_EQ(texts[9], L"0.11.3");
    EXPECT_EQ(texts[10], L"0\tmain\t1193046\t0.11.1\tmain\t1193046\t0.11.3\t\n");
    EXPECT_EQ(texts[11], L"OK");
    EXPECT_EQ(run.state, 2u);
    EXPECT_EQ(run.stepCountdown, 2);
    // The settings name no components, and the example's single target, index 0, is chosen.
    EXPECT_EQ(run.GetComponents(), std::vector<std::uint32_t>{0});
    // TakeReports hands the reports over and empties the queue, so a second call finds nothing.
    EXPECT_TRUE(run.TakeReports().empty());

    // A full update does not report the reset advice.
    RRPHandler update(L"port", 1, settings);
    update.stopState = 21;
    update.deviceVersion = Device(11, 2);
    update.StateValidate();
    const auto reports = update.TakeReports();
    ASSERT_GE(reports.size(), 2u);
    // Kind 3 sat at this place in the run above; here the device's hardware follows the file
    // version directly.
    EXPECT_EQ(reports[1].type, RRPInfo::DeviceHardware);
}

using Verdicts = std::vector<std::pair<std::wstring, bool>>;

TEST_F(Validation, OptionsDecideWhichMismatchFails)
{
    WriteExample();
    Connect();
    const struct {
        const char* name;
        bool validateHardwareID;
        bool validateFirmwareID;
        std::uint32_t hardwareType;
        std::uint8_t firmwareID;
        // A mismatch is reported as a failure even when it is not enforced. Enforced, it ends the
        // run in state 20 with no further verdict; otherwise the checks go on and may still close
        // with OK and state 2. The example file wants hardware 11 and firmware 2, so 12 and 3 miss
        // both.
        Verdicts verdicts;
        std::uint32_t state;
    } cases[] = {
        {"hardware enforced", true, true, 12, 2, {{L"Hardware ID mismatch.", false}}, 20},
        {"hardware reported only", false, true, 12, 2, {{L"Hardware ID mismatch.", false}, {L"OK", true}}, 2},
        {"the first enforced mismatch ends the list", true, true, 12, 3, {{L"Hardware ID mismatch.", false}}, 20},
        {"an unenforced mismatch goes on", false, true, 12, 3,
         {{L"Hardware ID mismatch.", false}, {L"Firmware ID mismatch.", false}}, 20},
        {"nothing enforced", false, false, 12, 3,
         {{L"Hardware ID mismatch.", false}, {L"Firmware ID mismatch.", false}, {L"OK", true}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.validateHardwareID = c.validateHardwareID;
        settings.validateFirmwareID = c.validateFirmwareID;
        EXPECT_EQ(Run(Device(c.hardwareType, c.firmwareID)), c.verdicts);
        EXPECT_EQ(handler->state, c.state);
        EXPECT_EQ(handler->stepCountdown, 2);
    }
}

TEST_F(Validation, FailuresAndVerdictsWithoutADevice)
{
    WriteExample();
    EXPECT_EQ(Run(Device(11, 2)), (Verdicts{{L"Connection is closed.", false}}));
    // A closed connection and a missing device leave the state at 2, unlike the faults of file or
    // components below, which lead to 20.
    EXPECT_EQ(handler->state, 2u);

    Connect();
    EXPECT_EQ(Run(nullptr), (Verdicts{{L"No device detected.", false}}));
    EXPECT_EQ(handler->state, 2u);

    // The settings carry over from here to the end of the test. The example has one component, so
    // 3 does not exist; GetComponents returns the choice in ascending order.
    settings.components = {3, 0};
    EXPECT_EQ(Run(Device(11, 2)), (Verdicts{{L"Component 3 does not exist", false}}));
    EXPECT_EQ(handler->state, 20u);
    EXPECT_EQ(handler->GetComponents(), (std::vector<std::uint32_t>{0, 3}));

    // Components 3 and 0 are still requested, but with this check off the same run ends with OK.
    settings.validateComponents = false;
    EXPECT_EQ(Run(Device(11, 2)), (Verdicts{{L"OK", true}}));

    settings.firmwareFile.clear();
    EXPECT_EQ(Run(Device(11, 2)), (Verdicts{{L"No file provided.", false}}));
    EXPECT_EQ(handler->state, 20u);
    EXPECT_EQ(handler->stepCountdown, 2);

    // A path that leads to no file gets its own message, apart from an empty path, and ends in the
    // same state 20.
    settings.firmwareFile = (dir.Path() / "missing.fwu").wstring();
    EXPECT_EQ(Run(Device(11, 2)), (Verdicts{{L"Cannot open fwu file.", false}}));
    EXPECT_EQ(handler->state, 20u);
}

}  // namespace
}  // namespace tavorin
