// A remote console's library calls, written down as text lines instead of
// opening links, sending to nodes or starting endpoints.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/SocketSettings.h"
#include "io/network/ConsoleLibrary.h"

namespace tavorin::test {

// Each override except TransfersPending turns its arguments into one line of calls, in the order
// the calls arrive, so a test can compare the whole conversation as text. Nothing locks the public
// members, so a test must not read or set them while another thread is calling in.
class RecordingConsoleLibrary final : public ConsoleLibrary {
public:
    bool ConnectionUpdate(ConnectionSettings& settings) override
    {
        return Note(L"ConnectionUpdate " + settings.serialSettings.ToString());
    }
    // The listener is neither kept nor called; only the name shows that one was added.
    void ConnectionAddListener(const std::shared_ptr<StreamListener>& /*listener*/, const std::wstring& name) override
    {
        Note(L"ConnectionAddListener " + name);
    }
    bool ConnectionRemove(const std::wstring& name) override { return Note(L"ConnectionRemove " + name); }
    bool SendConfiguration(const std::wstring& name, const TavorinConfig& configuration, unsigned node) override
    {
        // For the name "a" and node 5 the line starts with "SendConfiguration a 5 ", followed by
        // the configuration's bytes as hex.
        return Note(L"SendConfiguration " + name + L" " + std::to_wstring(node) + L" " +
                    utils::toHex(configuration.GetBytes(), 0, 0));
    }
    bool SendCommand(const std::wstring& name, const TavorinCommands& command, unsigned node) override
    {
        return Note(L"SendCommand " + name + L" " + std::to_wstring(node) + L" " +
                    utils::toHex(command.GetBytes(), 0, 0));
    }
    // Leaves no line in calls. The name is ignored, so a node listed in busy counts as busy on
    // every connection.
    bool TransfersPending(const std::wstring& /*name*/, unsigned node) override { return busy.count(node) != 0; }
    void SetDebugLevel(int level) override { Note(L"SetDebugLevel " + std::to_wstring(level)); }
    void StartEndpoint(const SocketSettings& settings, const StreamFilter& filter) override
    {
        Note(L"StartEndpoint " + settings.ToString() + L" " + filter.ToString());
    }
    bool StopEndpoint(const std::wstring& host, std::uint32_t port) override
    {
        return Note(L"StopEndpoint " + host + L" " + std::to_wstring(port));
    }

    std::vector<std::string> calls;
    // What every call that answers returns.
    bool answer = true;
    // The nodes with a file transfer running.
    std::set<unsigned> busy;

private:
    // The line is stored before the result is returned, so calls also lists those that were
    // answered with false. Overrides without a result drop the value.
    bool Note(const std::wstring& call)
    {
        calls.push_back(utils::wstr2str(call));
        return answer;
    }
};

}  // namespace tavorin::test
