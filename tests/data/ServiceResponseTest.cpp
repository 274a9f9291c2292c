// The parsed service replies: every field through the text form, from
// complete, short and empty payloads.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "data/ServiceResponseEcho.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "data/Strings.h"

namespace tavorin {
namespace {

using Bytes = std::vector<unsigned char>;
using Factory = std::shared_ptr<ServiceResponse> (*)(const unsigned char*, unsigned, unsigned);

// Gives every response class the same function signature, so a table row can pick the class to
// build and one test body can check them all.
template <class Response>
std::shared_ptr<ServiceResponse> make(const unsigned char* data, unsigned start, unsigned end)
{
    return std::make_shared<Response>(data, start, end);
}

// Turns characters into payload bytes with a closing zero. Passing false leaves the zero out,
// which models a text that runs up to the end of the payload.
Bytes text(const std::string& characters, bool terminated = true)
{
    Bytes bytes(characters.begin(), characters.end());
    if (terminated) {
        bytes.push_back(0);
    }
    return bytes;
}

// Concatenates the parts in order, so a case can mix numeric fields with texts from text().
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

struct ResponseCase {
    const char* name;
    Factory make;
    Bytes bytes;
    // Index of the first payload byte within bytes. It may equal or exceed the size, as in the
    // netinfo case that starts at 5 in three bytes; the reply must then come out empty.
    unsigned start;
    unsigned group;
    unsigned type;
    std::wstring text;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ResponseCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ResponseCase& c, std::ostream* out)
{
    *out << c.name << " from " << c.start << ": " << utils::wstr2str(utils::toHex(c.bytes, 0, 0));
}

class ServiceResponseParse : public testing::TestWithParam<ResponseCase> {};

// Runs once for each row of the Echo, Identity, Lists and Empty tables below.
TEST_P(ServiceResponseParse, ReadsOnlyTheBytesGiven)
{
    const ResponseCase& c = GetParam();
    // The vector holds exactly its bytes, so a read beyond them trips the
    // address sanitizer.
    const Bytes bytes = c.bytes;
    // The last argument is an end index into the same buffer, not a length counted from start: the
    // error case passes 3 and 4 and so offers the single byte 0x07.
    const auto response = c.make(bytes.data(), c.start, static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(response->ToString(), c.text);
    EXPECT_EQ(unsigned{response->GetGroup()}, c.group);
    EXPECT_EQ(unsigned{response->GetType()}, c.type);
}

// Stops right after "firmwareID=" because a version payload too short for its layout still yields
// the id from its first byte; each case appends that number and the zero version. The std::wstring
// in those cases is what makes + join the pieces.
const wchar_t* const kVersionZeros =
    L"ServiceResponseGetVersion hardwareID=0, hardwareRevisionID=0, hardwareOptionCode=0, hardwarePCANumber=0, "
    L"firmwareID=";

// The echo version sits in the top two bits of the first byte: 0x41 gives 1, 0x0B gives 0, 0x80
// gives 2. Version 1 has its big-endian length in bytes 5 and 6 (0x01 0x00 is 256), version 0 in
// bytes 4 and 5 (0x02 0x00 is 512). A field cut short is not read in part, and the short netinfo
// drops even the prefix whose two bytes are present.
INSTANTIATE_TEST_SUITE_P(Echo, ServiceResponseParse, testing::Values(
    ResponseCase{"echo v1", make<ServiceResponseEcho>, {0x41, 0x00, 0x05, 0x00, 0x00, 0x01, 0x00}, 0, 0, 0,
                 L"ServiceResponseEcho version=1 mtuLength=256"},
    ResponseCase{"echo v1 short", make<ServiceResponseEcho>, {0x41, 0x00, 0x05, 0x00, 0x00, 0x01}, 0, 0, 0,
                 L"ServiceResponseEcho version=1 mtuLength=0"},
    ResponseCase{"echo v0", make<ServiceResponseEcho>, {0x0B, 0x05, 0x00, 0x00, 0x02, 0x00}, 0, 0, 0,
                 L"ServiceResponseEcho version=0 mtuLength=512"},
    ResponseCase{"echo header only", make<ServiceResponseEcho>, {0x80}, 0, 0, 0,
                 L"ServiceResponseEcho version=2 mtuLength=0"},
    ResponseCase{"error", make<ServiceResponseError>, {0x4A, 0x00, 0x05, 0x07}, 3, 0, 2,
                 L"ServiceResponseError error=7"},
    ResponseCase{"netinfo", make<ServiceResponseNetInfo>, {0x12, 0x34, 0x18}, 0, 0, 3,
                 L"ServiceResponseNetInfo netPrefix=4660 netMask=24"},
    ResponseCase{"netinfo short", make<ServiceResponseNetInfo>, {0x12, 0x34}, 0, 0, 3,
                 L"ServiceResponseNetInfo netPrefix=0 netMask=0"}));

// The serial number is eight big-endian bytes, and seven give 0. For versions, the first byte
// holds the layout in its top two bits and the firmware id below them, so 0x47 is layout 1 with
// firmware 7. Layout 1 then takes four bytes of hardware id, one of option code, one of revision,
// three of PCA number (0x123456 is 1193046) and three of version, 13 in all; with 12, only the
// firmware id survives. Extended entries follow the fixed part, each with a type, three version
// bytes and up to three texts; texts that the payload no longer reaches stay empty.
INSTANTIATE_TEST_SUITE_P(Identity, ServiceResponseParse, testing::Values(
    ResponseCase{"serial", make<ServiceResponseGetSerialNr>, {0x00, 0x00, 0x00, 0x01, 0x00, 0x28, 0x00, 0x12}, 0, 1,
                 2, L"ServiceResponseGetSerialNr serialNr=4297588754"},
    ResponseCase{"serial short", make<ServiceResponseGetSerialNr>, {0x00, 0x00, 0x00, 0x01, 0x00, 0x28, 0x00}, 0, 1,
                 2, L"ServiceResponseGetSerialNr serialNr=0"},
    ResponseCase{"version layout 0", make<ServiceResponseGetVersion>, {0x00, 0x28, 0x01, 0x02, 0x03}, 0, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=5, hardwareRevisionID=0, hardwareOptionCode=0, "
                 L"hardwarePCANumber=0, firmwareID=0, version=1.2.3"},
    ResponseCase{"version layout 0 short", make<ServiceResponseGetVersion>, {0x05, 0x28, 0x01, 0x02}, 0, 1, 3,
                 kVersionZeros + std::wstring(L"5, version=0.0.0")},
    ResponseCase{"version layout 1", make<ServiceResponseGetVersion>,
                 {0x43, 0x01, 0x03, 0x07, 0x47, 0x00, 0x00, 0x00, 0x0B, 0x09, 0x02, 0x12, 0x34, 0x56, 0x04, 0x05, 0x06},
                 4, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=11, hardwareRevisionID=2, hardwareOptionCode=9, "
                 L"hardwarePCANumber=1193046, firmwareID=7, version=4.5.6"},
    ResponseCase{"version layout 1 short", make<ServiceResponseGetVersion>,
                 {0x41, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x00, 0x07, 0x01, 0x02}, 0, 1, 3,
                 kVersionZeros + std::wstring(L"1, version=0.0.0")},
    // A layout-1 reply mislabelled as layout 0 or 2.
    ResponseCase{"version corrected", make<ServiceResponseGetVersion>,
                 {0x00, 0x00, 0x00, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00, 0x07, 0x01, 0x02, 0x03}, 0, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=32, hardwareRevisionID=2, hardwareOptionCode=1, "
                 L"hardwarePCANumber=7, firmwareID=1, version=1.2.3"},
    ResponseCase{"version corrected from layout 2", make<ServiceResponseGetVersion>,
                 {0x85, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x01}, 0, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=32, hardwareRevisionID=0, hardwareOptionCode=0, "
                 L"hardwarePCANumber=0, firmwareID=1, version=3.2.1"},
    ResponseCase{"version layout 3", make<ServiceResponseGetVersion>, {0xC4, 0x28, 0x01, 0x02, 0x03}, 0, 1, 3,
                 kVersionZeros + std::wstring(L"4, version=0.0.0")},
    ResponseCase{"version extended", make<ServiceResponseGetVersion>,
                 join({{0x00, 0x28, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00},
                       text("app"), text("1.2-rc"), text("branch=gateway"),
                       {0x03, 0x02, 0x03, 0x04}, text("sub", false)}),
                 0, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=5, hardwareRevisionID=0, hardwareOptionCode=0, "
                 L"hardwarePCANumber=0, firmwareID=0, version=1.2.3, "
                 L"'type=0, name='app', version=1.0.0, versionInfo='1.2-rc', options='branch=gateway'', "
                 L"'type=3, name='sub', version=2.3.4, versionInfo='', options='''"},
    // Fewer than four bytes left: no further entry.
    ResponseCase{"version extended rest", make<ServiceResponseGetVersion>,
                 {0x00, 0x28, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00}, 0, 1, 3,
                 L"ServiceResponseGetVersion hardwareID=5, hardwareRevisionID=0, hardwareOptionCode=0, "
                 L"hardwarePCANumber=0, firmwareID=0, version=1.2.3"}));

// Lists repeat an entry until the rest is too short for another, and that rest is dropped. A
// process entry is a state, two bytes of flags (0x01 0x02 is 258), a stack byte and a name, whose
// closing zero may be missing at the end. An ARP entry takes seven bytes, so 13 bytes give one
// entry. Levels and age are signed: 0xFF is -1, 0x80 is -128. A forwarder with pair count 0 prints
// its destination as "all". Connectors take three bytes each, so the seventh byte is left over.
INSTANTIATE_TEST_SUITE_P(Lists, ServiceResponseParse, testing::Values(
    ResponseCase{"process stats", make<ServiceResponseGetProcessStats>,
                 join({{0x01, 0x01, 0x02, 0x03}, text("idle"), {0x04, 0x00, 0x05, 0x06}, text("x", false)}), 0, 1, 4,
                 L"ServiceResponseGetProcessStats ' name='idle', state=1, flags=258, stack=3', "
                 L"' name='x', state=4, flags=5, stack=6'"},
    ResponseCase{"process stats rest", make<ServiceResponseGetProcessStats>,
                 join({{0x01, 0x00, 0x02, 0x03}, text(""), {0x04, 0x00, 0x05}}), 0, 1, 4,
                 L"ServiceResponseGetProcessStats ' name='', state=1, flags=2, stack=3'"},
    ResponseCase{"interfaces", make<ServiceResponseListInterfaces>, {0x43, 0x02, 0x05, 0x01, 0x02}, 3, 2, 0,
                 L"ServiceResponseListInterfaces '1', '2'"},
    ResponseCase{"arp", make<ServiceResponseListARPs>,
                 {0x01, 0x02, 0x03, 0x04, 0xFF, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}, 0, 3, 0,
                 L"ServiceResponseListARPs 'interfaceID=1, flags=2, address=772, age=-1, linkType=5, linkAddress=6'"},
    ResponseCase{"forwarders", make<ServiceResponseListForwarders>,
                 {0x01, 0x06, 0xFF, 0x02, 0x00, 0x02, 0x07, 0x80, 0x7F, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x03, 0x03},
                 0, 4, 0,
                 L"ServiceResponseListForwarders "
                 L"'interfaceID=1, protocolID=6, minLevel=-1, maxLevel=2, destination=all', "
                 L"'interfaceID=2, protocolID=7, minLevel=-128, maxLevel=127, destination=[10,11], [12,13]'"},
    // Count 3 with one complete pair: the entry keeps it and the list ends.
    ResponseCase{"forwarders cut in pairs", make<ServiceResponseListForwarders>,
                 {0x01, 0x02, 0xFE, 0x03, 0x03, 0x0A, 0x0B, 0x0C}, 0, 4, 0,
                 L"ServiceResponseListForwarders "
                 L"'interfaceID=1, protocolID=2, minLevel=-2, maxLevel=3, destination=[10,11]'"},
    ResponseCase{"connectors", make<ServiceResponseListConnectors>, {0x01, 0xFF, 0x02, 0x03, 0xFE, 0x7F, 0x09}, 0,
                 5, 0,
                 L"ServiceResponseListConnectors 'protocolID=1, minLevel=-1, maxLevel=2', "
                 L"'protocolID=3, minLevel=-2, maxLevel=127'"}));

// No payload at all, or a start at or beyond the end: every field zero.
INSTANTIATE_TEST_SUITE_P(Empty, ServiceResponseParse, testing::Values(
    ResponseCase{"echo", make<ServiceResponseEcho>, {}, 0, 0, 0, L"ServiceResponseEcho version=0 mtuLength=0"},
    ResponseCase{"error", make<ServiceResponseError>, {0x07}, 1, 0, 2, L"ServiceResponseError error=0"},
    ResponseCase{"netinfo", make<ServiceResponseNetInfo>, {0x12, 0x34, 0x18}, 5, 0, 3,
                 L"ServiceResponseNetInfo netPrefix=0 netMask=0"},
    ResponseCase{"serial", make<ServiceResponseGetSerialNr>, {}, 0, 1, 2, L"ServiceResponseGetSerialNr serialNr=0"},
    ResponseCase{"version", make<ServiceResponseGetVersion>, {0x00, 0x28}, 2, 1, 3,
                 kVersionZeros + std::wstring(L"0, version=0.0.0")},
    ResponseCase{"process stats", make<ServiceResponseGetProcessStats>, {}, 0, 1, 4,
                 L"ServiceResponseGetProcessStats"},
    ResponseCase{"interfaces", make<ServiceResponseListInterfaces>, {0x01}, 9, 2, 0,
                 L"ServiceResponseListInterfaces"},
    ResponseCase{"arp", make<ServiceResponseListARPs>, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0, 3, 0,
                 L"ServiceResponseListARPs"},
    ResponseCase{"forwarders", make<ServiceResponseListForwarders>, {0x01, 0x02, 0x03, 0x04}, 0, 4, 0,
                 L"ServiceResponseListForwarders"},
    ResponseCase{"connectors", make<ServiceResponseListConnectors>, {0x01, 0x02}, 0, 5, 0,
                 L"ServiceResponseListConnectors"}));

TEST(ServiceResponseGetVersion, RawPayloadAndReadableTexts)
{
    // Thirteen bytes of layout 1 with a first byte that says layout 0, plus one trailing byte that
    // the raw data must keep. The revision byte 3 reads as revC.
    const Bytes corrected{0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00};
    const ServiceResponseGetVersion version(corrected.data(), 0, static_cast<unsigned>(corrected.size()));
    Bytes expectedRaw = corrected;
    // The raw data carries the corrected first byte, not the received one: 0x41 is layout 1 with
    // firmware id 1.
    expectedRaw[0] = 0x41;
    EXPECT_EQ(version.GetRawData(), expectedRaw);
    EXPECT_EQ(version.GetRevisionString(), L"revC");

    const Bytes layout0{0xAA, 0x00, 0x28, 0x01, 0x02, 0x03};
    // Starting at 1 must leave the leading 0xAA out of the raw data as well as out of the fields.
    const ServiceResponseGetVersion fromOffset(layout0.data(), 1, static_cast<unsigned>(layout0.size()));
    EXPECT_EQ(fromOffset.GetRawData(), (Bytes{0x00, 0x28, 0x01, 0x02, 0x03}));
    EXPECT_EQ(fromOffset.GetVersionString(), L"v1.2.3");
    EXPECT_EQ(fromOffset.GetRevisionString(), L"rev0");

    EXPECT_TRUE(ServiceResponseGetVersion().GetRawData().empty());
    // Built from ids alone, without a payload: the version stays zero, the type is still 3, and a
    // revision of 9 has no letter and shows as a question mark.
    const ServiceResponseGetVersion typed(static_cast<ServiceHardwareTypeID>(11), static_cast<ServiceRevisionTypeID>(9));
    EXPECT_EQ(unsigned{typed.hardwareID}, 11u);
    EXPECT_EQ(typed.GetRevisionString(), L"rev?");
    EXPECT_EQ(typed.GetVersionString(), L"v0.0.0");
    EXPECT_EQ(unsigned{typed.GetType()}, 3u);
}

TEST(ServiceResponseGetVersion, VersionStringLooksAtTheFirstApplicationEntryOnly)
{
    // Sets just the two fields that matter to the version string; the others keep their defaults.
    const auto entry = [](std::uint32_t type, const std::wstring& versionInfo) {
        ServiceResponseGetVersionExtended extended;
        extended.type = type;
        extended.versionInfo = versionInfo;
        return extended;
    };
    struct Case {
        std::vector<ServiceResponseGetVersionExtended> entries;
        std::wstring text;
    };
    // The suffix comes from the first entry of type 0 and ends before the first dash: "g1-2-3"
    // gives "g1", and the type 1 entry ahead of it is skipped. Text that starts with a dash leaves
    // a bare plus sign. An empty text adds nothing, and the search does not go on to the later
    // entry "late".
    const Case cases[] = {
        {{}, L"v1.2.3"},
        {{entry(0, L"1.2-rc")}, L"v1.2.3+1.2"},
        {{entry(0, L"abc")}, L"v1.2.3+abc"},
        {{entry(0, L"-x")}, L"v1.2.3+"},
        {{entry(1, L"mod"), entry(0, L"g1-2-3")}, L"v1.2.3+g1"},
        {{entry(0, L""), entry(0, L"late")}, L"v1.2.3"},
    };
    for (const auto& c : cases) {
        ServiceResponseGetVersion version;
        // Filling the public fields directly is enough, since the string is composed from them at
        // the call and not from a payload.
        version.version = {1, 2, 3};
        version.extended = c.entries;
        EXPECT_EQ(version.GetVersionString(), c.text);
    }
}

TEST(ServiceResponseGetVersion, ModelNames)
{
    const auto name = [](unsigned hardwareID, unsigned firmwareID) {
        ServiceResponseGetVersion version(static_cast<ServiceHardwareTypeID>(hardwareID), ServiceRevisionTypeID{});
        version.firmwareID = static_cast<std::uint8_t>(firmwareID);
        return version.GetHardwareString();
    };
    // The names themselves are not spelled out here; the checks cover which ids have one and which
    // ids share one, so rewording a name does not break the test.
    const unsigned named[] = {4,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 32,
                              42, 48, 49, 50, 64, 65, 66, 67, 80, 81, 82, 83, 96};
    for (const unsigned hardwareID : named) {
        EXPECT_NE(name(hardwareID, 0), L"Unknown") << hardwareID;
        // The static form takes no firmware id and must agree with the name for firmware 0.
        EXPECT_EQ(ServiceResponseGetVersion::ToHardwareString(static_cast<ServiceHardwareTypeID>(hardwareID)),
                  name(hardwareID, 0));
    }
    for (const unsigned hardwareID : {0u, 1u, 5u, 7u, 18u, 33u, 63u, 97u, 100000u}) {
        EXPECT_EQ(name(hardwareID, 0), L"Unknown") << hardwareID;
    }
    // For ids 10 and 11 the firmware id also decides the name: 10 with firmware 6 is named like
    // 42, and 11 with firmware 2 like 14.
    EXPECT_NE(name(10, 6), name(10, 0));
    EXPECT_NE(name(11, 2), name(11, 0));
    EXPECT_EQ(name(42, 0), name(10, 6));
    EXPECT_EQ(name(14, 0), name(11, 2));
    // The first element has to spell out std::pair, as the list's element type is deduced from it
    // and the bare braces after it then convert.
    for (const auto& [first, second] : {std::pair{64u, 66u}, {65u, 67u}, {80u, 82u}, {81u, 83u}}) {
        EXPECT_EQ(name(first, 0), name(second, 0)) << first;
    }
    EXPECT_NE(name(64, 0), name(65, 0));
}

TEST(ServiceResponseGetVersionExtended, EntryTypes)
{
    // Indexed by the entry type, so the loop bound of 8 must match the number of texts. Types from
    // 5 upwards have no name.
    const wchar_t* const expected[] = {L"Application", L"Module", L"Tool", L"Sub-PCA", L"Sub-PCA-FW", L"Unknown",
                                       L"Unknown", L"Unknown"};
    for (std::uint32_t type = 0; type < 8; ++type) {
        ServiceResponseGetVersionExtended entry;
        entry.type = type;
        EXPECT_EQ(entry.GetEntryTypeString(), expected[type]);
    }
}

TEST(ServiceResponseGetSerialNr, RawPayloadAndHexForm)
{
    const Bytes bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0xEF};
    // Skips the two leading bytes, which leaves exactly the eight that a serial number needs.
    const ServiceResponseGetSerialNr serial(bytes.data(), 2, static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(serial.serialNr, 0xABCDEFu);
    EXPECT_EQ(serial.GetRawData(), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(serial.GetHexString(), L"0000000000ABCDEF");

    ServiceResponseGetSerialNr set;
    // The hex form follows the field, not the raw bytes: no payload was parsed here, yet the value
    // appears, padded to 16 digits.
    set.serialNr = 0xABCD;
    EXPECT_EQ(set.GetHexString(), L"000000000000ABCD");
    set.serialNr = 0xFEDCBA9876543210u;
    EXPECT_EQ(set.GetHexString(), L"FEDCBA9876543210");

    // One byte further on leaves seven, so the number stays 0 and no raw bytes are kept.
    const ServiceResponseGetSerialNr shortPayload(bytes.data(), 3, static_cast<unsigned>(bytes.size()));
    EXPECT_EQ(shortPayload.serialNr, 0u);
    EXPECT_TRUE(shortPayload.GetRawData().empty());
}

}  // namespace
}  // namespace tavorin
