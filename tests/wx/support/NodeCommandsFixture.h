// The main window on the scripted library, with "Node 5" known on the port
// P ("/dev/ttyUSB0"), for what the nodes send back, the node commands and
// the countdowns: the log pane's new lines, the commands the library was
// handed, and the call journal filtered to the calls a test is about.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/TavorinCommands.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {

using Lines = std::vector<std::pair<LogLevels, std::string>>;

class NodeCommandsTest : public ScriptedMainFrame {
protected:
    static constexpr const char* kPort = "/dev/ttyUSB0";

    // One command as the library got it: port, node, group, type, payload.
    struct Sent {
        std::string port;
        unsigned node;
        unsigned group;
        unsigned type;
        std::vector<std::uint8_t> payload;
        bool operator==(const Sent& other) const
        {
            return port == other.port && node == other.node && group == other.group && type == other.type &&
                   payload == other.payload;
        }
    };

    TavorinStudio* Make(int mode = 0)
    {
        MakeFrame();
        frame->SetUserMode(mode);
        Know(kPort, 5);
        Pump();
        return frame;
    }
    // The node's identity gives "Node <number>".
    void Know(const wxString& port, unsigned node, unsigned number = 0)
    {
        const tavorin::DeviceInfo info = Identity(node, 11, number == 0 ? node : number);
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), node}, info);
        frame->CacheDeviceInfo(port, info);
        frame->AddKnownNode(port, node);
    }
    // Selected in the main window, remembered in that state.
    void Select(const wxString& port, PortState state = PORT_OPEN)
    {
        settings.portStates[port] = state;
        frame->SelectConnection({port, "", 0, 1}, false);
        Pump();
        Know(port, 5);
    }

    void MarkLog()
    {
        Pump();
        logMark = frame->GetLogLines().size();
        CallJournal::Get().Clear();
        library->sentCommands.clear();
    }
    Lines NewLines()
    {
        Pump();
        Lines lines;
        const auto all = frame->GetLogLines();
        for (size_t index = logMark; index < all.size(); ++index) {
            lines.emplace_back(all[index].first, all[index].second.ToStdString());
        }
        return lines;
    }

    std::vector<Sent> SentCommands() const
    {
        std::vector<Sent> sent;
        for (const SentCommand& command : library->sentCommands) {
            const tavorin::TavorinCommands envelope(command.bytes);
            // Item bytes: length, group and direction, type, then the payload.
            sent.push_back({wxString(command.port).ToStdString(), command.node, envelope.GetGroup(),
                            envelope.GetType(), std::vector<std::uint8_t>(command.bytes.begin() + 3,
                                                                          command.bytes.end())});
        }
        return sent;
    }

    // The journal's entries that begin with one of the prefixes, in order.
    static std::vector<std::string> Calls(const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> kept;
        for (const std::string& entry : JournalEntries()) {
            for (const std::string& prefix : prefixes) {
                if (entry.compare(0, prefix.size(), prefix) == 0) {
                    kept.push_back(entry);
                    break;
                }
            }
        }
        return kept;
    }

    size_t logMark = 0;
};

}  // namespace studio::test
