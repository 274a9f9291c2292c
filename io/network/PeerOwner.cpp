#include "io/network/PeerOwner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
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

// "ADDR:PORT" as the kernel prints it: each 32-bit word of the address in
// the host's byte order, the port as a plain number.
bool tableAddress(const std::string& text, Address16& address, unsigned short& port)
{
    const std::size_t colon = text.find(':');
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

std::string readTable(const char* path)
{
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
        std::string slot, local, peer, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid)) {
            continue;
        }
        Address16 localAddress{}, peerAddress{};
        unsigned short localPort = 0, peerPort = 0;
        if (!tableAddress(local, localAddress, localPort) || !tableAddress(peer, peerAddress, peerPort)) {
            continue;
        }
        if (localPort != socket.port() || peerPort != remote.port() || localAddress != socketAddress ||
            peerAddress != remoteAddress) {
            continue;
        }
        if (uid.empty() || uid.find_first_not_of("0123456789") != std::string::npos || uid.size() > 10) {
            return std::nullopt;
        }
        const unsigned long long value = std::stoull(uid);
        if (value > 0xFFFFFFFFULL) {
            return std::nullopt;
        }
        return static_cast<unsigned>(value);
    }
    return std::nullopt;
}

PeerKind ClassifyPeer(const boost::asio::ip::tcp::endpoint& peer, const boost::asio::ip::tcp::endpoint& ours,
                      unsigned ownUid)
{
    if (!IsLoopback(peer.address())) {
        return PeerKind::Remote;
    }
    // The peer's own socket: bound to its address, connected to ours.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if (const auto uid = SocketOwnerInTable(readTable(path), peer, ours)) {
            if (*uid == ownUid) {
                return PeerKind::Owner;
            }
            TAVORIN_LOG(-1, L"Peer " << AsyncStream::EndpointText(peer) << L" belongs to uid " << *uid);
            return PeerKind::Stranger;
        }
    }
    TAVORIN_LOG(-1, L"Peer " << AsyncStream::EndpointText(peer) << L" not found in the socket tables");
    return PeerKind::Stranger;
}

}  // namespace tavorin
