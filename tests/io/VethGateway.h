// A simulated gateway on the far end of a veth pair: a raw packet socket that
// sends and receives frames of one protocol id. The pair is made by
// RunInVethNamespace.sh, which names both ends in the environment.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavorin::test {

struct VethPair {
    std::string linkEnd;
    std::string gatewayEnd;

    // Empty outside the namespace the script makes.
    static std::optional<VethPair> FromEnvironment()
    {
        const char* link = std::getenv("TAVORIN_VETH_LINK");
        const char* gateway = std::getenv("TAVORIN_VETH_GATEWAY");
        if (!link || !gateway) {
            return std::nullopt;
        }
        return VethPair{link, gateway};
    }
};

class VethGateway {
public:
    VethGateway(const std::string& interface, std::uint16_t protocolID)
        : socket_(::socket(AF_PACKET, SOCK_RAW, htons(protocolID)))
    {
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(protocolID);
        address.sll_ifindex = static_cast<int>(if_nametoindex(interface.c_str()));
        ok_ = socket_ >= 0 && address.sll_ifindex != 0 &&
              ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~VethGateway()
    {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }
    VethGateway(const VethGateway&) = delete;
    VethGateway& operator=(const VethGateway&) = delete;

    bool Ok() const { return ok_; }

    bool Send(const std::vector<std::uint8_t>& frame) const
    {
        return ::send(socket_, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
    }

    // The next frame, or none within the limit.
    std::optional<std::vector<std::uint8_t>> Receive(int limitMs) const
    {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, limitMs) != 1) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> frame(2048);
        const ssize_t size = ::recv(socket_, frame.data(), frame.size(), 0);
        if (size < 0) {
            return std::nullopt;
        }
        frame.resize(static_cast<std::size_t>(size));
        return frame;
    }

private:
    int socket_ = -1;
    bool ok_ = false;
};

}  // namespace tavorin::test
