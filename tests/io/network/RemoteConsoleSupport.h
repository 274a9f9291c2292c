// A forwarding server registered for every link, and plain socket peers that
// type console lines. A line's reply is read up to the reply of a marker
// line sent after it, so that a line without reply shows as an empty one.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "ForwardingSupport.h"
#include "dll/TavorinAPI.h"

namespace tavorin::test {

inline bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

inline const std::string kMarkerLine = "help help";
inline const std::string kMarkerReply = "Use \"help\", or \"help <command>\" for more help:\n\n";

// Everything before the next marker reply.
inline std::string ReadUntilMarker(Peer& peer)
{
    std::string got;
    while (got.size() < kMarkerReply.size() ||
           got.compare(got.size() - kMarkerReply.size(), kMarkerReply.size(), kMarkerReply) != 0) {
        const std::string line = peer.ReadLine();
        if (line.empty()) {
            return got + "<no marker reply>";
        }
        got += line;
    }
    return got.substr(0, got.size() - kMarkerReply.size());
}

// The console's reply to one line (which may carry its own CR).
inline std::string Reply(Peer& peer, const std::string& line)
{
    peer.Write(line + "\n" + kMarkerLine + "\n");
    return ReadUntilMarker(peer);
}

// The lines of `reply` that do not start with `prefix` (all of them when it
// is empty): a selected link's own lines may arrive within any reply.
inline std::string WithoutLinesStartingWith(const std::string& reply, const std::string& prefix)
{
    std::string kept;
    for (std::size_t start = 0, end = 0; start < reply.size(); start = end) {
        end = std::min(reply.find('\n', start), reply.size() - 1) + 1;
        if (prefix.empty() || !StartsWith(reply.substr(start), prefix)) {
            kept += reply.substr(start, end - start);
        }
    }
    return kept;
}

class RemoteConsoleTest : public ForwardingTest {
protected:
    void SetUp() override
    {
        port = FreePort();
        endpoint = std::static_pointer_cast<SocketConnection>(
            NetworkUpdateConnection(SocketSettings(L"", port, MESSAGE_TEXT, 0), StreamFilter()));
        ConnectionAddListener(endpoint, L"");
    }
    void TearDown() override
    {
        ConnectionRemoveListener(endpoint, L"");
        endpoint.reset();
        ForwardingTest::TearDown();
    }

    // A peer, once the endpoint holds it under `id`.
    std::unique_ptr<Peer> Connect(std::uint32_t id)
    {
        auto peer = std::make_unique<Peer>(port);
        EXPECT_TRUE(HasPeer(*endpoint, id));
        return peer;
    }

    // A server the peer starts with tcp-start on a free port; empty when
    // it does not show up in the registry. Lines starting with `linkLines`
    // are not part of the reply.
    std::shared_ptr<SocketConnection> TcpStart(Peer& peer, const std::string& options,
                                               const std::string& linkLines = {})
    {
        const unsigned short started = FreePort();
        EXPECT_EQ(WithoutLinesStartingWith(Reply(peer, "tcp-start --port=" + std::to_string(started) + options),
                                           linkLines),
                  "");
        if (!SocketHandler::FindSocket(L"", started)) {
            ADD_FAILURE() << "no endpoint on " << started;
            return nullptr;
        }
        return SocketHandler::UpdateSocket(SocketSettings(L"", started, MESSAGE_TEXT, 0), StreamFilter());
    }

    unsigned short port = 0;
    std::shared_ptr<SocketConnection> endpoint;
};

}  // namespace tavorin::test
