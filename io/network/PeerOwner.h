// Who is at the other end of a forwarding connection. Loopback does not
// separate local users, so a loopback peer is served only when the kernel
// says its socket belongs to the user running the program; a peer on another
// host cannot be checked that way and must prove itself with the console
// token. The kernel is asked about the one socket (sock_diag), so a flood of
// other connections does not make the check slower. A peer that closed its
// socket before the check leaves only a remainder without an inode, whose
// reported uid (0) names nobody: such a peer has no owner and is refused.
#pragma once

#include <cstddef>
#include <cstdint>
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
// IPv6 addresses compare equal. Empty when no row matches or the row has no
// inode (what is left of a closed socket).
std::optional<unsigned> SocketOwnerInTable(const std::string& table, const boost::asio::ip::tcp::endpoint& socket,
                                           const boost::asio::ip::tcp::endpoint& remote);

// The kernel's answer about the TCP socket bound to `socket` and connected to
// `remote`, asked for that socket alone.
struct SocketOwnerQuery {
    bool answered = false;        // false: the kernel could not be asked
    bool found = false;           // the kernel named a socket
    std::optional<unsigned> uid;  // empty: no such live connection
    bool closed = false;          // only the remainder of a closed socket
};
SocketOwnerQuery AskSocketOwner(const boost::asio::ip::tcp::endpoint& socket,
                                const boost::asio::ip::tcp::endpoint& remote);
// The answer in the kernel's reply (`size` bytes, aligned as a netlink
// header) to the query about the socket of `socketPort` connected to
// `remotePort`.
SocketOwnerQuery SocketOwnerInReply(const void* reply, std::size_t size, unsigned short socketPort,
                                    unsigned short remotePort);

// How often the owner of a peer was looked up since the start, by socket
// query and by reading the whole tables (only where the kernel cannot be
// asked about one socket).
struct PeerOwnerLookups {
    std::uint64_t socketQueries = 0;
    std::uint64_t tableReads = 0;
};
PeerOwnerLookups PeerOwnerLookupCounts();

bool IsLoopback(const boost::asio::ip::address& address);

// `peer` is the other end's address, `ours` the address of our socket.
PeerKind ClassifyPeer(const boost::asio::ip::tcp::endpoint& peer, const boost::asio::ip::tcp::endpoint& ours,
                      unsigned ownUid);

}  // namespace tavorin
