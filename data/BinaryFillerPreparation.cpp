// Node preparation of a loss-filling job: the port each node is reached
// through, the radio slot count during the fetch, the nodes' on-board
// logging and live transmission, and the flash file that matches the log.
#include <chrono>

#include <boost/thread/thread.hpp>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerWaits.h"
#include "data/FlashAPI.h"
#include "data/FillClock.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "data/LibraryServices.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

using fill::longerThan;
using fill::nap;

using Milliseconds = std::chrono::milliseconds;

// Each wait below sleeps in short steps such as this one, so a stop flag is noticed within about
// one step rather than at the end of the whole wait.
constexpr Milliseconds kStep{100};
constexpr Milliseconds kSlotStep{200};
constexpr Milliseconds kSlotWait{3501};
constexpr Milliseconds kSwitchTry{2501};
constexpr Milliseconds kTransmitCheck{500};
constexpr Milliseconds kLookEvery{1001};
constexpr Milliseconds kListingWait{5001};
constexpr Milliseconds kTransferLook{500};
constexpr int kLoggingTries = 5;
constexpr int kTransmitTries = 3;
constexpr int kFlashFileAttempts = 5;
// Stays in place when no device reports itself a gateway. The code then goes on with this address,
// and it is the missing radio configuration that ends the slot change.
constexpr unsigned kNoGateway = 0xFFFF;

}  // namespace

// Fills analyzeInfo.nodePort for each node of the log. The first serial port with a connection
// that knows the node as serially connected wins; without one the job's own portName stays. The
// other methods here take a node's port from requestInfo's flashInfo.port, not from this map.
void BinaryFiller::DeterminePorts()
{
    const auto serialPorts = services->GetSerialPortList();
    for (const auto& node : analyzeInfo.flashFirstSn) {
        std::wstring port = portName;
        for (const auto& candidate : serialPorts) {
            // The connection is looked up first, so device information is requested only from
            // ports that have one.
            if (services->ConnectionFind(candidate.first) &&
                services->GetDeviceInfo(candidate.first, node.first).GetConnectionType() == DEVICE_CONNECTION_SERIAL) {
                port = candidate.first;
                Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0,
                       L"Using " + port + L" for node " + NodePortAndName(node.first).second + L".");
                break;
            }
        }
        analyzeInfo.nodePort[node.first] = port;
    }
}

// Sends the gateway its last known radio configuration with just the slot count replaced. oldSlots
// is written once that configuration is found, even if the change is then abandoned; on the
// earlier returns it keeps the caller's value.
void BinaryFiller::ChangeNoOfSlots(std::uint8_t slots, std::uint8_t& oldSlots, bool wait)
{
    const auto transformer = ConnectionHandler::getTransformer(portName);
    if (!transformer) {
        return;
    }
    unsigned gateway = kNoGateway;
    // There is no break, so with several gateways the last one listed is used.
    for (const unsigned addrID : transformer->getAvailableAddrIDs()) {
        if (transformer->getDeviceInfo(addrID).IsGateway(true)) {
            gateway = addrID;
        }
    }
    const TavorinConfig last = transformer->getLastConfig(gateway);
    if (!last.HasConfig(CONFIG_RADIO)) {
        return;
    }
    auto radio = std::make_shared<RadioConfig>(last.GetRadioConfig());
    oldSlots = radio->nSlots;
    radio->nSlots = slots;
    TavorinConfig change;
    change.SetIsRequest(false);
    change.AddConfig(radio);
    // Watches removing, not stopRequested: an ordinary stop of the job does not keep the slot
    // count from being changed.
    if (!AwaitTransfersEnd(portName, gateway, std::to_wstring(transformer->getDeviceInfo(gateway).GetNodeID()),
                           removing)) {
        return;
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, 0, 0, L"Changing slots to " + std::to_wstring(slots) + L".");
    transformer->sendConfig(gateway, change);
    const auto sent = clock->Now();
    // Nothing confirms the new slot count; the wait just gives it time, and ends early on removal.
    while (wait && !removing && !longerThan(*clock, sent, kSlotWait)) {
        nap(*clock, kSlotStep);
    }
}

// Returns copies, so callers can use them after the lock is gone. The index operator adds an empty
// record for an unknown node, which is why even this lookup needs the mutex. A caller must not
// already hold requestInfoMutex, since std::mutex cannot be locked twice by one thread.
std::pair<std::wstring, std::wstring> BinaryFiller::NodePortAndName(std::uint32_t addrID)
{
    const std::lock_guard<std::mutex> lock(requestInfoMutex);
    const RequestInfo& node = requestInfo[addrID];
    return {node.flashInfo.port, node.nodeName};
}

// Has no time limit: it ends when the transfers do or when stop is set. With nothing pending it
// returns true at once, even if stop is already set, so callers that must not go on after a stop
// test the flag themselves.
bool BinaryFiller::AwaitTransfersEnd(const std::wstring& port, std::uint32_t addrID, const std::wstring& name,
                                     const std::atomic<bool>& stop)
{
    if (!FlashAPI::TransfersPending(port, addrID)) {
        return true;
    }
    Report(PROGRESS_FILL_LOSS_REQUEST, 0, 0, L"Waiting for the transfers of Node " + name + L" to end...");
    while (FlashAPI::TransfersPending(port, addrID)) {
        if (stop) {
            return false;
        }
        nap(*clock, kTransferLook);
    }
    // The flag may have been set during the last nap, after which the transfers also ended; that
    // still counts as stopped.
    return !stop;
}

bool BinaryFiller::AwaitTransfersEnd(std::uint32_t addrID, const std::atomic<bool>& stop)
{
    const auto [port, name] = NodePortAndName(addrID);
    return AwaitTransfersEnd(port, addrID, name, stop);
}

void BinaryFiller::StopLogging(std::uint32_t addrID)
{
    const auto [port, name] = NodePortAndName(addrID);
    const auto link = ConnectionHandler::getTransformer(port);
    // Also a node that does not log: the fill's next commands close its files.
    if (!AwaitTransfersEnd(addrID, stopRequested) || !link || !link->isLogging(addrID)) {
        return;
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0, L"Stopping logging on Node " + name + L"...");
    bool stopped = false;
    // Up to five commands, each given about 2.5 s to show in isLogging. From here on only removing
    // cuts the work short, so a stop request does not leave the attempt half done.
    for (int attempt = 0; attempt < kLoggingTries && !stopped && !removing; ++attempt) {
        if (!AwaitTransfersEnd(addrID, removing)) {
            break;
        }
        services->SendCommand(port, TavorinCommands(std::make_shared<LoggingStopRequest>()), addrID);
        const auto sent = clock->Now();
        while (!removing && !longerThan(*clock, sent, kSwitchTry)) {
            nap(*clock, kStep);
            if (!link->isLogging(addrID)) {
                stopped = true;
                break;
            }
        }
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0,
           (stopped ? L"Logging stopped" : L"Unable to stop logging") + std::wstring(L" on Node ") + name + L".");
}

// Polls the node's transmission every 0.5 s in 100 ms steps until it is
// `wanted`, the try has lasted 2.501 s or `stop` is set; true when it is.
bool BinaryFiller::AwaitTransmitting(TransformSample& link, std::uint32_t addrID, bool wanted,
                                     const std::atomic<bool>& stop)
{
    const auto begun = clock->Now();
    // Counting from the start delays the first look by half a second, which gives the command just
    // sent time to act.
    auto looked = begun;
    for (;;) {
        nap(*clock, kStep);
        if (stop) {
            return false;
        }
        // One millisecond less lets five exact steps suffice: 500 ms is longer than 499 but not
        // longer than 500.
        if (longerThan(*clock, looked, kTransmitCheck - Milliseconds(1))) {
            looked = clock->Now();
            if (link.isTransmitting(addrID) == wanted) {
                return true;
            }
        }
        // Tested after the look, so a look due in the same step still counts. With exact steps the
        // looks fall at 500, 1000, 1500, 2000 and 2500 ms, and the try ends at 2600 ms.
        if (longerThan(*clock, begun, kSwitchTry)) {
            return false;
        }
    }
}

void BinaryFiller::DisableTransmit(std::uint32_t addrID)
{
    const auto port = NodePortAndName(addrID).first;
    const auto link = ConnectionHandler::getTransformer(port);
    if (!link) {
        return;
    }
    {
        // Test and set of transmitDisabled happen under one lock, so of two callers only one goes
        // on to switch the node off. The lock must end before the loop below, because
        // AwaitTransfersEnd takes the same mutex through NodePortAndName.
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        RequestInfo& node = requestInfo[addrID];
        if (node.transmitDisabled) {
            return;
        }
        node.transmitDisabled = true;
        // An earlier true is kept; ReEnableTransmit later restores just the nodes with this flag.
        node.wasTransmitting = node.wasTransmitting || link->isTransmitting(addrID);
        if (!node.wasTransmitting) {
            return;
        }
    }
    for (int attempt = 0; attempt < kTransmitTries && !stopRequested; ++attempt) {
        if (!AwaitTransfersEnd(addrID, stopRequested)) {
            return;
        }
        link->setTransmit(addrID, false);
        if (AwaitTransmitting(*link, addrID, false, stopRequested) || stopRequested) {
            return;
        }
    }
}

// Gives a node its live transmission back in up to three tries. It heeds removing but not
// stopRequested, so a stopped job still restores its nodes.
void BinaryFiller::ReEnableTransmit(std::uint32_t addrID)
{
    const auto port = NodePortAndName(addrID).first;
    const auto link = ConnectionHandler::getTransformer(port);
    if (!link) {
        return;
    }
    for (int attempt = 0; attempt < kTransmitTries; ++attempt) {
        // A node that already transmits gets no command, but its state is still confirmed below.
        if (!link->isTransmitting(addrID)) {
            if (!AwaitTransfersEnd(addrID, removing)) {
                return;
            }
            link->setTransmit(addrID, true);
            // With abortDestuct set there is one command at most, a short pause after it and no
            // confirmation.
            if (abortDestuct) {
                nap(*clock, Milliseconds(50));
            }
        }
        if (abortDestuct) {
            return;
        }
        if (AwaitTransmitting(*link, addrID, true, removing) || removing) {
            return;
        }
    }
}

void BinaryFiller::ReEnableTransmit()
{
    // The nodes are collected first and the lock released, since each thread started below needs
    // requestInfoMutex itself.
    std::vector<std::uint32_t> nodes;
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        for (const auto& node : requestInfo) {
            if (node.second.wasTransmitting) {
                nodes.push_back(node.first);
            }
        }
    }
    {
        // Held until the joins are done, so code run by these threads must not wait for
        // threadMutex.
        const std::lock_guard<std::mutex> lock(threadMutex);
        for (const std::uint32_t addrID : nodes) {
            auto thread = std::make_shared<boost::thread>([this, addrID] { ReEnableTransmit(addrID); });
            AsyncThread::SetThreadName(*thread, L"Reenable transmit node " + std::to_wstring(addrID));
            requestThreads[addrID] = thread;
        }
        // The threads use this job: a stop must not let it end before them.
        const boost::this_thread::disable_interruption uninterruptible;
        // Joins every thread in requestThreads, including any that were there before this call.
        for (auto& thread : requestThreads) {
            if (thread.second && thread.second->joinable()) {
                thread.second->join();
            }
        }
    }
    // If another thread has taken the mutex meanwhile, the finished entries are left in place
    // rather than waited for.
    std::unique_lock<std::mutex> lock(threadMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        requestThreads.clear();
    }
}

// True means that the node answered a listing or a file matched; whether one matched is told by
// flashInfo.remoteFile. False means that no answer was seen, even after five attempts or a stop.
bool BinaryFiller::DetermineFlashFile(std::uint32_t addrID)
{
    const auto [port, name] = NodePortAndName(addrID);
    const std::uint64_t window = 2ull * maxFlashDiff;
    const auto link = ConnectionHandler::getTransformer(port);
    // Comparing this count later tells an answer to this search from listings received before it.
    const std::uint64_t listingsBefore = link ? link->getFlashListings(addrID) : 0;
    // Whether the node answered a listing of this search.
    const auto listed = [&] { return link && link->getFlashListings(addrID) != listingsBefore; };
    for (int attempt = 0; attempt < kFlashFileAttempts; ++attempt) {
        if (stopRequested || !AwaitTransfersEnd(addrID, stopRequested)) {
            return listed();
        }
        services->SendCommand(port, TavorinCommands(std::make_shared<LoggingCloseRequest>()), addrID);
        nap(*clock, kStep);
        services->SendCommand(port, TavorinCommands(std::make_shared<FlashCloseRequest>()), addrID);
        nap(*clock, kStep);
        const auto listRequest = std::make_shared<FlashListExRequest>();
        // Guards the unsigned subtraction: with a creation date of 1000 and a maxFlashDiff of 300
        // the list starts from 400, while a date of 500 would fall below zero and leaves fromTime
        // at its default.
        if (logCreateDate > 0 && static_cast<std::uint64_t>(logCreateDate) > window) {
            listRequest->fromTime = static_cast<std::uint32_t>(static_cast<std::uint64_t>(logCreateDate) - window);
        }
        services->SendCommand(port, TavorinCommands(listRequest), addrID);
        // lastSign restarts with each sign of a listing, so a long listing is not cut off;
        // lastLook merely paces the looks.
        auto lastSign = clock->Now();
        auto lastLook = lastSign;
        for (int look = 1;; ++look) {
            // A look every 1.001 s, and a last one once the listing has been
            // quiet for 5.001 s.
            while (!stopRequested && !longerThan(*clock, lastLook, kLookEvery) &&
                   !longerThan(*clock, lastSign, kListingWait)) {
                nap(*clock, kStep);
            }
            if (stopRequested) {
                return listed();
            }
            lastLook = clock->Now();
            // Must start as false, because CheckMatchingFlashFile leaves it untouched when the
            // port has no transformer.
            bool listing = false;
            if (CheckMatchingFlashFile(addrID, listing)) {
                return true;
            }
            if (listing) {
                lastSign = clock->Now();
                if (look % 5 == 0) {
                    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0, L"Determining remote file for Node " + name + L"...");
                }
            } else if (longerThan(*clock, lastSign, kListingWait)) {
                // Leaves the look loop alone; the next attempt closes the files and requests the
                // list again.
                break;
            }
        }
    }
    return listed();
}

// Looks for the file closest to the log's creation date, within maxFlashDiff, among what the
// transformer holds for the node.
bool BinaryFiller::CheckMatchingFlashFile(std::uint32_t addrID, bool& listing)
{
    const auto [port, name] = NodePortAndName(addrID);
    const auto link = ConnectionHandler::getTransformer(port);
    if (!link) {
        return false;
    }
    const FlashFileItem item = link->getClosestFlashItem(addrID, logCreateDate, maxFlashDiff, listing);
    {
        const std::lock_guard<std::mutex> lock(requestInfoMutex);
        // Stored even when empty, so a look without a match clears an earlier name.
        requestInfo[addrID].flashInfo.remoteFile = item.filename;
    }
    if (item.filename.empty()) {
        return false;
    }
    Report(PROGRESS_FILL_LOSS_ANALYSIS, addrID, 0, L"Remote file for Node " + name + L": " + item.filename);
    return true;
}

}  // namespace tavorin
