#include "io/BLEWrapper.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <utility>

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/Threads.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/BLEHandler.h"

namespace tavorin {
namespace {

std::mutex& platformMutex()
{
    static std::mutex mutex;
    return mutex;
}

BLEPlatform& installedPlatform()
{
    static BLEPlatform platform;
    return platform;
}

BLEPlatform platform()
{
    const std::lock_guard<std::mutex> lock(platformMutex());
    return installedPlatform();
}

}  // namespace

class BLEWrapper::IdleWait {
public:
    void Interrupt()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        interrupted = true;
        changed.notify_all();
    }

    // An interruption that came before the wait ends it at once.
    void Wait(std::chrono::milliseconds period)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, period, [this] { return interrupted; });
        interrupted = false;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool interrupted = false;
};

bool BLEWrapper::bleInitialized = false;

BLE_Device::BLE_Device(const std::wstring& name, const std::wstring& address, const std::wstring& furtherText,
                       const Chip& chip)
    : name(name), furtherText(furtherText), chip(chip)
{
    for (std::size_t i = 0; i < address.size(); ++i) {
        this->address += address[i];
        if (i % 2 == 1 && i + 1 < address.size()) {
            this->address += L':';
        }
    }
    utils::toUpper(this->address);
}

std::vector<BLE_Device> BLEWrapper::GetBLEDevicesList()
{
    const BLEPlatform current = platform();
    return current.devices ? current.devices() : std::vector<BLE_Device>();
}

bool BLEWrapper::BLEInit() { return bleInitialized; }

void BLEWrapper::BLEDestruct() {}

BLEPlatform BLEWrapper::SetPlatform(BLEPlatform replacement)
{
    const std::lock_guard<std::mutex> lock(platformMutex());
    return std::exchange(installedPlatform(), std::move(replacement));
}

BLEWrapper::BLEWrapper(BLEHandler& link)
    : link(link),
      linkHolder(std::static_pointer_cast<BLEHandler>(link.weak_from_this().lock())),
      sendIdle(std::make_unique<IdleWait>()),
      receiveIdle(std::make_unique<IdleWait>())
{
}

BLEWrapper::~BLEWrapper() { BLEWrapper::Disconnect(); }

std::shared_ptr<BLEHandler> BLEWrapper::lockLink() const { return linkHolder.lock(); }

bool BLEWrapper::Initialize(const BLE_Device& device)
{
    const BLEPlatform current = platform();
    if (!current.transport) {
        return false;
    }
    auto candidate = current.transport(device);
    if (!candidate || !candidate->Initialize(device, weak_from_this())) {
        return false;
    }
    transport = std::move(candidate);
    return true;
}

bool BLEWrapper::Connect(std::wstring& errorText)
{
    errorText = L"Device not found.";
    const std::vector<BLE_Device> devices = GetBLEDevicesList();
    if (devices.empty()) {
        return false;
    }
    const std::wstring address = link.GetSettings().bleConnSettings.macAddress;
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&address](const BLE_Device& listed) { return listed.address == address; });
    if (device == devices.end()) {
        return false;
    }
    if (!Initialize(*device)) {
        errorText = L"Cannot initialize connection.";
        return false;
    }
    errorText.clear();
    auto sender = startWorker(&BLEWrapper::ProcessSend, L"BLE send");
    auto receiver = startWorker(&BLEWrapper::ProcessReceive, L"BLE receive");
    const std::lock_guard<std::mutex> lock(workersMutex);
    for (auto* previous : {&sendWorker, &receiveWorker}) {
        // Only a wrapper connected twice has one; it must not end the process.
        if (*previous && (*previous)->joinable()) {
            (*previous)->detach();
        }
    }
    sendWorker = std::move(sender);
    receiveWorker = std::move(receiver);
    return true;
}

std::shared_ptr<std::thread> BLEWrapper::startWorker(void (BLEWrapper::*body)(), const std::wstring& name)
{
    auto thread = std::make_shared<std::thread>([self = shared_from_this(), body] { ((*self).*body)(); });
    AsyncThread::SetThreadName(*thread, name);
    return thread;
}

void BLEWrapper::Disconnect()
{
    stopRequested = true;
    std::shared_ptr<std::thread> workers[2];
    {
        const std::lock_guard<std::mutex> lock(workersMutex);
        workers[0] = std::move(sendWorker);
        workers[1] = std::move(receiveWorker);
    }
    IdleWait* const waits[2] = {sendIdle.get(), receiveIdle.get()};
    for (int i = 0; i < 2; ++i) {
        if (!workers[i]) {
            continue;
        }
        if (utils::useInterrupts()) {
            waits[i]->Interrupt();
        }
        if (!workers[i]->joinable()) {
            continue;
        }
        if (workers[i]->get_id() == std::this_thread::get_id()) {
            // A worker stopping its own link: it sees the stop request
            // once back in its loop and ends there.
            workers[i]->detach();
        } else {
            workers[i]->join();
        }
    }
}

void BLEWrapper::SendData(const std::vector<std::uint8_t>& bytes)
{
    bool wasEmpty = false;
    {
        const std::lock_guard<std::mutex> lock(sendMutex);
        wasEmpty = sendBuffer.empty();
        sendBuffer.insert(sendBuffer.end(), bytes.begin(), bytes.end());
    }
    if (wasEmpty) {
        wakeSender();
    }
}

void BLEWrapper::setRTSState(const std::uint8_t& state)
{
    {
        const std::lock_guard<std::mutex> lock(sendMutex);
        rtsState = state;
    }
    if (state == 0) {
        wakeSender();
    }
}

void BLEWrapper::wakeSender()
{
    if (!utils::useInterrupts()) {
        return;
    }
    const std::lock_guard<std::mutex> lock(workersMutex);
    if (sendWorker) {
        sendIdle->Interrupt();
    }
}

void BLEWrapper::AppendReceived(const std::vector<std::uint8_t>& bytes)
{
    bool wasEmpty = false;
    {
        const std::lock_guard<std::mutex> lock(receiveMutex);
        wasEmpty = receiveBuffer.empty();
        receiveBuffer.insert(receiveBuffer.end(), bytes.begin(), bytes.end());
    }
    if (wasEmpty && utils::useInterrupts()) {
        receiveIdle->Interrupt();
    }
}

void BLEWrapper::idle(bool sender)
{
    if (const auto watch = platform().idle) {
        watch(*this, sender);
    }
    (sender ? sendIdle : receiveIdle)->Wait(kIdleWait);
}

bool BLEWrapper::sendPiece(const std::vector<std::uint8_t>& piece) { return transport && transport->Send(piece); }

void BLEWrapper::ProcessSend()
{
    if (stopRequested) {
        return;
    }
    // Set after a pass that could not send: bytes held back by the RTS
    // state or a payload size of 0, or a piece the module refused. The next
    // pass waits first instead of spinning.
    bool stalled = false;
    do {
        bool empty = false;
        {
            const std::lock_guard<std::mutex> lock(sendMutex);
            empty = sendBuffer.empty();
        }
        if (empty || stalled) {
            idle(true);
        }
        const auto owner = lockLink();
        if (!owner) {
            return;
        }
        const std::size_t payloadSize = owner->GetSettings().bleConnSettings.payloadSize;
        std::vector<std::uint8_t> piece;
        {
            const std::lock_guard<std::mutex> lock(sendMutex);
            if (rtsState == 0 && !sendBuffer.empty()) {
                const std::size_t count = std::min(sendBuffer.size(), payloadSize);
                piece.assign(sendBuffer.begin(), sendBuffer.begin() + static_cast<std::ptrdiff_t>(count));
            }
        }
        stalled = piece.empty();
        if (!piece.empty()) {
            if (sendPiece(piece)) {
                const std::lock_guard<std::mutex> lock(sendMutex);
                sendBuffer.erase(sendBuffer.begin(), sendBuffer.begin() + static_cast<std::ptrdiff_t>(piece.size()));
                failedSends = 0;
            } else {
                TAVORIN_LOG(1, L"sending data " << L"ERROR");
                stalled = true;
                if (++failedSends > kFailuresTolerated) {
                    owner->HandleIncoming({}, boost::system::error_code(ECONNABORTED, boost::system::system_category()));
                }
            }
        }
    } while (!stopRequested);
}

void BLEWrapper::ProcessReceive()
{
    while (!stopRequested) {
        bool empty = false;
        {
            const std::lock_guard<std::mutex> lock(receiveMutex);
            empty = receiveBuffer.empty();
        }
        if (empty) {
            idle(false);
        }
        std::vector<std::uint8_t> piece;
        {
            const std::lock_guard<std::mutex> lock(receiveMutex);
            piece.swap(receiveBuffer);
        }
        if (piece.empty()) {
            continue;
        }
        if (const auto owner = lockLink()) {
            owner->HandleIncoming(piece, boost::system::error_code());
        }
    }
}

}  // namespace tavorin
