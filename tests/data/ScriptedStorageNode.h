// A node's storage as a script: a fake link that records every command
// envelope sent and hands it to a node answering on a thread of its own
// through the item's OnFlashResponse; a model of the node's file that
// scripts can carry commands out on, with faults per command; a recorder
// of progress reports. Shared by the transfer tests, benchmarks and fuzz
// targets.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/FlashAPI.h"
#include "data/FlashQueueItem.h"
#include "data/TavorinCommands.h"
#include "data/command/FlashCommands.h"
#include "dll/StreamListener.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakeLink.h"

namespace tavorin::test {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kStorageNode = 5;

// One command the node got.
struct SentCommand {
    unsigned node = 0;
    TavorinCommands envelope;
    // Counted per type, from 1.
    unsigned countOfType = 0;
    // The link it was sent on.
    std::wstring port;

    unsigned Type() const { return envelope.GetType(); }
    template <class Request>
    const Request& As() const
    {
        return dynamic_cast<const Request&>(*envelope.GetCommand());
    }
};

// What the node does about one command.
struct NodeAction {
    // Marker: the end of one answer, for a sender that waits for it.
    // Call: runs `call` on the node's thread.
    enum class Kind { Respond, Abort, Marker, Call };
    Kind kind = Kind::Respond;
    TavorinCommands response;
    std::function<void()> call;
    // The node that answers and its link; set from the command asked.
    unsigned from = kStorageNode;
    std::wstring port;

    static NodeAction Of(Kind kind, TavorinCommands response = TavorinCommands())
    {
        NodeAction action;
        action.kind = kind;
        action.response = std::move(response);
        return action;
    }
    static NodeAction Ack(FlashCommands type, bool result)
    {
        std::shared_ptr<TavorinCommand> answer;
        switch (type) {
        case FlashOpen:
            answer = acknowledge<FlashOpenResponse>(result);
            break;
        case FlashCreate:
            answer = acknowledge<FlashCreateResponse>(result);
            break;
        case FlashClose:
            answer = acknowledge<FlashCloseResponse>(result);
            break;
        case FlashWrite:
            answer = acknowledge<FlashWriteResponse>(result);
            break;
        case FlashSeek:
            answer = acknowledge<FlashSeekResponse>(result);
            break;
        default:
            return Status();
        }
        return Of(Kind::Respond, TavorinCommands(answer));
    }
    // A data response: the 32-bit position, then the bytes.
    static NodeAction Block(std::uint32_t position, const Bytes& bytes)
    {
        Bytes payload{static_cast<std::uint8_t>(position >> 24), static_cast<std::uint8_t>(position >> 16),
                      static_cast<std::uint8_t>(position >> 8), static_cast<std::uint8_t>(position)};
        payload.insert(payload.end(), bytes.begin(), bytes.end());
        return Of(Kind::Respond, TavorinCommands(std::make_shared<FlashReadResponse>(
                                             payload.data(), static_cast<std::uint32_t>(payload.size()))));
    }
    static NodeAction Status()
    {
        const Bytes payload(16, 0);
        return Of(Kind::Respond,
                          TavorinCommands(std::make_shared<FlashStatusResponse>(payload.data(), 16)));
    }
    // A listing that holds these files, or one file.
    static NodeAction Listing(std::vector<FlashFileItem> files)
    {
        const Bytes none{0, 0};
        auto listing = std::make_shared<FlashListExResponse>(none.data(), 2);
        listing->flashFile = std::move(files);
        return Of(Kind::Respond, TavorinCommands(listing));
    }
    static NodeAction Listing(const std::wstring& name, std::uint32_t size)
    {
        return Listing(std::vector<FlashFileItem>{FlashFileItem(name, size)});
    }
    // Sets the item AbortRequested, as a user's stop would.
    static NodeAction AbortItem() { return Of(Kind::Abort); }

private:
    template <class Response>
    static std::shared_ptr<TavorinCommand> acknowledge(bool result)
    {
        auto answer = std::make_shared<Response>();
        answer->result = result;
        return answer;
    }
};

// The node's answer to one command: its actions, delivered before the send
// returns (deterministic: the step finds the flag already set) or after.
struct NodeAnswer {
    std::vector<NodeAction> actions;
    bool beforeSendReturns = false;
};

// A node that answers on its own thread, in the order it was asked.
class ScriptedStorageNode {
public:
    using Script = std::function<NodeAnswer(const SentCommand&)>;

    ScriptedStorageNode() : thread([this] { Run(); }) {}
    ~ScriptedStorageNode()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    // Waits until everything asked for so far was delivered.
    bool Drain()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return pending.empty() && !busy; });
    }

    // Waits for a delivery under way, so that the old item may go.
    bool SetItem(FlashQueueItem* target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool idle = changed.wait_for(lock, kHangGuard, [&] { return !busy; });
        item = target;
        return idle;
    }
    void SetScript(Script answer)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        script = std::move(answer);
    }
    // From now on answers go to the registry under the name of the link
    // that asked (this one when unknown), as the link's receive path hands
    // them over, instead of to one item.
    void RouteThroughRegistry(const std::wstring& port)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        registryPort = port;
    }
    // Each answer waits this long before its first action, as a node's
    // round trip would; its further actions follow back to back.
    void SetReplyDelay(std::chrono::microseconds delay)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        replyDelay = delay;
    }

    // Runs the call on the node's thread after what was asked so far.
    void Post(std::function<void()> call)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            NodeAction action;
            action.kind = NodeAction::Kind::Call;
            action.call = std::move(call);
            pending.push_back(std::move(action));
            pending.push_back(NodeAction::Of(NodeAction::Kind::Marker));
            ++queued;
        }
        changed.notify_all();
    }

    // Called by the link for every command sent.
    void Asked(const SentCommand& sent)
    {
        Script answer;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            answer = script;
        }
        if (!answer) {
            return;
        }
        NodeAnswer reply = answer(sent);
        std::unique_lock<std::mutex> lock(mutex);
        progressAsked.push_back(item != nullptr ? item->GetProgress() : -2);
        const std::uint64_t ticket = ++queued;
        for (NodeAction& action : reply.actions) {
            action.from = sent.node;
            action.port = sent.port;
            pending.push_back(std::move(action));
        }
        pending.push_back(NodeAction::Of(NodeAction::Kind::Marker));
        changed.notify_all();
        if (reply.beforeSendReturns) {
            changed.wait_for(lock, kHangGuard, [&] { return delivered >= ticket; });
        }
    }

    // Progress of the item after each data response.
    std::vector<int> ProgressAfterBlocks() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return progressSeen;
    }
    // Progress of the item when each command was sent.
    std::vector<int> ProgressWhenAsked() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return progressAsked;
    }
    // Waits until this many data responses were delivered.
    bool WaitForBlocks(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return progressSeen.size() >= count; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !pending.empty(); });
            if (pending.empty()) {
                return;
            }
            NodeAction action = std::move(pending.front());
            pending.pop_front();
            FlashQueueItem* target = item;
            const std::wstring port = registryPort;
            const auto delay = replyDelay;
            if (action.kind == NodeAction::Kind::Marker) {
                ++delivered;
                answering = false;
                changed.notify_all();
                continue;
            }
            const bool firstOfAnswer = !answering;
            answering = true;
            busy = true;
            lock.unlock();
            if (firstOfAnswer && delay.count() > 0) {
                std::this_thread::sleep_for(delay);
            }
            int seen = 0;
            const bool block = action.response.GetType() == FlashRead && action.kind == NodeAction::Kind::Respond;
            if (action.kind == NodeAction::Kind::Call) {
                action.call();
            } else if (!port.empty()) {
                if (action.kind == NodeAction::Kind::Respond) {
                    FlashAPI::OnFlashResponse(action.port.empty() ? port : action.port, action.from,
                                              action.response);
                }
            } else if (target != nullptr) {
                if (action.kind == NodeAction::Kind::Abort) {
                    target->SetState(FlashItemState::AbortRequested);
                } else {
                    target->OnFlashResponse(action.response);
                    seen = target->GetProgress();
                }
            }
            lock.lock();
            busy = false;
            if (block) {
                progressSeen.push_back(seen);
            }
            changed.notify_all();
        }
    }

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<NodeAction> pending;
    std::uint64_t queued = 0;
    std::uint64_t delivered = 0;
    bool stopping = false;
    bool busy = false;
    bool answering = false;
    FlashQueueItem* item = nullptr;
    std::wstring registryPort;
    Script script;
    std::chrono::microseconds replyDelay{0};
    std::vector<int> progressSeen;
    std::vector<int> progressAsked;
    std::thread thread;
};

// A step clock that moves only when told: a wait the node left unanswered
// is passed at once, while an answered step waits for its answer however
// late it comes.
class StepClock {
public:
    std::chrono::steady_clock::time_point Now() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(elapsed.load()));
    }
    void Advance(std::chrono::milliseconds by) { elapsed += by.count(); }

private:
    std::atomic<std::chrono::milliseconds::rep> elapsed{0};
};

// A node's storage as it carries out the commands of one file: the writes
// that land are appended to the file that is open for writing, reads are
// served in blocks from the position of the file open for reading, and a
// listing gives the file's size at the time it is asked.
class StorageModel {
public:
    StorageModel(std::wstring name, std::size_t blockSize) : name(std::move(name)), blockSize(blockSize) {}

    // The file under the name before the transfer began.
    void SetFile(Bytes bytes)
    {
        file = std::move(bytes);
        exists = true;
    }
    bool Exists() const { return exists; }
    const Bytes& File() const { return file; }

    // Carries out the command; the answers it gives. A write that lands in
    // part appends only its first `landing` bytes.
    std::vector<NodeAction> Apply(const SentCommand& sent, std::size_t landing = SIZE_MAX)
    {
        const auto type = static_cast<FlashCommands>(sent.Type());
        switch (type) {
        case FlashCreate:
            file.clear();
            exists = true;
            mode = Mode::Writing;
            return {NodeAction::Ack(type, true)};
        case FlashWrite: {
            if (mode != Mode::Writing) {
                return {NodeAction::Ack(type, false)};
            }
            const Bytes& bytes = sent.As<FlashWriteRequest>().data;
            file.insert(file.end(), bytes.begin(), bytes.begin() + std::min(landing, bytes.size()));
            return {NodeAction::Ack(type, true)};
        }
        case FlashClose:
            mode = Mode::Closed;
            return {NodeAction::Ack(type, true)};
        case FlashOpen:
            mode = exists ? Mode::Reading : Mode::Closed;
            position = 0;
            return {NodeAction::Ack(type, exists)};
        case FlashSeek: {
            const std::uint32_t to = sent.As<FlashSeekRequest>().filePointer;
            const bool done = mode == Mode::Reading && to <= file.size();
            position = done ? to : position;
            return {NodeAction::Ack(type, done)};
        }
        case FlashRead: {
            std::vector<NodeAction> blocks;
            if (mode != Mode::Reading) {
                return blocks;
            }
            const std::size_t end = position + std::min<std::size_t>(sent.As<FlashReadRequest>().readSize,
                                                                     file.size() - position);
            for (; position < end; position = std::min(end, position + blockSize)) {
                const auto from = file.begin() + static_cast<std::ptrdiff_t>(position);
                blocks.push_back(NodeAction::Block(
                    static_cast<std::uint32_t>(position),
                    Bytes(from, from + static_cast<std::ptrdiff_t>(std::min(end, position + blockSize) - position))));
            }
            return blocks;
        }
        case FlashListEx:
            return {exists ? NodeAction::Listing(name, static_cast<std::uint32_t>(file.size()))
                           : NodeAction::Listing(std::vector<FlashFileItem>{})};
        default:
            return {};
        }
    }

private:
    enum class Mode { Closed, Writing, Reading };

    std::wstring name;
    std::size_t blockSize;
    Bytes file;
    bool exists = false;
    Mode mode = Mode::Closed;
    std::size_t position = 0;
};

// What befalls one command on its way and its answer on the way back.
struct Fault {
    enum class Answer { Given, Lost, Late, Refused };
    // The node gets the command; a lost one is neither carried out nor
    // answered.
    bool lands = true;
    Answer answer = Answer::Given;
    // A late answer comes with the answers to this many later commands.
    unsigned lateBy = 1;
    // A write that lands in part: the bytes of it the node keeps.
    std::size_t landing = SIZE_MAX;
    // One of the command's own answers lost on the way (a read's block).
    std::size_t dropAnswer = SIZE_MAX;
};

// The storage model behind faults chosen per command: every answer (the
// late ones due with it first) is delivered before the send returns, and
// the step clock is moved past every wait after it, so that a step that got
// no answer of its own gives up at once. Runs on the item's worker.
class FaultyStorage {
public:
    using Plan = std::function<Fault(const SentCommand&)>;
    using Advance = std::function<void()>;

    FaultyStorage(StorageModel& model, Plan plan, Advance advance)
        : model(model), plan(std::move(plan)), advance(std::move(advance))
    {
    }

    NodeAnswer operator()(const SentCommand& sent)
    {
        const Fault fault = plan(sent);
        std::vector<NodeAction> actions;
        for (auto held = late.begin(); held != late.end();) {
            if (--held->first == 0) {
                actions.insert(actions.end(), held->second.begin(), held->second.end());
                held = late.erase(held);
            } else {
                ++held;
            }
        }
        std::vector<NodeAction> own;
        if (fault.lands && fault.answer == Fault::Answer::Refused) {
            own = {NodeAction::Ack(static_cast<FlashCommands>(sent.Type()), false)};
        } else if (fault.lands) {
            own = model.Apply(sent, fault.landing);
        }
        if (fault.dropAnswer < own.size()) {
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(fault.dropAnswer));
        }
        if (fault.answer == Fault::Answer::Late) {
            late.emplace_back(std::max(1u, fault.lateBy), std::move(own));
        } else if (fault.answer != Fault::Answer::Lost) {
            actions.insert(actions.end(), own.begin(), own.end());
        }
        NodeAction pass;
        pass.kind = NodeAction::Kind::Call;
        pass.call = advance;
        actions.push_back(std::move(pass));
        return NodeAnswer{std::move(actions), true};
    }

private:
    StorageModel& model;
    Plan plan;
    Advance advance;
    std::vector<std::pair<unsigned, std::vector<NodeAction>>> late;
};

// The fake link of the connection layer, handing every command to the node.
class StorageLink : public FakeLink {
public:
    StorageLink(const std::wstring& name, ScriptedStorageNode& node) : FakeLink(name), node(node) {}

    // Sees every configuration written, after it was recorded.
    void SetConfigHook(std::function<void(const TavorinConfig&, unsigned)> hook)
    {
        const std::lock_guard<std::mutex> lock(sentMutex);
        configHook = std::move(hook);
    }

    bool WriteConfig(const TavorinConfig& config, unsigned addressed) override
    {
        const bool written = FakeLink::WriteConfig(config, addressed);
        std::function<void(const TavorinConfig&, unsigned)> hook;
        {
            const std::lock_guard<std::mutex> lock(sentMutex);
            hook = configHook;
        }
        if (hook) {
            hook(config, addressed);
        }
        return written;
    }

    bool WriteCommand(const TavorinCommands& envelope, unsigned addressed) override
    {
        if (!FakeLink::WriteCommand(envelope, addressed)) {
            return false;
        }
        // The transformer's own requests (status) are not the transfer's.
        const unsigned type = envelope.GetType();
        if (envelope.GetGroup() != 2 || (type != FlashOpen && type != FlashClose && type != FlashRead &&
                                         type != FlashCreate && type != FlashWrite && type != FlashSeek &&
                                         type != FlashListEx)) {
            return true;
        }
        SentCommand sent;
        {
            const std::lock_guard<std::mutex> lock(sentMutex);
            sent = SentCommand{addressed, envelope, ++countByType[envelope.GetType()], GetName()};
            commands.push_back(sent);
        }
        node.Asked(sent);
        return true;
    }

    std::vector<SentCommand> Commands() const
    {
        const std::lock_guard<std::mutex> lock(sentMutex);
        return commands;
    }
    std::vector<unsigned> Types() const
    {
        std::vector<unsigned> types;
        for (const SentCommand& sent : Commands()) {
            types.push_back(sent.Type());
        }
        return types;
    }

private:
    ScriptedStorageNode& node;
    mutable std::mutex sentMutex;
    std::map<unsigned, unsigned> countByType;
    std::function<void(const TavorinConfig&, unsigned)> configHook;
    std::vector<SentCommand> commands;
};

// Every progress report for all links.
class ProgressRecorder : public StreamListener {
public:
    struct Report {
        ProgressUpdateType kind;
        int percent;
        std::wstring text;
        std::wstring source;
        unsigned node = 0;
    };
    using Condition = std::function<bool(const std::vector<Report>& reports)>;

    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int percentage,
                        const std::wstring& text) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(Report{type, percentage, text, source, node});
        }
        changed.notify_all();
    }

    std::vector<Report> Reports() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (const Report& report : Reports()) {
            texts.push_back(report.text);
        }
        return texts;
    }
    // Waits (a hang guard only) until the reports satisfy the condition.
    bool WaitFor(const Condition& done) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return done(reports); });
    }
    // Waits for a report with this text.
    bool WaitForText(const std::wstring& text) const
    {
        return WaitFor([&](const std::vector<Report>& seen) {
            for (const Report& report : seen) {
                if (report.text == text) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<Report> reports;
};

}  // namespace tavorin::test
