// The node scheduler's commands (group 6): timed events, which raise an
// event channel once or recurring, and channel actions, which a node runs
// after an event channel was raised.
//
// There is no type byte: the payload begins with a sub-header, kind << 6 |
// subtype, and GetType is the kind. Every text form carries " --subtype=";
// a message read from text takes its subtype from there (0 when missing),
// whatever its class. The acknowledges of this group are inverted: 0x00
// means done.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"
#include "data/command/TavorinCommand.h"

namespace tavorin {

// The kind, bits 7-6 of the sub-header.
enum SchedulerCommands : std::uint8_t {
    SchedulerTimedEvent = 0,
    SchedulerChannelAction = 1,
};

enum SchedulerTimedEventType : std::uint8_t {
    SchedulerTimedEventAddItem = 0,
    SchedulerTimedEventGetAll = 1,
    SchedulerTimedEventGetLast = 2,
    SchedulerTimedEventGetNext = 3,
    SchedulerTimedEventClear = 4,
};

enum SchedulerChannelActionType : std::uint8_t {
    SchedulerActionAddChannel = 0,
    SchedulerActionGetChannel = 1,
    SchedulerActionGetActiveChannel = 2,
    SchedulerActionDeleteChannel = 3,
    SchedulerActionGetChannelList = 4,
    SchedulerActionClear = 5,
};

// An event channel raised at a time and, optionally, again at an interval
// until a last time. Always 11 bytes.
struct TimedEvent {
    static constexpr std::uint32_t kSize = 11;

    TimedEvent() = default;
    TimedEvent(const std::uint8_t* data, std::uint32_t size);
    explicit TimedEvent(const std::wstring& text);

    void GetBytes(std::vector<std::uint8_t>& out) const;
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    bool operator==(const TimedEvent& other) const;
    bool operator!=(const TimedEvent& other) const { return !(*this == other); }

    // 0 single, 1 minute, 2 hour, 3 day, 4 week, 5 month (day n), 6 year;
    // kept whole here, only the low 4 bits travel.
    std::uint8_t intervalRecurrence = 0;
    // In the recurrence's unit.
    std::uint8_t interval = 0;
    // Unix times.
    std::uint32_t firstEventTimestamp = 0;
    std::uint32_t lastEventTimestamp = 0;
    std::uint8_t eventChannel = 0;
};

// An action a node runs when an event channel is raised, at itself or sent
// to another address. Length-prefixed: N (16 bits, the whole record), the
// fixed fields, the name in UTF-8 ended by 0x00, the action bytes.
struct ChannelAction {
    // The fixed part, before the name.
    static constexpr std::uint32_t kFixedSize = 12;
    // The fixed part and the name's end; N counts them and fits 16 bits.
    static constexpr std::uint32_t kLongestNameAndAction = 0xFFFF - kFixedSize - 1;

    ChannelAction() = default;
    ChannelAction(const std::uint8_t* data, std::uint32_t size);
    explicit ChannelAction(const std::wstring& text);

    // Throws, appending nothing, when the name and the action do not fit N.
    void GetBytes(std::vector<std::uint8_t>& out) const;
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    bool operator==(const ChannelAction& other) const;
    bool operator!=(const ChannelAction& other) const { return !(*this == other); }

    bool preserveAction = false;
    std::uint8_t channelNumber = 0;
    // Seconds after the previous action or the event.
    std::uint32_t timeOffset = 0;
    // 0xFFF8: the node itself.
    std::uint16_t addressTo = 0xFFF8;
    // 0xFFFF: switched off.
    std::uint16_t addressFrom = 0xFFFF;
    std::wstring name;
    std::vector<std::uint8_t> action;
};

class SchedulerCommand : public TavorinCommand {
public:
    static constexpr std::uint32_t kSubHeaderSize = 1;

    SchedulerCommand() = default;
    explicit SchedulerCommand(std::uint8_t subtype) : subtype(subtype) {}
    // From the sub-header on; the kind bits are not checked.
    SchedulerCommand(const std::uint8_t* payload, std::uint32_t size);
    explicit SchedulerCommand(const std::wstring& text);

    unsigned GetGroup() const override { return 6; }
    // The sub-header alone.
    void GetBytes(std::vector<std::uint8_t>& out) const override;
    // " --subtype=<n>", without a class name.
    std::wstring ToString() const override;
    static boost::program_options::options_description GetOptionDescription();

    // The whole command item, header included.
    static std::shared_ptr<TavorinCommand> Parse(const std::uint8_t* data, std::uint32_t size);
    // The whole envelope text.
    static std::shared_ptr<TavorinCommand> Parse(const std::wstring& text);

    void WriteSubHeader(std::vector<std::uint8_t>& out) const { SchedulerCommand::GetBytes(out); }
    void WriteSubHeaderItems(std::wostream& out) const;
    static void DescribeSubHeader(boost::program_options::options_description& description);

    // Only the low 6 bits travel.
    std::uint8_t subtype = 0;
};

namespace scheduler {

// The four bases of a kind and a direction.
template <std::uint8_t Kind, bool Response>
class Direction : public SchedulerCommand {
public:
    static constexpr std::uint8_t kKind = Kind;
    static constexpr bool kIsResponse = Response;

    Direction() = default;
    explicit Direction(std::uint8_t subtype) : SchedulerCommand(subtype) {}
    Direction(const std::uint8_t* payload, std::uint32_t size) : SchedulerCommand(payload, size) {}
    explicit Direction(const std::wstring& text) : SchedulerCommand(text) {}

    std::uint8_t GetType() const override { return Kind; }
    bool IsResponse() const override { return Response; }
};

}  // namespace scheduler

using SchedulerTimedEventRequest = scheduler::Direction<SchedulerTimedEvent, false>;
using SchedulerTimedEventResponse = scheduler::Direction<SchedulerTimedEvent, true>;
using SchedulerActionRequest = scheduler::Direction<SchedulerChannelAction, false>;
using SchedulerActionResponse = scheduler::Direction<SchedulerChannelAction, true>;

namespace scheduler {

// A described message (data/command/CommandForm.h) of one subtype; built
// from nothing it carries that subtype.
template <class Derived, class Base, std::uint8_t Subtype>
class Message : public command::Message<Derived, Base, Base::kKind, Base::kIsResponse> {
    using Described = command::Message<Derived, Base, Base::kKind, Base::kIsResponse>;

public:
    static constexpr std::uint8_t kSubtype = Subtype;

    Message() { this->subtype = Subtype; }
    Message(const std::uint8_t* payload, std::uint32_t size) : Described(payload, size) {}
    explicit Message(const std::wstring& text) : Described(text) {}

    // Appends all or nothing: a record may refuse to be written.
    void GetBytes(std::vector<std::uint8_t>& out) const override
    {
        const auto start = out.size();
        try {
            Described::GetBytes(out);
        } catch (...) {
            out.resize(start);
            throw;
        }
    }
};

// The option description's type, named late: the templates below do not
// need its header, their callers include it.
template <class>
struct Described {
    using Options = boost::program_options::options_description;
};

std::wstring SubtypeText(const char* className, const SchedulerCommand& command);
boost::program_options::options_description DescribeWithoutFields(const char* className);
boost::program_options::options_description DescribeAcknowledge(const char* className);

// A request that is its sub-header alone; further bytes are ignored.
template <class Derived, class Base, std::uint8_t Subtype>
class Plain : public Base {
public:
    static constexpr std::uint8_t kSubtype = Subtype;

    Plain() { this->subtype = Subtype; }
    Plain(const std::uint8_t* payload, std::uint32_t size) : Base(payload, size) {}
    explicit Plain(const std::wstring& text) : Base(text) {}

    std::wstring ToString() const override { return SubtypeText(Derived::kClassName, *this); }
    static typename Described<Derived>::Options GetOptionDescription()
    {
        return DescribeWithoutFields(Derived::kClassName);
    }
};

// An acknowledge: the sub-header, then 0x00 for done and anything else
// (0xFF when written) for not done.
template <class Derived, class Base, std::uint8_t Subtype>
class Acknowledge : public Base, public BoolValue {
public:
    static constexpr std::uint8_t kSubtype = Subtype;

    Acknowledge() { this->subtype = Subtype; }
    // The base refuses an empty payload before the acknowledge byte is looked at.
    Acknowledge(const std::uint8_t* payload, std::uint32_t size)
        : Base(payload, size), BoolValue(payload + 1, size - 1)
    {
        result = payload[1] == 0x00;
    }
    explicit Acknowledge(const std::wstring& text) : Base(text), BoolValue(text) {}

    void GetBytes(std::vector<std::uint8_t>& out) const override
    {
        this->WriteSubHeader(out);
        out.push_back(result ? 0x00 : 0xFF);
    }
    std::wstring ToString() const override
    {
        return SubtypeText(Derived::kClassName, *this) + BoolValue::ToString();
    }
    static typename Described<Derived>::Options GetOptionDescription()
    {
        return DescribeAcknowledge(Derived::kClassName);
    }
};

}  // namespace scheduler
}  // namespace tavorin

// A request without fields in one line.
#define TAVORIN_SCHEDULER_PLAIN(Class, Base, subtype)                                 \
    class Class final : public ::tavorin::scheduler::Plain<Class, Base, subtype> {    \
    public:                                                                          \
        static constexpr const char* kClassName = #Class;                            \
        using Plain::Plain;                                                          \
    }

// An acknowledge response in one line.
#define TAVORIN_SCHEDULER_ACKNOWLEDGE(Class, Base, subtype)                                \
    class Class final : public ::tavorin::scheduler::Acknowledge<Class, Base, subtype> {   \
    public:                                                                               \
        static constexpr const char* kClassName = #Class;                                 \
        using Acknowledge::Acknowledge;                                                   \
    }

namespace tavorin {

// Timed events.

class SchedulerTimedEventAddItemRequest final
    : public scheduler::Message<SchedulerTimedEventAddItemRequest, SchedulerTimedEventRequest,
                                SchedulerTimedEventAddItem> {
public:
    SchedulerTimedEventAddItemRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerTimedEventAddItemRequest);
    TimedEvent timedEvent;
};
TAVORIN_SCHEDULER_ACKNOWLEDGE(SchedulerTimedEventAddItemResponse, SchedulerTimedEventResponse,
                              SchedulerTimedEventAddItem);

TAVORIN_SCHEDULER_PLAIN(SchedulerTimedEventGetAllRequest, SchedulerTimedEventRequest, SchedulerTimedEventGetAll);

class SchedulerTimedEventGetAllResponse final
    : public scheduler::Message<SchedulerTimedEventGetAllResponse, SchedulerTimedEventResponse,
                                SchedulerTimedEventGetAll> {
public:
    SchedulerTimedEventGetAllResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerTimedEventGetAllResponse);
    std::uint8_t batchNumber = 255;
    std::vector<TimedEvent> timedEvents;
};

TAVORIN_SCHEDULER_PLAIN(SchedulerTimedEventGetLastRequest, SchedulerTimedEventRequest, SchedulerTimedEventGetLast);

// The get-last and get-next answers: a timed event when the node has one.
class SchedulerTimedEventGetLastResponse final
    : public scheduler::Message<SchedulerTimedEventGetLastResponse, SchedulerTimedEventResponse,
                                SchedulerTimedEventGetLast> {
public:
    SchedulerTimedEventGetLastResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerTimedEventGetLastResponse);
    bool hasItem = false;
    // All zero without an item.
    TimedEvent timedEvent;
};

TAVORIN_SCHEDULER_PLAIN(SchedulerTimedEventGetNextRequest, SchedulerTimedEventRequest, SchedulerTimedEventGetNext);

class SchedulerTimedEventGetNextResponse final
    : public scheduler::Message<SchedulerTimedEventGetNextResponse, SchedulerTimedEventResponse,
                                SchedulerTimedEventGetNext> {
public:
    SchedulerTimedEventGetNextResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerTimedEventGetNextResponse);
    bool hasItem = false;
    TimedEvent timedEvent;
};

TAVORIN_SCHEDULER_PLAIN(SchedulerTimedEventClearRequest, SchedulerTimedEventRequest, SchedulerTimedEventClear);
TAVORIN_SCHEDULER_ACKNOWLEDGE(SchedulerTimedEventClearResponse, SchedulerTimedEventResponse,
                              SchedulerTimedEventClear);

// Channel actions.

class SchedulerActionAddChannelRequest final
    : public scheduler::Message<SchedulerActionAddChannelRequest, SchedulerActionRequest,
                                SchedulerActionAddChannel> {
public:
    SchedulerActionAddChannelRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionAddChannelRequest);
    ChannelAction channelAction;
};
TAVORIN_SCHEDULER_ACKNOWLEDGE(SchedulerActionAddChannelResponse, SchedulerActionResponse,
                              SchedulerActionAddChannel);

class SchedulerActionGetChannelRequest final
    : public scheduler::Message<SchedulerActionGetChannelRequest, SchedulerActionRequest,
                                SchedulerActionGetChannel> {
public:
    SchedulerActionGetChannelRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionGetChannelRequest);
    std::uint8_t channelNumber = 0;
};

// A node answers with either a batch number or one channel's record; the
// bytes have room for one of them only.
class SchedulerActionGetChannelResponse final
    : public scheduler::Message<SchedulerActionGetChannelResponse, SchedulerActionResponse,
                                SchedulerActionGetChannel> {
public:
    SchedulerActionGetChannelResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionGetChannelResponse);
    std::uint8_t batchNumber = 255;
    std::vector<ChannelAction> channelActions;
};

TAVORIN_SCHEDULER_PLAIN(SchedulerActionGetActiveChannelRequest, SchedulerActionRequest,
                        SchedulerActionGetActiveChannel);

// Either a batch number or the active channel's data, as above.
class SchedulerActionGetActiveChannelResponse final
    : public scheduler::Message<SchedulerActionGetActiveChannelResponse, SchedulerActionResponse,
                                SchedulerActionGetActiveChannel> {
public:
    SchedulerActionGetActiveChannelResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionGetActiveChannelResponse);
    std::uint8_t batchNumber = 255;
    std::vector<std::uint8_t> channelData;
};

class SchedulerActionDeleteChannelRequest final
    : public scheduler::Message<SchedulerActionDeleteChannelRequest, SchedulerActionRequest,
                                SchedulerActionDeleteChannel> {
public:
    SchedulerActionDeleteChannelRequest() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionDeleteChannelRequest);
    std::uint8_t channelNumber = 0;
};
TAVORIN_SCHEDULER_ACKNOWLEDGE(SchedulerActionDeleteChannelResponse, SchedulerActionResponse,
                              SchedulerActionDeleteChannel);

TAVORIN_SCHEDULER_PLAIN(SchedulerActionGetChannelListRequest, SchedulerActionRequest, SchedulerActionGetChannelList);

class SchedulerActionGetChannelListResponse final
    : public scheduler::Message<SchedulerActionGetChannelListResponse, SchedulerActionResponse,
                                SchedulerActionGetChannelList> {
public:
    SchedulerActionGetChannelListResponse() = default;
    TAVORIN_COMMAND_DESCRIBED(SchedulerActionGetChannelListResponse);
    std::vector<std::uint8_t> channelNumbers;
};

TAVORIN_SCHEDULER_PLAIN(SchedulerActionClearRequest, SchedulerActionRequest, SchedulerActionClear);
TAVORIN_SCHEDULER_ACKNOWLEDGE(SchedulerActionClearResponse, SchedulerActionResponse, SchedulerActionClear);

}  // namespace tavorin
