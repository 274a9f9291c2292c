/*
 * Decides who is at the other end of a connection: another host, this user or someone else.
 * ClassifyPeer settles addresses outside loopback at once; for the rest it asks the kernel over a
 * netlink socket which uid holds the peer's socket, and reads the tables under /proc/net only when
 * the kernel's silence proves nothing. Both ways look for the socket by its two ends and want an
 * inode before they believe a uid. An owner that cannot be established comes out as Stranger.
 * Between calls two counters and a flag that diagnostics have worked are kept.
 */
#include "io/network/PeerOwner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "dll/DebugLog.h"
#include "io/AsyncStream.h"

namespace tavorin {

namespace {

using Address16 = std::array<std::uint8_t, 16>;

Address16 asV6Bytes(const boost::asio::ip::address& address)
{
    if (address.is_v4()) {
        return boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, address.to_v4()).to_bytes();
    }
    return address.to_v6().to_bytes();
}

// Needs a count of 8 or less, as value holds 32 bits. "1F90" gives 0x1F90, which is 8080.
bool hexValue(const std::string& text, std::size_t from, std::size_t count, std::uint32_t& value)
{
    if (from + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t at = from; at < from + count; ++at) {
        const char c = text[at];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else {
            return false;
        }
        value = value << 4 | digit;
    }
    return true;
}

// A 32-bit decimal column; false when it is not one.
bool decimalValue(const std::string& text, std::uint32_t& value)
{
    // Ten digits at most keep stoull from overflowing and throwing; 4294967296 has ten and is
    // refused by the comparison below.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long long wide = std::stoull(text);
    if (wide > 0xFFFFFFFFULL) {
        return false;
    }
    value = static_cast<std::uint32_t>(wide);
    return true;
}

// "ADDR:PORT" as the kernel prints it: each 32-bit word of the address in
// the host's byte order, the port as a plain number.
bool tableAddress(const std::string& text, Address16& address, unsigned short& port)
{
    const std::size_t colon = text.find(':');
    // Eight hex digits for IPv4 or 32 for IPv6, then four for the port: "0100007F:1F90" has its
    // colon at 8 and 13 characters in all.
    if (colon == std::string::npos || (colon != 8 && colon != 32) || text.size() != colon + 5) {
        return false;
    }
    std::array<std::uint8_t, 16> raw{};
    const std::size_t words = colon / 8;
    for (std::size_t word = 0; word < words; ++word) {
        std::uint32_t value = 0;
        if (!hexValue(text, word * 8, 8, value)) {
            return false;
        }
        // Copying the number back as the host stores it restores the address bytes: on a
        // little-endian machine 0100007F lands as 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(raw.data() + word * 4, &value, 4);
    }
    std::uint32_t portValue = 0;
    if (!hexValue(text, colon + 1, 4, portValue)) {
        return false;
    }
    port = static_cast<unsigned short>(portValue);
    if (words == 1) {
        boost::asio::ip::address_v4::bytes_type v4{};
        std::memcpy(v4.data(), raw.data(), 4);
        address = asV6Bytes(boost::asio::ip::address_v4(v4));
    } else {
        address = raw;
    }
    return true;
}

std::atomic<std::uint64_t> socketQueries{0};
std::atomic<std::uint64_t> tableReads{0};

// A listener is not the peer's connection. Any other state may be the
// remainder of a closed socket (FIN_WAIT2, TIME_WAIT, ...): only an inode
// shows that a process still holds it, and the kernel reports uid 0 for one
// without.
constexpr std::uint8_t kDiagStateListen = 10;

// Closes on scope exit.
class NetlinkSocket {
public:
    NetlinkSocket() : fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

// Fills the request's address and port for one end; IPv4-mapped addresses
// are asked as IPv4, where the kernel keeps such connections.
void putEnd(const boost::asio::ip::address& address, unsigned short port, bool v4, __be32* into, __be16& portInto)
{
    portInto = htons(port);
    // An IPv4 address fills the first four of the 16 bytes at `into`; the others keep the zeros
    // from the message's initialization.
    if (v4) {
        const auto bytes = address.is_v4()
                               ? address.to_v4().to_bytes()
                               : boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6()).to_bytes();
        std::memcpy(into, bytes.data(), bytes.size());
    } else {
        const auto bytes = address.to_v6().to_bytes();
        std::memcpy(into, bytes.data(), bytes.size());
    }
}

bool askedAsV4(const boost::asio::ip::address& address)
{
    // The order matters: to_v6 throws on an IPv4 address.
    return address.is_v4() || address.to_v6().is_v4_mapped();
}

// Once true it stays true, so a later query that finds nothing needs no second one to confirm it.
std::atomic<bool> diagnosticsSeen{false};

// Whether the kernel's silence about a socket means there is none: it once
// answered about a socket, or knows our listener now. Asked at most until
// the first success, so that peers that vanish at once cost one query each.
bool kernelSeesSockets(const SocketOwnerQuery& query, const boost::asio::ip::tcp::endpoint& ours)
{
    if (query.found || diagnosticsSeen) {
        diagnosticsSeen = diagnosticsSeen || query.found;
        return true;
    }
    if (!query.answered) {
        return false;
    }
    const boost::asio::ip::address anyAddress = askedAsV4(ours.address())
                                                    ? boost::asio::ip::address(boost::asio::ip::address_v4::any())
                                                    : boost::asio::ip::address(boost::asio::ip::address_v6::any());
    // Remote address "any" with port 0 fits a listener. The answer then has found set but no uid,
    // which is enough here: it shows that the kernel reports TCP sockets.
    if (AskSocketOwner(ours, {anyAddress, 0}).found) {
        diagnosticsSeen = true;
    }
    return diagnosticsSeen;
}

std::string readTable(const char* path)
{
    ++tableReads;
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool IsLoopback(const boost::asio::ip::address& address)
{
    if (address.is_v4()) {
        return address.to_v4().is_loopback();
    }
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped()) {
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).is_loopback();
    }
    return v6.is_loopback();
}

std::optional<unsigned> SocketOwnerInTable(const std::string& table, const boost::asio::ip::tcp::endpoint& socket,
                                           const boost::asio::ip::tcp::endpoint& remote)
{
    const Address16 socketAddress = asV6Bytes(socket.address());
    const Address16 remoteAddress = asV6Bytes(remote.address());
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues, timer, retransmits, uid, timeout, inode;
        // The queue and timer columns are pairs joined by a colon without blanks, which makes uid
        // the eighth field. A heading row may pass this read but drops out at tableAddress.
        if (!(fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid)) {
            continue;
        }
        fields >> timeout >> inode;
        Address16 localAddress{}, peerAddress{};
        unsigned short localPort = 0, peerPort = 0;
        if (!tableAddress(local, localAddress, localPort) || !tableAddress(peer, peerAddress, peerPort)) {
            continue;
        }
        if (localPort != socket.port() || peerPort != remote.port() || localAddress != socketAddress ||
            peerAddress != remoteAddress) {
            continue;
        }
        std::uint32_t value = 0;
        std::uint32_t inodeValue = 0;
        // The first row for this pair of ends decides. With inode 0 no process holds the socket,
        // and a uid 0 shown there must not pass for root's; a row too short for an inode ends the
        // same way.
        if (!decimalValue(uid, value) || !decimalValue(inode, inodeValue) || inodeValue == 0) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

SocketOwnerQuery AskSocketOwner(const boost::asio::ip::tcp::endpoint& socket,
                                const boost::asio::ip::tcp::endpoint& remote)
{
    ++socketQueries;
    SocketOwnerQuery answer;
    const bool v4 = askedAsV4(socket.address());
    if (v4 != askedAsV4(remote.address())) {
        answer.answered = true;  // no socket joins the two families
        return answer;
    }
    const NetlinkSocket diag;
    if (diag.get() < 0) {
        return answer;
    }
    // The kernel answers at once; the guard is for a kernel that does not.
    const timeval guard{1, 0};
    ::setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = v4 ? AF_INET : AF_INET6;
    message.request.sdiag_protocol = IPPROTO_TCP;
    // All states, so that a socket already closing is reported as closed rather than as missing.
    message.request.idiag_states = ~0U;
    putEnd(socket.address(), socket.port(), v4, message.request.id.idiag_src, message.request.id.idiag_sport);
    putEnd(remote.address(), remote.port(), v4, message.request.id.idiag_dst, message.request.id.idiag_dport);
    // Without a cookie the socket is picked by its addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof message)) {
        return answer;
    }
    alignas(nlmsghdr) char reply[8192];
    ssize_t got = -1;
    // A signal only repeats the wait, while the timeout ends it: recv then fails with EAGAIN and
    // the query counts as not answered.
    do {
        got = ::recv(diag.get(), reply, sizeof reply, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return answer;
    }
    return SocketOwnerInReply(reply, static_cast<std::size_t>(got), socket.port(), remote.port());
}

SocketOwnerQuery SocketOwnerInReply(const void* reply, std::size_t size, unsigned short socketPort,
                                    unsigned short remotePort)
{
    SocketOwnerQuery answer;
    // The netlink macros count down a signed length, so the size is capped before a conversion
    // that could otherwise turn it negative.
    int length = static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
    for (auto* header = static_cast<const nlmsghdr*>(reply); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type == NLMSG_ERROR) {
            // "No such socket" and "no TCP diagnostics here" both read
            // ENOENT: the caller tells them apart.
            answer.answered = header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                              static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error == -ENOENT;
            return answer;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            continue;
        }
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        answer.answered = true;
        // Set before the checks below: a socket in the reply shows that diagnostics work, even
        // when it is not the peer's. kernelSeesSockets relies on this for the listener.
        answer.found = true;
        // The reply has its ports in network byte order, hence htons. A socket refused here is
        // found, but with no uid and not closed, which ClassifyPeer takes for no owner.
        if (found->idiag_state == kDiagStateListen || found->id.idiag_sport != htons(socketPort) ||
            found->id.idiag_dport != htons(remotePort)) {
            return answer;
        }
        answer.closed = found->idiag_inode == 0;
        if (!answer.closed) {
            answer.uid = found->idiag_uid;
        }
        return answer;
    }
    return answer;
}

PeerOwnerLookups PeerOwnerLookupCounts()
{
    PeerOwnerLookups counts;
    counts.socketQueries = socketQueries;
    counts.tableReads = tableReads;
    return counts;
}

PeerKind ClassifyPeer(const boost::asio::ip::tcp::endpoint& peer, const boost::asio::ip::tcp::endpoint& ours,
                      unsigned ownUid)
{
    // A peer that connects from this host through an address outside loopback counts as Remote
    // too, without a query.
    if (!IsLoopback(peer.address())) {
        return PeerKind::Remote;
    }
    // The peer's own socket: bound to its address, connected to ours.
    SocketOwnerQuery owner = AskSocketOwner(peer, ours);
    // The peer's end was asked as the socket and ours as the remote one: the other order would
    // name the owner of our own socket and make local peers look like this user.
    if (!kernelSeesSockets(owner, ours)) {
        TAVORIN_LOG(1, L"No socket diagnostics from the kernel: reading the socket tables");
        // IPv4 sockets are listed in the first table, IPv6 sockets in the second, even those with
        // mapped IPv4 addresses. The first uid found ends the search.
        for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            if ((owner.uid = SocketOwnerInTable(readTable(path), peer, ours))) {
                break;
            }
        }
    }
    if (owner.uid) {
        // With ownUid 1000 a peer of uid 1000 is Owner, one of uid 1001 is Stranger, and so is one
        // of uid 0.
        if (*owner.uid == ownUid) {
            return PeerKind::Owner;
        }
        TAVORIN_LOG(-1, L"Peer " << AsyncStream::EndpointText(peer) << L" belongs to uid " << *owner.uid);
        return PeerKind::Stranger;
    }
    // Picks the log line only, as both cases end as Stranger. closed can be true only from the
    // kernel's own reply, not after a search of the tables.
    if (owner.closed) {
        TAVORIN_LOG(-1, L"Peer " << AsyncStream::EndpointText(peer) << L" closed its socket before it was checked");
    } else {
        TAVORIN_LOG(-1, L"Peer " << AsyncStream::EndpointText(peer) << L" not found among the sockets");
    }
    return PeerKind::Stranger;
}

}  // namespace tavorin
