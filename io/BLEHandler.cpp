/*
 * Links a connection to a Bluetooth LE module through a wrapper chosen by the device's chip.
 * Connect finds the device, keeps the wrapper and connects it; WriteMessage then frames messages
 * for it, while HandleIncoming collects received bytes, cuts them into frames and turns failures
 * into a reconnect or the link's removal. Two locks divide the work: the recursive mutex covers
 * stopping and receiving, and stateMutex covers just the wrapper pointer and the stop text. Where
 * both are needed, the recursive one is taken first, and no call into the module is made under
 * stateMutex.
 */
#include "io/BLEHandler.h"

#include <algorithm>

#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/BLEWrapper.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SerialProtocolHeader.h"

namespace tavorin {
namespace {

// The value itself does not matter: its initialiser runs before main's work needs the factory and
// registers this link kind as a side effect.
const bool bleKindRegistered = [] {
    ConnectionHandler::SetLinkFactory(CONNECTION_BLE,
                                      [](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                                          return QDPConnection::Make<BLEHandler>(settings);
                                      });
    return true;
}();

std::shared_ptr<BLEWrapper> makeWrapper(BLE_Device::Chip chip, BLEHandler& link)
{
    switch (chip) {
    case BLE_Device::CHIP_BLUERADIOS:
        return std::make_shared<BlueRadiosBLEWrapper>(link);
    case BLE_Device::CHIP_UBLOX:
        return std::make_shared<UbloxBLEWrapper>(link);
    }
    // Reached for a chip value outside the two cases; Connect then keeps no new wrapper, just as
    // for a device that is not listed.
    return nullptr;
}

}  // namespace

BLEHandler::BLEHandler(const ConnectionSettings& settings, LinkEnvironment environment)
    : QDPConnection(settings, std::move(environment))
{
}

// Runs while this class's members still exist. Once the base destructor has begun, virtual calls
// would no longer reach the overrides here.
BLEHandler::~BLEHandler() { QDPConnection::Disconnect(false, false); }

std::shared_ptr<BLEWrapper> BLEHandler::currentWrapper() const
{
    // stateMutex is not recursive, so a caller must not hold it already. The copy returned keeps
    // the wrapper alive even if Connect replaces or drops it meanwhile.
    const std::lock_guard<std::mutex> lock(stateMutex);
    return wrapper;
}

void BLEHandler::Connect(bool first)
{
    // One copy serves the whole attempt, so settings changed during it count from the next one.
    const ConnectionSettings settings = GetSettings();
    const std::vector<BLE_Device> devices = BLEWrapper::GetBLEDevicesList();
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&settings](const BLE_Device& listed) {
            return listed.address == settings.bleConnSettings.macAddress;
        });
    if (device != devices.end()) {
        if (auto made = makeWrapper(device->chip, *this)) {
            // A user's stop takes the module under this lock once it has
            // marked the link: one kept after that would never be closed.
            const std::lock_guard<std::mutex> lock(stateMutex);
            if (IsStoppedByUser()) {
                TAVORIN_LOG(1, L"Connect: " << GetName() << L" was stopped meanwhile");
                return;
            }
            wrapper = std::move(made);
        }
    }
    // When the device was not found, this is the wrapper left from an earlier attempt, if there is
    // one, and it is tried again.
    const std::shared_ptr<BLEWrapper> module = currentWrapper();
    std::wstring failure;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        failure = stopText;
    }
    // No lock is held during this call, so a stop on another thread can still fetch the wrapper.
    // Without a module the earlier stop text remains the failure text.
    const bool connected = module && module->Connect(failure);
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        if (module) {
            stopText = failure;
        }
        if (!connected) {
            // With the wrapper gone, WriteMessage refuses messages until a later attempt keeps a
            // new one.
            wrapper.reset();
        }
        failure = stopText;
    }
    if (connected && IsStoppedByUser()) {
        // The stop came while the module connected: it may have found the
        // module still connecting.
        module->Disconnect();
        return;
    }
    if (connected) {
        SendStatusUpdate(true, L"opened");  // before the first request, as on every link
        GetTransformer()->Init(shared());
        return;
    }
    // An interval of 0 rules out any retry. With an interval of 10 and reconnectFirst false, a
    // failed first attempt reports the failure, while a failed later attempt retries.
    const bool retry = first ? settings.reconnectFirst && settings.reconnectInterval != 0
                             : settings.reconnectInterval != 0;
    if (retry) {
        Reconnect();
    } else {
        SendStatusUpdate(false, failure);
    }
}

void BLEHandler::Disconnect(bool report)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex);
    const std::shared_ptr<BLEWrapper> module = currentWrapper();
    std::wstring text;
    {
        const std::lock_guard<std::mutex> state(stateMutex);
        text = stopText;
    }
    // Without a module no report is requested, whatever the caller asked for.
    StopQDPConnection(report && module != nullptr, text);
    if (module) {
        module->Disconnect();
    }
}

bool BLEHandler::UpdateSettings(const ConnectionSettings& settings)
{
    // Storing is enough because readers fetch the settings afresh: WriteMessage for each message,
    // HandleIncoming for each failure.
    SetSettings(settings);
    return true;
}

bool BLEHandler::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error)
{
    if (error) {
        const std::wstring message = utils::str2wstr(error.message());
        TAVORIN_LOG(1, L"error=" << message);
        // A failure that follows a user's stop must not bring the link back.
        if (IsStoppedByUser()) {
            return false;
        }
        // On the send worker a stop under way on another thread may be
        // joining it: leave the link to that stop instead of waiting.
        const std::unique_lock<std::recursive_mutex> lock(mutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            TAVORIN_LOG(0, L"mutex already locked");
            return false;
        }
        if (GetSettings().reconnectInterval != 0) {
            Reconnect();
            return false;
        }
        {
            // Set before the removal is posted, so that a Disconnect that follows reads this error
            // as its text.
            const std::lock_guard<std::mutex> state(stateMutex);
            stopText = message;
        }
        // The registry is reached from the Serial thread: a worker waiting
        // for its lock could be the one a removal of all links is joining.
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial),
                          [name = GetName()] { ConnectionHandler::RemoveConnection(name); });
        return false;
    }
    // Held through ProcessIncoming, which needs it. If another thread has the lock, these bytes
    // are not added to the buffer and the caller gets false.
    const std::unique_lock<std::recursive_mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, L"mutex already locked");
        return false;
    }
    // A frame may arrive in several pieces, so new bytes go behind the incomplete rest of earlier
    // calls.
    receiveBuffer.insert(receiveBuffer.end(), bytes.begin(), bytes.end());
    ProcessIncoming();
    return true;
}

void BLEHandler::ProcessIncoming()
{
    // The link keeps no protocol version: each frame says its own.
    ProtocolVersion version = PROTOCOL_VERSION_UNSET;
    // Must stay a named object: a temporary would end at once instead of spanning all frames taken
    // below.
    const ReadBatch batch(*this);
    // The callback gets positions in receiveBuffer, not a copy, so it must not change the buffer
    // while it parses.
    SerialHeader::TakeFrames(receiveBuffer, version, true,
                             [this](unsigned start, unsigned end) { ParseFastMAC4(receiveBuffer, start, end); });
}

bool BLEHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"WriteMessage: HeaderMap=nullptr");
        return false;
    }
    // The link mutex is not taken here, so sending does not wait for a Disconnect in progress.
    const std::shared_ptr<BLEWrapper> module = currentWrapper();
    if (!module) {
        TAVORIN_LOG(0, L"Write: " << GetName() << L" not open");
        return false;
    }
    // Outgoing frames use version 4 whatever version the received ones carry.
    const std::vector<std::uint8_t> frame =
        SerialHeader::Create(headers, payload, GetSettings().paddingMultiple, PROTOCOL_VERSION_4);
    if (frame.empty()) {
        return false;
    }
    // True means only that the frame was handed over; a later send failure arrives through
    // HandleIncoming.
    module->SendData(frame);
    return true;
}

}  // namespace tavorin
