// The one-line text form shared by records, messages and settings:
//
//     ClassName --key=value --key=value ...
//
// A class lists its fields once, in a table of key, member, default, bounds
// and help text; the table drives its ToString, its constructor from text and
// its option description. A class's own source includes this header; the
// class's public header only declares GetOptionDescription (see
// data/TextFormFwd.h), so that the option parser stays out of public headers.
//
//     const text::Form<SamplingConfig>& form()
//     {
//         static const text::Form<SamplingConfig> form{"SamplingConfig", {
//             text::Flag("enableSampling", &SamplingConfig::enableSampling, true, "enable sampling"),
//             text::Unsigned("mod", &SamplingConfig::mod, 1, "modulus"),
//         }};
//         return form;
//     }
#pragma once

#include <boost/program_options.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "data/CommandLine.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "dll/DebugLog.h"

namespace tavorin::text {

namespace po = boost::program_options;

// Inclusive bounds of a value read from text.
template <class T>
struct Range {
    T lower;
    T upper;
};

// One key of a text form. Built by the functions below; Owner may be a base
// class of the record whose table holds the field.
template <class Record>
struct Field {
    std::string key;
    std::string help;
    // A new option value (the description takes ownership).
    std::function<const po::value_semantic*()> semantic;
    // Writes this key's items (" --key=value", possibly none or several).
    std::function<void(std::wostream&, const Record&)> write;
    // Takes the parsed value into the record.
    std::function<void(const po::variables_map&, Record&)> read;
    // Takes it when the field is marked Cut(): a number narrower than its
    // parsed type keeps its low bits instead of being refused. Empty for
    // fields that never narrow.
    std::function<void(const po::variables_map&, Record&)> readCut;

    Field() = default;
    Field(std::string key, std::string help, std::function<const po::value_semantic*()> semantic,
          std::function<void(std::wostream&, const Record&)> write,
          std::function<void(const po::variables_map&, Record&)> read)
        : key(std::move(key)), help(std::move(help)), semantic(std::move(semantic)),
          write(std::move(write)), read(std::move(read))
    {
    }

    // A field of a base class serves every class derived from it.
    template <class Owner, class = std::enable_if_t<std::is_base_of_v<Owner, Record> && !std::is_same_v<Owner, Record>>>
    Field(Field<Owner> base) // NOLINT: implicit on purpose
        : key(std::move(base.key)), help(std::move(base.help)), semantic(std::move(base.semantic)),
          write(std::move(base.write)), read(std::move(base.read)), readCut(std::move(base.readCut))
    {
    }

    // Writes the key only when the record meets the condition (keys that
    // exist for some versions of a record only); reading is unchanged.
    Field WrittenWhen(std::function<bool(const Record&)> condition) &&
    {
        write = [inner = std::move(write), condition = std::move(condition)](std::wostream& out,
                                                                          const Record& record) {
            if (condition(record)) {
                inner(out, record);
            }
        };
        return std::move(*this);
    }

    // Marks a number whose value is cut to its member's width on purpose,
    // as the byte form cuts it. Unmarked, a number without bounds that does
    // not fit its member is refused with the member's own range.
    Field Cut() &&
    {
        if (readCut) {
            read = std::move(readCut);
            readCut = nullptr;
        }
        return std::move(*this);
    }
};

// Writes " --key=" and leaves the stream for the value.
inline std::wostream& Item(std::wostream& out, const std::string& key)
{
    out << L" --";
    for (const char c : key) {
        out << static_cast<wchar_t>(c);
    }
    return out << L'=';
}

namespace detail {

template <class T>
void writeInteger(std::wostream& out, T value)
{
    if constexpr (std::is_enum_v<T>) {
        writeInteger(out, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_signed_v<T>) {
        out << static_cast<long long>(value);
    } else {
        out << static_cast<unsigned long long>(value);
    }
}

template <class T>
T& deref(T& value)
{
    return value;
}
template <class T>
T& deref(const std::shared_ptr<T>& value)
{
    return *value;
}
template <class T>
bool present(const T&)
{
    return true;
}
template <class T>
bool present(const std::shared_ptr<T>& value)
{
    return value != nullptr;
}
template <class T>
struct NestedType {
    using type = T;
    static T make(const std::wstring& text) { return T(text); }
};
template <class T>
struct NestedType<std::shared_ptr<T>> {
    using type = T;
    static std::shared_ptr<T> make(const std::wstring& text) { return std::make_shared<T>(text); }
};

// A nested text form travels in double quotes, which the splitter keeps
// whole for the nested class's own parser.
template <class T>
void writeNested(std::wostream& out, const std::string& key, const T& value)
{
    if (present(value)) {
        Item(out, key) << L'"' << deref(value).ToString() << L'"';
    }
}

}  // namespace detail

// A boolean written as "true" or "false".
template <class Owner>
Field<Owner> Flag(const std::string& key, bool Owner::*member, bool byDefault, const std::string& help)
{
    return {key, help, [byDefault] { return po::value<bool>()->default_value(byDefault); },
            [key, member](std::wostream& out, const Owner& record) {
                Item(out, key) << utils::boolToString(record.*member);
            },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = values[key].as<bool>();
            }};
}

namespace detail {

// Whether a Member cannot hold every Value, so that storing one may cut it.
// Enumerations and flags are not numbers kept in a width.
template <class Value, class Member>
constexpr bool narrows()
{
    if constexpr (std::is_integral_v<Value> && std::is_integral_v<Member> && !std::is_same_v<Member, bool>) {
        using ValueLimits = std::numeric_limits<Value>;
        using MemberLimits = std::numeric_limits<Member>;
        return static_cast<long long>(MemberLimits::min()) > static_cast<long long>(ValueLimits::min()) ||
               static_cast<unsigned long long>(MemberLimits::max()) <
                   static_cast<unsigned long long>(ValueLimits::max());
    } else {
        return false;
    }
}

// Reads a number as Value into a member of any width, checked against the
// bounds when given; without bounds, a value the member cannot hold is
// refused with the member's own range unless cutting is allowed.
template <class Value, class Owner, class Member>
std::function<void(const po::variables_map&, Owner&)> numberReader(const std::string& key, Member Owner::*member,
                                                                    std::optional<Range<Value>> bounds,
                                                                    bool allowCut)
{
    return [key, member, bounds, allowCut](const po::variables_map& values, Owner& record) {
        Value value = values[key].as<Value>();
        if (bounds) {
            value = utils::checkBounds<Value>(value, bounds->lower, bounds->upper);
        } else if constexpr (narrows<Value, Member>()) {
            if (!allowCut) {
                // Every Value fits a long long; a wider member's upper end is
                // held at its largest.
                constexpr auto kLongLongMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
                utils::checkBounds<long long>(
                    static_cast<long long>(value), static_cast<long long>(std::numeric_limits<Member>::min()),
                    static_cast<long long>(
                        std::min(static_cast<unsigned long long>(std::numeric_limits<Member>::max()), kLongLongMax)));
            }
        }
        record.*member = static_cast<Member>(value);
    };
}

// A number read as Value and kept in a member of any width.
template <class Value, class Owner, class Member>
Field<Owner> number(const std::string& key, Member Owner::*member, Value byDefault,
                    std::optional<Range<Value>> bounds, const std::string& help)
{
    Field<Owner> field{key, help, [byDefault] { return po::value<Value>()->default_value(byDefault); },
                       [key, member](std::wostream& out, const Owner& record) {
                           if constexpr (std::is_floating_point_v<Member>) {
                               Item(out, key) << record.*member;
                           } else {
                               writeInteger(Item(out, key), record.*member);
                           }
                       },
                       numberReader<Value>(key, member, bounds, false)};
    if (!bounds && narrows<Value, Member>()) {
        field.readCut = numberReader<Value>(key, member, bounds, true);
    }
    return field;
}

}  // namespace detail

// An unsigned number, kept in a member of any width.
template <class Owner, class Member>
Field<Owner> Unsigned(const std::string& key, Member Owner::*member, unsigned byDefault, const std::string& help)
{
    return detail::number<unsigned>(key, member, byDefault, std::nullopt, help);
}

// An unsigned number that must lie within bounds.
template <class Owner, class Member>
Field<Owner> Unsigned(const std::string& key, Member Owner::*member, unsigned byDefault, Range<unsigned> bounds,
                      const std::string& help)
{
    return detail::number<unsigned>(key, member, byDefault, bounds, help);
}

// A signed number, kept in a member of any width.
template <class Owner, class Member>
Field<Owner> Signed(const std::string& key, Member Owner::*member, int byDefault, const std::string& help)
{
    return detail::number<int>(key, member, byDefault, std::nullopt, help);
}

// A signed number that must lie within bounds.
template <class Owner, class Member>
Field<Owner> Signed(const std::string& key, Member Owner::*member, int byDefault, Range<int> bounds,
                    const std::string& help)
{
    return detail::number<int>(key, member, byDefault, bounds, help);
}

// A single-precision number, written with six significant digits.
template <class Owner>
Field<Owner> Float(const std::string& key, float Owner::*member, float byDefault, const std::string& help)
{
    return detail::number<float>(key, member, byDefault, std::nullopt, help);
}

// A single-precision number that must lie within bounds.
template <class Owner>
Field<Owner> Float(const std::string& key, float Owner::*member, float byDefault, Range<float> bounds,
                   const std::string& help)
{
    return detail::number<float>(key, member, byDefault, bounds, help);
}

// A double-precision number, written with six significant digits.
template <class Owner>
Field<Owner> Double(const std::string& key, double Owner::*member, double byDefault, const std::string& help)
{
    return detail::number<double>(key, member, byDefault, std::nullopt, help);
}

// A text, quoted with escapeVmString; an empty text reads back as the default.
template <class Owner>
Field<Owner> Text(const std::string& key, std::wstring Owner::*member, const std::wstring& byDefault,
                  const std::string& help)
{
    return {key, help, [byDefault] { return po::value<std::string>()->default_value(utils::wstr2str(byDefault)); },
            [key, member](std::wostream& out, const Owner& record) {
                Item(out, key) << utils::escapeVmString(record.*member);
            },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = utils::str2wstr(values[key].as<std::string>());
            }};
}

// A byte array in the hexadecimal form of toHex, quoted like a text.
template <class Owner>
Field<Owner> Bytes(const std::string& key, std::vector<unsigned char> Owner::*member, const std::string& help)
{
    return {key, help, [] { return po::value<std::string>()->default_value(""); },
            [key, member](std::wostream& out, const Owner& record) {
                Item(out, key) << utils::escapeVmString(utils::toHex(record.*member, 0, 0));
            },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = utils::fromHex(utils::str2wstr(values[key].as<std::string>()));
            }};
}

// A nested record (a value or a shared pointer to one) in its own text form;
// absent from the text, the member keeps what it holds.
template <class Owner, class Member>
Field<Owner> Nested(const std::string& key, Member Owner::*member, const std::string& help)
{
    return {key, help, [] { return po::value<std::string>(); },
            [key, member](std::wostream& out, const Owner& record) {
                detail::writeNested(out, key, record.*member);
            },
            [key, member](const po::variables_map& values, Owner& record) {
                if (values.count(key) != 0) {
                    record.*member = detail::NestedType<Member>::make(utils::str2wstr(values[key].as<std::string>()));
                }
            }};
}

// A list of nested records: the key repeated once per element, in order.
template <class Owner, class Element>
Field<Owner> NestedList(const std::string& key, std::vector<Element> Owner::*member, const std::string& help)
{
    return {key, help, [] { return po::value<std::vector<std::string>>()->composing(); },
            [key, member](std::wostream& out, const Owner& record) {
                for (const auto& element : record.*member) {
                    detail::writeNested(out, key, element);
                }
            },
            [key, member](const po::variables_map& values, Owner& record) {
                auto& list = record.*member;
                list.clear();
                if (values.count(key) != 0) {
                    for (const auto& text : values[key].as<std::vector<std::string>>()) {
                        list.push_back(detail::NestedType<Element>::make(utils::str2wstr(text)));
                    }
                }
            }};
}

// A key whose value the record writes and takes itself.
template <class Owner, class Value>
Field<Owner> Custom(const std::string& key, const Value& byDefault, const std::string& help,
                    std::function<void(std::wostream&, const Owner&)> writeValue,
                    std::function<void(Owner&, const Value&)> readValue)
{
    return {key, help, [byDefault] { return po::value<Value>()->default_value(byDefault); },
            [key, writeValue](std::wostream& out, const Owner& record) { writeValue(Item(out, key), record); },
            [key, readValue](const po::variables_map& values, Owner& record) {
                readValue(record, values[key].as<Value>());
            }};
}

// No key of its own: writes the items of a base part at this place of the
// text form (the base part reads its keys through its own constructor).
template <class Owner>
Field<Owner> BaseItems(std::function<std::wstring(const Owner&)> items)
{
    return {"", "", nullptr,
            [items = std::move(items)](std::wostream& out, const Owner& record) { out << items(record); },
            [](const po::variables_map&, Owner&) {}};
}

// The caption every option description carries.
po::options_description Describe(const std::string& className);
// A description that holds a base class's options as a group and nothing
// of its own.
po::options_description Describe(const std::string& className, const po::options_description& base);
// The same options under another caption, for classes whose caption is not
// "<className> allowed options".
po::options_description Recaption(const std::string& caption, const po::options_description& description);

// Splits and parses a text form. A failure is logged as
// "<className> exception: <reason>" at errorLevel from source and thrown as
// a runtime_error with that message.
po::variables_map Parse(const po::options_description& description, const std::wstring& text,
                        const std::string& className, const debug::Source& source, int errorLevel);

// The text form of one class: its name, the base class's options it
// includes, and its own fields in order. The table's order is the written
// order; a class may read its values, or list its options, in another.
template <class Record>
class Form {
public:
    using BaseDescription = po::options_description (*)();

    Form(std::string className, std::vector<Field<Record>> fields, BaseDescription base = nullptr,
         int errorLevel = -1)
        : className_(std::move(className)), fields_(std::move(fields)), base_(base), errorLevel_(errorLevel),
          readingOrder_(tableOrder()), helpOrder_(readingOrder_), description_(Describe())
    {
    }

    // Takes the values in the order of these keys (which bound error a text
    // with several bad values reports). Every key of the table, once.
    Form ReadingOrder(const std::vector<std::string>& keys) &&
    {
        readingOrder_ = orderOf(keys, "reading");
        return std::move(*this);
    }

    // Lists the options in the order of these keys. Every key of the table,
    // once.
    Form HelpOrder(const std::vector<std::string>& keys) &&
    {
        helpOrder_ = orderOf(keys, "help");
        description_.emplace(Describe());
        return std::move(*this);
    }

    // Reads the values and lists the options in the same order of keys.
    Form ReadingAndHelpOrder(const std::vector<std::string>& keys) &&
    {
        return std::move(*this).ReadingOrder(keys).HelpOrder(keys);
    }

    // The class's option description: the base's options as a group, then
    // its own fields.
    po::options_description Describe() const
    {
        po::options_description description = text::Describe(className_);
        if (base_ != nullptr) {
            description.add(base_());
        }
        auto add = description.add_options();
        for (const std::size_t index : helpOrder_) {
            const auto& field = fields_[index];
            add(field.key.c_str(), field.semantic(), field.help.c_str());
        }
        return description;
    }

    // Reads the class's own fields from a text form; values outside their
    // bounds throw the bound check's error unchanged.
    void Read(const std::wstring& text, Record& record, const debug::Source& source) const
    {
        const po::variables_map values = Parse(*description_, text, className_, source, errorLevel_);
        for (const std::size_t index : readingOrder_) {
            fields_[index].read(values, record);
        }
    }

    // The items of the class's own fields, without a class word.
    std::wstring Items(const Record& record) const
    {
        std::wostringstream out;
        WriteItems(out, record);
        return out.str();
    }

    void WriteItems(std::wostream& out, const Record& record) const
    {
        for (const auto& field : fields_) {
            field.write(out, record);
        }
    }

    // The class word followed by the items of the class's own fields.
    std::wstring Write(const std::wstring& classWord, const Record& record) const
    {
        std::wostringstream out;
        out << classWord;
        WriteItems(out, record);
        return out.str();
    }

    // The class name, the items of base parts that stand before the class's
    // own (as the class writes them), then the class's own items.
    std::wstring Write(const Record& record, const std::wstring& leadingItems = {}) const
    {
        return Write(ClassWord() + leadingItems, record);
    }

    const std::string& ClassName() const { return className_; }
    std::wstring ClassWord() const { return std::wstring(className_.begin(), className_.end()); }

private:
    // Fields with a key of their own, in table order.
    std::vector<std::size_t> tableOrder() const
    {
        std::vector<std::size_t> order;
        for (std::size_t index = 0; index < fields_.size(); ++index) {
            if (fields_[index].semantic) {
                order.push_back(index);
            }
        }
        return order;
    }

    std::vector<std::size_t> orderOf(const std::vector<std::string>& keys, const char* what) const
    {
        std::vector<std::size_t> order;
        for (const auto& key : keys) {
            std::size_t index = 0;
            while (index < fields_.size() && !(fields_[index].semantic && fields_[index].key == key)) {
                ++index;
            }
            if (index == fields_.size() || std::find(order.begin(), order.end(), index) != order.end()) {
                throw std::logic_error(className_ + " " + what + " order: unknown or repeated key " + key);
            }
            order.push_back(index);
        }
        if (order.size() != tableOrder().size()) {
            throw std::logic_error(className_ + " " + what + " order leaves out keys");
        }
        return order;
    }

    std::string className_;
    std::vector<Field<Record>> fields_;
    BaseDescription base_;
    int errorLevel_;
    std::vector<std::size_t> readingOrder_;
    std::vector<std::size_t> helpOrder_;
    // Built once; the description cannot be assigned, only made anew.
    std::optional<po::options_description> description_;
};

}  // namespace tavorin::text
