/*
 * Runs the remote console of one peer: bytes from its stream are cut into lines, and each line is
 * run as a command. StartReading arms one read; its completion calls HandleIncoming, which takes
 * the bytes and arms the next, until an error or a failed start ends the chain. The endpoint is
 * held weakly and locked for each use, so a console does not keep it alive. The selected link has
 * its own mutex, as the endpoint asks for it when it hands out text.
 */
#include "io/network/StreamReader.h"

#include <boost/system/error_code.hpp>

#include "data/DataBuffer.h"
#include "data/Strings.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "io/AsyncStream.h"
#include "io/network/ConsoleLibrary.h"
#include "io/network/SocketConnection.h"

namespace tavorin {

namespace {

LinkEnvironment consoleEnvironment()
{
    LinkEnvironment environment;
    environment.joinRegistry = false;
    return environment;
}

// A peer name that cannot be read gives an empty name instead of failing the console's
// construction.
std::wstring peerName(const std::shared_ptr<AsyncStream>& stream)
{
    try {
        return stream ? stream->peer() : std::wstring();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

StreamReader::StreamReader(const std::shared_ptr<SocketConnection>& owner, const std::shared_ptr<AsyncStream>& stream,
                           const std::wstring& serial, std::shared_ptr<ConsoleLibrary> library)
    : QDPConnection(ConnectionSettings(peerName(stream), CONNECTION_UNKNOWN), consoleEnvironment()),
      owner(owner),
      library(library ? std::move(library) : ConsoleLibrary::Real()),
      stream(stream),
      serial(serial)
{
}

StreamReader::~StreamReader()
{
    QDPConnection::Disconnect(false, false);
    // Its link base noted a buffer limit under the peer's name, as every
    // link does; one per connection would pile up.
    DataBuffer::ForgetBufferSize(GetName());
}

bool StreamReader::UpdateSettings(const ConnectionSettings& settings)
{
    SetSettings(settings);
    return true;
}

std::wstring StreamReader::GetSerial() const
{
    const std::lock_guard<std::mutex> lock(serialMutex);
    return serial;
}

void StreamReader::SetSerial(const std::wstring& device)
{
    const std::lock_guard<std::mutex> lock(serialMutex);
    serial = device;
}

void StreamReader::StartReading() { stream->read(shared(), &QDPConnection::HandleIncoming, kReadSize); }

bool StreamReader::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"StreamReader:HandleIncoming error=" << utils::str2wstr(error.message()));
        try {
            // Stopped before it is reported, so the endpoint is handed a stream that is no longer
            // open. An aborted console reports nothing.
            if (stream->isOpen()) {
                stream->stop();
            }
        } catch (const std::exception& exception) {
            TAVORIN_LOG(1, L"StreamReader: stop failed: " << utils::str2wstr(exception.what()));
        }
        if (!aborted) {
            if (const auto endpoint = owner.lock()) {
                endpoint->OnConnection(stream);
            } else {
                TAVORIN_LOG(1, L"StreamReader: endpoint already gone");
            }
        }
        return false;
    }
    TakeBytes(bytes);
    try {
        StartReading();
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"StreamReader: next read failed: " << utils::str2wstr(exception.what()));
        return false;
    }
    return true;
}

// The line buffer and the discard state last across reads: "sta" in one read and "te" with a line
// end in the next run as one line, "state".
void StreamReader::TakeBytes(const std::vector<std::uint8_t>& bytes)
{
    for (const auto byte : bytes) {
        if (byte == '\r' || byte == '\n') {
            if (discarding) {
                // The end of the overlong line: none of it runs.
                discarding = false;
                continue;
            }
            // A CR LF pair thus gives an empty line, which runs nothing.
            const std::wstring line = std::move(lineBuffer);
            // A moved-from string has an unspecified value, so it is emptied explicitly before the
            // next line.
            lineBuffer.clear();
            try {
                ParseLine(line);
            } catch (const std::exception& exception) {
                // A failing command is logged and the rest of the bytes are still taken.
                TAVORIN_LOG(0, L"StreamReader: command failed: " << utils::escapeControls(utils::str2wstr(exception.what())));
            }
            continue;
        }
        if (discarding) {
            continue;
        }
        // One character per byte, 0-255.
        lineBuffer.push_back(static_cast<wchar_t>(byte));
        // A line is dropped on reaching kMaxLine characters, so the longest that runs has one
        // fewer.
        if (lineBuffer.size() >= kMaxLine) {
            TAVORIN_LOG(0, L"StreamReader: line too long, dropped up to its end");
            lineBuffer.clear();
            discarding = true;
        }
    }
}

void StreamReader::SendString(const std::wstring& text)
{
    const auto endpoint = owner.lock();
    if (endpoint && endpoint->Settings().messageType == MESSAGE_TEXT) {
        // Sent under the selected link's name, so it goes to other peers too, if they selected
        // that link or none.
        endpoint->SendString(GetSerial(), text);
    }
}

}  // namespace tavorin
