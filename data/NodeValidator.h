// Keeps what the library knows about every node of a link current: each
// node's configuration and capabilities, version, serial number, clock,
// logging state, flash status and status, by timed requests that are
// repeated with randomised, growing waits until answered or given up. The
// library's own configuration and command writes to a node pass through it.
//
// Locks: no lock of the validator is held while the link writes: a writer
// may bring the node's answer back into the validator on the same thread.
// connectionMutex, nameMutex and sourceMutex are leaves.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "io/TimerQueue.h"

namespace tavorin {

class QDPConnection;
class ServiceResponse;

// One wait of a request on the validator's timer queue. A wait cancelled
// while its handler was already on its way reaches the handler as
// cancelled, as an aborted wait would.
class ValidTimer {
public:
    using Handler = std::function<void(bool cancelled)>;

    explicit ValidTimer(std::shared_ptr<TimerQueue> queue);
    ~ValidTimer();
    ValidTimer(const ValidTimer&) = delete;
    ValidTimer& operator=(const ValidTimer&) = delete;

    // Cancels the wait in progress first.
    void Arm(std::chrono::milliseconds wait, Handler handler);
    void Cancel();

private:
    const std::shared_ptr<TimerQueue> queue;
    TimerQueue::Id id = 0;
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// The state of one timed request. Copies share the timer; the last one
// cancels its wait.
struct ValidInfo {
    bool valid = false;
    bool pending = false;
    std::uint32_t retryCount = 0;
    std::uint32_t retryLimit = 3;
    // Milliseconds; recomputed before each request.
    double timeout = 1.0;
    std::shared_ptr<ValidTimer> timer;
};

struct CapabilityInfo {
    ConfigType configType = CONFIG_NONE;
    std::uint8_t sensorId = 0;
    ValidInfo validInfo;
};

struct ConfigInfo {
    // True once the kind was received (or given up on).
    std::map<ConfigType, bool> receivedKinds;
    ValidInfo validInfo;
};

// A logging command waiting for its answer.
struct CommandInfo {
    TavorinCommands command;
    ValidInfo validInfo;
};

enum NodeValidTypes : std::uint32_t {
    NODE_VALID_VERSION = 0,
    NODE_VALID_SERIAL = 1,
    NODE_VALID_SET_CLOCK = 2,
    NODE_VALID_GET_CLOCK = 3,
    NODE_VALID_LOGGING_STATE = 4,
    NODE_VALID_FLASH_STATUS = 5,
    NODE_VALID_STATUS = 6,
};

// Lives in a shared pointer: timer handlers hold it weakly.
class NodeValidator : public std::enable_shared_from_this<NodeValidator> {
public:
    using Random = std::function<double()>;
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr unsigned kAllNodes = 0xFFFF;

    explicit NodeValidator(const std::wstring& portName);
    ~NodeValidator();
    NodeValidator(const NodeValidator&) = delete;
    NodeValidator& operator=(const NodeValidator&) = delete;

    // The timers' queue; without one, the first wait creates one on the
    // Serial I/O context. Set before Init.
    void setTimerQueue(std::shared_ptr<TimerQueue> queue);
    // A uniform source on [0, 1] for the randomised waits.
    void setRandom(Random random);
    // The computer's time the node clocks are set to and checked against.
    void setClock(SystemClock clock);

    // Binds the link, takes its name and starts polling all nodes; after a
    // Stop (a reconnect) it starts over with what it checked of the nodes
    // forgotten, the tracked logging commands and paused nodes kept.
    void Init(const std::shared_ptr<QDPConnection>& connection);
    // Ends all activity until the next Init; held configurations are dropped.
    void Stop();
    std::wstring getPortName() const;
    // A link is bound, the validator runs and the node is not paused.
    bool isOk(unsigned node) const;

    // For every reception from a node: starts what is not yet validated.
    void startValidating(unsigned node);
    void stopValidating(unsigned node);

    // While all nodes are polled the configuration is held and written
    // when the polling ends (true once held); else the link's result.
    bool sendConfig(unsigned node, const TavorinConfig& config);
    // Logging start, stop, open and close are repeated until answered.
    bool sendCommand(unsigned node, const TavorinCommands& command);

    void ReceivedConfig(unsigned node, const std::shared_ptr<TavorinConfig>& config);
    void ReceivedServiceResponse(unsigned node, const std::shared_ptr<ServiceResponse>& response);
    void ReceivedCommand(unsigned node, const std::shared_ptr<TavorinCommands>& command);

    // The kind must be fetched again, delayMs plus a short random wait from
    // now; node 0xFFFF clears it for every known node and asks all nodes.
    void clearSensorConfig(unsigned node, ConfigType kind, unsigned long delayMs);
    // Forgets a node; 0xFFFF forgets all.
    void clearValidMaps(unsigned node);

private:
    // False when the node's commands were given up on.
    bool trackCommand(unsigned node, const TavorinCommands& command);
    // The link bound, copied out of connectionMutex.
    std::shared_ptr<QDPConnection> boundLink() const;
    // Under mapsMutex: the tracked commands' waits again after a restart.
    void rearmCommands();
    using HeldConfigs = std::vector<std::pair<unsigned, TavorinConfig>>;
    using Handler = std::function<void(NodeValidator&, bool cancelled)>;

    // ---- Common rules (under mapsMutex unless said) ----
    double rnd01();
    void computeTimeout(ValidInfo& info);
    void arm(ValidInfo& info, double waitMs, Handler handler);
    static void setValid(ValidInfo& info);
    static bool validTimeout(ValidInfo& info);
    std::wstring quotedPortName() const;
    bool broadcastRunning() const;
    // Ends the polling of all nodes; returns the configurations held.
    HeldConfigs finishBroadcast();
    // Without mapsMutex: in order, up to the first failed write (logged);
    // false after one.
    bool writeConfigs(unsigned node, const std::vector<TavorinConfig>& configs);
    void writeHeld(const HeldConfigs& held);

    // ---- Configurations and capabilities ----
    void broadcastTimeout(bool cancelled);
    void checkConfigValidity(unsigned node, bool endBroadcast);
    void checkCapabilityValidity(unsigned node, bool endBroadcast);
    // False when nothing more is to be checked.
    bool passBroadcast(unsigned node, bool endBroadcast);
    void configValidTimeout(unsigned node, bool cancelled);
    void capabilityValidTimeout(unsigned node, ConfigType kind, std::uint8_t sensorId, bool cancelled);
    void updateConfigValidInfo(unsigned node, ConfigType kind);
    void updateCapabilityValidInfo(unsigned node, ConfigType kind, std::uint8_t sensorId);
    void enableCapabilityValidInfo(unsigned node, ConfigType kind, std::uint8_t sensorId);

    // ---- Node state and tracked commands ----
    void checkNodeValidity(unsigned node, NodeValidTypes kind);
    // A failure is logged; the request is waited for all the same.
    void writeNodeRequest(unsigned node, NodeValidTypes kind, std::uint32_t retryCount);
    void nodeValidTimeout(unsigned node, NodeValidTypes kind, bool cancelled);
    void updateNodeValidInfo(unsigned node, NodeValidTypes kind);
    // Re-arms a kind for its current wait, to be requested again.
    void followUp(unsigned node, NodeValidTypes kind);
    void commandResponseTimeout(unsigned node, unsigned type, bool cancelled);
    void updateCommandResponseInfo(unsigned node, unsigned type);

    mutable std::mutex connectionMutex;
    std::shared_ptr<QDPConnection> connection;

    mutable std::mutex nameMutex;
    std::wstring portName;

    std::mutex sourceMutex;
    Random random;
    SystemClock clock;

    mutable std::mutex mapsMutex;
    std::shared_ptr<TimerQueue> timerQueue;
    bool stopped = false;
    std::map<unsigned, bool> nodeStopped;
    ValidInfo broadcastInfo;
    HeldConfigs heldConfigs;
    std::map<unsigned, ConfigInfo> configInfos;
    std::map<unsigned, std::vector<CapabilityInfo>> capabilityInfos;
    std::map<unsigned, std::map<NodeValidTypes, ValidInfo>> nodeInfos;
    std::map<unsigned, std::map<unsigned, CommandInfo>> commandInfos;
};

}  // namespace tavorin
