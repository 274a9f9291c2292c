// Where a forwarding connection goes and what it passes on.
#pragma once

#include <cstdint>
#include <string>

#include "data/TextFormFwd.h"

namespace tavorin {

enum MessageType : std::uint32_t {
    MESSAGE_TEXT = 0,  // lines of text, samples as CSV
    MESSAGE_BINARY = 1,
};

// Which samples are forwarded.
enum SamplingType : std::uint32_t {
    SAMPLING_NONE = 0,
    SAMPLING_ALL = 1,
    SAMPLING_INERTIAL = 2,
    SAMPLING_ADC = 3,
    SAMPLING_ACTIVITY = 4,
    SAMPLING_INERTIAL_ADC = 5,
};

class SocketSettings {
public:
    // Host of a client; empty for a server listening on port.
    std::wstring hostname;
    // Local listening port of a server, remote port of a client.
    std::uint32_t port = 0;
    MessageType messageType = MESSAGE_TEXT;
    // Seconds before a client tries again; 0: never.
    std::uint32_t reconnectDelay = 0;

    SocketSettings() = default;
    SocketSettings(const std::wstring& hostname, std::uint32_t port, MessageType messageType,
                   std::uint32_t reconnectDelay);
    // Any message type but text reads as binary. Throws std::runtime_error.
    explicit SocketSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

// Options it does not know are ignored, so one text may carry both a
// filter and socket settings.
class StreamFilter {
public:
    bool forwardConfig = true;
    bool forwardCommand = true;
    // Connection state reports.
    bool forwardState = true;
    bool forwardProgress = false;
    SamplingType forwardSamples = SAMPLING_NONE;

    StreamFilter() = default;
    StreamFilter(SamplingType forwardSamples, bool forwardConfig, bool forwardCommand, bool forwardState,
                 bool forwardProgress);
    // A sampling type above the last reads as the last. Throws std::runtime_error.
    explicit StreamFilter(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
