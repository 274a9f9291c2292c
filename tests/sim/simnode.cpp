// A simulated device on a pseudo-terminal, for hand tests and GUI tests.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "sim/SimDevice.h"

namespace {

constexpr const char* kHelp =
    "Usage: simnode --pty <link path> [options]\n"
    "A simulated device that answers a link on a pseudo-terminal and streams\n"
    "samples at its nodes' rates. Ends cleanly on SIGTERM or SIGINT.\n"
    "\n"
    "  --pty <path>              create the terminal and a symlink <path> to it; prints <path>\n"
    "  --node <address> <text>   a node with the configuration of the text form (repeatable)\n"
    "  --gateway                 a gateway at address 0x8001 in front of the nodes\n"
    "  --protocol 3|4            frame version (default 4)\n"
    "  --padding <n>             frames filled to a multiple of n bytes (default 4)\n"
    "  --drop-every <k>          drop every k-th frame sent\n"
    "  --corrupt-every <k>       flip one payload byte of every k-th frame sent\n"
    "  --noise <k>               noise bytes 0x40-0x7F before every k-th frame sent\n"
    "  --seed <n>                seed of the faults (default 1)\n"
    "  --help                    this text\n";

unsigned Number(const std::string& option, const char* text)
{
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 0);
        if (used == std::string(text).size() && value <= 0xFFFFFFFFul) {
            return static_cast<unsigned>(value);
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(option + ": not a number: " + text);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace tavorin;
    using namespace tavorin::sim;
    std::string linkPath;
    SimDevice::Options options;
    options.record = false;
    FaultSettings faults;
    std::vector<SimNodeSpec> nodes;
    bool gateway = false;
    try {
        for (int k = 1; k < argc; ++k) {
            const std::string option = argv[k];
            auto value = [&]() -> const char* {
                if (k + 1 >= argc) {
                    throw std::invalid_argument(option + ": value missing");
                }
                return argv[++k];
            };
            if (option == "--help") {
                std::cout << kHelp;
                return 0;
            } else if (option == "--pty") {
                linkPath = value();
            } else if (option == "--node") {
                SimNodeSpec node;
                node.address = Number(option, value());
                if (node.address == 0 || node.address >= 0xFFFF) {
                    throw std::invalid_argument("--node: an address from 1 to 0xFFFE");
                }
                node.config = TavorinConfig(utils::str2wstr(value()));
                node.identity = NodeIdentity::Node(32, node.address);
                nodes.push_back(std::move(node));
            } else if (option == "--gateway") {
                gateway = true;
            } else if (option == "--protocol") {
                const unsigned version = Number(option, value());
                if (version != 3 && version != 4) {
                    throw std::invalid_argument("--protocol: 3 or 4");
                }
                options.version = static_cast<ProtocolVersion>(version);
            } else if (option == "--padding") {
                options.padding = Number(option, value());
            } else if (option == "--drop-every") {
                faults.dropEvery = Number(option, value());
            } else if (option == "--corrupt-every") {
                faults.corruptEvery = Number(option, value());
            } else if (option == "--noise") {
                faults.noiseEvery = Number(option, value());
            } else if (option == "--seed") {
                options.seed = Number(option, value());
            } else {
                throw std::invalid_argument("unknown option " + option);
            }
        }
        if (linkPath.empty()) {
            throw std::invalid_argument("--pty is required");
        }
    } catch (const std::exception& error) {
        std::cerr << "simnode: " << error.what() << "\n\n" << kHelp;
        return 2;
    }

    // Taken by sigwait alone, in every thread started below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        SimDevice device(options);
        device.Faults().At(Direction::Send) = faults;
        if (gateway) {
            SimNodeSpec node;
            node.address = 0x8001;
            node.identity = NodeIdentity::Gateway(1);
            device.AddNode(std::move(node));
        }
        for (auto& node : nodes) {
            device.AddNode(std::move(node));
        }
        auto terminal = std::make_shared<PtyTransport>(linkPath);
        device.Attach(terminal);
        device.Run(true);
        std::cout << terminal->LinkPath() << std::endl;

        int received = 0;
        sigwait(&stopSignals, &received);
        device.StopRunning();
        device.Detach();
    } catch (const std::exception& error) {
        std::cerr << "simnode: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
