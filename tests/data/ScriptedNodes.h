// Nodes behind a fake link for the node validator and the transformer
// listener: every write is recorded at the manual clock's time, and each
// scripted node answers what it is asked a little later, through the
// transformer's listener, as a link would deliver it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/Encoding.h"
#include "data/NodeValidator.h"
#include "data/ServiceResponseGetSerialNr.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "support/FakeLink.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/ManualTimerQueue.h"

namespace tavorin::test {

using std::chrono::milliseconds;

// Counted on the manual clock, so an answer arrives when a test moves the time on by at least this
// much, not during the write.
constexpr milliseconds kReplyDelay{10};
// The computer's time in the tests: fixed, moved on by the manual clock.
constexpr std::int64_t kComputerSeconds = 1'700'000'000;

// What one node answers; a default script is a silent node.
struct NodeScript {
    // Configuration requests get the records of the kinds asked that it holds.
    std::shared_ptr<TavorinConfig> configuration;
    // Capability requests get these descriptors.
    std::shared_ptr<TavorinConfig> capabilities;
    // Sent for a service request of type 3; while it is null the node stays silent on that
    // request.
    std::shared_ptr<ServiceResponseGetVersion> version;
    // The same for a service request of type 2.
    std::shared_ptr<ServiceResponseGetSerialNr> serial;
    // Set: the clock commands are answered, get with the computer's time
    // plus this.
    std::optional<std::int64_t> clockOffsetSeconds;
    // The result carried by the acknowledgement of a set-clock command. It has no effect while
    // clockOffsetSeconds is empty, because then no clock command is answered.
    bool setClockResult = true;
    // Covers the logging state, start and stop commands; the state answer reports inactive even
    // after a start.
    bool answersLogging = false;
    // Covers the flash status command; other flash commands get no answer.
    bool answersFlash = false;
};

// One write as the node sees it: "config" with its bytes, the command's
// class name, or "service v<version> <group>/<type>".
struct Sent {
    // Reading of the manual clock at the moment of the write.
    milliseconds time{0};
    // The address as the caller gave it, so a write to all nodes is one entry under that address
    // and not one per node.
    unsigned node = 0;
    std::wstring what;
    // Filled for configurations; commands and service requests leave it empty.
    std::vector<unsigned char> bytes;
    // Set for a configuration.
    std::shared_ptr<const TavorinConfig> config;
};

inline std::vector<unsigned char> bytesOf(const std::wstring& hex) { return utils::fromHex(hex); }

// Counts whole-line matches, not lines that merely contain the text.
inline std::size_t countOf(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

// Radio and global sampling (200 per second) records and GNSS settings;
// modulus 20 keeps a receiver of type 1 or 2 at its 10 per second.
inline std::shared_ptr<TavorinConfig> gnssConfig(std::uint32_t gpsType, std::uint8_t powerMask = 0,
                                                 std::int16_t elevationMask = 0)
{
    auto settings = std::make_shared<GPSConfiguration>();
    settings->gpsType = gpsType;
    settings->powerMask = powerMask;
    settings->elevationMask = elevationMask;
    settings->mod = 20;
    auto descriptor = std::make_shared<OtherAxisConfig>(2, 1, 0);
    descriptor->specificSensorSettings = settings;
    auto record = std::make_shared<GenericSensorConfig>(CONFIG_OTHER_AXIS);
    record->descriptors.push_back(descriptor);
    // The base configuration comes from a helper, and the GNSS record is added to it, so the node
    // holds both when it is asked.
    auto config = timedConfig();
    config->AddConfig(record);
    return config;
}

// Takes the command's text up to the first space. Without a space, find returns npos and the whole
// text is kept; an envelope without a command gives an empty name.
inline std::wstring commandName(const TavorinCommands& envelope)
{
    const std::wstring text = envelope.GetCommand() ? envelope.GetCommand()->ToString() : L"";
    return text.substr(0, text.find(L' '));
}

template <class Command>
std::shared_ptr<TavorinCommands> envelopeOf(std::shared_ptr<Command> command)
{
    return std::make_shared<TavorinCommands>(command);
}

// The acknowledgement type appears in no parameter, so the caller has to name it. It needs a
// default constructor and a result member.
template <class Acknowledge>
std::shared_ptr<TavorinCommands> acknowledge(bool result)
{
    auto answer = std::make_shared<Acknowledge>();
    answer->result = result;
    return envelopeOf(answer);
}

// The wire field has 32 bits. The tests' base time of 1700000000 fits, but a negative sum of time
// and offset would wrap to a large number.
inline std::shared_ptr<TavorinCommands> clockAnswer(std::int64_t seconds)
{
    auto answer = std::make_shared<ServiceGetRTCResponse>();
    answer->timestamp = static_cast<std::uint32_t>(seconds);
    return envelopeOf(answer);
}

// Version-0 status readings: battery, inside temperature, external input.
inline std::shared_ptr<TavorinCommands> statusAnswer(std::vector<std::uint8_t> readings)
{
    return envelopeOf(
        std::make_shared<ServiceStatusResponse>(readings.data(), static_cast<std::uint32_t>(readings.size()),
                                                ServiceStatus));
}

inline std::shared_ptr<TavorinCommands> loggingStateAnswer(bool active)
{
    // Eight bytes, of which the first carries the state and the rest stay zero.
    const std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(active ? 1 : 0), 0, 0, 0, 0, 0, 0, 0};
    return envelopeOf(
        std::make_shared<LoggingStateResponse>(payload.data(), static_cast<std::uint32_t>(payload.size())));
}

// Each write goes through the same steps: record it and take its scripted result, then, if it
// succeeded, let every scripted node it addresses answer. One mutex guards the scripts, the
// listener, the record and the pending results. It is not recursive, so the helpers lock it
// briefly one after another and no answer is given while it is held.
class ScriptedLink : public FakeLink {
public:
    ScriptedLink(const std::wstring& name, std::shared_ptr<ManualTimerQueue> timers)
        : FakeLink(name), timers(std::move(timers))
    {
    }

    // Replaces the node's whole script, so settings of an earlier call are not merged. Answers
    // already scheduled keep their old content.
    void Script(unsigned node, NodeScript script)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        scripts[node] = std::move(script);
    }

    // The answers reach this listener.
    void DeliverTo(std::shared_ptr<StreamListener> target)
    {
        // The listener is looked up when a timer fires, so answers already on their way go to the
        // new target too.
        const std::lock_guard<std::mutex> lock(mutex);
        listener = std::move(target);
    }

    // Returns a copy, so a test can walk through it while later writes extend the original.
    std::vector<Sent> SentAll() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }

    // Compares addresses exactly: writes to all nodes are not listed under a single node, but
    // under the address for all.
    std::vector<Sent> SentTo(unsigned node) const
    {
        std::vector<Sent> to;
        for (const Sent& entry : SentAll()) {
            if (entry.node == node) {
                to.push_back(entry);
            }
        }
        return to;
    }

    std::vector<std::wstring> WhatTo(unsigned node) const
    {
        std::vector<std::wstring> what;
        for (const Sent& entry : SentTo(node)) {
            what.push_back(entry.what);
        }
        return what;
    }

    // Results of the next writes, in order; true once used up.
    void FailNext(std::vector<bool> results)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Discards results left from an earlier call. Configurations, commands and service
        // requests draw on the same list, so {false, true} fails the very next write of whichever
        // kind.
        scripted.assign(results.begin(), results.end());
    }

    bool WriteConfig(const TavorinConfig& config, unsigned node) override
    {
        // A deep copy is kept so that later changes to the caller's configuration do not alter the
        // record. A write scripted to fail is still recorded, but nobody answers it.
        if (!record(node, L"config", config.GetBytes(), std::make_shared<TavorinConfig>(config.GetDeepCopy()))) {
            return false;
        }
        // A write to all nodes is answered by each scripted node separately, in ascending order of
        // address.
        for (const unsigned target : answering(node)) {
            answerConfig(target, config);
        }
        return true;
    }

    // Set: a command's answer is handed here before the write returns, as
    // a link's receiving side may do while the writer is on its way back.
    std::function<void(unsigned node, const TavorinCommands& answer)> answerDuringWrite;

    bool WriteCommand(const TavorinCommands& envelope, unsigned node) override
    {
        // Commands are recorded by name without their bytes, so their parameters cannot be checked
        // from the record.
        if (!record(node, commandName(envelope))) {
            return false;
        }
        for (const unsigned target : answering(node)) {
            answerCommand(target, envelope);
        }
        return true;
    }

    bool WriteServiceRequest(const ServiceRequest& request, unsigned node) override
    {
        // The base class gets the request too, before the scripted result is known, so it also
        // sees requests that then fail; its own return value is ignored.
        FakeLink::WriteServiceRequest(request, node);
        // Version 2, group 1 and type 3 become "service v2 1/3"; tests must compare against
        // exactly this spelling.
        if (!record(node, L"service v" + std::to_wstring(request.GetVersion()) + L" " +
                              std::to_wstring(request.GetGroup()) + L"/" +
                              std::to_wstring(static_cast<unsigned>(request.GetType())))) {
            return false;
        }
        for (const unsigned target : answering(node)) {
            const NodeScript script = scriptOf(target);
            if (request.GetType() == 3 && script.version) {
                deliverResponse(target, script.version);
            } else if (request.GetType() == 2 && script.serial) {
                deliverResponse(target, script.serial);
            }
        }
        return true;
    }

private:
    // Stores the entry and takes the scripted result under one lock, so results are handed out in
    // the order in which the writes are recorded.
    bool record(unsigned node, std::wstring what, std::vector<unsigned char> bytes = {},
                std::shared_ptr<const TavorinConfig> config = nullptr)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        sent.push_back({timers->Now(), node, std::move(what), std::move(bytes), std::move(config)});
        if (scripted.empty()) {
            return true;
        }
        const bool result = scripted.front();
        scripted.erase(scripted.begin());
        return result;
    }

    // Collects the addresses first and releases the lock on return, because answering locks the
    // same mutex again. A node without a script is not in the list and so stays silent.
    std::vector<unsigned> answering(unsigned node) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<unsigned> nodes;
        for (const auto& entry : scripts) {
            if (node == NodeValidator::kAllNodes || entry.first == node) {
                nodes.push_back(entry.first);
            }
        }
        return nodes;
    }

    // Throws for a node without a script, so callers pass addresses obtained from answering(). The
    // copy is shallow: the configurations and responses inside are shared with the stored script.
    NodeScript scriptOf(unsigned node) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return scripts.at(node);
    }

    void answerConfig(unsigned node, const TavorinConfig& request)
    {
        const NodeScript script = scriptOf(node);
        // Settings written to a node are recorded but not acknowledged; requests alone lead to an
        // answer.
        if (!request.GetIsRequest()) {
            return;
        }
        auto answer = std::make_shared<TavorinConfig>();
        // Request data marks a capability request, which gets the descriptors in full. Without it
        // the request's bit field says which records are wanted.
        if (!request.GetRequestData().empty()) {
            if (script.capabilities) {
                answer = std::make_shared<TavorinConfig>(script.capabilities->GetDeepCopy());
            }
        } else if (script.configuration) {
            for (unsigned kind = 0; kind < 23; ++kind) {
                const auto record = script.configuration->GetConfig(static_cast<ConfigType>(kind));
                // The bits are offset by two from the kinds, so kind 5 is sent if bit 7 is set. A
                // kind asked for but not held is left out of the answer.
                if (record && request.GetDBF().Get(kind + 2)) {
                    answer->AddConfig(record);
                }
            }
        }
        // A node that holds nothing of what was asked stays silent instead of sending an empty
        // configuration.
        if (answer->HasConfigs()) {
            deliverItems(node, {*answer}, {});
        }
    }

    void answerCommand(unsigned node, const TavorinCommands& envelope)
    {
        const NodeScript script = scriptOf(node);
        const unsigned group = envelope.GetGroup();
        const unsigned type = envelope.GetType();
        std::shared_ptr<TavorinCommands> answer;
        // The time being set is not stored, so a later get still reports the same offset even if
        // this command was acknowledged with true.
        if (group == 1 && type == ServiceSetRTC && script.clockOffsetSeconds) {
            answer = acknowledge<ServiceSetRTCResponse>(script.setClockResult);
        } else if (group == 1 && type == ServiceGetRTC && script.clockOffsetSeconds) {
            // The manual clock counts milliseconds and is cut to whole seconds: at 2500 ms with an
            // offset of -5 the node reports 1700000000 + 2 - 5 = 1699999997.
            answer = clockAnswer(kComputerSeconds + timers->Now().count() / 1000 + *script.clockOffsetSeconds);
        } else if (group == 3 && script.answersLogging) {
            if (type == LoggingState) {
                answer = loggingStateAnswer(false);
            } else if (type == LoggingStart) {
                answer = acknowledge<LoggingStartResponse>(true);
            } else if (type == LoggingStop) {
                answer = acknowledge<LoggingStopResponse>(true);
            }
        } else if (group == 2 && type == FlashStatus && script.answersFlash) {
            answer = envelopeOf(std::make_shared<FlashStatusResponse>(L"FlashStatusResponse"));
        }
        // The hook takes the place of the delayed delivery, so the listener gets this answer only
        // if the hook passes it on. It runs without the mutex held, which lets it write to the
        // link again.
        if (answer && answerDuringWrite) {
            answerDuringWrite(node, *answer);
        } else if (answer) {
            deliverItems(node, {}, {*answer});
        }
    }

    // Delivered later: a link calls its listeners from its receiving side,
    // never inside a write.
    void deliverItems(unsigned node, std::vector<TavorinConfig> configs, std::vector<TavorinCommands> commands)
    {
        // The items are captured by value because the caller's are gone by the time the timer
        // fires. The link is captured as a bare pointer, so it must still exist then.
        timers->Schedule(kReplyDelay, [this, node, configs, commands] {
            if (const auto target = currentListener()) {
                // Both lists are passed as non-null pointers, with the one that does not apply
                // left empty. If no listener is set, the answer is dropped.
                target->Received(GetName(), node, std::make_shared<std::vector<TavorinConfig>>(configs),
                                 std::make_shared<std::vector<TavorinCommands>>(commands), nullptr);
            }
        });
    }

    void deliverResponse(unsigned node, std::shared_ptr<ServiceResponse> response)
    {
        timers->Schedule(kReplyDelay, [this, node, response] {
            if (const auto target = currentListener()) {
                target->ReceivedServiceResponse(GetName(), node, response);
            }
        });
    }

    // Hands out a shared pointer, which keeps the listener alive during the call and lets it run
    // after the lock is released. A listener that writes to this link from its callback would
    // otherwise block on the mutex.
    std::shared_ptr<StreamListener> currentListener() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return listener;
    }

    const std::shared_ptr<ManualTimerQueue> timers;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::map<unsigned, NodeScript> scripts;
    std::shared_ptr<StreamListener> listener;
    std::vector<Sent> sent;
    // Results still to be handed out, the next one at the front; empty means that writes succeed.
    std::vector<bool> scripted;
};

// A transformer on a scripted link, with the validator on the manual clock.
class ScriptedNodesTest : public ::testing::Test {
protected:
    static constexpr unsigned kNode = 0x0102;
    static constexpr unsigned kAll = NodeValidator::kAllNodes;

    // Connects the parts but leaves handing the link to the transformer to Start, so a test can
    // script its nodes before that.
    ScriptedNodesTest()
        : timers(std::make_shared<ManualTimerQueue>()),
          link(std::make_shared<ScriptedLink>(L"COM7", timers)),
          transformer(std::make_shared<TransformSample>(L"COM7", CONNECTION_SERIAL))
    {
        auto& validator = *transformer->getNodeValidator();
        validator.setTimerQueue(timers);
        // The member is read at each draw, so a test can change the value while it runs; left
        // alone it stays 0 and makes random choices repeatable.
        validator.setRandom([this] { return random; });
        // Uses the same base time and the same manual clock as the nodes' clock answers, so an
        // offset of 0 means agreement down to the part of a second those answers drop.
        validator.setClock([this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(kComputerSeconds)) + timers->Now();
        });
        link->DeliverTo(transformer->getListener());
    }

    NodeValidator& validator() { return *transformer->getNodeValidator(); }

    void Start() { transformer->Init(link); }
    // Past the polling of all nodes, nothing sent meanwhile forgotten.
    void StartAfterBroadcast()
    {
        Start();
        // Later writes are therefore recorded from 2500 ms on, so a test compares times with that
        // start and not with zero.
        Advance(2500);
    }
    void Advance(long long ms) { timers->Advance(milliseconds(ms)); }

    // A reception from the node: its items, then the start of its validation.
    void Receive(unsigned node, std::vector<TavorinConfig> configs, std::vector<TavorinCommands> commands = {})
    {
        // Calls the listener directly, without the link and its reply delay, so the reception is
        // handed over at the current manual time. The name is the one that the link and the
        // transformer were created with.
        transformer->getListener()->Received(L"COM7", node, std::make_shared<std::vector<TavorinConfig>>(configs),
                                             std::make_shared<std::vector<TavorinCommands>>(commands), nullptr);
    }

    // The configuration requests, without the records sent to the node.
    std::vector<Sent> RequestsTo(unsigned node) const
    {
        std::vector<Sent> requests;
        for (const Sent& entry : link->SentTo(node)) {
            // Commands and service requests have no configuration, so the pointer is tested before
            // it is used.
            if (entry.config && entry.config->GetIsRequest()) {
                requests.push_back(entry);
            }
        }
        return requests;
    }

    // The text must match what was recorded, such as "config" or a command's class name. The times
    // come in the order of writing, so differences between neighbours give the intervals between
    // repeats.
    std::vector<milliseconds> TimesOf(unsigned node, const std::wstring& what) const
    {
        std::vector<milliseconds> times;
        for (const Sent& entry : link->SentTo(node)) {
            if (entry.what == what) {
                times.push_back(entry.time);
            }
        }
        return times;
    }

    double random = 0.0;
    // The order of these members matters: they are initialised as declared, and the link's
    // constructor needs the timers. Destruction runs the other way, so the transformer's pointer
    // is released before those of the link and the timers.
    std::shared_ptr<ManualTimerQueue> timers;
    std::shared_ptr<ScriptedLink> link;
    std::shared_ptr<TransformSample> transformer;
};

}  // namespace tavorin::test
