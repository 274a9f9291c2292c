#include "data/FlashQueueItem.h"

#include <boost/thread/thread.hpp>

#include "data/DeviceInfo.h"
#include "data/FlashAPI.h"
#include "data/FlashAction.h"
#include "data/TavorinCommands.h"
#include "data/Threads.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"

namespace tavorin {
namespace {

using std::chrono::milliseconds;

template <class Request>
std::shared_ptr<Request> requestFor(const std::wstring& filename)
{
    auto request = std::make_shared<Request>();
    request->filename = filename;
    return request;
}

template <class Response, class Acknowledgement>
void record(const TavorinCommand& command, Acknowledgement& ack)
{
    const auto* acknowledge = dynamic_cast<const Response*>(&command);
    ack.Take(acknowledge != nullptr && acknowledge->result);
}

}  // namespace

FlashQueueItem::FlashQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                               const std::wstring& localName)
    : source(source),
      node(node),
      flashItem(std::make_shared<FlashFileItem>()),
      deviceInfo(std::make_shared<DeviceInfo>(0UL)),
      localName(localName)
{
    if (const auto transformer = ConnectionHandler::getTransformer(source)) {
        *flashItem = transformer->getFlashItem(node, remoteName);
        *deviceInfo = transformer->getDeviceInfo(node);
    } else {
        TAVORIN_LOG(-1, L"Invalid transformer");
    }
}

FlashQueueItem::~FlashQueueItem()
{
    const std::lock_guard<std::mutex> lock(workerMutex);
    if (workerThread && workerThread->joinable()) {
        workerThread->detach();
    }
}

void FlashQueueItem::OnReadResponse(const FlashReadResponse& /*response*/) {}

void FlashQueueItem::OnFlashResponse(const TavorinCommands& response)
{
    const auto command = response.GetCommand();
    if (!command) {
        return;
    }
    switch (response.GetType()) {
    case FlashOpen:
        record<FlashOpenResponse>(*command, openAck);
        break;
    case FlashClose:
        record<FlashCloseResponse>(*command, closeAck);
        break;
    case FlashCreate:
        record<FlashCreateResponse>(*command, createAck);
        break;
    case FlashWrite:
        record<FlashWriteResponse>(*command, writeAck);
        break;
    case FlashSeek:
        record<FlashSeekResponse>(*command, seekAck);
        break;
    case FlashList:
        if (const auto* listing = dynamic_cast<const FlashListResponse*>(command.get())) {
            OnListing(listing->flashFile);
        }
        return;
    case FlashListEx:
        if (const auto* listing = dynamic_cast<const FlashListExResponse*>(command.get())) {
            OnListing(listing->flashFile);
        }
        return;
    case FlashRead:
        readReceived.store(true, std::memory_order_release);
        if (const auto* data = dynamic_cast<const FlashReadResponse*>(command.get())) {
            OnReadResponse(*data);
        }
        return;
    default:
        return;
    }
    WakeWorker();
}

bool FlashQueueItem::OpenSDCard()
{
    return RunStep(requestFor<FlashOpenRequest>(flashItem->filename), openAck.received, 0, &openAck.sent) &&
           openAck.result.load(std::memory_order_relaxed) != 0;
}

bool FlashQueueItem::CreateSDCard()
{
    return RunStep(requestFor<FlashCreateRequest>(flashItem->filename), createAck.received, 0, &createAck.sent) &&
           createAck.result.load(std::memory_order_relaxed) != 0;
}

bool FlashQueueItem::ReadSDCard(std::uint32_t readSize)
{
    auto request = std::make_shared<FlashReadRequest>();
    // Listed size 0: not in the node's listing, so the whole file is asked for.
    request->readSize = readSize != 0 ? readSize : flashItem->filesize != 0 ? flashItem->filesize : 0xFFFFFFFFu;
    return RunStep(request, readReceived);
}

bool FlashQueueItem::SeekSDCard(std::uint32_t position)
{
    auto request = std::make_shared<FlashSeekRequest>();
    request->filePointer = position;
    return RunStep(request, seekAck.received, 0, &seekAck.sent) && seekAck.result.load(std::memory_order_relaxed) != 0;
}

bool FlashQueueItem::WriteSDCard(const std::vector<unsigned char>& data)
{
    auto request = std::make_shared<FlashWriteRequest>();
    request->data = data;
    return RunStep(request, writeAck.received, 1, &writeAck.sent) && writeAck.result.load(std::memory_order_relaxed) != 0;
}

bool FlashQueueItem::RemoteFileSize(std::uint32_t& size, bool afterAbort)
{
    if (!RunStep(std::make_shared<FlashListExRequest>(), listedAck.received, 0, &listedAck.sent, afterAbort)) {
        return false;
    }
    size = listedSize.load(std::memory_order_relaxed);
    return true;
}

void FlashQueueItem::OnListing(const std::vector<FlashFileItem>& files)
{
    for (const FlashFileItem& file : files) {
        if (file.filename == flashItem->filename) {
            listedSize.store(file.filesize, std::memory_order_relaxed);
            listedAck.Take(true);
            WakeWorker();
            return;
        }
    }
}

bool FlashQueueItem::CloseSDCard()
{
    if (!ConnectionHandler::getTransformer(source)) {
        return false;
    }
    const FlashTimings timings = FlashAPI::Timings();
    const auto request = std::make_shared<FlashCloseRequest>();
    closeAck.received.store(false, std::memory_order_relaxed);
    const bool going = linkClosing.load(std::memory_order_acquire);
    const unsigned sends = going ? 1 : timings.stepSends;
    const milliseconds wait = going ? milliseconds(0) : timings.stepWait;
    for (unsigned attempt = 0; attempt < sends && !closeAck.received.load(std::memory_order_acquire); ++attempt) {
        // Taken before sending: an answer can only come after it.
        const auto sent = timings.StepNow();
        closeAck.sent.fetch_add(1, std::memory_order_acq_rel);
        if (!Send(request)) {
            break;
        }
        while (!closeAck.received.load(std::memory_order_acquire)) {
            SleepSlice(timings.stepSlice);
            if (wait.count() == 0 || timings.WaitedLongerThan(sent, wait)) {
                break;
            }
        }
    }
    return closeAck.received.load(std::memory_order_acquire) && closeAck.result.load(std::memory_order_relaxed) != 0;
}

bool FlashQueueItem::RunStep(const std::shared_ptr<TavorinCommand>& request, std::atomic<bool>& received,
                             unsigned sends, std::atomic<unsigned>* sentCount, bool afterAbort)
{
    // Cleared first: an answer to an earlier request is none to this one,
    // also when the link is gone and nothing is sent.
    received.store(false, std::memory_order_relaxed);
    if (!ConnectionHandler::getTransformer(source)) {
        return false;
    }
    const FlashTimings timings = FlashAPI::Timings();
    for (unsigned attempt = 0;;) {
        // Taken before sending, as in CloseSDCard; so is the count.
        const auto sent = timings.StepNow();
        if (sentCount != nullptr) {
            sentCount->fetch_add(1, std::memory_order_acq_rel);
        }
        if (!Send(request)) {
            break;
        }
        bool aborted = false;
        while (!received.load(std::memory_order_acquire)) {
            SleepSlice(timings.stepSlice);
            if (IsAborted() && !afterAbort) {
                aborted = true;
                break;
            }
            if (timings.WaitedLongerThan(sent, timings.stepWait)) {
                break;
            }
        }
        ++attempt;
        if (aborted || attempt >= (sends != 0 ? sends : timings.stepSends) ||
            received.load(std::memory_order_acquire)) {
            break;
        }
    }
    return received.load(std::memory_order_acquire);
}

bool FlashQueueItem::Send(const std::shared_ptr<TavorinCommand>& request) const
{
    return SendCommand(source, TavorinCommands(request), node);
}

const std::wstring& FlashQueueItem::GetRemoteName() const { return flashItem->filename; }

std::chrono::system_clock::time_point FlashQueueItem::GetLastDataTime() const
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(lastDataTime.load(std::memory_order_relaxed))));
}

std::shared_ptr<boost::thread> FlashQueueItem::GetWorkerThread() const
{
    const std::lock_guard<std::mutex> lock(workerMutex);
    return workerThread;
}

void FlashQueueItem::StartWorker(std::function<void()> body)
{
    const std::lock_guard<std::mutex> lock(workerMutex);
    workerThread = std::make_shared<boost::thread>(std::move(body));
}

void FlashQueueItem::WakeWorker()
{
    if (!utils::useInterrupts()) {
        return;
    }
    const std::lock_guard<std::mutex> lock(workerMutex);
    if (workerThread) {
        workerThread->interrupt();
    }
}

void FlashQueueItem::Report(const std::wstring& stateText) const
{
    FlashAction::ProgressMessage(source, node, GeProgressUpdateType(), -1, flashItem->filename, stateText, localName);
}

void FlashQueueItem::CloseAndEnd()
{
    CloseRemoteFile();
    SetState(FlashItemState::Done);
}

void FlashQueueItem::CloseRemoteFile()
{
    try {
        if (IsAborted()) {
            Report(L"Aborting...");
        }
        // A closing link cannot carry the answer: no error to tell.
        if (!CloseSDCard() && !LinkClosed()) {
            Report(L"Error closing remote file.");
            TAVORIN_LOG(-1, L"SDCard close failed");
        }
    } catch (const boost::thread_interrupted&) {
        TAVORIN_LOG(-1, L"Unhandled interrupt while Closing SD-card");
    }
}

bool FlashQueueItem::LinkClosed()
{
    if (!linkClosing.load(std::memory_order_acquire) && !ConnectionHandler::getTransformer(source)) {
        AbortAsLinkCloses();
    }
    return linkClosing.load(std::memory_order_acquire);
}

void FlashQueueItem::SleepSlice(std::chrono::milliseconds slice)
{
    try {
        boost::this_thread::sleep(boost::posix_time::milliseconds(slice.count()));
    } catch (const boost::thread_interrupted&) {
        // A response or a state change: the caller looks again.
    }
}

}  // namespace tavorin
