// Base of every command message and the one-byte acknowledge.
//
// A message has three forms: typed fields, the payload of a command item and
// a text form (class name, then " --key=value" items). A message class lists
// its fields once (data/command/CommandForm.h shows how); its constructors,
// GetBytes, ToString and GetOptionDescription follow from that list.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"

namespace tavorin {

class TavorinCommand {
public:
    TavorinCommand() = default;
    TavorinCommand(const std::uint8_t* /*payload*/, std::uint32_t /*size*/) {}
    explicit TavorinCommand(const std::wstring& /*text*/) {}
    TavorinCommand(const TavorinCommand&) = default;
    TavorinCommand& operator=(const TavorinCommand&) = default;
    virtual ~TavorinCommand() = default;

    virtual unsigned GetGroup() const = 0;
    virtual std::uint8_t GetType() const = 0;
    // Bit 5 of the item's second byte.
    virtual bool IsResponse() const = 0;
    // Appends the payload; the item's header is the envelope's.
    virtual void GetBytes(std::vector<std::uint8_t>& out) const = 0;
    virtual std::wstring ToString() const = 0;

    // What a size error names: here the class; group bases that know their
    // type names hide this with "<name> request" or "<name> response".
    static std::wstring SizeSubject(std::uint8_t type, bool response, const std::string& className);

    // Group bases with a sub-header of their own (read before the fields,
    // written before them, printed after the class name) hide these.
    static constexpr std::uint32_t kSubHeaderSize = 0;
    void WriteSubHeader(std::vector<std::uint8_t>& /*out*/) const {}
    void WriteSubHeaderItems(std::wostream& /*out*/) const {}
    static void DescribeSubHeader(boost::program_options::options_description& /*description*/) {}
};

// The acknowledge of a request: one byte, non-zero for success.
class BoolValue {
public:
    BoolValue() = default;
    BoolValue(const std::uint8_t* payload, std::uint32_t size);
    explicit BoolValue(const std::wstring& text);

    void GetBytes(std::vector<std::uint8_t>& out) const;
    // " --result=true" or " --result=false", without a class name.
    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();

    bool result = false;
};

namespace command {

// The ASCII class name as a wide word.
std::wstring Word(const char* name);

// The caption "Allowed <className> options" alone.
boost::program_options::options_description DescribeNothing(const char* className);
// A description captioned "Allowed <className> options" holding the group's
// sub-header options and then the acknowledge's options, each as a group.
boost::program_options::options_description DescribeAcknowledge(
    const char* className, void (*describeSubHeader)(boost::program_options::options_description&));

// Writes and prints a described message; the message class's Layout()
// returns its one description (a command::Form, data/command/CommandForm.h).
template <class Record>
class Codec {
public:
    virtual void Write(const Record& record, std::vector<std::uint8_t>& out) const = 0;
    virtual std::wstring Text(const Record& record) const = 0;

protected:
    Codec() = default;
    Codec(const Codec&) = default;
    Codec& operator=(const Codec&) = default;
    ~Codec() = default;
};

// The base of a described message: the group base, the type and the
// direction, and GetBytes/ToString from Derived::Layout().
template <class Derived, class GroupBase, std::uint8_t Type, bool Response>
class Message : public GroupBase {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr bool kResponse = Response;

    Message() = default;
    Message(const std::uint8_t* payload, std::uint32_t size) : GroupBase(payload, size) {}
    explicit Message(const std::wstring& text) : GroupBase(text) {}

    std::uint8_t GetType() const override { return Type; }
    bool IsResponse() const override { return Response; }
    void GetBytes(std::vector<std::uint8_t>& out) const override
    {
        Derived::Layout().Write(static_cast<const Derived&>(*this), out);
    }
    std::wstring ToString() const override { return Derived::Layout().Text(static_cast<const Derived&>(*this)); }

    static std::wstring SizeSubject(const std::string& className)
    {
        return GroupBase::SizeSubject(Type, Response, className);
    }
};

namespace detail {
// The description type, named through Owner so that a header may define a
// function returning it while the option parser is only declared.
template <class Owner>
struct DescriptionOf {
    using type = boost::program_options::options_description;
};
}  // namespace detail

// A plain acknowledge response: the group base and BoolValue, nothing else.
// Declared with TAVORIN_ACKNOWLEDGE. A group's sub-header comes before the
// result in the payload and in the text, as in a described message.
template <class Derived, class GroupBase, std::uint8_t Type>
class Acknowledge : public GroupBase, public BoolValue {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr bool kResponse = true;

    Acknowledge() = default;
    // The group base checks that the sub-header is there before the result is read.
    Acknowledge(const std::uint8_t* payload, std::uint32_t size)
        : GroupBase(payload, size),
          BoolValue(payload + GroupBase::kSubHeaderSize, size - GroupBase::kSubHeaderSize)
    {
    }
    explicit Acknowledge(const std::wstring& text) : GroupBase(text), BoolValue(text) {}

    std::uint8_t GetType() const override { return Type; }
    bool IsResponse() const override { return true; }
    void GetBytes(std::vector<std::uint8_t>& out) const override
    {
        this->WriteSubHeader(out);
        BoolValue::GetBytes(out);
    }
    std::wstring ToString() const override
    {
        std::wostringstream out;
        out << Word(Derived::kClassName);
        this->WriteSubHeaderItems(out);
        out << BoolValue::ToString();
        return out.str();
    }
    static typename detail::DescriptionOf<Derived>::type GetOptionDescription()
    {
        return DescribeAcknowledge(Derived::kClassName, &GroupBase::DescribeSubHeader);
    }
};

// A message without fields: any payload and any text give it; it writes
// no bytes and prints its class name alone. Declared with TAVORIN_FIELDLESS.
template <class Derived, class GroupBase, std::uint8_t Type, bool Response>
class Fieldless : public GroupBase {
public:
    static constexpr std::uint8_t kType = Type;
    static constexpr bool kResponse = Response;

    Fieldless() = default;
    Fieldless(const std::uint8_t* payload, std::uint32_t size) : GroupBase(payload, size) {}
    explicit Fieldless(const std::wstring& text) : GroupBase(text) {}

    std::uint8_t GetType() const override { return Type; }
    bool IsResponse() const override { return Response; }
    void GetBytes(std::vector<std::uint8_t>& /*out*/) const override {}
    std::wstring ToString() const override { return Word(Derived::kClassName); }
    static typename detail::DescriptionOf<Derived>::type GetOptionDescription()
    {
        return DescribeNothing(Derived::kClassName);
    }
};

}  // namespace command
}  // namespace tavorin

// Declares a described message's constructors from payload and text, its
// option description and its one description (defined in the group's
// source with TAVORIN_COMMAND_DEFINE).
#define TAVORIN_COMMAND_DESCRIBED(Class)                                                \
    Class(const std::uint8_t* payload, std::uint32_t size);                            \
    explicit Class(const std::wstring& text);                                           \
    static boost::program_options::options_description GetOptionDescription();         \
    static const ::tavorin::command::Codec<Class>& Layout()

// An acknowledge response in one line: TAVORIN_ACKNOWLEDGE(FlashOpenResponse, FlashCommand, FlashOpen);
#define TAVORIN_ACKNOWLEDGE(Class, GroupBase, type)                                      \
    class Class final : public ::tavorin::command::Acknowledge<Class, GroupBase, type> { \
    public:                                                                              \
        static constexpr const char* kClassName = #Class;                                \
        using Acknowledge::Acknowledge;                                                  \
    }

// A message without fields in one line: TAVORIN_FIELDLESS(FlashStatusRequest, FlashCommand, FlashStatus, false);
#define TAVORIN_FIELDLESS(Class, GroupBase, type, response)                                          \
    class Class final : public ::tavorin::command::Fieldless<Class, GroupBase, type, response> { \
    public:                                                                                      \
        static constexpr const char* kClassName = #Class;                                        \
        using Fieldless::Fieldless;                                                              \
    }
