// Node identity, attachment kinds, firmware rules and the flash directory.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "data/TransformSample.h"
#include "io/CEnumerateSerial.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

using test::serialResponse;
using test::versionResponse;

constexpr unsigned kTransformSampleIdentityNode = 7;

TEST(TransformSampleIdentity, AttachmentKindBySource)
{
    // A Bluetooth serial port whose remote device is not named, and a USB port.
    CEnumerateSerial::Sources sources;
    // Stands in for the system's port list, so the result does not depend on the machine. The USB
    // port is listed on purpose: the expected kind for it is still the plain serial one.
    sources.udev = [](std::vector<UdevTty>& devices) {
        devices.push_back({"rfcomm0", {}, false, {}, {}});
        devices.push_back({"ttyUSB0", {}, true, {}, {{"idVendor", "16d0"}, {"idProduct", "090e"}}});
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) { return std::wstring(); };
    // The sources are shared by the whole process. The previous ones are kept and put back at the
    // end, or later tests would see these two ports.
    const auto previous = CEnumerateSerial::SetSources(sources);
    struct Case {
        const char* name;
        std::wstring port;
        ConnectionType type;
        DeviceConnection kind;
    };
    const Case cases[] = {
        {"cable port", L"ttyS0", CONNECTION_SERIAL, DEVICE_CONNECTION_SERIAL},
        {"USB ports are not listed", L"ttyUSB0", CONNECTION_SERIAL, DEVICE_CONNECTION_SERIAL},
        {"Bluetooth serial port", L"rfcomm0", CONNECTION_SERIAL, DEVICE_CONNECTION_BLUETOOTH_SERIAL},
        {"Ethernet", L"eth", CONNECTION_ETHERNET, DEVICE_CONNECTION_ETHERNET},
        {"external", L"ext", CONNECTION_EXTERNAL, DEVICE_CONNECTION_EXTERNAL},
        {"Bluetooth LE", L"ble", CONNECTION_BLE, DEVICE_CONNECTION_BLUETOOTH_LE},
        {"file", L"log", CONNECTION_UNKNOWN, DEVICE_CONNECTION_NONE},
    };
    // Only serial connections depend on the port name; for the others the connection type settles
    // the kind. The version has to be set first, because a node without one is reported as
    // unknown.
    for (const auto& c : cases) {
        TransformSample transformer(c.port, c.type);
        transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(11));
        EXPECT_EQ(transformer.getDeviceInfo(kTransformSampleIdentityNode).GetConnectionType(), c.kind) << c.name;
    }
    CEnumerateSerial::SetSources(previous);
}

TEST(TransformSampleIdentity, ThePortIsLearnedOnceAndOffTheAskingThread)
{
    // The system's answer is held until the test lets it go.
    std::atomic<int> scans{0};
    std::promise<void> release;
    // A shared future can be copied into the lambda, which has to be copyable to be stored as a
    // source, and it can be waited on more than once.
    const std::shared_future<void> released = release.get_future().share();
    CEnumerateSerial::Sources sources;
    // Counts each scan and then blocks until the test releases it. The counter is atomic because
    // the scan runs on another thread than the checks.
    sources.udev = [&scans, released](std::vector<UdevTty>& devices) {
        ++scans;
        released.wait();
        devices.push_back({"rfcomm0", {}, false, {}, {}});
        return true;
    };
    sources.bluetoothName = [](const std::wstring&) { return std::wstring(); };
    const auto previous = CEnumerateSerial::SetSources(sources);
    {
        TransformSample transformer(L"rfcomm0", CONNECTION_SERIAL);
        // None of these calls may wait for the port. If one scanned on this thread it would block
        // in the lambda, and the release below would never be reached.
        for (unsigned node = 1; node <= 100; ++node) {
            transformer.setServiceInfo(node, versionResponse(11));
        }
        // Asking again while the scan is still held must not start a second one.
        transformer.learnPortIdentity();
        EXPECT_EQ(transformer.getDeviceInfo(1).GetConnectionType(), DEVICE_CONNECTION_SERIAL)
            << "the answer of a port still being learned";
        release.set_value();
        // Not kept: a later answer tells what was learned.
        while (transformer.getDeviceInfo(1).GetConnectionType() != DEVICE_CONNECTION_BLUETOOTH_SERIAL) {
            std::this_thread::yield();
        }
        // These nodes are asked for the first time after the scan ended, and they share its result
        // without scanning again.
        for (unsigned node = 2; node <= 100; ++node) {
            EXPECT_EQ(transformer.getDeviceInfo(node).GetConnectionType(), DEVICE_CONNECTION_BLUETOOTH_SERIAL);
        }
        transformer.learnPortIdentity();
    }
    // One scan serves 100 nodes and both explicit calls. The transformer has left its scope by
    // now, so the count is read, and the sources restored, after it is gone.
    EXPECT_EQ(scans.load(), 1);
    CEnumerateSerial::SetSources(previous);
}

TEST(TransformSampleIdentity, RoutingKeepsTheFirstDecision)
{
    TransformSample transformer(L"ttyS0", CONNECTION_SERIAL);
    transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(11));
    EXPECT_EQ(transformer.getDeviceInfo(kTransformSampleIdentityNode).GetConnectionType(), DEVICE_CONNECTION_SERIAL);
    // Routing may still change the kind after a direct one was reported. Once it is set to true,
    // the later false has no effect, so a node stays routed.
    transformer.setRouted(kTransformSampleIdentityNode, true);
    EXPECT_EQ(transformer.getDeviceInfo(kTransformSampleIdentityNode).GetConnectionType(), DEVICE_CONNECTION_ROUTED);
    transformer.setRouted(kTransformSampleIdentityNode, false);
    EXPECT_EQ(transformer.getDeviceInfo(kTransformSampleIdentityNode).GetConnectionType(), DEVICE_CONNECTION_ROUTED);
}

TEST(TransformSampleIdentity, SerialNumberOnly)
{
    TransformSample transformer(L"ttyS0", CONNECTION_SERIAL);
    // The hardware number sits above the low 19 bits: (5 << 19) + 18 is 2621458, and shifting it
    // right by 19 gives 5 again. It is known without a version, while the connection kind is not.
    transformer.setSerialInfo(kTransformSampleIdentityNode, serialResponse((5ull << 19) + 18));
    const DeviceInfo info = transformer.getDeviceInfo(kTransformSampleIdentityNode);
    EXPECT_EQ(info.GetConnectionType(), DEVICE_CONNECTION_UNKNOWN);
    EXPECT_EQ(info.hardwareID, 5u);
    transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(11));
    EXPECT_EQ(transformer.getDeviceInfo(kTransformSampleIdentityNode).GetConnectionType(), DEVICE_CONNECTION_SERIAL) << "0 was not stored";
}

// The blocks' cheap hardware lookup agrees with the device information.
TEST(TransformSampleIdentity, HardwareTypeAsTheDeviceInformationGivesIt)
{
    struct Case {
        const char* name;
        std::uint32_t version;
        std::uint64_t serial;
        std::uint32_t hardware;
    };
    // The cases cover each combination of known and unknown. A 0 means that the call is left out
    // below, not that a 0 is reported. When both are present, the version's 11 goes before the 5
    // in the serial number.
    const Case cases[] = {
        {"nothing known", 0, 0, 0},
        {"serial number only", 0, (5ull << 19) + 18, 5},
        {"version only", 11, 0, 11},
        {"the version wins", 11, (5ull << 19) + 18, 11},
    };
    for (const Case& c : cases) {
        TransformSample transformer(L"hardware", CONNECTION_ETHERNET);
        if (c.version != 0) {
            transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(c.version));
        }
        if (c.serial != 0) {
            transformer.setSerialInfo(kTransformSampleIdentityNode, serialResponse(c.serial));
        }
        EXPECT_EQ(transformer.getHardwareID(kTransformSampleIdentityNode), c.hardware) << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(transformer.getDeviceInfo(kTransformSampleIdentityNode).hardwareID),
                  c.hardware)
            << c.name;
    }
}

TEST(TransformSampleIdentity, VersionWithoutHardwareIgnoredAndTimingDropped)
{
    TransformSample transformer(L"ttyS0", CONNECTION_SERIAL);
    // A default response has hardware number 0 and must be dropped entirely: it may not even make
    // the node appear among the known addresses.
    transformer.setServiceInfo(kTransformSampleIdentityNode, ServiceResponseGetVersion());
    EXPECT_TRUE(transformer.getAvailableAddrIDs().empty());
    EXPECT_EQ(transformer.getServiceInfo(kTransformSampleIdentityNode).hardwareID, 0u);

    transformer.updateConfig(kTransformSampleIdentityNode, test::timedConfig());
    transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(11));
    // This call completes the timing, which needs the configuration and the version set before it.
    // From here on there is a valid cached value for the next steps to keep or drop.
    transformer.getTimingSettings(kTransformSampleIdentityNode, 4, 1042);
    ASSERT_TRUE(transformer.getTimingInfo(kTransformSampleIdentityNode).valid);
    // The new radio record says 20 slots, but updateConfig does not drop a valid timing, so the 40
    // stay. A version response does, even when it repeats the same hardware number.
    transformer.updateConfig(kTransformSampleIdentityNode, test::radioConfig(20));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleIdentityNode).nSlots, 40u) << "a valid value stays cached";
    transformer.setServiceInfo(kTransformSampleIdentityNode, versionResponse(11));
    EXPECT_EQ(transformer.getTimingInfo(kTransformSampleIdentityNode).nSlots, 20u);
}

struct SupportCase {
    const char* name;
    std::uint32_t hardware;
    std::uint8_t major, minor, patch;
    bool fillLoss;
    bool sampleCounter;
};

TEST(TransformSampleIdentity, SupportRules)
{
    // For hardware 11, filling losses starts at 0.10.3 and the sample counter at 0.11.0, so
    // 0.10.99 has only the first. Version 0.0.0 counts as supporting both there. Hardware 32 gains
    // both at 0.3.0, hardware 64 has them at 0.0.1 already, and hardware 4 has neither even at
    // 9.9.9.
    const SupportCase cases[] = {
        {"mini 0.10.2", 11, 0, 10, 2, false, false},
        {"mini 0.10.3", 11, 0, 10, 3, true, false},
        {"mini 0.0.0", 11, 0, 0, 0, true, true},
        {"mini 0.10.99", 11, 0, 10, 99, true, false},
        {"mini 0.11.0", 11, 0, 11, 0, true, true},
        {"hardware 32 0.2.99", 32, 0, 2, 99, false, false},
        {"hardware 32 0.3.0", 32, 0, 3, 0, true, true},
        {"V family", 64, 0, 0, 1, true, true},
        {"hardware 4", 4, 9, 9, 9, false, false},
    };
    for (const auto& c : cases) {
        // Both rules are static and look only at the device information, so it is built directly
        // and no transformer is needed.
        const DeviceInfo info(kTransformSampleIdentityNode, DEVICE_CONNECTION_SERIAL, versionResponse(c.hardware, c.major, c.minor, c.patch),
                              ServiceResponseGetSerialNr());
        EXPECT_EQ(TransformSample::SupportsFillLoss(info), c.fillLoss) << c.name;
        EXPECT_EQ(TransformSample::SupportsSampleCounter(info), c.sampleCounter) << c.name;
    }
}

FlashListExResponse listing(const std::vector<FlashFileItem>& items)
{
    FlashListExResponse response(std::wstring(L"FlashListExResponse"));
    response.flashFile = items;
    return response;
}

TEST(TransformSampleIdentity, ClosestFlashItem)
{
    TransformSample transformer(L"ttyS0", CONNECTION_SERIAL);
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    // The lambda holds a reference, so moving the local time point forward later moves the
    // transformer's clock too. It is set before the listing, so that the listing and the queries
    // share one clock.
    transformer.setClock([&now] { return now; });
    transformer.addFlashItems(kTransformSampleIdentityNode, listing({FlashFileItem(L"B.LOG", 10, 1005, 0, 0),
                                               FlashFileItem(L"A.LOG", 20, 995, 0, 0),
                                               FlashFileItem(L"C.log", 30, 1000, 0, 0)}));
    struct Case {
        std::uint32_t maxDifference;
        std::wstring name;
    };
    // A.LOG and B.LOG both lie 5 away from 1000, and A.LOG is chosen although B.LOG was listed
    // first. A limit of 5 finds nothing, so the difference has to be smaller than the limit. C.log
    // matches exactly and is still passed over.
    for (const Case& c : {Case{10, L"A.LOG"}, Case{5, L""}}) {
        bool fresh = false;
        EXPECT_EQ(transformer.getClosestFlashItem(kTransformSampleIdentityNode, 1000, c.maxDifference, fresh).filename, c.name)
            << c.maxDifference;
        // Freshness describes the listing and not the match, so it is true even when no file was
        // found.
        EXPECT_TRUE(fresh);
    }
    now += std::chrono::seconds(1);
    // Starts as true so that the check proves the call wrote the flag. One second after the
    // listing it no longer counts as fresh.
    bool fresh = true;
    transformer.getClosestFlashItem(kTransformSampleIdentityNode, 1000, 10, fresh);
    EXPECT_FALSE(fresh);
    EXPECT_FALSE((transformer.getClosestFlashItem(99, 1000, 10, fresh), fresh)) << "never listed";
}

TEST(TransformSampleIdentity, FlashDirectoryGrows)
{
    TransformSample transformer(L"ttyS0", CONNECTION_SERIAL);
    transformer.addFlashItems(kTransformSampleIdentityNode, listing({FlashFileItem(L"A.LOG", 20), FlashFileItem(L"B.LOG", 5)}));
    // A second listing is merged by name: B.LOG takes its new size, C.LOG is added, and A.LOG
    // stays although this listing lacks it.
    transformer.addFlashItems(kTransformSampleIdentityNode, listing({FlashFileItem(L"B.LOG", 6), FlashFileItem(L"C.LOG", 7)}));
    struct Case {
        std::wstring name;
        std::uint32_t size;
    };
    // An unknown name such as D.LOG gives an item that carries the name and a size of 0, so
    // callers tell a missing file by its size.
    for (const Case& c : {Case{L"A.LOG", 20}, Case{L"B.LOG", 6}, Case{L"C.LOG", 7}, Case{L"D.LOG", 0}}) {
        const FlashFileItem item = transformer.getFlashItem(kTransformSampleIdentityNode, c.name);
        EXPECT_EQ(item.filename, c.name);
        EXPECT_EQ(item.filesize, c.size);
    }
    transformer.forgetFlashItem(kTransformSampleIdentityNode, L"B.LOG");
    // Node 99 has no directory. The call must do nothing, and in particular leave the A.LOG of the
    // other node alone.
    transformer.forgetFlashItem(99, L"A.LOG");
    EXPECT_EQ(transformer.getFlashItem(kTransformSampleIdentityNode, L"B.LOG").filesize, 0u) << "forgotten";
    EXPECT_EQ(transformer.getFlashItem(kTransformSampleIdentityNode, L"C.LOG").filesize, 7u);
    transformer.clearFlashItems(kTransformSampleIdentityNode);
    EXPECT_EQ(transformer.getFlashItem(kTransformSampleIdentityNode, L"A.LOG").filesize, 0u);
}

}  // namespace
}  // namespace tavorin
