// Serial port enumeration: the udev records, the "/dev/" scan with udevadm,
// and the Bluetooth name lookup with rfcomm, hciconfig and bluetoothctl.
// The tools are stub scripts put first on PATH, so the real process-starting
// path runs; udev and the lookup are replaced through the class's sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "io/CEnumerateSerial.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

namespace fs = std::filesystem;

// Looks for the part anywhere in a line, so a caller does not depend on what else the log puts
// around it. No lines at all give false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Builds a tty that passes the product filter unless a caller changes one piece: the defaults are
// the 16d0/090e pair the listing accepts. The identity sits in the parent's attributes, which
// FromUdev reads only while hasParent is true, so that flag has to be set along with them.
UdevTty productTty(const std::string& node, const std::string& product = "Tavorin Gateway",
                   const std::string& vendor = "16d0", const std::string& productId = "090e")
{
    UdevTty tty;
    tty.devnode = node;
    tty.hasParent = true;
    tty.parentAttributes = {{"idVendor", vendor}, {"idProduct", productId}, {"product", product}};
    return tty;
}

// Stub tools on PATH, each printing the file "<tool>.out" of the folder and
// noting its arguments, one per line, in "<tool>.args".
class EnumerationTest : public testing::Test {
protected:
    // Each script appends its arguments first and then prints its answer. A tool started without
    // arguments would still leave an empty line, because printf runs its format once, so an empty
    // ".args" text means that the tool was not started at all.
    void SetUp() override
    {
        for (const char* tool : {"udevadm", "rfcomm", "hciconfig", "bluetoothctl"}) {
            // The stream is a temporary and closes at the end of its statement. The script is
            // therefore complete, and no longer open for writing, before anything tries to execute
            // it.
            const fs::path script = dir.Path() / tool;
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (dir.Path() / tool).string()
                                  << ".args'\ncat '" << (dir.Path() / tool).string() << ".out' 2>/dev/null\n";
            // A newly created file has no execute permission, and without it the PATH search could
            // not start the stub.
            fs::permissions(script, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        // Copied before setenv runs, because the pointer from getenv may not survive a change of
        // the variable. A null pointer must not reach std::string, hence the empty text for an
        // unset PATH.
        savedPath = path != nullptr ? path : "";
        ::setenv("PATH", (dir.Path().string() + ":" + savedPath).c_str(), 1);
    }
    // PATH and the sources belong to the whole process and not to the fixture object, so what one
    // test replaces would otherwise still be in force in the next.
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        // Empty sources put the class back on its own udev access and its own name lookup.
        CEnumerateSerial::SetSources({});
    }

    // Opening the file truncates it, so a later answer replaces the earlier one; the loop over the
    // Bluetooth cases depends on that. An empty output still makes the file, and the stub's cat
    // then succeeds with nothing to print.
    void Answer(const std::string& tool, const std::string& output) const
    {
        std::ofstream(dir.Path() / (tool + ".out")) << output;
    }
    // The stubs append, so the text covers every start of the tool since the test began. A tool
    // that was not started has no file, and reading the unopened stream gives the empty string.
    std::string Arguments(const std::string& tool) const
    {
        std::ifstream in(dir.Path() / (tool + ".args"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Udev lists these devices; the Bluetooth lookup stays the real one.
    void Udev(std::vector<UdevTty> ttys)
    {
        // Only the udev member is filled in; bluetoothName stays empty, which leaves FindBTName
        // and its three stub tools in use.
        CEnumerateSerial::Sources sources;
        // The list is captured by value because the function is called after Udev has returned.
        // The result true means that udev itself worked, even when it adds no device; false is
        // what sends the search on to the folder scan.
        sources.udev = [ttys](std::vector<UdevTty>& devices) {
            devices.insert(devices.end(), ttys.begin(), ttys.end());
            return true;
        };
        CEnumerateSerial::SetSources(sources);
    }
    // The three answers form one chain: rfcomm gives the address bound to the port, hciconfig
    // shows that an adapter exists, and bluetoothctl turns the address into a name. The address
    // has to be the same in the first and the last.
    void StandardBluetooth() const
    {
        Answer("rfcomm", "rfcomm0: 00:11:22:33:44:55 channel 1 clean\n");
        Answer("hciconfig", "hci0:\tType: Primary  Bus: USB\n");
        Answer("bluetoothctl", "Device 00:11:22:33:44:55 Zentalo Node\n");
    }

    // GoogleTest builds a new fixture object for each test, so answers and noted arguments do not
    // carry over from one test to another.
    test::TempDir dir;
    std::string savedPath;
};

// Parsing skips leading blanks and an optional 0x and stops at the first character that is no
// hexadecimal digit, so "12zz" gives 0x12 while "zz" gives 0. Eighteen f digits need 72 bits, more
// than the 64-bit result holds, and give 0 instead of the largest value.
TEST(EnumerationRules, HexadecimalTexts)
{
    struct Case {
        const char* text;
        std::int64_t value;
    };
    for (const Case& c : {Case{"16d0", 0x16D0}, Case{"0x090e", 0x090E}, Case{" 16D0", 0x16D0}, Case{"zz", 0},
                          Case{"", 0}, Case{"ffffffffffffffffff", 0}, Case{"12zz", 0x12}}) {
        EXPECT_EQ(CEnumerateSerial::HexNumber(c.text), c.value) << c.text;
    }
    // In the source text the doubled backslash makes one, so the input holds the four characters
    // \x20, udev's escape for a blank. It is decoded inside the text, while blanks and the newline
    // at the ends are trimmed.
    EXPECT_EQ(CEnumerateSerial::CleanProperty("  Tavorin\\x20Gateway \n"), "Tavorin Gateway");
}

// An empty description passes, since nothing speaks against the port, and the family name is found
// in any letter case. A blank followed by an address is what FindBTName returns when it has no
// name for it, and that is refused. Without a port name even the right description does not help.
TEST(EnumerationRules, BluetoothValidity)
{
    struct Case {
        const wchar_t* port;
        const wchar_t* description;
        bool valid;
    };
    for (const Case& c : {Case{L"/dev/rfcomm0", L"", true}, Case{L"/dev/rfcomm0", L"ZENTALO x", true},
                          Case{L"/dev/rfcomm0", L" 00:11:22:33:44:55", false}, Case{L"", L"zentalo", false}}) {
        EnumDeviceInfo device;
        device.portName = c.port;
        device.description = c.description;
        EXPECT_EQ(CEnumerateSerial::IsValidBluetoothDevice(device), c.valid) << c.description;
    }
    EXPECT_FALSE(CEnumerateSerial::IsFTDI(L"/dev/ttyUSB0"));
    EXPECT_EQ(CEnumerateSerial::GetDriverVersion(), 0);
}

// Every source carries a different number, so the resulting vendor id tells which one was used.
// The order is the parent's attribute, the device's ID_VENDOR_ID, the parent's ID_USB_VENDOR_ID
// and last the parent's ID_VENDOR_ID: the third row offers 3 and 4 and must give 3.
TEST(EnumerationRules, EachTextFromItsFirstSource)
{
    struct Case {
        const char* name;
        bool parent;
        std::map<std::string, std::string> attributes;
        std::map<std::string, std::string> properties;
        std::map<std::string, std::string> parentProperties;
        std::uint32_t vendor;
    };
    const Case cases[] = {
        {"parent attribute", true, {{"idVendor", "1"}}, {{"ID_VENDOR_ID", "2"}}, {{"ID_USB_VENDOR_ID", "3"}}, 1},
        {"device property", true, {}, {{"ID_VENDOR_ID", "2"}}, {{"ID_USB_VENDOR_ID", "3"}}, 2},
        {"parent property", true, {}, {}, {{"ID_USB_VENDOR_ID", "3"}, {"ID_VENDOR_ID", "4"}}, 3},
        {"parent fallback", true, {}, {}, {{"ID_VENDOR_ID", "4"}}, 4},
        {"no parent: own properties only", false, {{"idVendor", "1"}}, {}, {{"ID_USB_VENDOR_ID", "3"}}, 0},
    };
    for (const Case& c : cases) {
        UdevTty tty;
        tty.devnode = "/dev/ttyUSB0";
        // The last row fills the parent's maps but clears this flag. Both must then be ignored,
        // which leaves no source and the id 0.
        tty.hasParent = c.parent;
        tty.parentAttributes = c.attributes;
        tty.properties = c.properties;
        tty.parentProperties = c.parentProperties;
        EXPECT_EQ(CEnumerateSerial::FromUdev(tty).vendorId, c.vendor) << c.name;
    }
    // No devnode is set here, so the port name has to come from DEVNAME, and the description from
    // the escaped model text.
    UdevTty escaped;
    escaped.properties = {{"DEVNAME", "/dev/ttyACM3"}, {"ID_MODEL_ENC", "Tavorin\\x20Gateway"}};
    const EnumDeviceInfo record = CEnumerateSerial::FromUdev(escaped);
    EXPECT_EQ(record.portName, L"/dev/ttyACM3");
    EXPECT_EQ(record.description, L"Tavorin Gateway");
}

// Of the six devices, one has another product id, one another vendor and one no node, and all
// three are dropped. The two entries for ttyUSB3 share a key, and the later text, "Second", is the
// one that stays. The first device is identified by its own properties instead of a parent.
TEST_F(EnumerationTest, OnlyTheProductsUsbPortsAreListed)
{
    UdevTty escaped;
    escaped.devnode = "/dev/ttyACM0";
    escaped.properties = {{"ID_VENDOR_ID", "16d0"}, {"ID_MODEL_ID", "090e"}, {"ID_MODEL_ENC", "Tavorin\\x20Gateway"}};
    Udev({escaped, productTty("/dev/ttyUSB1", "Other product", "16d0", "090f"),
          productTty("/dev/ttyUSB2", "Other vendor", "0403", "090e"), productTty("/dev/ttyUSB3", "First"),
          productTty("/dev/ttyUSB3", "Second"), productTty("", "No node")});
    // With neither option set nothing is listed, although matching devices are present. The first
    // option asks for USB ports and the second for Bluetooth ports.
    EXPECT_TRUE(CEnumerateSerial::GetPortList({}).empty());
    const CEnumerateSerial::PortList expected = {{L"/dev/ttyACM0", L"Tavorin Gateway"}, {L"/dev/ttyUSB3", L"Second"}};
    EXPECT_EQ(CEnumerateSerial::GetPortList({true, false}), expected);
}

TEST_F(EnumerationTest, TheSystemsUdevListsNoProductPortHere)
{
    // The test machines have none of the product's adapters; the tty devices
    // udev reports (consoles, on-board ports) are all left out.
    test::LogCapture log(0);
    EXPECT_TRUE(CEnumerateSerial::GetPortList({true, false}).empty());
    EXPECT_FALSE(anyContains(log.Texts(), "Can't create udev"));
    // No sources were set, so this went through the real udev. A failure there would have logged
    // the message and started the folder scan with its udevadm calls; neither may show.
    EXPECT_EQ(Arguments("udevadm"), "");
}

// An empty list from a working udev is a final answer. Falling back to the folder scan is reserved
// for a udev that reports false, so udevadm must not have been started.
TEST_F(EnumerationTest, AWorkingUdevThatFindsNothingEndsTheSearch)
{
    Udev({});
    EXPECT_TRUE(CEnumerateSerial::GetPortList({true, true}).empty());
    EXPECT_EQ(Arguments("udevadm"), "");
}

TEST_F(EnumerationTest, WithoutUdevTheDevFolderIsScanned)
{
    const fs::path root = dir.Path() / "dev";
    fs::create_directory(root);
    // Only the first three names count as USB ports. ttyS0 has another prefix, TTYUSB9 shows that
    // the match is case-sensitive, and rfcomm0 belongs to the Bluetooth option.
    for (const char* name : {"ttyUSB0", "ttyACM1", "tty.usbmodem7", "ttyS0", "TTYUSB9", "rfcomm0", "null"}) {
        // Ordinary files do for device nodes here, because the scan goes by their names and asks
        // udevadm for the rest.
        std::ofstream(root / name).put('\n');
    }
    // The first key answers for the vendor, the second for the product id.
    Answer("udevadm", "E: ID_USB_VENDOR_ID=16d0\nE: ID_MODEL_ID=090e\nE: ID_MODEL_ENC=Tavorin\\x20Gateway\n");
    Answer("rfcomm", "");
    CEnumerateSerial::Sources sources;
    sources.udev = [](std::vector<UdevTty>&) { return false; };
    // The folder is given with its trailing slash, like the "/dev/" it replaces; the port names
    // expected below are this text followed by the file name.
    sources.devRoot = root.string() + "/";
    CEnumerateSerial::SetSources(sources);

    test::LogCapture log(0);
    const auto usb = CEnumerateSerial::GetPortList({true, false});
    EXPECT_TRUE(anyContains(log.Texts(), "Can't create udev"));
    const std::wstring prefix = root.wstring() + L"/";
    // A port list is keyed by port name, so the order in which the entries are written here does
    // not matter.
    const CEnumerateSerial::PortList expected = {{prefix + L"ttyACM1", L"Tavorin Gateway"},
                                                 {prefix + L"ttyUSB0", L"Tavorin Gateway"},
                                                 {prefix + L"tty.usbmodem7", L"Tavorin Gateway"}};
    EXPECT_EQ(usb, expected);
    // Names that are no candidates must not even cost a udevadm call. Both checks come before the
    // Bluetooth listing below, because the noted arguments keep growing during the test.
    EXPECT_EQ(Arguments("udevadm").find("ttyS0"), std::string::npos);
    EXPECT_EQ(Arguments("udevadm").find("rfcomm0"), std::string::npos);

    const auto bluetooth = CEnumerateSerial::GetPortList({false, true});
    // rfcomm printed nothing, so the lookup gives an empty name. It replaces the product text from
    // udevadm, and an empty description still counts as valid.
    EXPECT_EQ(bluetooth, (CEnumerateSerial::PortList{{prefix + L"rfcomm0", L""}}));
}

TEST_F(EnumerationTest, TheBluetoothNameDecidesWhetherAPortIsListed)
{
    struct Case {
        const char* name;
        const char* rfcomm;
        const char* hciconfig;
        const char* paired;
        // The exact result of FindBTName: a paired name keeps the newline of the tool's output,
        // and an address without a name comes back behind one blank.
        const wchar_t* found;
        bool listed;
    };
    // Each row breaks the chain at another point. Without an rfcomm entry the name is empty and
    // the port stays listed. Without an adapter, or with only a foreign address paired, the result
    // is the address, and the port is left out. A name that is found but belongs to another family
    // is left out as well.
    const Case cases[] = {
        {"paired name of the family", "rfcomm0: 00:11:22:33:44:55 channel 1 clean\n", "hci0\n",
         "Device 00:11:22:33:44:55 Zentalo Node\n", L"Zentalo Node\n", true},
        {"rfcomm does not know the port", "", "hci0\n", "", L"", true},
        {"no adapter", "rfcomm0: 00:11:22:33:44:55 channel 1 clean\n", "", "", L" 00:11:22:33:44:55", false},
        {"another name", "rfcomm0: 00:11:22:33:44:55 channel 1 clean\n", "hci0\n",
         "Device 00:11:22:33:44:55 Other\n", L"Other\n", false},
        {"not paired", "rfcomm0: 00:11:22:33:44:55 channel 1 clean\n", "hci0\n", "Device 66:77:88:99:AA:BB X\n",
         L" 00:11:22:33:44:55", false},
    };
    // The udev text "Serial port" never appears in an expected result, which shows that the
    // lookup's answer takes its place, even when that answer is empty.
    Udev({productTty("/dev/rfcomm0", "Serial port")});
    for (const Case& c : cases) {
        Answer("rfcomm", c.rfcomm);
        Answer("hciconfig", c.hciconfig);
        Answer("bluetoothctl", c.paired);
        EXPECT_EQ(CEnumerateSerial::FindBTName(L"/dev/rfcomm0"), c.found) << c.name;
        const auto ports = CEnumerateSerial::GetPortList({false, true});
        EXPECT_EQ(ports.count(L"/dev/rfcomm0"), c.listed ? 1u : 0u) << c.name;
        // at() throws for a missing key, so the description is compared only where the port should
        // be there.
        if (c.listed) {
            EXPECT_EQ(ports.at(L"/dev/rfcomm0"), c.found) << c.name;
        }
    }
    // These answers would make the port valid, so only the missing Bluetooth option can keep it
    // out of the list.
    StandardBluetooth();
    EXPECT_TRUE(CEnumerateSerial::GetPortList({true, false}).empty()) << "a Bluetooth port needs its option";
    // A name shorter than the "/dev/" prefix makes the direct call throw. The next test shows that
    // GetPortList does not pass such an exception on.
    EXPECT_THROW(CEnumerateSerial::FindBTName(L"/de"), std::out_of_range);
}

// An exception from the lookup is caught and logged, and the text from udev then stands in for the
// name. The validity rule still applies to that text: "Zentalo Dongle" carries the family name and
// is listed, "Other Dongle" is not.
TEST_F(EnumerationTest, AFailingLookupKeepsTheUsbText)
{
    CEnumerateSerial::Sources sources;
    sources.udev = [](std::vector<UdevTty>& devices) {
        devices.push_back(productTty("/dev/rfcomm0", "Zentalo Dongle"));
        devices.push_back(productTty("/dev/rfcomm1", "Other Dongle"));
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) -> std::wstring { throw std::out_of_range("lookup failed"); };
    CEnumerateSerial::SetSources(sources);
    test::LogCapture log(0);
    EXPECT_EQ(CEnumerateSerial::GetPortList({false, true}),
              (CEnumerateSerial::PortList{{L"/dev/rfcomm0", L"Zentalo Dongle"}}));
    EXPECT_TRUE(anyContains(log.Texts(), "get bt model: lookup failed"));
}

TEST_F(EnumerationTest, ShellSyntaxInPathsAndToolOutputRunsNothing)
{
    // Were any of these texts read by a shell, it would make the marker.
    const std::string relative = "tavorin-enum-ran-" + std::to_string(::getpid());
    const fs::path root = dir.Path() / "dev";
    fs::create_directory(root);
    // A file name cannot contain a slash, so the marker has to be relative to the current folder.
    // ${IFS} would give a shell its blank without one standing in the name. The process id in the
    // marker keeps parallel runs apart.
    const std::string name = "rfcomm0;touch${IFS}" + relative + ";$(touch${IFS}" + relative + ")\"'";
    std::ofstream(root / name).put('\n');
    Answer("udevadm", "");
    Answer("rfcomm", "");
    CEnumerateSerial::Sources sources;
    sources.udev = [](std::vector<UdevTty>&) { return false; };
    sources.devRoot = root.string() + "/";
    CEnumerateSerial::SetSources(sources);
    // The empty rfcomm answer gives an empty description, which is valid, so the odd name itself
    // must appear as exactly one port.
    EXPECT_EQ(CEnumerateSerial::GetPortList({true, true}).size(), 1u);
    // The stub notes one argument per line. The unchanged path on a line of its own, right after
    // "info", shows that it arrived as a single argument.
    EXPECT_NE(Arguments("udevadm").find("info\n" + (root / name).string() + "\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::current_path() / relative));

    // Unlike a file name, tool output may contain slashes, so this marker can be an absolute path
    // inside the test's folder.
    const fs::path marker = dir.Path() / "ran";
    const std::string address = "$(touch${IFS}" + marker.string() + ")`touch${IFS}" + marker.string() + "`";
    Answer("rfcomm", "rfcomm0: " + address + " channel 1\n");
    Answer("hciconfig", "hci0\n");
    Answer("bluetoothctl", "Device " + address + " Zentalo X\n");
    EXPECT_EQ(CEnumerateSerial::FindBTName(L"/dev/rfcomm0"), L"Zentalo X\n");
    // The address is looked up in the list that bluetoothctl prints and is not handed to the tool.
    // The exact comparison also shows a single start in the whole test: the listing above, with no
    // rfcomm entry, did not get that far.
    EXPECT_EQ(Arguments("bluetoothctl"), "paired-devices\n");
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace tavorin
