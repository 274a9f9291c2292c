/*
 * Checks what DeviceInfo derives from a node's version reply, its serial number reply and its
 * addressing id: node id, hardware type, gateway role and device family. Most tests list Identity
 * values in a table, turn each into a device with build and compare the answers. The tables set
 * sources against each other, so they also fix which one wins, for example the serial number over
 * the addressing id. The packing of type and number into a serial number is tested separately.
 */
#include "data/DeviceInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tavorin {
namespace {

// The cast also lets tests pass numbers for which the enumeration may have no name, as the loop
// over 0 to 100 does.
ServiceHardwareTypeID type(unsigned value) { return static_cast<ServiceHardwareTypeID>(value); }

ServiceResponseGetVersionExtended entry(std::uint32_t entryType, const std::wstring& options,
                                        const std::wstring& versionInfo = L"")
{
    ServiceResponseGetVersionExtended extended;
    extended.type = entryType;
    extended.options = options;
    extended.versionInfo = versionInfo;
    return extended;
}

// The inputs of one device. The defaults let a table row stop after the last value it cares about:
// {10, 6} is hardware 10 with firmware 6 and no serial number, address or entries.
struct Identity {
    unsigned hardwareID;
    unsigned firmwareID;
    std::uint64_t serialNr;
    unsigned addressingID;
    std::vector<ServiceResponseGetVersionExtended> entries;

    Identity(unsigned hardwareID, unsigned firmwareID = 0, std::uint64_t serialNr = 0, unsigned addressingID = 0,
             std::vector<ServiceResponseGetVersionExtended> entries = {})
        : hardwareID(hardwareID), firmwareID(firmwareID), serialNr(serialNr), addressingID(addressingID),
          entries(std::move(entries))
    {
    }
};

DeviceInfo build(const Identity& identity)
{
    ServiceResponseGetVersion version(type(identity.hardwareID), ServiceRevisionTypeID{});
    // Only the low eight bits are kept, so firmware ids in the tables must stay below 256.
    version.firmwareID = static_cast<std::uint8_t>(identity.firmwareID);
    version.extended = identity.entries;
    ServiceResponseGetSerialNr serial;
    serial.serialNr = identity.serialNr;
    return DeviceInfo(identity.addressingID, DEVICE_CONNECTION_ROUTED, version, serial);
}

TEST(DeviceInfo, FromASerialNumberAlone)
{
    // The hardware type sits above bit 19 and the node number in the low 16 bits, so this one
    // value yields type 5 and node 18. What it cannot supply stays at zero, unknown or empty.
    const DeviceInfo device((5ul << 19) + 18);
    EXPECT_EQ(unsigned{device.hardwareID}, 5u);
    EXPECT_EQ(device.serialNr, (5ul << 19) + 18);
    EXPECT_EQ(device.GetNodeID(), 18u);
    EXPECT_FALSE(device.IsGateway(false));
    EXPECT_EQ(device.GetAddressingID(), 0u);
    EXPECT_EQ(device.GetConnectionType(), DEVICE_CONNECTION_UNKNOWN);
    EXPECT_TRUE(device.extended.empty());
    EXPECT_EQ(unsigned{device.firmwareID}, 0u);
}

TEST(DeviceInfo, CopiesBothRepliesWhole)
{
    const std::vector<unsigned char> versionBytes{0x06, 0x28, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00, 0x41, 0x00};
    const std::vector<unsigned char> serialBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x12};
    const ServiceResponseGetVersion version(versionBytes.data(), 0, static_cast<unsigned>(versionBytes.size()));
    const ServiceResponseGetSerialNr serial(serialBytes.data(), 0, static_cast<unsigned>(serialBytes.size()));
    const DeviceInfo device(0x1234, DEVICE_CONNECTION_ETHERNET, version, serial);
    const DeviceInfo copy = device;

    EXPECT_EQ(copy.GetAddressingID(), 0x1234u);
    EXPECT_EQ(copy.GetConnectionType(), DEVICE_CONNECTION_ETHERNET);
    // Both replies are base classes with a GetRawData and a ToString of their own, so each call
    // has to name the base it means.
    EXPECT_EQ(copy.ServiceResponseGetVersion::GetRawData(), versionBytes);
    EXPECT_EQ(copy.ServiceResponseGetSerialNr::GetRawData(), serialBytes);
    EXPECT_EQ(copy.ServiceResponseGetVersion::ToString(), version.ToString());
    EXPECT_EQ(copy.ServiceResponseGetSerialNr::ToString(), serial.ToString());
    EXPECT_EQ(copy.GetNodeID(), 18u);
}

struct NodeCase {
    Identity identity;
    unsigned node;
};

TEST(DeviceInfo, NodeID)
{
    // An address gives its node id shifted left by two: 0x0048 >> 2 is 18, and 0x0FFC gives 0x3FF.
    // If the low two bits are 1, as in 0x0049, only hardware 4 and 6 of the types listed get a
    // node id; with 2 or 3 the result is 0. The serial number counts by its low 16 bits, so
    // 0x70000 has no node number and the address is used instead.
    const NodeCase cases[] = {
        {{0, 0, (5ul << 19) + 18, 0x0048}, 18},
        // The serial number's node number wins over the addressing id.
        {{0, 0, 7, 0x0048}, 7},
        // The V family takes its node id from the serial number only.
        {{64, 0, 0, 0x0048}, 0},
        {{83, 0, 0x10000, 0x0048}, 0},
        {{0, 0, 0, 0x0048}, 18},
        {{0, 0, 0, 0x0049}, 0},
        {{4, 0, 0, 0x0049}, 18},
        {{6, 0, 0, 0x0049}, 18},
        {{5, 0, 0, 0x0049}, 0},
        {{4, 0, 0, 0x004A}, 0},
        {{4, 0, 0, 0x004B}, 0},
        // Bits 14-12 must be clear; bit 15 alone does not matter.
        {{0, 0, 0, 0x1048}, 0},
        {{0, 0, 0, 0x4048}, 0},
        {{0, 0, 0, 0x8048}, 18},
        {{0, 0, 0, 0x0FFC}, 0x3FF},
        {{0, 0, 0x70000, 0x0048}, 18},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build(c.identity).GetNodeID(), c.node)
            << "hardware " << c.identity.hardwareID << ", serial " << c.identity.serialNr << ", address "
            << c.identity.addressingID;
    }
}

// gateway is the answer expected from IsGateway(false), gatewayWithEntries the one from
// IsGateway(true), which also consults the extended version entries.
struct GatewayCase {
    Identity identity;
    bool gateway;
    bool gatewayWithEntries;
};

TEST(DeviceInfo, IsGateway)
{
    // Only an entry of type 0 with this text in its options makes a gateway here. The rows below
    // show that the same text in an entry of type 1, or in versionInfo, does not count.
    const auto branch = entry(0, L"branch=gateway");
    // The hardware type may come from the serial number alone: 4ul << 19 has type 4 and is a
    // gateway like the row {4}. The rows with firmware 6 differ from their neighbours in the
    // firmware only, which turns the answer to true.
    const GatewayCase cases[] = {
        {{0, 0, (5ul << 19) + 18}, false, false},
        {{0, 0, 4ul << 19}, true, true},
        // No hardware type anywhere: the addressing id decides.
        {{0, 0, 0, 0x8000}, true, true},
        {{0, 0, 0, 0x8FFF}, true, true},
        {{0, 0, 0, 0}, false, false},
        {{0, 0, 0, 0x1000}, true, true},
        {{0, 0, 0, 0x1800}, false, false},
        {{0, 0, 0, 0x2800}, false, false},
        {{0, 6, 0, 0x2800}, true, true},
        // A serial number without a hardware type leaves the addressing id unread.
        {{0, 0, 18, 0x8000}, false, false},
        {{10, 0}, false, false},
        {{10, 6}, true, true},
        {{4}, true, true},
        {{12}, true, true},
        {{13}, true, true},
        {{42}, true, true},
        {{48}, true, true},
        {{49}, true, true},
        {{50}, true, true},
        {{96}, true, true},
        {{11}, false, false},
        {{14}, false, false},
        {{41}, false, false},
        {{6, 0, 0, 0, {branch}}, false, true},
        {{6, 0, 0, 0, {entry(1, L"branch=gateway"), entry(0, L"branch=node")}}, false, false},
        {{6, 0, 0, 0, {entry(0, L"", L"branch=gateway")}}, false, false},
        {{6, 0, 0, 0, {entry(0, L"x"), branch}}, false, true},
        {{0, 0, 0, 0x8000, {entry(0, L"x")}}, true, true},
    };
    for (const auto& c : cases) {
        const DeviceInfo device = build(c.identity);
        EXPECT_EQ(device.IsGateway(false), c.gateway)
            << "hardware " << c.identity.hardwareID << ", firmware " << c.identity.firmwareID << ", serial "
            << c.identity.serialNr << ", address " << c.identity.addressingID;
        EXPECT_EQ(device.IsGateway(true), c.gatewayWithEntries)
            << "hardware " << c.identity.hardwareID << ", " << c.identity.entries.size() << " entries";
    }
}

TEST(DeviceInfo, Families)
{
    const std::set<unsigned> mini{11, 14, 15, 16, 17};
    const std::set<unsigned> v{64, 65, 66, 67, 80, 81, 82, 83};
    const std::set<unsigned> bluetooth{14, 16, 17, 80, 81, 82, 83};
    // Runs past the listed types on both sides, so a type wrongly added to a family fails too. The
    // firmware is 0 throughout.
    for (unsigned hardwareID = 0; hardwareID <= 100; ++hardwareID) {
        const DeviceInfo device = build({hardwareID});
        EXPECT_EQ(device.IsZentaloMini(), mini.count(hardwareID) == 1) << hardwareID;
        EXPECT_EQ(device.IsZentaloV(), v.count(hardwareID) == 1) << hardwareID;
        EXPECT_EQ(device.IsBluetooth(), bluetooth.count(hardwareID) == 1) << hardwareID;
    }
    // Hardware 11 is not in the Bluetooth set above but becomes Bluetooth with firmware 2; for 15
    // the same firmware changes nothing.
    EXPECT_TRUE(build({11, 2}).IsBluetooth());
    EXPECT_FALSE(build({15, 2}).IsBluetooth());
}

TEST(DeviceInfo, SerialNumberPacking)
{
    struct Case {
        unsigned type;
        unsigned number;
        unsigned long serial;
        unsigned node;
    };
    // The number is cut to 16 bits: 70000 - 65536 = 4464. The type starts at bit 19, which leaves
    // 13 bits of the 32, so 8191 is the largest that fits and 8192 becomes 0.
    const Case cases[] = {
        {4, 70000, (4ul << 19) | 4464, 4464},
        {5, 18, (5ul << 19) + 18, 18},
        {8191, 0xFFFF, (8191ul << 19) | 0xFFFF, 0xFFFF},
        // Packed on 32 bits: larger types lose their high bits.
        {8192, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const unsigned long serial = DeviceInfo::ToSerialNr(type(c.type), c.number);
        EXPECT_EQ(serial, c.serial) << c.type;
        EXPECT_EQ(DeviceInfo::ToHardwareID(serial), c.type & 0x1FFF) << c.type;
        EXPECT_EQ(DeviceInfo(serial).GetNodeID(), c.node) << c.type;
    }
    // Reading back keeps 24 bits above bit 19, more than packing can fill. Bit 43 lies just beyond
    // them and is dropped.
    EXPECT_EQ(DeviceInfo::ToHardwareID(~0ul), 0xFFFFFFu);
    EXPECT_EQ(DeviceInfo::ToHardwareID(1ul << 43), 0u);
}

}  // namespace
}  // namespace tavorin
