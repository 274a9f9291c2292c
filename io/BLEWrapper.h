// Access to the Bluetooth LE serial module of one link: finds the device,
// readies its module and runs two workers, one passing the link's outgoing
// bytes to the module in pieces of at most the payload size, one handing
// the bytes the module received to the link. The devices and the module
// transport come from the platform, which this build leaves empty, so no
// device is ever listed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavorin {

class BLEHandler;
class BLEWrapper;

class BLE_Device {
public:
    enum Chip : std::int32_t {
        CHIP_BLUERADIOS = 0,
        CHIP_UBLOX = 1,
    };

    // The address is expected as twelve hexadecimal digits without
    // separators and kept as six colon-separated upper-case pairs.
    BLE_Device(const std::wstring& name, const std::wstring& address, const std::wstring& furtherText,
               const Chip& chip);

    std::wstring name;
    std::wstring address;
    std::wstring furtherText;
    Chip chip;
};

// Carries bytes between a wrapper and the module of its device.
class BLEModuleTransport {
public:
    virtual ~BLEModuleTransport() = default;
    // Readies the module; what it receives afterwards goes to
    // wrapper->AppendReceived, in arrival order.
    virtual bool Initialize(const BLE_Device& device, const std::weak_ptr<BLEWrapper>& wrapper) = 0;
    // One piece of at most the payload size; true when the module took it.
    virtual bool Send(const std::vector<std::uint8_t>& piece) = 0;
};

// Where devices and module transports come from; empty members mean none.
struct BLEPlatform {
    std::function<std::vector<BLE_Device>()> devices;
    std::function<std::shared_ptr<BLEModuleTransport>(const BLE_Device&)> transport;
    // Told on the worker's thread each time a worker begins an idle wait
    // (sender true for the send worker), so that a watcher can tell that
    // a pass has looked at the buffer.
    std::function<void(const BLEWrapper&, bool sender)> idle;
};

class BLEWrapper : public std::enable_shared_from_this<BLEWrapper> {
public:
    static constexpr std::chrono::milliseconds kIdleWait{50};
    // Failed pieces in a row before each further failure is reported to
    // the link as an aborted connection.
    static constexpr int kFailuresTolerated = 5;

    // The devices in reach, addresses normalised; empty in this build.
    static std::vector<BLE_Device> GetBLEDevicesList();
    static bool BLEInit();
    // The layer's shut-down hook; nothing to release in this build.
    static void BLEDestruct();
    // Installs the source of devices and transports and returns the one it
    // replaces.
    static BLEPlatform SetPlatform(BLEPlatform platform);

    explicit BLEWrapper(BLEHandler& link);
    // Stops the workers first.
    virtual ~BLEWrapper();
    BLEWrapper(const BLEWrapper&) = delete;
    BLEWrapper& operator=(const BLEWrapper&) = delete;

    // Readies the module of the device; false when it cannot be.
    virtual bool Initialize(const BLE_Device& device);
    // Finds the link's device, readies its module and starts both workers;
    // errorText is empty on success, else says why not.
    virtual bool Connect(std::wstring& errorText);
    // Stops both workers for good; one calling this is left to end by itself.
    virtual void Disconnect();
    // Queues bytes for the send worker.
    virtual void SendData(const std::vector<std::uint8_t>& bytes);

    // Not 0 holds sending back.
    void setRTSState(const std::uint8_t& state);
    // Bytes the module received, for the receive worker.
    void AppendReceived(const std::vector<std::uint8_t>& bytes);

    void ProcessSend();
    void ProcessReceive();

private:
    // A worker's idle wait, which an interruption ends early.
    class IdleWait;

    // The link while it lives; empty once it went.
    std::shared_ptr<BLEHandler> lockLink() const;
    // The thread holds this wrapper until it ends.
    std::shared_ptr<std::thread> startWorker(void (BLEWrapper::*body)(), const std::wstring& name);
    // Hands the piece to the module; false without a transport.
    bool sendPiece(const std::vector<std::uint8_t>& piece);
    // Interrupts the send worker's idle wait when one runs.
    void wakeSender();
    // One idle period of a worker, cut short by an interruption.
    void idle(bool sender);

    BLEHandler& link;
    const std::weak_ptr<BLEHandler> linkHolder;
    std::atomic<bool> stopRequested{false};
    std::uint8_t rtsState = 0;
    int failedSends = 0;
    std::mutex sendMutex;
    std::vector<std::uint8_t> sendBuffer;
    std::mutex receiveMutex;
    std::vector<std::uint8_t> receiveBuffer;
    // Guards the two worker pointers, never held while joining.
    std::mutex workersMutex;
    std::shared_ptr<std::thread> sendWorker;
    std::shared_ptr<std::thread> receiveWorker;
    const std::unique_ptr<IdleWait> sendIdle;
    const std::unique_ptr<IdleWait> receiveIdle;
    std::shared_ptr<BLEModuleTransport> transport;

    static bool bleInitialized;
};

class BlueRadiosBLEWrapper : public BLEWrapper {
public:
    explicit BlueRadiosBLEWrapper(BLEHandler& link) : BLEWrapper(link) {}
    bool Initialize(const BLE_Device& device) override { return BLEWrapper::Initialize(device); }
    bool Connect(std::wstring& errorText) override { return BLEWrapper::Connect(errorText); }
    void Disconnect() override { BLEWrapper::Disconnect(); }
};

class UbloxBLEWrapper : public BLEWrapper {
public:
    explicit UbloxBLEWrapper(BLEHandler& link) : BLEWrapper(link) {}
    bool Initialize(const BLE_Device& device) override { return BLEWrapper::Initialize(device); }
    bool Connect(std::wstring& errorText) override { return BLEWrapper::Connect(errorText); }
    void Disconnect() override { BLEWrapper::Disconnect(); }
};

}  // namespace tavorin
