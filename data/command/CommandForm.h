// One description per command message: its text fields (key, member,
// default, help, as data/TextForm.h builds them), its payload layout (slots
// in byte order) and its size rule. The constructors from payload and text,
// GetBytes, ToString and GetOptionDescription all follow from it.
//
// Header (the group base FlashCommand and the type FlashRead exist):
//
//     class FlashReadRequest final : public command::Message<FlashReadRequest, FlashCommand, FlashRead, false> {
//     public:
//         FlashReadRequest() = default;
//         TAVORIN_COMMAND_DESCRIBED(FlashReadRequest);
//         std::uint32_t readSize = 0;
//     };
//     TAVORIN_ACKNOWLEDGE(FlashOpenResponse, FlashCommand, FlashOpen);
//
// Source (the group's file; TAVORIN_HERE names it in the log lines):
//
//     const command::Codec<FlashReadRequest>& FlashReadRequest::Layout()
//     {
//         static const command::Form<FlashReadRequest> form{"FlashReadRequest", TAVORIN_HERE,
//             {command::UnsignedWithoutDefault("readSize", &FlashReadRequest::readSize, "number of bytes to read")},
//             {command::Number(&FlashReadRequest::readSize, 32)}};  // exactly 4 bytes, as the slots take
//         return form;
//     }
//     TAVORIN_COMMAND_DEFINE(FlashReadRequest)
//
// The group's dispatch (data/command/CommandDispatch.h) is a table:
//
//     const command::GroupTable& table()
//     {
//         static const command::GroupTable table{{2, "unknown flash command, type=", "FlashCommand::Parse"},
//             TAVORIN_HERE, {
//                 command::Row<FlashReadRequest, FlashReadResponse>(),
//                 command::Row<FlashOpenRequest, FlashOpenResponse>(),
//             }};
//         return table;
//     }
//     std::shared_ptr<TavorinCommand> FlashCommand::Parse(const std::uint8_t* data, std::uint32_t size)
//     {
//         return table().Parse(data, size);
//     }
//
// A class whose bytes need more than slots writes its byte constructor (and
// GetBytes, declared override) itself, takes the rest from a Form without
// slots with TAVORIN_COMMAND_DEFINE_TEXT, and throws size errors through
// ThrowSizeError(Class::SizeSubject(""), size, L", required size>0").
// Group bases with a sub-header hide the hooks of TavorinCommand
// (kSubHeaderSize, WriteSubHeader, WriteSubHeaderItems, DescribeSubHeader);
// the Form reads its slots after the sub-header and counts it in the size.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/Bytes.h"
#include "data/Strings.h"
#include "data/TextForm.h"
#include "data/command/TavorinCommand.h"
#include "dll/DebugLog.h"

namespace tavorin::command {

namespace po = boost::program_options;

// A size error: "<subject>, unexpected size=<size><rule>" (the rule such as
// ", required size=4").
[[noreturn]] void ThrowSizeError(const std::wstring& subject, std::uint32_t size, const std::wstring& rule);

// The sizes a payload may have and how an error states them.
struct SizeRule {
    std::function<bool(std::uint32_t)> fits;
    std::wstring rule;
};

// Exactly this many bytes: ", required size=<n>".
SizeRule Exactly(std::uint32_t size);
// At least this many bytes, further bytes ignored: ", required size=<n>".
SizeRule AtLeast(std::uint32_t size);
// Any size that passes the test; the rule text as the error states it.
SizeRule SizeWhere(std::function<bool(std::uint32_t)> fits, std::wstring rule);

namespace detail {

enum class SlotKind : unsigned char { Unsigned, Signed, Float, Bits, Name, Rest, Reserved, Closure };

// One slot, whatever record holds it; CommandForm.cpp reads and writes it.
struct SlotData {
    SlotKind kind = SlotKind::Closure;
    std::uint32_t width = 0;
    unsigned char bits = 0;
    text::detail::MemberPlace member;
    text::detail::ScalarType memberType{text::detail::Scalar::Unsigned, 0};
    // Bits: each flag's place and mask.
    std::vector<std::pair<text::detail::MemberPlace, std::uint8_t>> flags;
    // A slot of its own kind.
    std::function<std::uint32_t(const std::uint8_t* at, std::uint32_t available, void*)> readBytes;
    std::function<void(const void*, std::vector<std::uint8_t>&)> writeBytes;

    SlotData();
    SlotData(SlotKind kind, std::uint32_t width);
    SlotData(const SlotData&);
    SlotData(SlotData&&) noexcept;
    SlotData& operator=(const SlotData&);
    SlotData& operator=(SlotData&&) noexcept;
    ~SlotData();

    // Reads from at (available bytes from there on); returns the bytes taken.
    std::uint32_t ReadFrom(const std::uint8_t* at, std::uint32_t available, void* record) const;
    void WriteTo(const void* record, std::vector<std::uint8_t>& out) const;
};

struct BuiltSlot {};

}  // namespace detail

// One field of the payload layout, in byte order. A fixed slot takes width
// bytes; a slot of width 0 takes what it needs of the rest.
template <class Record>
struct Slot : detail::SlotData {
    Slot(detail::SlotData data, detail::BuiltSlot) : detail::SlotData(std::move(data)) {}

    // A slot of its own routines.
    Slot(std::uint32_t width, std::function<std::uint32_t(const std::uint8_t*, std::uint32_t, Record&)> read,
         std::function<void(const Record&, std::vector<std::uint8_t>&)> write)
        : detail::SlotData(detail::SlotKind::Closure, width)
    {
        readBytes = [read = std::move(read)](const std::uint8_t* at, std::uint32_t available, void* record) {
            return read(at, available, *static_cast<Record*>(record));
        };
        writeBytes = [write = std::move(write)](const void* record, std::vector<std::uint8_t>& out) {
            write(*static_cast<const Record*>(record), out);
        };
    }

    std::uint32_t Read(const std::uint8_t* at, std::uint32_t available, Record& record) const
    {
        return ReadFrom(at, available, &record);
    }
    void Write(const Record& record, std::vector<std::uint8_t>& out) const { WriteTo(&record, out); }
};

namespace detail {

template <class Owner, class Member>
Slot<Owner> integer(SlotKind kind, Member Owner::*member, unsigned char bits)
{
    static_assert(std::is_integral_v<Member> || std::is_enum_v<Member>, "a whole number member");
    SlotData slot(kind, bits / 8u);
    slot.bits = bits;
    slot.member = text::detail::placeOf(member);
    slot.memberType = text::detail::scalarOf<Member>();
    return {std::move(slot), BuiltSlot{}};
}

}  // namespace detail

// A big-endian unsigned number of 8, 16, 24 or 32 bits, kept in a member of
// any width (or an enumeration).
template <class Owner, class Member>
Slot<Owner> Number(Member Owner::*member, unsigned char bits)
{
    return detail::integer(detail::SlotKind::Unsigned, member, bits);
}

// A big-endian two's-complement number of 8, 16, 24 or 32 bits.
template <class Owner, class Member>
Slot<Owner> SignedNumber(Member Owner::*member, unsigned char bits)
{
    return detail::integer(detail::SlotKind::Signed, member, bits);
}

// An IEEE 754 single-precision number, big-endian.
template <class Owner>
Slot<Owner> FloatNumber(float Owner::*member)
{
    detail::SlotData slot(detail::SlotKind::Float, 4);
    slot.member = text::detail::placeOf(member);
    return {std::move(slot), detail::BuiltSlot{}};
}

// One byte of flags, each a bool member and its mask; other bits are
// written 0 and ignored.
template <class Owner>
Slot<Owner> Bits(std::vector<std::pair<bool Owner::*, std::uint8_t>> flags)
{
    detail::SlotData slot(detail::SlotKind::Bits, 1);
    for (const auto& [member, mask] : flags) {
        slot.flags.emplace_back(text::detail::placeOf(member), mask);
    }
    return {std::move(slot), detail::BuiltSlot{}};
}

// A name in UTF-8 ended by one 0x00; read up to the first 0x00 or the end.
template <class Owner>
Slot<Owner> Name(std::wstring Owner::*member)
{
    detail::SlotData slot(detail::SlotKind::Name, 0);
    slot.member = text::detail::placeOf(member);
    return {std::move(slot), detail::BuiltSlot{}};
}

// All remaining bytes, as they are.
template <class Owner>
Slot<Owner> Rest(std::vector<std::uint8_t> Owner::*member)
{
    detail::SlotData slot(detail::SlotKind::Rest, 0);
    slot.member = text::detail::placeOf(member);
    return {std::move(slot), detail::BuiltSlot{}};
}

// Bytes written as 0 and not read.
template <class Owner>
Slot<Owner> Reserved(std::uint32_t width)
{
    return {detail::SlotData(detail::SlotKind::Reserved, width), detail::BuiltSlot{}};
}

// An unsigned option without a default: a text without it fails with the
// option library's bad cast when the value is taken.
template <class Owner, class Member>
text::Field<Owner> UnsignedWithoutDefault(const std::string& key, Member Owner::*member, const std::string& help)
{
    static_assert(std::is_integral_v<Member> || std::is_enum_v<Member>, "a whole number member");
    text::Field<Owner> field = text::detail::number<unsigned>(key, member, 0u, std::nullopt, help);
    field.hasDefault = false;
    field.narrowing = false;
    return field;
}

// An unsigned option without a default, taken only when the text has it.
template <class Owner, class Member>
text::Field<Owner> UnsignedIfGiven(const std::string& key, Member Owner::*member, const std::string& help)
{
    text::Field<Owner> field = UnsignedWithoutDefault(key, member, help);
    field.ifGiven = true;
    return field;
}

// An unsigned 64-bit number.
template <class Owner>
text::Field<Owner> Unsigned64(const std::string& key, std::uint64_t Owner::*member, std::uint64_t byDefault,
                              const std::string& help)
{
    return text::detail::number<std::uint64_t>(key, member, byDefault, std::nullopt, help);
}

namespace detail {

// The description of one message class, whatever the class (see Form below).
class FormData {
public:
    // The record's own part of the work: its sub-header's bytes, items and options.
    struct Hooks {
        std::uint32_t subHeaderSize;
        void (*writeSubHeader)(const void* record, std::vector<std::uint8_t>& out);
        void (*writeSubHeaderItems)(const void* record, std::wostream& out);
        void (*describeSubHeader)(po::options_description& description);
    };

    FormData(const char* className, debug::Source source, std::vector<text::detail::FieldData> fields,
             std::vector<SlotData> slots, std::optional<SizeRule> rule, std::wstring sizeSubject, Hooks hooks);
    FormData(const FormData&);
    FormData(FormData&&) noexcept;
    ~FormData();

    void SetHelpOrder(std::vector<std::string> keys);
    void SetSizeSubject(std::wstring subject) { sizeSubject_ = std::move(subject); }
    void ReadBytes(void* record, const std::uint8_t* payload, std::uint32_t size) const;
    void ReadText(const std::wstring& text, void* record) const;
    po::options_description Describe() const;
    void Write(const void* record, std::vector<std::uint8_t>& out) const;
    std::wstring Text(const void* record) const;
    const std::string& ClassName() const { return className_; }
    const debug::Source& Source() const { return source_; }

private:
    std::string className_;
    std::wstring word_;
    debug::Source source_;
    std::vector<text::detail::FieldData> fields_;
    std::vector<SlotData> slots_;
    std::optional<SizeRule> rule_;
    std::wstring sizeSubject_;
    Hooks hooks_;
    std::vector<std::string> helpOrder_;
    // Built once: parsing a text needs the options, not a fresh description.
    std::optional<po::options_description> parsing_;
};

template <class Record>
void writeSubHeader(const void* record, std::vector<std::uint8_t>& out)
{
    static_cast<const Record*>(record)->WriteSubHeader(out);
}

template <class Record>
void writeSubHeaderItems(const void* record, std::wostream& out)
{
    static_cast<const Record*>(record)->WriteSubHeaderItems(out);
}

template <class Record>
std::vector<SlotData> slotData(std::initializer_list<Slot<Record>> slots)
{
    std::vector<SlotData> data;
    data.reserve(slots.size());
    for (const auto& slot : slots) {
        data.push_back(slot);
    }
    return data;
}

template <class Record>
std::vector<SlotData> slotData(const std::vector<Slot<Record>>& slots)
{
    std::vector<SlotData> data;
    data.reserve(slots.size());
    for (const auto& slot : slots) {
        data.push_back(slot);
    }
    return data;
}

}  // namespace detail

// The one description of a message class (see the top of this file).
template <class Record>
class Form final : public Codec<Record> {
public:
    // Without a rule, fixed slots alone take exactly their bytes and any
    // other layout takes any size.
    Form(const char* className, debug::Source source, std::initializer_list<text::Field<Record>> fields,
         std::initializer_list<Slot<Record>> slots = {}, std::optional<SizeRule> rule = std::nullopt)
        : data_(className, source, text::detail::fieldData<Record>(fields), detail::slotData<Record>(slots),
                std::move(rule), Record::SizeSubject(className), hooks())
    {
    }
    Form(const char* className, debug::Source source, std::vector<text::Field<Record>> fields,
         std::initializer_list<Slot<Record>> slots = {}, std::optional<SizeRule> rule = std::nullopt)
        : data_(className, source, text::detail::fieldData<Record>(std::move(fields)),
                detail::slotData<Record>(slots), std::move(rule), Record::SizeSubject(className), hooks())
    {
    }
    Form(const char* className, debug::Source source, std::initializer_list<text::Field<Record>> fields,
         const std::vector<Slot<Record>>& slots, std::optional<SizeRule> rule = std::nullopt)
        : data_(className, source, text::detail::fieldData<Record>(fields), detail::slotData<Record>(slots),
                std::move(rule), Record::SizeSubject(className), hooks())
    {
    }
    Form(const char* className, debug::Source source, std::vector<text::Field<Record>> fields,
         const std::vector<Slot<Record>>& slots, std::optional<SizeRule> rule = std::nullopt)
        : data_(className, source, text::detail::fieldData<Record>(std::move(fields)),
                detail::slotData<Record>(slots), std::move(rule), Record::SizeSubject(className), hooks())
    {
    }

    // Options declared in this order of keys instead of the text's order.
    Form DescribedInOrder(std::vector<std::string> keys) &&
    {
        data_.SetHelpOrder(std::move(keys));
        return std::move(*this);
    }

    // Size errors name this subject instead of the group's.
    Form SizeErrorsName(std::wstring subject) &&
    {
        data_.SetSizeSubject(std::move(subject));
        return std::move(*this);
    }

    // Checks the size, then reads the slots after the group's sub-header.
    void ReadBytes(Record& record, const std::uint8_t* payload, std::uint32_t size) const
    {
        data_.ReadBytes(&record, payload, size);
    }

    // A class without options takes any text as it is.
    void ReadText(const std::wstring& text, Record& record) const { data_.ReadText(text, &record); }

    // "Allowed <className> options": the sub-header's options as a group,
    // then one option per field.
    po::options_description Describe() const { return data_.Describe(); }

    void Write(const Record& record, std::vector<std::uint8_t>& out) const override { data_.Write(&record, out); }

    std::wstring Text(const Record& record) const override { return data_.Text(&record); }

    const std::string& ClassName() const { return data_.ClassName(); }
    const debug::Source& Source() const { return data_.Source(); }

private:
    static detail::FormData::Hooks hooks()
    {
        return {Record::kSubHeaderSize, &detail::writeSubHeader<Record>, &detail::writeSubHeaderItems<Record>,
                &Record::DescribeSubHeader};
    }

    detail::FormData data_;
};

// The Form behind a class's Layout().
template <class Record>
const Form<Record>& FormOf()
{
    return static_cast<const Form<Record>&>(Record::Layout());
}

}  // namespace tavorin::command

// Defines the text constructor and the option description that
// TAVORIN_COMMAND_DESCRIBED declares, from the class's Layout(), for a class
// that reads its payload itself.
#define TAVORIN_COMMAND_DEFINE_TEXT(Class)                                                \
    Class::Class(const std::wstring& text) : Message(text)                                \
    {                                                                                     \
        ::tavorin::command::FormOf<Class>().ReadText(text, *this);                        \
    }                                                                                     \
    boost::program_options::options_description Class::GetOptionDescription()            \
    {                                                                                     \
        return ::tavorin::command::FormOf<Class>().Describe();                            \
    }

// Defines everything TAVORIN_COMMAND_DESCRIBED declares.
#define TAVORIN_COMMAND_DEFINE(Class)                                                     \
    Class::Class(const std::uint8_t* payload, std::uint32_t size) : Message(payload, size) \
    {                                                                                     \
        ::tavorin::command::FormOf<Class>().ReadBytes(*this, payload, size);              \
    }                                                                                     \
    TAVORIN_COMMAND_DEFINE_TEXT(Class)
