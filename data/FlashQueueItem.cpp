/*
 * Carries out the remote steps of one file transfer, each as a request that blocks the calling
 * worker until an answer or a time limit. A step sends its command and sleeps in short slices,
 * while OnFlashResponse records the answer from outside and interrupts the sleep. The two sides
 * meet in the atomic flags of the acknowledgements and in the answer counts, which tell late
 * answers from current ones. For that, a request must be counted as sent before its flag is
 * cleared.
 */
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

// A command that is not of the expected class is taken as a refusal. It still counts as an answer,
// so that no request stays owed because of it.
template <class Response, class Acknowledgement>
void record(const TavorinCommand& command, Acknowledgement& ack, FlashAnswerCounts& answers)
{
    const auto* acknowledge = dynamic_cast<const Response*>(&command);
    ack.Take(acknowledge != nullptr && acknowledge->result, answers.Answered(ack.kind));
}

}  // namespace

FlashQueueItem::FlashQueueItem(const std::wstring& source, unsigned node, const std::wstring& remoteName,
                               const std::wstring& localName, std::shared_ptr<FlashAnswerCounts> answers)
    : source(source),
      node(node),
      flashItem(std::make_shared<FlashFileItem>()),
      deviceInfo(std::make_shared<DeviceInfo>(0UL)),
      localName(localName),
      answers(answers ? std::move(answers) : FlashAnswerCounts::Of(source, node))
{
    // Without a transformer the default file item and device info remain. The steps look the
    // transformer up again and return false while there is none.
    if (const auto transformer = ConnectionHandler::getTransformer(source)) {
        *flashItem = transformer->getFlashItem(node, remoteName);
        *deviceInfo = transformer->getDeviceInfo(node);
    } else {
        TAVORIN_LOG(-1, L"Invalid transformer");
    }
}

// Detaching means that destruction does not wait for the worker, so a body still running must
// itself keep alive what it uses.
FlashQueueItem::~FlashQueueItem()
{
    const std::lock_guard<std::mutex> lock(workerMutex);
    if (workerThread && workerThread->joinable()) {
        workerThread->detach();
    }
}

void FlashQueueItem::OnReadResponse(const FlashReadResponse& /*response*/) {}

// Acknowledgements leave the switch by break and wake the worker. A listing wakes it only if it
// names this file, and read data does not wake it here: the flag is found after the current slice.
// The flag is set before the block is handled, so ReadSDCard may return while data is still
// arriving.
void FlashQueueItem::OnFlashResponse(const TavorinCommands& response)
{
    const auto command = response.GetCommand();
    if (!command) {
        return;
    }
    switch (response.GetType()) {
    case FlashOpen:
        record<FlashOpenResponse>(*command, openAck, *answers);
        break;
    case FlashClose:
        record<FlashCloseResponse>(*command, closeAck, *answers);
        break;
    case FlashCreate:
        record<FlashCreateResponse>(*command, createAck, *answers);
        break;
    case FlashWrite:
        record<FlashWriteResponse>(*command, writeAck, *answers);
        break;
    case FlashSeek:
        record<FlashSeekResponse>(*command, seekAck, *answers);
        break;
    case FlashList:
        if (const auto* listing = dynamic_cast<const FlashListResponse*>(command.get())) {
            OnListing(listing->flashFile);
        } else {
            answers->Answered(FlashAnswerCounts::Listing);
        }
        return;
    case FlashListEx:
        if (const auto* listing = dynamic_cast<const FlashListExResponse*>(command.get())) {
            OnListing(listing->flashFile);
        } else {
            answers->Answered(FlashAnswerCounts::Listing);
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
    return RunStep(requestFor<FlashOpenRequest>(flashItem->filename), openAck.received, 0, &openAck) &&
           openAck.Result();
}

bool FlashQueueItem::CreateSDCard()
{
    return RunStep(requestFor<FlashCreateRequest>(flashItem->filename), createAck.received, 0, &createAck) &&
           createAck.Result();
}

// A given size wins over the listed one. True means that a first read response came, not that the
// data is complete.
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
    return RunStep(request, seekAck.received, 0, &seekAck) && seekAck.Result();
}

// Sent once, where open, create and seek may repeat: if only the answer was lost, a repeat would
// give the node the same bytes twice.
bool FlashQueueItem::WriteSDCard(const std::vector<unsigned char>& data)
{
    auto request = std::make_shared<FlashWriteRequest>();
    request->data = data;
    return RunStep(request, writeAck.received, 1, &writeAck) && writeAck.Result();
}

// A listing without this file does not acknowledge the step, so the wait runs on and may end in
// false, with size untouched. With afterAbort the wait also goes on in an aborted item.
bool FlashQueueItem::RemoteFileSize(std::uint32_t& size, bool afterAbort)
{
    if (!RunStep(std::make_shared<FlashListExRequest>(), listedAck.received, 0, &listedAck, afterAbort)) {
        return false;
    }
    size = listedAck.Size();
    return true;
}

void FlashQueueItem::OnListing(const std::vector<FlashFileItem>& files)
{
    // Counted also without the file: it answers a listing all the same.
    const bool tied = answers->Answered(FlashAnswerCounts::Listing);
    for (const FlashFileItem& file : files) {
        if (file.filename == flashItem->filename) {
            listedAck.Take(true, tied, file.filesize);
            WakeWorker();
            return;
        }
    }
}

// Has its own loop because an aborted item must still close its file, so IsAborted is not asked
// here. On a closing link it sends once and waits a single slice.
bool FlashQueueItem::CloseSDCard()
{
    if (!ConnectionHandler::getTransformer(source)) {
        return false;
    }
    const FlashTimings timings = FlashAPI::Timings();
    const auto request = std::make_shared<FlashCloseRequest>();
    const bool going = linkClosing.load(std::memory_order_acquire);
    const unsigned sends = going ? 1 : timings.stepSends;
    const milliseconds wait = going ? milliseconds(0) : timings.stepWait;
    // Counted before the flag is cleared, as in RunStep.
    answers->Sent(closeAck.kind);
    closeAck.received.store(false, std::memory_order_release);
    for (unsigned attempt = 0; attempt < sends && !closeAck.received.load(std::memory_order_acquire); ++attempt) {
        // Taken before sending: an answer can only come after it.
        const auto sent = timings.StepNow();
        if (attempt != 0) {
            answers->Sent(closeAck.kind);
        }
        if (!Send(request)) {
            // The request never went out, so no answer may be expected for it.
            answers->Withdrawn(closeAck.kind);
            break;
        }
        while (!closeAck.received.load(std::memory_order_acquire)) {
            SleepSlice(timings.stepSlice);
            if (wait.count() == 0 || timings.WaitedLongerThan(sent, wait)) {
                break;
            }
        }
    }
    return closeAck.received.load(std::memory_order_acquire) && closeAck.Result();
}

// Sends the request and waits, again and again until it is answered, aborted or out of attempts;
// sends 0 means the configured number. With 3 sends and no answer, three requests stay counted, so
// that answers coming later are put down to them and not to a new step.
bool FlashQueueItem::RunStep(const std::shared_ptr<TavorinCommand>& request, std::atomic<bool>& received,
                             unsigned sends, Acknowledgement* counted, bool afterAbort)
{
    // The first send is counted before the flag is cleared: an answer that
    // comes between is owed to an earlier request and is none to this one,
    // also when the link is gone and nothing is sent.
    if (counted != nullptr) {
        answers->Sent(counted->kind);
    }
    received.store(false, std::memory_order_release);
    if (!ConnectionHandler::getTransformer(source)) {
        if (counted != nullptr) {
            answers->Withdrawn(counted->kind);
        }
        return false;
    }
    const FlashTimings timings = FlashAPI::Timings();
    for (unsigned attempt = 0;;) {
        // Taken before sending, as in CloseSDCard.
        const auto sent = timings.StepNow();
        if (counted != nullptr && attempt != 0) {
            answers->Sent(counted->kind);
        }
        if (!Send(request)) {
            if (counted != nullptr) {
                answers->Withdrawn(counted->kind);
            }
            break;
        }
        bool aborted = false;
        while (!Settled(received, counted)) {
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
        // A listing that is received but not settled holds the loop for the whole wait. After that
        // it is accepted as it is, without another send.
        if (aborted || attempt >= (sends != 0 ? sends : timings.stepSends) ||
            received.load(std::memory_order_acquire)) {
            break;
        }
    }
    return received.load(std::memory_order_acquire);
}

bool FlashQueueItem::Settled(const std::atomic<bool>& received, const Acknowledgement* counted) const
{
    if (!received.load(std::memory_order_acquire)) {
        return false;
    }
    // Only a listing waits on: it is asked rarely and only its own answer
    // tells a size. A write or create not surely answered makes the upload
    // read its file back instead, and an answer lost for good would make
    // every later one of the kind wait.
    return counted == nullptr || counted->kind != FlashAnswerCounts::Listing || counted->Tied() ||
           !answers->Owes(counted->kind);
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

// The lock covers creation and assignment, so WakeWorker cannot miss a worker whose body already
// runs and sends.
void FlashQueueItem::StartWorker(std::function<void()> body)
{
    const std::lock_guard<std::mutex> lock(workerMutex);
    workerThread = std::make_shared<boost::thread>(std::move(body));
}

// With interrupts switched off the worker finds the change after its current slice. An interrupt
// that meets no sleep stays pending and ends the next one early.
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

// Done is set also when the close fails, but not before it was tried.
void FlashQueueItem::CloseAndEnd()
{
    CloseRemoteFile();
    SetState(FlashItemState::Done);
}

// LinkClosed is asked only after a failed close, so a link lost during the close is noticed too.
// An interrupt is caught here, as it would otherwise keep CloseAndEnd from setting Done.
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
    // The first call that finds the transformer gone also aborts the item, so this is more than a
    // query.
    if (!linkClosing.load(std::memory_order_acquire) && !ConnectionHandler::getTransformer(source)) {
        AbortAsLinkCloses();
    }
    return linkClosing.load(std::memory_order_acquire);
}

// An interrupt only shortens the sleep. If it escaped, it would break off RunStep between sending
// and reading the answer.
void FlashQueueItem::SleepSlice(std::chrono::milliseconds slice)
{
    try {
        boost::this_thread::sleep(boost::posix_time::milliseconds(slice.count()));
    } catch (const boost::thread_interrupted&) {
        // A response or a state change: the caller looks again.
    }
}

}  // namespace tavorin
