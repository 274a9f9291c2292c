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
#include <optional>
#include <sstream>
#include <string>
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

// One field of the payload layout, in byte order. A fixed slot takes width
// bytes; a slot of width 0 takes what it needs of the rest.
template <class Record>
struct Slot {
    std::uint32_t width = 0;
    // Reads from at (available bytes from there on); returns the bytes taken.
    std::function<std::uint32_t(const std::uint8_t* at, std::uint32_t available, Record&)> read;
    std::function<void(const Record&, std::vector<std::uint8_t>&)> write;
};

namespace detail {

template <bool Signed, class Owner, class Member>
Slot<Owner> integer(Member Owner::*member, unsigned char bits)
{
    const std::uint32_t width = bits / 8u;
    return {width,
            [member, bits, width](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                if (available >= width) {
                    if constexpr (Signed) {
                        record.*member = static_cast<Member>(utils::getSigned(at, bits));
                    } else {
                        record.*member = static_cast<Member>(utils::getUnsigned(at, bits));
                    }
                }
                return width;
            },
            [member, bits, width](const Owner& record, std::vector<std::uint8_t>& out) {
                const auto start = out.size();
                out.resize(start + width);
                if constexpr (Signed) {
                    utils::setSigned(out.data() + start, static_cast<int>(record.*member), bits);
                } else {
                    utils::setUnsigned(out.data() + start, static_cast<unsigned>(record.*member), bits);
                }
            }};
}

}  // namespace detail

// A big-endian unsigned number of 8, 16, 24 or 32 bits, kept in a member of
// any width (or an enumeration).
template <class Owner, class Member>
Slot<Owner> Number(Member Owner::*member, unsigned char bits)
{
    return detail::integer<false>(member, bits);
}

// A big-endian two's-complement number of 8, 16, 24 or 32 bits.
template <class Owner, class Member>
Slot<Owner> SignedNumber(Member Owner::*member, unsigned char bits)
{
    return detail::integer<true>(member, bits);
}

// An IEEE 754 single-precision number, big-endian.
template <class Owner>
Slot<Owner> FloatNumber(float Owner::*member)
{
    return {4,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                if (available >= 4) {
                    record.*member = utils::getFloat(at);
                }
                return 4u;
            },
            [member](const Owner& record, std::vector<std::uint8_t>& out) {
                const auto start = out.size();
                out.resize(start + 4);
                utils::setFloat(out.data() + start, record.*member);
            }};
}

// One byte of flags, each a bool member and its mask; other bits are
// written 0 and ignored.
template <class Owner>
Slot<Owner> Bits(std::vector<std::pair<bool Owner::*, std::uint8_t>> flags)
{
    return {1,
            [flags](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                if (available >= 1) {
                    for (const auto& [member, mask] : flags) {
                        record.*member = (at[0] & mask) != 0;
                    }
                }
                return 1u;
            },
            [flags](const Owner& record, std::vector<std::uint8_t>& out) {
                std::uint8_t byte = 0;
                for (const auto& [member, mask] : flags) {
                    if (record.*member) {
                        byte |= mask;
                    }
                }
                out.push_back(byte);
            }};
}

// A name in UTF-8 ended by one 0x00; read up to the first 0x00 or the end.
template <class Owner>
Slot<Owner> Name(std::wstring Owner::*member)
{
    return {0,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                std::uint32_t length = 0;
                while (length < available && at[length] != 0) {
                    ++length;
                }
                record.*member = utils::str2wstr(std::string(reinterpret_cast<const char*>(at), length));
                return length < available ? length + 1 : length;
            },
            [member](const Owner& record, std::vector<std::uint8_t>& out) {
                const std::string name = utils::wstr2str(record.*member);
                out.insert(out.end(), name.begin(), name.end());
                out.push_back(0);
            }};
}

// All remaining bytes, as they are.
template <class Owner>
Slot<Owner> Rest(std::vector<std::uint8_t> Owner::*member)
{
    return {0,
            [member](const std::uint8_t* at, std::uint32_t available, Owner& record) {
                (record.*member).assign(at, at + available);
                return available;
            },
            [member](const Owner& record, std::vector<std::uint8_t>& out) {
                out.insert(out.end(), (record.*member).begin(), (record.*member).end());
            }};
}

// Bytes written as 0 and not read.
template <class Owner>
Slot<Owner> Reserved(std::uint32_t width)
{
    return {width, [width](const std::uint8_t*, std::uint32_t, Owner&) { return width; },
            [width](const Owner&, std::vector<std::uint8_t>& out) { out.insert(out.end(), width, 0); }};
}

// An unsigned option without a default: a text without it fails with the
// option library's bad cast when the value is taken.
template <class Owner, class Member>
text::Field<Owner> UnsignedWithoutDefault(const std::string& key, Member Owner::*member, const std::string& help)
{
    return {key, help, [] { return po::value<unsigned>(); },
            [key, member](std::wostream& out, const Owner& record) {
                text::detail::writeInteger(text::Item(out, key), record.*member);
            },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = static_cast<Member>(values[key].as<unsigned>());
            }};
}

// An unsigned option without a default, taken only when the text has it.
template <class Owner, class Member>
text::Field<Owner> UnsignedIfGiven(const std::string& key, Member Owner::*member, const std::string& help)
{
    text::Field<Owner> field = UnsignedWithoutDefault(key, member, help);
    field.read = [key, member](const po::variables_map& values, Owner& record) {
        if (values.count(key) != 0) {
            record.*member = static_cast<Member>(values[key].as<unsigned>());
        }
    };
    return field;
}

// An unsigned 64-bit number.
template <class Owner>
text::Field<Owner> Unsigned64(const std::string& key, std::uint64_t Owner::*member, std::uint64_t byDefault,
                              const std::string& help)
{
    return text::detail::number<std::uint64_t>(key, member, byDefault, std::nullopt, help);
}

// The one description of a message class (see the top of this file).
template <class Record>
class Form final : public Codec<Record> {
public:
    // Without a rule, fixed slots alone take exactly their bytes and any
    // other layout takes any size.
    Form(const char* className, debug::Source source, std::vector<text::Field<Record>> fields,
         std::vector<Slot<Record>> slots = {}, std::optional<SizeRule> rule = std::nullopt)
        : className_(className), word_(Word(className)), source_(source), fields_(std::move(fields)),
          slots_(std::move(slots)), rule_(std::move(rule)), sizeSubject_(Record::SizeSubject(className_))
    {
        if (!rule_) {
            std::uint32_t fixed = 0;
            bool variable = false;
            for (const auto& slot : slots_) {
                fixed += slot.width;
                variable = variable || slot.width == 0;
            }
            if (!slots_.empty() && !variable) {
                rule_ = Exactly(fixed + Record::kSubHeaderSize);
            }
        }
        parsing_.emplace(Describe());
    }

    // Options declared in this order of keys instead of the text's order.
    Form DescribedInOrder(std::vector<std::string> keys) &&
    {
        helpOrder_ = std::move(keys);
        parsing_.emplace(Describe());
        return std::move(*this);
    }

    // Size errors name this subject instead of the group's.
    Form SizeErrorsName(std::wstring subject) &&
    {
        sizeSubject_ = std::move(subject);
        return std::move(*this);
    }

    // Checks the size, then reads the slots after the group's sub-header.
    void ReadBytes(Record& record, const std::uint8_t* payload, std::uint32_t size) const
    {
        if (rule_ && !rule_->fits(size)) {
            ThrowSizeError(sizeSubject_, size, rule_->rule);
        }
        const std::uint32_t skip = size < Record::kSubHeaderSize ? size : Record::kSubHeaderSize;
        const std::uint8_t* at = payload + skip;
        std::uint32_t available = size - skip;
        for (const auto& slot : slots_) {
            std::uint32_t taken = slot.read(at, available, record);
            taken = taken < available ? taken : available;
            at += taken;
            available -= taken;
        }
    }

    // A class without options takes any text as it is.
    void ReadText(const std::wstring& text, Record& record) const
    {
        if (fields_.empty()) {
            return;
        }
        const po::variables_map values = text::Parse(*parsing_, text, className_, source_, -1);
        for (const auto& field : fields_) {
            field.read(values, record);
        }
    }

    // "Allowed <className> options": the sub-header's options as a group,
    // then one option per field.
    po::options_description Describe() const
    {
        po::options_description description = text::Recaption("Allowed " + className_ + " options", {});
        Record::DescribeSubHeader(description);
        auto add = description.add_options();
        const auto declare = [&add](const text::Field<Record>& field) {
            if (field.semantic) {
                add(field.key.c_str(), field.semantic(), field.help.c_str());
            }
        };
        if (helpOrder_.empty()) {
            for (const auto& field : fields_) {
                declare(field);
            }
        }
        for (const auto& key : helpOrder_) {
            for (const auto& field : fields_) {
                if (field.key == key) {
                    declare(field);
                }
            }
        }
        return description;
    }

    void Write(const Record& record, std::vector<std::uint8_t>& out) const override
    {
        record.WriteSubHeader(out);
        for (const auto& slot : slots_) {
            slot.write(record, out);
        }
    }

    std::wstring Text(const Record& record) const override
    {
        std::wostringstream out;
        out << word_;
        record.WriteSubHeaderItems(out);
        for (const auto& field : fields_) {
            field.write(out, record);
        }
        return out.str();
    }

    const std::string& ClassName() const { return className_; }
    const debug::Source& Source() const { return source_; }

private:
    std::string className_;
    std::wstring word_;
    debug::Source source_;
    std::vector<text::Field<Record>> fields_;
    std::vector<Slot<Record>> slots_;
    std::optional<SizeRule> rule_;
    std::wstring sizeSubject_;
    std::vector<std::string> helpOrder_;
    // Built once: parsing a text needs the options, not a fresh description.
    std::optional<po::options_description> parsing_;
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
