// The capture library loaded by name and the adapter list built from the
// library's devices and the system's link-layer addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "io/PcapWrapper.h"
#include "support/FakePcap.h"
#include "support/LogCapture.h"
#include "support/TextShape.h"

namespace tavorin {
namespace {

using test::FakeInterface;
using test::FakePcap;
using test::LogCapture;

using test::contains;

// eth0 first, a capture device without link-layer address, then an
// interface with two link-layer entries.
std::vector<FakeInterface> interfaces()
{
    // The bytes are in decimal and the expected texts in hexadecimal: 27, 33, 10, 11, 12 read 1B,
    // 21, 0A, 0B, 0C, which gives eth0 the text 00:1B:21:0A:0B:0C.
    return {{"eth0", {{0, 27, 33, 10, 11, 12}}},
            {"any", {}},
            {"bond0", {{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}}}};
}

TEST(PcapWrapper, ListsEveryLinkLayerEntryOfTheCaptureDevices)
{
    const FakePcap pcap(interfaces());
    // The map is keyed by device name, so the two bond0 entries share one key and the later
    // address, ending in 02, is the one left; "any" has no address and no entry.
    const std::map<std::wstring, std::wstring> expected{{L"eth0", L"00:1B:21:0A:0B:0C"},
                                                        {L"bond0", L"02:00:00:00:00:02"}};
    EXPECT_EQ(PcapWrapper::GetNetworkAdapterList(), expected);
    // The address ending in 01 is missing from the map above, yet the lookup must still find it:
    // both bond0 entries stay searchable.
    EXPECT_EQ(PcapWrapper::GetNetworkAdapterInfo(L"02:00:00:00:00:01", L"").deviceName, L"bond0");
    bool available = false;
    bool found = false;
    PcapWrapper::IsPcapAvailable(available, found);
    EXPECT_TRUE(available);
    EXPECT_TRUE(found);
}

struct LookupCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    std::wstring macText;
    std::wstring deviceName;
    // Empty: the empty record.
    std::wstring expectedMAC;
};

class AdapterLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AdapterLookup, FindsTheFirstMatchExactly)
{
    const FakePcap pcap(interfaces());
    const auto found = PcapWrapper::GetNetworkAdapterInfo(GetParam().macText, GetParam().deviceName);
    EXPECT_EQ(found.macText, GetParam().expectedMAC);
    // A miss must leave the device name empty too, not just the address.
    EXPECT_EQ(found.deviceName.empty(), GetParam().expectedMAC.empty());
}

// Matching either the address or the name is enough, and the earliest entry wins whichever of the
// two matched: the address ending in 02 with the name eth0 gives eth0, because eth0 is listed
// before bond0. Addresses compare as exact text, so lower case or missing colons find nothing.
INSTANTIATE_TEST_SUITE_P(
    PcapWrapper, AdapterLookup,
    ::testing::Values(LookupCase{"both_empty", L"", L"", L""},
                      LookupCase{"name_only", L"", L"bond0", L"02:00:00:00:00:01"},
                      LookupCase{"mac_only", L"02:00:00:00:00:02", L"", L"02:00:00:00:00:02"},
                      LookupCase{"mac_of_later_name_of_earlier", L"02:00:00:00:00:02", L"eth0", L"00:1B:21:0A:0B:0C"},
                      LookupCase{"mac_of_earlier_name_of_later", L"00:1B:21:0A:0B:0C", L"bond0", L"00:1B:21:0A:0B:0C"},
                      LookupCase{"mac_without_colons", L"001B210A0B0C", L"", L""},
                      LookupCase{"mac_in_lower_case", L"00:1b:21:0a:0b:0c", L"", L""},
                      LookupCase{"device_without_link_layer", L"", L"any", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcapWrapper, AFailedListingLeavesTheListEmpty)
{
    FakePcap pcap(interfaces());
    pcap.FailListing("no permission");
    LogCapture log(-1);
    EXPECT_FALSE(PcapWrapper::UpdateNetworkAdapterList());
    EXPECT_TRUE(contains(log.Texts(), "Error in pcap_findalldevs: no permission"));
    // eth0 is among the fake's interfaces, so an empty result shows that the failed listing left
    // no entry behind.
    EXPECT_TRUE(PcapWrapper::GetNetworkAdapterInfo(L"", L"eth0").deviceName.empty());
}

TEST(PcapWrapper, AMissingLibraryLeavesEverythingElseWorking)
{
    PcapWrapper::ResetForTests({"libtavorin-no-such-capture-library.so"});
    LogCapture log(-1);
    EXPECT_FALSE(PcapWrapper::PcapInit());
    // Both flags start out true, so the checks pass only if the call itself writes false.
    bool available = true;
    bool found = true;
    PcapWrapper::IsPcapAvailable(available, found);
    EXPECT_FALSE(available);
    EXPECT_FALSE(found);
    EXPECT_TRUE(PcapWrapper::GetNetworkAdapterList().empty());
    EXPECT_TRUE(contains(log.Texts(), "pcap library not initialized"));
    PcapWrapper::ResetForTests();
}

TEST(PcapWrapper, ALibraryWithoutAllEntryPointsIsRefused)
{
    PcapWrapper::ResetForTests({TAVORIN_PCAP_STANDIN});
    LogCapture log(-1);
    EXPECT_FALSE(PcapWrapper::PcapInit());
    // A message other than the missing library's tells the two failures apart: here the entry
    // points are what is lacking.
    EXPECT_TRUE(contains(log.Texts(), "pcap function(s) not initialized"));
    PcapWrapper::ResetForTests();
}

// Serves as a marker: the test compares its address, not the text it returns.
const char* replacedVersion() { return "replaced"; }

TEST(PcapWrapper, TheInstalledLibraryLoadsOnce)
{
    PcapWrapper::ResetForTests();
    if (!PcapWrapper::PcapInit()) {
        // GTEST_SKIP returns from the test at once, so the reset at the end would not run on this
        // path.
        PcapWrapper::ResetForTests();
        GTEST_SKIP() << "the capture library (Debian package libpcap0.8) is not installed";
    }
    // A second load would look the entry points up again.
    PcapWrapper::PcapLibVersion = replacedVersion;
    // Capturing starts after the first load, so the empty log checked below speaks for the second
    // call alone.
    LogCapture log(-1);
    EXPECT_TRUE(PcapWrapper::PcapInit());
    EXPECT_EQ(PcapWrapper::PcapLibVersion, &replacedVersion);
    EXPECT_TRUE(log.Texts().empty());
    PcapWrapper::ResetForTests();
}

}  // namespace
}  // namespace tavorin
