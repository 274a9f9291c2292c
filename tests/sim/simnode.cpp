// A simulated device on a pseudo-terminal, for hand tests and GUI tests.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "data/Strings.h"
#include "data/TavorinConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/RadioConfig.h"
#include "sim/SimDevice.h"

namespace {

// Printed to stdout by --help, and to stderr after the message when an option is refused. The
// defaults named here are set as literals in main or inside the device's own types, so a changed
// default has to be edited in both places.
constexpr const char* kHelp =
    "Usage: simnode --pty <link path> [options]\n"
    "A simulated device that answers a link on a pseudo-terminal and streams\n"
    "samples at its nodes' rates. Ends cleanly on SIGTERM or SIGINT.\n"
    "\n"
    "  --pty <path>              create the terminal and a symlink <path> to it; prints <path>\n"
    "  --node <address> <text>   a node with the configuration of the text form (repeatable)\n"
    "  --gateway                 a gateway at address 0x8001 in front of the nodes\n"
    "  --motion                  every node streams acceleration, compass and rate of turn on\n"
    "                            channels 0, 1 and 2 (16-bit, 3 axes), as the GUI's motion nodes,\n"
    "                            with default radio and sensor range records where --node gives none;\n"
    "                            behind --gateway each is routed in its own radio slot\n"
    "  --protocol 3|4            frame version (default 4)\n"
    "  --padding <n>             frames filled to a multiple of n bytes (default 4)\n"
    "  --drop-every <k>          drop every k-th frame sent of each kind: data, answers and\n"
    "                            transport acknowledgements alike\n"
    "  --corrupt-every <k>       flip one payload byte of every k-th frame sent\n"
    "  --noise <k>               noise bytes 0x40-0x7F before every k-th frame sent\n"
    "  --seed <n>                seed of the faults (default 1)\n"
    "  --flash-file <name>=<path>  a file on every node's flash, read from <path> (repeatable)\n"
    "  --flash-block <n>         bytes per flash read answer (default 1000)\n"
    "  --rrp-reply <type>=<return|code>:<value>\n"
    "                            the loader's answer to reprogramming message type 1-6\n"
    "  --boot-time <s>           seconds a reboot keeps a node silent (default 2)\n"
    "  --version <a.b.c>         the nodes' firmware version (default 1.2.3)\n"
    "  --version-after <a.b.c>   the firmware version after a reboot\n"
    "  --pca <hex>               the nodes' PCA number\n"
    "  --flash-log <node> <name> <time>\n"
    "                            the node logs its frames to flash file <name>, created at\n"
    "                            <time> (seconds since the epoch), read by the logging service;\n"
    "                            counted by frame numbers, or by the node's sample count from 0\n"
    "                            while its LoggingConfig has --type=5\n"
    "  --flash-offset <node> <n> the node's flash counters run n ahead of those numbers\n"
    "  --logging <node>          the node's on-board logging is on at the start\n"
    "  --drop-frames <node> <first>-<last>\n"
    "                            the node's frames of those numbers never reach the link\n"
    "  --help                    this text\n";

// Reads the entire text as a 32-bit number or throws with the option's name in the message. Base 0
// lets the prefix choose the base: "16" and "0x10" give 16, "010" gives 8. A failure inside stoul,
// as for an empty text, is swallowed by the empty handler and ends in the same throw as trailing
// characters.
unsigned Number(const std::string& option, const char* text)
{
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 0);
        // used counts the characters stoul took, so "12x" with 2 of 3 is refused. The upper bound
        // matters where unsigned long has 64 bits: 0x100000000 would otherwise be cut to 0.
        if (used == std::string(text).size() && value <= 0xFFFFFFFFul) {
            return static_cast<unsigned>(value);
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(option + ": not a number: " + text);
}

// The fractional counterpart of Number, with the same demand that the entire text is used. The
// range is left to the caller, and stod also accepts "nan" and "inf".
double Seconds(const std::string& option, const char* text)
{
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == std::string(text).size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(option + ": not a number: " + text);
}

std::array<std::uint8_t, 3> Version(const std::string& option, const std::string& text)
{
    std::array<std::uint8_t, 3> version{};
    std::size_t at = 0;
    for (std::size_t k = 0; k < version.size(); ++k) {
        // The last part takes the rest of the text instead of looking for a dot. For "1.2.3" the
        // parts start at 0, 2 and 4 and end at 1, 3 and 5.
        const std::size_t dot = k + 1 < version.size() ? text.find('.', at) : text.size();
        if (dot == std::string::npos) {
            throw std::invalid_argument(option + ": major.minor.patch expected: " + text);
        }
        const unsigned part = Number(option, text.substr(at, dot - at).c_str());
        if (part > 255) {
            throw std::invalid_argument(option + ": a part above 255: " + text);
        }
        version[k] = static_cast<std::uint8_t>(part);
        at = dot + 1;
    }
    return version;
}

// Reads the file into memory while the options are parsed, so an unreadable path ends the program
// before the terminal is created.
tavorin::sim::SimFile FlashFile(const std::string& text)
{
    // The first equals sign splits the text, which lets the path contain further ones. At position
    // 0 the name would be empty.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("--flash-file: <name>=<path> expected: " + text);
    }
    const std::string path = text.substr(equals + 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::invalid_argument("--flash-file: cannot read " + path);
    }
    tavorin::sim::SimFile file;
    file.name = text.substr(0, equals);
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return file;
}

// "<type>=<return|code>:<value>"
std::pair<tavorin::sim::LoaderMessage, tavorin::sim::LoaderReply> LoaderReplyOption(const std::string& text)
{
    using tavorin::sim::LoaderMessage;
    const std::size_t equals = text.find('=');
    // The colon is looked for behind the equals sign. For "3=code:5" the positions are 1 and 6,
    // which gives type 3, kind "code" and value 5.
    const std::size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos) {
        throw std::invalid_argument("--rrp-reply: <type>=<return|code>:<value> expected: " + text);
    }
    const unsigned type = Number("--rrp-reply", text.substr(0, equals).c_str());
    const std::string kind = text.substr(equals + 1, colon - equals - 1);
    const unsigned value = Number("--rrp-reply", text.substr(colon + 1).c_str());
    // Tested before the casts below, which would turn a number outside 1 to 6 into an enum value
    // without complaint and cut a larger reply value to one byte.
    if (type < 1 || type > 6 || value > 255 || (kind != "return" && kind != "code")) {
        throw std::invalid_argument("--rrp-reply: type 1-6, return or code, a value 0-255: " + text);
    }
    return {static_cast<LoaderMessage>(type),
            {kind == "return" ? LoaderMessage::Return : LoaderMessage::ReturnCode, static_cast<std::uint8_t>(value)}};
}

}  // namespace

// Works in three phases: the options are collected into local variables and checked, the device is
// built from them, and the main thread then waits for a signal while the device and a ticker go
// on. Returns 0 after --help or a stop by signal, 2 for a refused option and 1 for a failure while
// building or running.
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
    bool motion = false;
    std::vector<SimFile> files;
    unsigned flashBlock = 1000;
    std::vector<std::pair<LoaderMessage, LoaderReply>> loaderReplies;
    std::uint64_t bootTimeMs = 2000;
    FirmwareIdentity firmware;
    std::optional<std::array<std::uint8_t, 3>> versionAfter;
    // The four containers from here on are keyed by node address instead of being stored in the
    // nodes, because these options may come before the --node they refer to.
    std::map<unsigned, FlashLog> flashLogs;
    std::map<unsigned, std::int64_t> flashOffsets;
    std::set<unsigned> loggingNodes;
    std::map<unsigned, std::pair<std::uint32_t, std::uint32_t>> droppedFrames;
    try {
        for (int k = 1; k < argc; ++k) {
            const std::string option = argv[k];
            // Takes the next argument and moves k past it. An option with several values calls it
            // in separate statements, which fixes their order. The next argument is taken as the
            // value even if it begins with two dashes.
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
                // 0xFFFF is the broadcast destination of requests, so a node cannot own it.
                if (node.address == 0 || node.address >= 0xFFFF) {
                    throw std::invalid_argument("--node: an address from 1 to 0xFFFE");
                }
                node.config = TavorinConfig(utils::str2wstr(value()));
                node.identity = NodeIdentity::Node(32, node.address);
                nodes.push_back(std::move(node));
            } else if (option == "--gateway") {
                gateway = true;
            } else if (option == "--motion") {
                motion = true;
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
            } else if (option == "--flash-file") {
                files.push_back(FlashFile(value()));
            } else if (option == "--flash-block") {
                flashBlock = Number(option, value());
                if (flashBlock == 0) {
                    throw std::invalid_argument("--flash-block: at least 1");
                }
            } else if (option == "--rrp-reply") {
                loaderReplies.push_back(LoaderReplyOption(value()));
            } else if (option == "--boot-time") {
                const double seconds = Seconds(option, value());
                // Written as a negated range so that NaN, which fails both comparisons, is refused
                // too. A value of 0.5 becomes 500 ms, and fractions of a millisecond are cut off.
                if (!(seconds >= 0 && seconds < 86400)) {
                    throw std::invalid_argument("--boot-time: seconds from 0 to a day");
                }
                bootTimeMs = static_cast<std::uint64_t>(seconds * 1000);
            } else if (option == "--version") {
                firmware.version = Version(option, value());
            } else if (option == "--version-after") {
                versionAfter = Version(option, value());
            } else if (option == "--pca") {
                std::string text = value();
                // Number would read digits without a prefix as decimal, so "1234" becomes "0x1234"
                // first.
                if (text.rfind("0x", 0) != 0 && text.rfind("0X", 0) != 0) {
                    text = "0x" + text;
                }
                firmware.pcaNumber = Number(option, text.c_str());
                if (firmware.pcaNumber > 0xFFFFFF) {
                    throw std::invalid_argument("--pca: 24 bits at most");
                }
            } else if (option == "--flash-log") {
                const unsigned node = Number(option, value());
                // Creates the entry at its first mention. A second --flash-log for the same node
                // overwrites the name and time, so a node has one log.
                FlashLog& log = flashLogs[node];
                log.name = value();
                log.createTime = Number(option, value());
            } else if (option == "--flash-offset") {
                const unsigned node = Number(option, value());
                // Read as a signed 64-bit number, so the counters may also run behind; a 0x prefix
                // is accepted as in Number.
                flashOffsets[node] = std::stoll(value(), nullptr, 0);
            } else if (option == "--logging") {
                loggingNodes.insert(Number(option, value()));
            } else if (option == "--drop-frames") {
                const unsigned node = Number(option, value());
                const std::string range = value();
                const auto dash = range.find('-');
                if (dash == std::string::npos) {
                    throw std::invalid_argument("--drop-frames: <first>-<last> expected: " + range);
                }
                // Number refuses an empty half, so both ends must be given. A second range for the
                // same node replaces the first.
                droppedFrames[node] = {Number(option, range.substr(0, dash).c_str()),
                                       Number(option, range.substr(dash + 1).c_str())};
            } else {
                throw std::invalid_argument("unknown option " + option);
            }
        }
        // Tested after the loop, so --help works without --pty and --pty may stand anywhere on the
        // command line.
        if (linkPath.empty()) {
            throw std::invalid_argument("--pty is required");
        }
        // Used once the list of nodes is complete. The gateway that --gateway adds later is not in
        // it, so 0x8001 is refused here unless a --node has that address.
        const auto requireNode = [&nodes](const char* option, unsigned address) {
            const bool known = std::any_of(nodes.begin(), nodes.end(),
                                           [address](const SimNodeSpec& node) { return node.address == address; });
            if (!known) {
                throw std::invalid_argument(std::string(option) + ": no --node " + std::to_string(address));
            }
        };
        for (const auto& entry : flashLogs) {
            requireNode("--flash-log", entry.first);
        }
        for (const auto& entry : flashOffsets) {
            requireNode("--flash-offset", entry.first);
        }
        for (const unsigned address : loggingNodes) {
            requireNode("--logging", address);
        }
        for (const auto& entry : droppedFrames) {
            requireNode("--drop-frames", entry.first);
        }
    } catch (const std::exception& error) {
        // A refused option shows the help as well; failures after this point print their message
        // alone.
        std::cerr << "simnode: " << error.what() << "\n\n" << kHelp;
        return 2;
    }

    // Taken by sigwait alone, in every thread started below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before the first thread starts, because a new thread inherits its creator's mask. A
    // thread without it could take SIGTERM with the default action, which ends the process before
    // the shutdown below. A signal that comes during the start stays pending until sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        SimDevice device(options);
        // The faults apply to what the device sends; frames it receives are not given these
        // settings.
        device.Faults().At(Direction::Send) = faults;
        if (gateway) {
            SimNodeSpec node;
            node.address = 0x8001;
            node.identity = NodeIdentity::Gateway(1);
            device.AddNode(std::move(node));
        }
        for (auto& node : nodes) {
            // Kept apart from the node, which is moved into the device below while the address is
            // still needed for the loader replies.
            const unsigned address = node.address;
            // Set here and not while parsing, because --version and --pca may follow --node on the
            // command line.
            node.identity = NodeIdentity::Firmware(firmware, address);
            if (versionAfter) {
                // Starts as a copy, so a reboot changes the version and leaves the PCA number as
                // it was.
                auto after = firmware;
                after.version = *versionAfter;
                node.identityAfterReboot = NodeIdentity::Firmware(after, address);
            }
            if (motion) {
                // Motion records lie on their legacy channels only on the IMU hardware.
                node.identity = NodeIdentity::Node(6, address);
                // Behind a gateway, each node sends in its own radio slot.
                node.routed = gateway;
                // The slot is added to the node's frame numbers, which keeps nodes in different
                // slots of a radio cycle from sending the same number.
                node.slot = address;
                // Three 16-bit words make 6 bytes a channel, so one sample over the three channels
                // takes 18 bytes.
                node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)},
                                 {1, Channel(16, 3, CONFIG_COMPASS)},
                                 {2, Channel(16, 3, CONFIG_GYRO)}};
                // The program scales the three sensors' words by their range
                // records and times slot-numbered frames by the radio record
                // (the device numbers them by its default one): without these
                // it lists the nodes but plots nothing.
                if (!node.config.HasConfig(CONFIG_RADIO)) {
                    node.config.AddConfig(std::make_shared<RadioConfig>(std::wstring(L"RadioConfig")));
                }
                // As with the radio record, a record from the --node text is kept and a default
                // fills in only what is absent.
                if (!node.config.HasConfig(CONFIG_ACCEL)) {
                    node.config.AddConfig(std::make_shared<AccelConfig>(std::wstring(L"AccelConfig")));
                }
                if (!node.config.HasConfig(CONFIG_COMPASS)) {
                    node.config.AddConfig(std::make_shared<CompassConfig>(std::wstring(L"CompassConfig")));
                }
                if (!node.config.HasConfig(CONFIG_GYRO)) {
                    node.config.AddConfig(std::make_shared<GyroConfig>(std::wstring(L"GyroConfig")));
                }
            }
            // Copied, not moved, because the next node needs the same files.
            node.files = files;
            node.flashBlock = flashBlock;
            node.bootTimeMs = bootTimeMs;
            device.AddNode(std::move(node));
            // Has to follow AddNode, since the loader is looked up in the device by the node's
            // address. The gateway added above gets none of these replies.
            for (const auto& [type, reply] : loaderReplies) {
                device.Loader(address).SetReply(type, reply);
            }
        }
        for (auto& [address, log] : flashLogs) {
            // The map's operator[] yields 0 for a node without --flash-offset, so its flash
            // counters run level with the numbers they follow.
            log.counterOffset = flashOffsets[address];
            device.SetFlashLog(address, log);
        }
        for (const unsigned address : loggingNodes) {
            device.SetLogging(address, true);
        }
        for (const auto& [address, range] : droppedFrames) {
            const auto [first, last] = range;
            // The bounds are captured through new variables because C++17 lambdas cannot capture
            // structured bindings by name. Both ends belong to the range: 10-12 drops frames 10,
            // 11 and 12, while 12-10 matches none.
            device.DropFrames(address, [first = first, last = last](std::uint32_t frame) {
                return frame >= first && frame <= last;
            });
        }
        // Limits the stall message to one per run. It is atomic because the callback may come from
        // whichever thread is writing, and exchange lets a single caller see false.
        std::atomic<bool> stallTold{false};
        auto terminal = std::make_shared<PtyTransport>(linkPath);
        terminal->OnStall([&stallTold, linkPath] {
            if (!stallTold.exchange(true)) {
                std::cerr << "simnode: nobody reads " << linkPath << "; frames are dropped until it does" << std::endl;
            }
        });
        device.Attach(terminal);
        device.Run(true);
        // Printed once the device is attached and running, so a script that waits for this line
        // finds the link in use; endl flushes it even into a pipe.
        std::cout << terminal->LinkPath() << std::endl;

        // Reboots and late loader reports follow the clock, on a thread of
        // their own: a tick can wait long for the device behind a stalled
        // write, and the signal must still be taken at once.
        std::mutex tickMutex;
        std::condition_variable tickChanged;
        bool stopping = false;
        std::thread ticker([&] {
            std::unique_lock<std::mutex> lock(tickMutex);
            // wait_for returns the predicate's value: false after 100 ms without a stop, which
            // leads to a tick, and true once stopping is set. The predicate is tested before
            // sleeping, so a stop set during a tick ends the loop without another wait.
            while (!tickChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping; })) {
                // Released for the tick, which may block for long; with the mutex held the main
                // thread could not set stopping.
                lock.unlock();
                device.Tick();
                lock.lock();
            }
        });
        int signal = 0;
        // A nonzero result is an error and not a signal, so the wait is repeated.
        while (sigwait(&stopSignals, &signal) != 0) {
        }
        // Writing is stopped first, because the ticker may sit in a tick behind a stalled write
        // and the join below waits for it.
        terminal->StopWriting();
        device.StopRunning();
        {
            // Set under the mutex so that the change cannot fall between the ticker's test of
            // stopping and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(tickMutex);
            stopping = true;
        }
        tickChanged.notify_all();
        ticker.join();
        // Follows the join, so that no tick of the ticker meets a device without its terminal.
        device.Detach();
    } catch (const std::exception& error) {
        std::cerr << "simnode: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
