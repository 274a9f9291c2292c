#include "io/network/StreamReader.h"

#include <boost/system/error_code.hpp>

#include "data/Strings.h"
#include "dll/DebugLog.h"
#include "io/AsyncStream.h"
#include "io/network/SocketConnection.h"

namespace tavorin {

namespace {

LinkEnvironment consoleEnvironment()
{
    LinkEnvironment environment;
    environment.joinRegistry = false;
    return environment;
}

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
                           const std::wstring& serial)
    : QDPConnection(ConnectionSettings(peerName(stream), CONNECTION_UNKNOWN), consoleEnvironment()),
      owner(owner),
      stream(stream),
      serial(serial)
{
}

StreamReader::~StreamReader() { QDPConnection::Disconnect(false, false); }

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

void StreamReader::StartReading() { stream->read(shared(), &QDPConnection::HandleIncoming, kReadSize); }

bool StreamReader::HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error)
{
    if (error) {
        TAVORIN_LOG(0, L"StreamReader:HandleIncoming error=" << utils::str2wstr(error.message()));
        try {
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
    for (const auto byte : bytes) {
        lineBuffer.push_back(static_cast<wchar_t>(byte));
    }
    for (;;) {
        const std::size_t end = lineBuffer.find_first_of(L"\r\n");
        if (end == std::wstring::npos) {
            break;
        }
        const std::wstring line = lineBuffer.substr(0, end);
        lineBuffer.erase(0, end + 1);
        ParseLine(line);
    }
    try {
        StartReading();
    } catch (const std::exception& exception) {
        TAVORIN_LOG(1, L"StreamReader: next read failed: " << utils::str2wstr(exception.what()));
        return false;
    }
    return true;
}

void StreamReader::ParseLine(const std::wstring& line) { TAVORIN_LOG(1, L"Remote input line: " << line); }

void StreamReader::SendString(const std::wstring& text)
{
    const auto endpoint = owner.lock();
    if (endpoint && endpoint->Settings().messageType == MESSAGE_TEXT) {
        endpoint->SendString(GetSerial(), text);
    }
}

}  // namespace tavorin
