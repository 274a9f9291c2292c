// The observer interface of the whole library: link state, decoded items, raw
// bytes, configurations and commands being sent, progress of long jobs and
// service responses. Derive and override what you need; every operation
// defaults to doing nothing.
//
// Operations are called on library threads, possibly several at once for a
// listener registered with several links or jobs: guard shared state, and
// hand user-interface work over to the interface's own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Sample.h"

namespace tavorin {

class TavorinConfig;
class TavorinCommands;
class ServiceResponse;

// The kind of job that reports progress.
enum ProgressUpdateType : std::uint32_t {
    PROGRESS_DOWNLOAD = 0,            // a file from a node's flash
    PROGRESS_FILL_LOSS_ANALYSIS = 1,  // loss filling: analysis of the recorded file
    PROGRESS_FILL_LOSS_REQUEST = 2,   // loss filling: requests of missing data from the nodes
    PROGRESS_FILL_LOSS_MERGE = 3,     // loss filling: merging the fetched data into the new file
    PROGRESS_CONVERT = 4,             // conversion of a log file
    PROGRESS_REPLAY = 5,              // replay of a log file
    PROGRESS_MERGE = 6,               // merging of several log files
    PROGRESS_UPLOAD = 7,              // a file to a node's flash
};

// The text of the "closed" update of a link that lost its device and tries
// again on its own; "opened" follows once it is back, and its recording and
// statistics go on across the gap.
inline constexpr wchar_t kStatusReconnecting[] = L"reconnecting";

// The start of the "opened" update of a link whose recording stopped because
// its file could not be written; the failure follows, and the link stays up.
inline constexpr wchar_t kStatusRecordingStopped[] = L"Error: recording stopped: ";

// The start of the "opened" update of a link whose device did not take a
// frame after the call that wrote it had returned true: the node and the
// failure follow, and the link stays up.
inline constexpr wchar_t kStatusNotSent[] = L"Error: not sent: ";

// Held by shared pointer by the library while registered and by the party
// that registered it. The source is a port name or "log:" and a file path;
// node 0xFFFF addresses all nodes.
class StreamListener : public std::enable_shared_from_this<StreamListener> {
public:
    // connected is true while the link is up.
    virtual void StatusUpdate(const std::wstring& /*source*/, bool /*connected*/, const std::wstring& /*text*/) const
    {
    }
    // The items of one received data message of one node; any vector may be
    // empty. Keep the pointers to keep the items.
    virtual void Received(const std::wstring& /*source*/, unsigned /*node*/,
                          const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                          const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                          const std::shared_ptr<std::vector<Sample>>& /*samples*/) const
    {
    }
    // Raw bytes received on the link.
    virtual void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& /*bytes*/) const {}
    virtual void SendConfig(const std::wstring& /*source*/, unsigned /*node*/,
                            const std::shared_ptr<TavorinConfig>& /*configuration*/) const
    {
    }
    virtual void SendCommand(const std::wstring& /*source*/, unsigned /*node*/,
                             const std::shared_ptr<TavorinCommands>& /*commands*/) const
    {
    }
    // percentage runs from 0 to 100.
    virtual void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType /*type*/,
                                int /*percentage*/, const std::wstring& /*text*/) const
    {
    }
    virtual void ReceivedServiceResponse(const std::wstring& /*source*/, unsigned /*node*/,
                                         const std::shared_ptr<ServiceResponse>& /*response*/) const
    {
    }
    virtual ~StreamListener();
};

}  // namespace tavorin
