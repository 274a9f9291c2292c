/*
 * Runs a link over a serial port: it opens the port, cuts received bytes into frames for the
 * parser and sends framed messages. Connect keeps the opened stream and arms a timer that starts
 * the first read; from then on HandleIncoming starts the next read itself. In the other direction
 * WriteMessage appends a frame to writeQueue, and WriteBytes hands the queue to the stream or arms
 * a retry. writeMutex guards the stream and writeQueue, receiveMutex guards receiveBuffer, and
 * code needing both takes receiveMutex first. The two directions meet in protocolVersion: the
 * version met in received frames decides how replies are framed.
 */
#include "io/SerialHandler.h"

#include <algorithm>
#include <exception>

#include <boost/asio/error.hpp>
#include <boost/asio/system_timer.hpp>
#include <boost/system/error_code.hpp>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/TransformSample.h"
#include "dll/DebugLog.h"
#include "io/AsyncStream.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SerialProtocolHeader.h"

namespace tavorin {
namespace {

std::shared_ptr<TimerQueue> serialQueue()
{
    return std::make_shared<AsioTimerQueue>(AsyncThread::GetIOContext(ContextType::Serial));
}

// Timers given in the environment win over Asio's. This affects the write retry alone; the read
// timer stays on the Serial context.
std::shared_ptr<TimerQueue> retryQueue(const LinkEnvironment& environment)
{
    return environment.timers ? environment.timers : serialQueue();
}

std::wstring messageOf(const boost::system::error_code& error) { return utils::str2wstr(error.message()); }

// Registers during static initialisation; the bool exists so that the call can be an initialiser.
// The order between source files is unspecified, so other static initialisers cannot count on the
// factory being set.
const bool serialKindRegistered = [] {
    ConnectionHandler::SetLinkFactory(CONNECTION_SERIAL,
                                      [](const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                                          return QDPConnection::Make<SerialHandler>(settings);
                                      });
    return true;
}();

}  // namespace

// An Asio timer object may not be used from several threads at once, so arming and cancelling both
// happen under the mutex beside it.
struct SerialHandler::ReadTimer {
    explicit ReadTimer(boost::asio::io_context& context) : timer(context) {}

    // Waits are armed on the Serial thread and cancelled from any thread.
    std::mutex mutex;
    boost::asio::system_timer timer;
};

SerialHandler::SerialHandler(const ConnectionSettings& settings, LinkEnvironment environment)
    : QDPConnection(settings, environment), writeRetryTimer(retryQueue(environment)),
      readTimer(std::make_unique<ReadTimer>(AsyncThread::GetIOContext(ContextType::Serial)))
{
}

SerialHandler::~SerialHandler()
{
    Disconnect(false, false);
    const std::lock_guard<std::mutex> lock(readTimer->mutex);
    readTimer->timer.cancel();
}

std::shared_ptr<SerialHandler> SerialHandler::self() { return std::static_pointer_cast<SerialHandler>(shared()); }

// The copy keeps the stream alive for the caller even if Connect replaces the member meanwhile.
// Never call this with writeMutex held: the mutex is not recursive.
std::shared_ptr<AsyncStream> SerialHandler::currentStream() const
{
    const std::lock_guard<std::mutex> lock(writeMutex);
    return stream;
}

std::size_t SerialHandler::PendingReceived() const
{
    const std::lock_guard<std::mutex> lock(receiveMutex);
    return receiveBuffer.size();
}

// An open stream is kept as it is, and the call then just initialises the transformer and arms a
// read.
void SerialHandler::Connect(bool first)
{
    const ConnectionSettings settings = GetSettings();
    const auto current = currentStream();
    if (!current || !current->isOpen()) {
        std::shared_ptr<AsyncStream> opened;
        try {
            opened =
                serial_AsyncStream::create(AsyncThread::GetIOContext(ContextType::Serial), settings.serialSettings);
        } catch (const std::exception& error) {
            {
                // With no stream kept, a later UpdateSettings finds none and tries to connect
                // again.
                const std::lock_guard<std::mutex> lock(writeMutex);
                stream.reset();
            }
            // With an interval of 30, a failed first attempt is reported and not retried unless
            // reconnectFirst is set, while a later attempt retries. With an interval of 0 each
            // failure is reported instead.
            if ((!first || settings.reconnectFirst) && settings.reconnectInterval != 0) {
                Reconnect();
            } else {
                SendStatusUpdate(false, utils::str2wstr(error.what()));
            }
            return;
        }
        bool stopped = false;
        {
            // A user's stop reads the stream under this lock once it has
            // marked the link: a stream kept after that would stay open,
            // its read holding the link for good.
            const std::lock_guard<std::mutex> lock(writeMutex);
            stopped = IsStoppedByUser();
            if (!stopped) {
                stream = opened;
            }
        }
        // Stopped outside writeMutex, because the close is waited for and a handler on the Serial
        // thread may want that lock.
        if (stopped) {
            TAVORIN_LOG(1, L"Connect: " << GetName() << L" was stopped meanwhile, closing the port again");
            opened->stop();
            return;
        }
        SendStatusUpdate(opened->isOpen(), L"opened");
    }
    GetTransformer()->Init(shared());
    armRead();
}

void SerialHandler::armRead()
{
    const std::lock_guard<std::mutex> lock(readTimer->mutex);
    // An expiry of now makes the handler due at once, which moves the first read onto the Serial
    // context whatever thread called Connect. Setting it also cancels a wait still pending, whose
    // handler then ends in StartReading's error branch.
    readTimer->timer.expires_at(std::chrono::system_clock::now());
    readTimer->timer.async_wait([link = self()](const boost::system::error_code& error) { link->StartReading(error); });
}

void SerialHandler::StartReading(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"StartReading: error=" << messageOf(error));
        return;
    }
    const auto current = currentStream();
    // On a closed stream the chain of reads ends here, until Connect arms it again.
    if (current && current->isOpen()) {
        current->read(shared(), &QDPConnection::HandleIncoming, kReadSize);
    } else {
        TAVORIN_LOG(0, L"StartReading: Serial is not open");
    }
}

bool SerialHandler::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"error=" << messageOf(error));
        // Our own stop cancelled the operation: whoever stopped the stream
        // decides what follows, so this is not a lost port.
        if (error == boost::asio::error::operation_aborted) {
            return false;
        }
        // This branch runs before receiveMutex is taken, so a Disconnect that follows on this
        // thread can lock it. Disconnect passes on the text stored here. The lambda refers to
        // error and must not outlive this call.
        ReconnectOrRemove([this, &error] {
            const std::lock_guard<std::mutex> lock(stopTextMutex);
            stopText = messageOf(error);
        });
        return false;
    }
    const std::unique_lock<std::mutex> lock(receiveMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG(0, L"mutex already locked");
        return false;
    }
    receiveBuffer.insert(receiveBuffer.end(), bytes.begin(), bytes.end());
    ProtocolVersion version = protocolVersion;
    {
        // The batch spans the frames of one read and ends before the next read starts.
        const ReadBatch batch(*this);
        SerialHeader::TakeFrames(receiveBuffer, version, false, [this, &version](unsigned start, unsigned end) {
            // Replies sent while the payload is handled use the version met.
            protocolVersion = version;
            ParseFastMAC4(receiveBuffer, start, end);
        });
    }
    protocolVersion = version;
    // Already on the Serial thread, and under the lock a disconnect takes
    // before it stops the stream: the next read starts here. Going through
    // the timer re-armed the reactor's timer for every read.
    StartReading(boost::system::error_code());
    return true;
}

// A forced version wins over the one received. While neither is known, one message is queued as
// two frames, version 4 and then version 3.
bool SerialHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload)
{
    if (!headers) {
        TAVORIN_LOG(0, L"WriteMessage: HeaderMap=nullptr");
        return false;
    }
    const auto current = currentStream();
    if (!current || !current->isOpen()) {
        TAVORIN_LOG(0, L"Write: " << GetName() << L" not open");
        return false;
    }
    const ProtocolVersion forced = GetSettings().serialSettings.forcedProtocolVersion;
    if (forced != PROTOCOL_VERSION_UNSET) {
        return WriteMessage(headers, payload, forced);
    }
    const ProtocolVersion received = protocolVersion;
    if (received != PROTOCOL_VERSION_UNSET) {
        return WriteMessage(headers, payload, received);
    }
    // The device's version is not known yet: it understands one of them.
    const bool asVersion4 = WriteMessage(headers, payload, PROTOCOL_VERSION_4);
    // Kept apart from the return: joined in one expression, || would skip version 3 whenever
    // version 4 was queued.
    const bool asVersion3 = WriteMessage(headers, payload, PROTOCOL_VERSION_3);
    return asVersion4 || asVersion3;
}

// True means that the frame was queued, not that it was sent. An empty frame from Create counts as
// failure.
bool SerialHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers, const std::vector<std::uint8_t>& payload,
                                 ProtocolVersion version)
{
    const std::vector<std::uint8_t> frame =
        SerialHeader::Create(headers, payload, GetSettings().paddingMultiple, version);
    if (frame.empty()) {
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(writeMutex);
        writeQueue.insert(writeQueue.end(), frame.begin(), frame.end());
    }
    // The pump runs right now, so a waiting retry is not needed; WriteBytes arms a new one if the
    // stream is still busy. writeMutex is already released, since WriteBytes locks it again.
    writeRetryTimer.Cancel();
    WriteBytes(boost::system::error_code());
    return true;
}

// Called with writeMutex held, so the callback, which locks it too, must run after this call and
// not within it.
void SerialHandler::armRetry()
{
    writeRetryTimer.Wait(kWriteRetry,
                         [link = self()](const boost::system::error_code& error) { link->WriteBytes(error); });
}

// Offers the whole queue as one write: frames of 20 and 30 bytes queued while the stream was busy
// go out as 50 bytes, in order.
void SerialHandler::WriteBytes(const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(1, L"WriteBytes: port=" << GetName() << L", error=" << messageOf(error));
        return;
    }
    const std::lock_guard<std::mutex> lock(writeMutex);
    if (writeQueue.empty()) {
        TAVORIN_LOG(1, L"WriteBytes: port=" << GetName() << L", queue is empty");
        return;
    }
    TAVORIN_LOG(2, L"WriteBytes: size=" << writeQueue.size());
    // The bytes stay queued and no retry is armed; a later run with an open stream sends them
    // ahead of newer frames.
    if (!stream || !stream->isOpen()) {
        TAVORIN_LOG(0, L"WriteBytes: port=" << GetName() << L", serial is closed");
        return;
    }
    try {
        const bool taken = stream->write(shared(), &QDPConnection::HandleIncoming, writeQueue);
        TAVORIN_LOG(1, L"WriteBytes: port=" << GetName() << L", written:"
                                            << (taken ? utils::toHex(writeQueue, 0, writeQueue.size()) : L""));
        if (taken) {
            // Emptied only once the stream took the bytes, so a refusal or an exception loses
            // nothing and keeps the order.
            writeQueue.clear();
        } else {
            // The stream reports no successful write, so nothing else
            // would run the pump for these bytes.
            armRetry();
        }
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"WriteBytes: port=" << GetName() << L", exception=" << utils::str2wstr(exception.what()));
        TAVORIN_LOG(1, L"WriteBytes: port=" << GetName() << L", still a write pending, retrying later");
        armRetry();
    }
}

void SerialHandler::Disconnect(bool report)
{
    std::shared_ptr<AsyncStream> current;
    {
        // Waits for a read being parsed to finish before the link is stopped.
        const std::lock_guard<std::mutex> lock(receiveMutex);
        current = currentStream();
        std::wstring text;
        {
            const std::lock_guard<std::mutex> textLock(stopTextMutex);
            text = stopText;
        }
        // Without a stream and with an interval of 0 nothing is reported here: Connect has already
        // reported the failed opening.
        StopQDPConnection(report && (current || GetSettings().reconnectInterval != 0), text);
        writeRetryTimer.Cancel();
        const std::lock_guard<std::mutex> timerLock(readTimer->mutex);
        readTimer->timer.cancel();
    }
    // The stream closes on the Serial thread and this waits for it: a
    // handler there that wants the lock would hold the close up. No read
    // starts once the stream is stopped, so the lock is not needed for it.
    if (current) {
        TAVORIN_LOG(1, L"Stopping serial " << GetName());
        current->stop();
    }
}

bool SerialHandler::UpdateSettings(const ConnectionSettings& settings)
{
    // Copied before SetSettings overwrites it, as the comparison below needs the old line
    // settings.
    const SerialSettings before = GetSettings().serialSettings;
    SetSettings(settings);
    const auto current = currentStream();
    const bool lineChanged = before.baudrate != settings.serialSettings.baudrate ||
                             before.flowControl != settings.serialSettings.flowControl;
    // Going from 57600 to 115200 baud on an open port reconnects. Padding and the forced version
    // need no reconnect, because WriteMessage reads the settings for each message.
    if (!current || (current->isOpen() && lineChanged)) {
        Reconnect();
    }
    return true;
}

}  // namespace tavorin
