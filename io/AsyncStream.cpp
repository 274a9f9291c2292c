/*
 * Moves bytes between a QDPConnection and a serial port or TCP socket through Boost.Asio. A read
 * or write only starts the operation; its completion handler later runs handle_read or
 * handle_write, which reach the owner through safe_callback. Each pending operation holds shared
 * pointers to the stream and the owner, so neither goes away before the handler has run. The
 * serial stream adds opening, line options and a stop that closes the port in step with the
 * context's thread.
 */
#include "io/AsyncStream.h"

#include <exception>
#include <future>
#include <sstream>
#include <stdexcept>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "dll/SerialSettings.h"
#include "io/QDPConnection.h"

namespace tavorin {
namespace {

std::wstring messageOf(const boost::system::error_code& error) { return utils::str2wstr(error.message()); }

// Sets one line option; a refusal is logged and the caller goes on.
template <class Option>
void setOption(boost::asio::serial_port& port, const Option& option, const wchar_t* logPrefix)
{
    // Each option has its own try block, so one that the device refuses does not keep the
    // following ones from being set.
    try {
        port.set_option(option);
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, logPrefix << utils::str2wstr(error.what()));
    }
}

}  // namespace

bool AsyncStream::isStopped()
{
    // Tries the lock instead of waiting, so a call that meets stop while it sets the flag throws.
    const std::unique_lock<std::mutex> lock(stateMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        throw std::runtime_error("serial_AsyncStream::isStopped mutex already locked");
    }
    return stopped;
}

std::wstring AsyncStream::ep_to_string(const boost::asio::ip::tcp::endpoint& endpoint) const
{
    return EndpointText(endpoint);
}

std::wstring AsyncStream::EndpointText(const boost::asio::ip::tcp::endpoint& endpoint)
{
    std::wostringstream text;
    text << utils::str2wstr(endpoint.address().to_string()) << L":" << endpoint.port();
    return text.str();
}

// Looks the name up synchronously, so the calling thread blocks; a failed lookup throws.
boost::asio::ip::basic_resolver_iterator<boost::asio::ip::tcp> AsyncStream::resolve_endpoint(boost::asio::io_context& context,
                                                                       const std::wstring& host,
                                                                       const std::wstring& port) const
{
    boost::asio::ip::tcp::resolver resolver(context);
    // Empty texts reach the system's resolver as no value.
    const auto results =
        resolver.resolve(utils::wstr2str(host), utils::wstr2str(port), boost::asio::ip::resolver_base::flags());
    // The iterator shares ownership of the result list and stays usable after the resolver and
    // results are gone.
    return results.begin();
}

// Starts one read of at most length bytes and returns at once. A busy mutex, a stopped stream or a
// closed one throws, while false only means that an earlier read is still pending.
template <class Stream>
bool TypedStream<Stream>::read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                               std::size_t length)
{
    const std::unique_lock<std::mutex> lock(readMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        throw std::runtime_error("TypedStream::read mutex already locked, peer=" + utils::wstr2str(peer()));
    }
    if (stopped) {
        throw std::runtime_error("TypedStream::read Connection is stopped, peer=" + utils::wstr2str(peer()));
    }
    if (!isOpen()) {
        throw std::runtime_error("TypedStream::read Connection is closed, peer=" + utils::wstr2str(peer()));
    }
    if (reading) {
        return false;
    }
    // Set before the operation starts, because the handler may run on the context's thread before
    // this function returns. The flag also keeps a second read from resizing the buffer that Asio
    // is still filling.
    reading = true;
    readBuffer.assign(length, 0);
    // Works only on an object owned by a shared pointer. The copy in the handler keeps the stream,
    // and with it the buffer, alive until completion.
    auto self = std::static_pointer_cast<TypedStream>(AsyncStream::shared_from_this());
    stream.async_read_some(boost::asio::buffer(readBuffer),
                           [self, owner, callback](const boost::system::error_code& error, std::size_t bytes) {
                               self->handle_read(owner, callback, error, bytes);
                           });
    return true;
}

template <class Stream>
void TypedStream<Stream>::handle_read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                      const boost::system::error_code& error, std::size_t bytes)
{
    // Cleared first, so that the owner may read again from its callback.
    reading = false;
    // Cuts the buffer to what arrived: with 256 asked for and 10 received, the owner gets 10
    // bytes.
    readBuffer.resize(bytes);
    if (error) {
        TAVORIN_LOG(0, L"AsyncStream::handle_read error: " << messageOf(error));
    }
    // Called on errors too, so the owner learns that the read has ended. A new read started inside
    // the callback refills this same buffer, so the bytes must be used before that.
    safe_callback(owner, callback, readBuffer, error);
}

template <class Stream>
bool TypedStream<Stream>::write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                const std::vector<std::uint8_t>& data)
{
    const std::unique_lock<std::mutex> lock(writeMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        throw std::runtime_error("TypedStream::write mutex already locked");
    }
    if (stopped) {
        throw std::runtime_error("TypedStream::write Connection is stopped");
    }
    if (!isOpen()) {
        throw std::runtime_error("TypedStream::write Connection is closed");
    }
    if (writing) {
        return false;
    }
    writing = true;
    written = 0;
    // Asio does not copy the bytes, so the stream keeps its own copy and the caller may drop its
    // data after the return.
    writeBuffer = data;
    auto self = std::static_pointer_cast<TypedStream>(AsyncStream::shared_from_this());
    // Unlike the single async_read_some, async_write goes on until all bytes are out or an error
    // occurs, so the handler runs once per write.
    boost::asio::async_write(stream, boost::asio::buffer(writeBuffer),
                             [self, owner, callback](const boost::system::error_code& error, std::size_t bytes) {
                                 self->handle_write(owner, callback, error, bytes);
                             });
    return true;
}

// Ends a write. The owner is called only on an error and then gets an empty buffer; a success is
// seen only in the members.
template <class Stream>
void TypedStream<Stream>::handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                       const boost::system::error_code& error, std::size_t bytes)
{
    // Stored before the flag is cleared: a write started right afterwards sets the count to 0,
    // which a later store would overwrite.
    written = bytes;
    writing = false;
    if (!error) {
        return;
    }
    TAVORIN_LOG(0, L"AsyncStream::handle_write error: " << messageOf(error));
    writeBuffer.clear();
    safe_callback(owner, callback, writeBuffer, error);
}

// Calls the owner's member function, or does nothing without an owner. A standard exception is
// logged here because it would otherwise leave through the context's run call and break off its
// handler loop.
template <class Stream>
void TypedStream<Stream>::safe_callback(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                        const std::vector<std::uint8_t>& data, const boost::system::error_code& error)
{
    if (!owner) {
        return;
    }
    try {
        ((*owner).*callback)(data, error);
    } catch (const std::exception& exception) {
        TAVORIN_LOG(0, L"serial_AsyncStream:safe_callback exception: " << utils::str2wstr(exception.what())
                                                                       << L" error=" << messageOf(error));
    }
}

// The template bodies are in this source, so the stream types to be used elsewhere must be
// instantiated here; a further type needs its own line.
template class TypedStream<boost::asio::serial_port>;
template class TypedStream<boost::asio::ip::tcp::socket>;

// Gives the shared ownership that read, write and stop rely on when they call shared_from_this.
std::shared_ptr<serial_AsyncStream> serial_AsyncStream::create(boost::asio::io_context& context,
                                                               const SerialSettings& settings)
{
    return std::make_shared<serial_AsyncStream>(context, settings);
}

// Limits the wait in stop for all serial streams together.
std::chrono::milliseconds serial_AsyncStream::closeWait = std::chrono::seconds(5);

serial_AsyncStream::serial_AsyncStream(boost::asio::io_context& context, const SerialSettings& settings)
    : TypedStream(context), context(context), devicePath(settings.device)
{
    // A failed open is logged and thrown, so this constructor leaves no object with a closed port
    // behind.
    try {
        boost::system::error_code error;
        stream.open(utils::wstr2str(devicePath), error);
        if (error) {
            TAVORIN_LOG(0, L"serial_AsyncStream: open failed: " << messageOf(error));
            throw std::runtime_error(error.message());
        }
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"serial_AsyncStream: exception: " << utils::str2wstr(error.what()));
        throw;
    }
    // Comes after the open because the options need an open device. Refused options do not fail
    // the construction.
    setOptions(settings);
}

// Leaves the port unopened; isOpen is then false and read and write throw.
serial_AsyncStream::serial_AsyncStream(boost::asio::io_context& context) : TypedStream(context), context(context) {}

serial_AsyncStream::~serial_AsyncStream()
{
    // No handler holds the stream any more: nothing else uses the port.
    stopped = true;
    // Does nothing when stop has closed the port before.
    closePort();
}

void serial_AsyncStream::setOptions(const SerialSettings& settings)
{
    using boost::asio::serial_port_base;
    if (!stream.is_open()) {
        throw std::runtime_error("setOptions Connection is closed");
    }
    setOption(stream, serial_port_base::baud_rate(settings.baudrate), L"setting baud_rate: ");
    // Every setting other than none selects hardware flow control.
    setOption(stream,
              serial_port_base::flow_control(settings.flowControl != FLOW_CONTROL_NONE
                                                 ? serial_port_base::flow_control::hardware
                                                 : serial_port_base::flow_control::none),
              L"setting flow_control: ");
    setOption(stream, serial_port_base::parity(serial_port_base::parity::none), L"setting parity: ");
    setOption(stream, serial_port_base::stop_bits(serial_port_base::stop_bits::one), L"setting stop_bits: ");
    setOption(stream, serial_port_base::character_size(8), L"setting character_size: ");
}

bool serial_AsyncStream::isOpen()
{
    // Keeps the check from running during a close. Since read and write come here with their own
    // mutex held, code that holds portMutex must not take those mutexes.
    const std::lock_guard<std::mutex> lock(portMutex);
    return !stopped && stream.is_open();
}

// First bars new operations, then closes the port: directly when that is possible, otherwise by a
// posted close for which it waits up to closeWait. Calling it again is harmless, as a closed port
// ends it early.
void serial_AsyncStream::stop()
{
    {
        // Waits for a read or write that is just being started. One that begins while these locks
        // are held fails its try-lock and throws.
        const std::lock_guard<std::mutex> writeLock(writeMutex);
        const std::lock_guard<std::mutex> readLock(readMutex);
        const std::lock_guard<std::mutex> stateLock(stateMutex);
        // No read or write starts from here on.
        stopped = true;
    }
    // An Asio port is not thread-safe: closed from another thread while a
    // write went on piece by piece on the context's thread, the next piece
    // met a reactor entry already gone (a crash). A stopped context runs
    // nothing more.
    if (context.get_executor().running_in_this_thread() || context.stopped()) {
        // On the context's own thread a posted close could not run while this function waits for
        // it, so the wait would last until the deadline.
        closePort();
        return;
    }
    {
        // Stopped before, or never opened: nothing to wait for.
        const std::lock_guard<std::mutex> lock(portMutex);
        if (!stream.is_open()) {
            return;
        }
    }
    // Shared with the posted handler, which may still run after this function has given up
    // waiting.
    const auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    boost::asio::post(context, [self = shared_from_this(), closed] {
        self->closePort();
        closed->set_value();
    });
    // The device is opened again right after a stop: it must be closed when
    // this returns, also when the context stops before it runs the close or
    // its thread is held elsewhere for long.
    const auto deadline = std::chrono::steady_clock::now() + closeWait;
    // Waits in steps of 10 milliseconds, because a context that stops meanwhile would never fulfil
    // the promise and one long wait would not notice it.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (context.stopped()) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            TAVORIN_LOG(0, L"serial_AsyncStream:stop: the Serial thread did not close " << devicePath << L" in time");
            break;
        }
    }
    // Also when the context went without running the close.
    closePort();
}

// May be called repeatedly and from several threads: the mutex lets one caller close, and the next
// finds the port closed. stop depends on this, since its last close can follow the posted one.
void serial_AsyncStream::closePort()
{
    const std::lock_guard<std::mutex> lock(portMutex);
    if (!stream.is_open()) {
        return;
    }
    // Ends the pending read and write with "operation aborted".
    boost::system::error_code error;
    // The overload with an error code does not throw, which matters because the destructor also
    // comes through here.
    stream.close(error);
    if (error) {
        TAVORIN_LOG(0, L"serial_AsyncStream:stop exception: " << messageOf(error));
    }
}

// After a stop, whatever error the closed device gives becomes "operation aborted", so the owner
// sees one code for a wanted end. Success stays success, and errors before a stop pass unchanged.
boost::system::error_code serial_AsyncStream::ownStop(const boost::system::error_code& error)
{
    return error && stopped ? boost::system::error_code(boost::asio::error::operation_aborted) : error;
}

// Translates the error before the base class logs it and passes it to the owner.
void serial_AsyncStream::handle_write(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                      const boost::system::error_code& error, std::size_t bytes)
{
    TypedStream::handle_write(owner, callback, ownStop(error), bytes);
}

// A read pending during a stop ends here, and its owner gets the aborted code with the bytes
// received so far.
void serial_AsyncStream::handle_read(const std::shared_ptr<QDPConnection>& owner, const StreamCallback& callback,
                                     const boost::system::error_code& error, std::size_t bytes)
{
    TypedStream::handle_read(owner, callback, ownStop(error), bytes);
}

}  // namespace tavorin
