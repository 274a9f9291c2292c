// Who is at the other end of a forwarding connection. Loopback does not
// separate local users, so a loopback peer is served only when the kernel's
// socket table says its socket belongs to the user running the program; a
// peer on another host cannot be checked that way and must prove itself
// with the console token.
#pragma once

#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace tavorin {

enum class PeerKind {
    Owner,     // loopback, same user
    Stranger,  // loopback, another user or unknown: refused
    Remote,    // another host: console locked until the token
};

// The uid column of the row of a /proc/net/tcp or /proc/net/tcp6 table whose
// socket is bound to `socket` and connected to `remote`; IPv4 and IPv4-mapped
// IPv6 addresses compare equal. Empty when no row matches.
std::optional<unsigned> SocketOwnerInTable(const std::string& table, const boost::asio::ip::tcp::endpoint& socket,
                                           const boost::asio::ip::tcp::endpoint& remote);

bool IsLoopback(const boost::asio::ip::address& address);

// `peer` is the other end's address, `ours` the address of our socket.
PeerKind ClassifyPeer(const boost::asio::ip::tcp::endpoint& peer, const boost::asio::ip::tcp::endpoint& ours,
                      unsigned ownUid);

}  // namespace tavorin
