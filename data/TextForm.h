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
//
// Hundreds of records use these tables, so the work lives in TextForm.cpp:
// a field of a common kind is data (its kind, the member's place and type,
// default and bounds), and the templates here only capture that data. Fields
// of a kind of their own carry their routines as closures.
#pragma once

#include <boost/program_options.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/CommandLine.h"
#include "data/Encoding.h"
#include "data/Strings.h"
#include "data/TextFormFwd.h"
#include "dll/DebugLog.h"

namespace tavorin::text {

namespace po = boost::program_options;

// Inclusive bounds of a value read from text.
template <class T>
struct Range {
    T lower;
    T upper;
};

// Writes " --key=" and leaves the stream for the value.
std::wostream& Item(std::wostream& out, const std::string& key);

namespace detail {

// Where a member lies: a routine of its owner and member types that finds
// it from the owner's address and the member pointer's own bytes.
struct MemberPlace {
    void* (*at)(void* owner, const unsigned char* pointer) = nullptr;
    alignas(std::ptrdiff_t) unsigned char pointer[sizeof(std::ptrdiff_t)] = {};

    void* In(void* owner) const { return at(owner, pointer); }
};

template <class Owner, class Member>
void* memberAt(void* owner, const unsigned char* pointer)
{
    Member Owner::*member = nullptr;
    std::memcpy(&member, pointer, sizeof member);
    return &(static_cast<Owner*>(owner)->*member);
}

template <class Owner, class Member>
MemberPlace placeOf(Member Owner::*member)
{
    static_assert(sizeof member <= sizeof(MemberPlace::pointer), "a data member pointer larger than its offset");
    MemberPlace place;
    place.at = &memberAt<Owner, Member>;
    std::memcpy(place.pointer, &member, sizeof member);
    return place;
}

// How a scalar member is stored; enumerations as their underlying type.
enum class Scalar : unsigned char { Bool, Signed, Unsigned, Float, Double };
struct ScalarType {
    Scalar kind;
    unsigned char size;
};

template <class T>
constexpr ScalarType scalarOf()
{
    if constexpr (std::is_enum_v<T>) {
        return scalarOf<std::underlying_type_t<T>>();
    } else if constexpr (std::is_same_v<T, bool>) {
        return {Scalar::Bool, 1};
    } else if constexpr (std::is_floating_point_v<T>) {
        static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "a number member of another width");
        return {std::is_same_v<T, float> ? Scalar::Float : Scalar::Double, sizeof(T)};
    } else {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "not a number member");
        return {std::is_signed_v<T> ? Scalar::Signed : Scalar::Unsigned, sizeof(T)};
    }
}

// The type a number is parsed as.
enum class Parsed : unsigned char { Unsigned, Int, Float, Double, Unsigned64, Signed64 };

template <class Value>
constexpr Parsed parsedOf()
{
    if constexpr (std::is_same_v<Value, unsigned>) {
        return Parsed::Unsigned;
    } else if constexpr (std::is_same_v<Value, int>) {
        return Parsed::Int;
    } else if constexpr (std::is_same_v<Value, float>) {
        return Parsed::Float;
    } else if constexpr (std::is_same_v<Value, double>) {
        return Parsed::Double;
    } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
        return Parsed::Unsigned64;
    } else {
        static_assert(std::is_same_v<Value, std::int64_t>, "numbers are parsed as these types only");
        return Parsed::Signed64;
    }
}

// A parsed value: integers as their two's-complement bits, the others as
// a double (which holds every float exactly).
struct NumberValue {
    unsigned long long whole = 0;
    double real = 0;
};

// The member's value; integers as their sign-extended bits.
NumberValue loadScalar(ScalarType type, const void* at);
// Stores a value as a static_cast to the member's type stores it: integers
// keep their low bits, a fraction is converted. The value is a double when
// real, else integer bits, sign-extended when signedWhole.
void storeScalar(ScalarType type, void* at, NumberValue value, bool real, bool signedWhole);

template <class Value>
NumberValue numberValue(Value value)
{
    NumberValue number;
    if constexpr (std::is_floating_point_v<Value>) {
        number.real = value;
    } else {
        number.whole = static_cast<unsigned long long>(value);
    }
    return number;
}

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

enum class FieldKind : unsigned char { Flag, Number, Text, Bytes, Nested, NestedList, Closure };

// Marks a field made from its data by the functions of this header.
struct Built {};

// From a record's address to the part a field was made for.
using Upcast = void* (*)(void*);

template <class Record, class Owner>
void* upcast(void* record)
{
    return static_cast<Owner*>(static_cast<Record*>(record));
}

// One field, whatever record holds it; TextForm.cpp reads and writes it.
struct FieldData {
    std::string key;
    std::string help;
    FieldKind kind = FieldKind::Closure;
    MemberPlace member;
    ScalarType memberType{Scalar::Unsigned, 0};

    // Numbers and flags.
    Parsed parsed = Parsed::Unsigned;
    bool hasDefault = true;
    NumberValue byDefault;
    bool bounded = false;
    NumberValue lower;
    NumberValue upper;
    // An unbounded number whose member is narrower than its parsed type:
    // refused unless cut is set.
    bool narrowing = false;
    bool cut = false;
    // Taken only when the text has the key.
    bool ifGiven = false;
    // Written as 1 or 0 instead of true or false.
    bool numericFlag = false;
    std::wstring textDefault;

    // Nested records: the member's own routines.
    void (*writeNested)(std::wostream&, const std::string& key, const void* member) = nullptr;
    void (*readNested)(void* member, const po::variable_value& value) = nullptr;

    // Routines that replace those of the kind (all of them for a field of
    // its own kind, which has no key without a semantic). They take the
    // record at the level of casts where they were given.
    std::function<const po::value_semantic*()> semantic;
    std::function<void(std::wostream&, const void*)> write;
    std::function<void(const po::variables_map&, void*)> read;
    std::size_t readLevel = 0;
    // Answers the bounds question for a field whose routines are its own.
    std::function<Bounds(const void*, std::string&)> inside;
    std::size_t insideLevel = 0;
    // Nested records: the member's own answer.
    Bounds (*insideNested)(const void* member, std::string& refusal) = nullptr;

    // Record to owner, the outermost last; a condition applies at its level
    // (the number of casts there were when it was given).
    std::vector<Upcast> upcasts;
    std::vector<std::pair<std::function<bool(const void*)>, std::size_t>> conditions;

    FieldData();
    FieldData(std::string key, std::string help, FieldKind kind);
    FieldData(const FieldData&);
    FieldData(FieldData&&) noexcept;
    FieldData& operator=(const FieldData&);
    FieldData& operator=(FieldData&&) noexcept;
    ~FieldData();

    bool HasKey() const;
    // A new option value (the description takes ownership).
    const po::value_semantic* Semantic() const;
    // Writes this key's items (" --key=value", possibly none or several).
    void WriteItems(std::wostream& out, const void* record) const;
    // Takes the parsed value into the record.
    void ReadValue(const po::variables_map& values, void* record) const;
    // Whether the written value would read back inside the field's bounds,
    // found from the member without writing text.
    Bounds Inside(const void* record, std::string& refusal) const;
    // The record seen at the given level of casts.
    void* Reach(void* record, std::size_t level) const;
};

template <class Member>
struct NestedType {
    using type = Member;
    static Member make(const std::wstring& text) { return Member(text); }
    static bool present(const Member&) { return true; }
    static const Member& get(const Member& value) { return value; }
};
template <class T>
struct NestedType<std::shared_ptr<T>> {
    using type = T;
    static std::shared_ptr<T> make(const std::wstring& text) { return std::make_shared<T>(text); }
    static bool present(const std::shared_ptr<T>& value) { return value != nullptr; }
    static const T& get(const std::shared_ptr<T>& value) { return *value; }
};

// A nested text form travels in double quotes, which the splitter keeps
// whole for the nested class's own parser.
void writeQuoted(std::wostream& out, const std::string& key, const std::wstring& text);
std::wstring wideOf(const po::variable_value& value);
std::vector<std::wstring> widesOf(const po::variable_value& value);

template <class Member>
void writeNestedOne(std::wostream& out, const std::string& key, const void* member)
{
    const auto& value = *static_cast<const Member*>(member);
    if (NestedType<Member>::present(value)) {
        writeQuoted(out, key, NestedType<Member>::get(value).ToString());
    }
}

template <class Member>
void readNestedOne(void* member, const po::variable_value& value)
{
    *static_cast<Member*>(member) = NestedType<Member>::make(wideOf(value));
}

template <class Element>
void writeNestedList(std::wostream& out, const std::string& key, const void* member)
{
    for (const auto& element : *static_cast<const std::vector<Element>*>(member)) {
        writeNestedOne<Element>(out, key, &element);
    }
}

template <class T, class = void>
struct HasTextBounds : std::false_type {};
template <class T>
struct HasTextBounds<T, std::void_t<decltype(std::declval<const T&>().TextBounds(std::declval<std::string&>()))>>
    : std::true_type {};

template <class Member>
Bounds insideNestedOne(const void* member, std::string& refusal)
{
    const auto& value = *static_cast<const Member*>(member);
    if (!NestedType<Member>::present(value)) {
        return Bounds::Inside;
    }
    if constexpr (HasTextBounds<typename NestedType<Member>::type>::value) {
        return NestedType<Member>::get(value).TextBounds(refusal);
    } else {
        return Bounds::Unknown;
    }
}

template <class Element>
Bounds insideNestedList(const void* member, std::string& refusal)
{
    BoundsCheck check(refusal);
    for (const auto& element : *static_cast<const std::vector<Element>*>(member)) {
        if (!check.Add(insideNestedOne<Element>(&element, refusal))) {
            break;
        }
    }
    return check.Result();
}

template <class Element>
void readNestedList(void* member, const po::variable_value& value)
{
    auto& list = *static_cast<std::vector<Element>*>(member);
    list.clear();
    if (!value.empty()) {
        for (const auto& text : widesOf(value)) {
            list.push_back(NestedType<Element>::make(text));
        }
    }
}

}  // namespace detail

// One key of a text form. Built by the functions below; Owner may be a base
// class of the record whose table holds the field.
template <class Record>
struct Field : detail::FieldData {
    Field() = default;
    Field(detail::FieldData data, detail::Built) : detail::FieldData(std::move(data)) {}

    // A field of its own routines.
    Field(std::string key, std::string help, std::function<const po::value_semantic*()> semantic,
          std::function<void(std::wostream&, const Record&)> write,
          std::function<void(const po::variables_map&, Record&)> read)
        : detail::FieldData(std::move(key), std::move(help), detail::FieldKind::Closure)
    {
        this->semantic = std::move(semantic);
        if (write) {
            this->write = [write = std::move(write)](std::wostream& out, const void* record) {
                write(out, *static_cast<const Record*>(record));
            };
        }
        ReadWith(std::move(read));
    }

    // A field of a base class serves every class derived from it.
    template <class Owner, class = std::enable_if_t<std::is_base_of_v<Owner, Record> && !std::is_same_v<Owner, Record>>>
    Field(Field<Owner> base)  // NOLINT: implicit on purpose
        : detail::FieldData(std::move(base))
    {
        upcasts.push_back(&detail::upcast<Record, Owner>);
    }

    // Writes the key only when the record meets the condition (keys that
    // exist for some versions of a record only); reading is unchanged.
    Field WrittenWhen(std::function<bool(const Record&)> condition) &&
    {
        conditions.emplace_back(
            [condition = std::move(condition)](const void* record) {
                return condition(*static_cast<const Record*>(record));
            },
            upcasts.size());
        return std::move(*this);
    }

    // Marks a number whose value is cut to its member's width on purpose,
    // as the byte form cuts it. Unmarked, a number without bounds that does
    // not fit its member is refused with the member's own range.
    Field Cut() &&
    {
        cut = true;
        return std::move(*this);
    }

    // Answers the bounds question with this routine: a field whose reading
    // or writing is its own is otherwise answered by its text only.
    Field CheckedBy(std::function<Bounds(const Record&, std::string&)> check) &&
    {
        insideLevel = upcasts.size();
        inside = [check = std::move(check)](const void* record, std::string& refusal) {
            return check(*static_cast<const Record*>(record), refusal);
        };
        return std::move(*this);
    }

    // Takes the value with this routine instead.
    void ReadWith(std::function<void(const po::variables_map&, Record&)> reader)
    {
        read = nullptr;
        readLevel = upcasts.size();
        if (reader) {
            read = [reader = std::move(reader)](const po::variables_map& values, void* record) {
                reader(values, *static_cast<Record*>(record));
            };
        }
    }

    void Write(std::wostream& out, const Record& record) const { WriteItems(out, &record); }
    void Read(const po::variables_map& values, Record& record) const { ReadValue(values, &record); }
};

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

template <class Owner, class Member>
FieldData dataField(const std::string& key, const std::string& help, FieldKind kind, Member Owner::*member)
{
    FieldData field(key, help, kind);
    field.member = placeOf(member);
    return field;
}

// A number read as Value and kept in a member of any width.
template <class Value, class Owner, class Member>
Field<Owner> number(const std::string& key, Member Owner::*member, Value byDefault,
                    std::optional<Range<Value>> bounds, const std::string& help)
{
    static_assert(!std::is_floating_point_v<Value> || std::is_floating_point_v<Member>,
                  "a fraction is kept in a fractional member");
    FieldData field = dataField(key, help, FieldKind::Number, member);
    field.memberType = scalarOf<Member>();
    field.parsed = parsedOf<Value>();
    field.byDefault = numberValue(byDefault);
    if (bounds) {
        field.bounded = true;
        field.lower = numberValue(bounds->lower);
        field.upper = numberValue(bounds->upper);
    }
    field.narrowing = !bounds && narrows<Value, Member>();
    return {std::move(field), Built{}};
}

}  // namespace detail

// A boolean written as "true" or "false".
template <class Owner>
Field<Owner> Flag(const std::string& key, bool Owner::*member, bool byDefault, const std::string& help)
{
    detail::FieldData field = detail::dataField(key, help, detail::FieldKind::Flag, member);
    field.byDefault.whole = byDefault ? 1 : 0;
    return {std::move(field), detail::Built{}};
}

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

// A double-precision number that must lie within bounds.
template <class Owner>
Field<Owner> Double(const std::string& key, double Owner::*member, double byDefault, Range<double> bounds,
                    const std::string& help)
{
    return detail::number<double>(key, member, byDefault, bounds, help);
}

// A text, quoted with escapeVmString; an empty text reads back as the default.
template <class Owner>
Field<Owner> Text(const std::string& key, std::wstring Owner::*member, const std::wstring& byDefault,
                  const std::string& help)
{
    detail::FieldData field = detail::dataField(key, help, detail::FieldKind::Text, member);
    field.textDefault = byDefault;
    return {std::move(field), detail::Built{}};
}

// A byte array in the hexadecimal form of toHex, quoted like a text.
template <class Owner>
Field<Owner> Bytes(const std::string& key, std::vector<unsigned char> Owner::*member, const std::string& help)
{
    return {detail::dataField(key, help, detail::FieldKind::Bytes, member), detail::Built{}};
}

// A nested record (a value or a shared pointer to one) in its own text form;
// absent from the text, the member keeps what it holds.
template <class Owner, class Member>
Field<Owner> Nested(const std::string& key, Member Owner::*member, const std::string& help)
{
    detail::FieldData field = detail::dataField(key, help, detail::FieldKind::Nested, member);
    field.writeNested = &detail::writeNestedOne<Member>;
    field.readNested = &detail::readNestedOne<Member>;
    field.insideNested = &detail::insideNestedOne<Member>;
    return {std::move(field), detail::Built{}};
}

// A list of nested records: the key repeated once per element, in order.
template <class Owner, class Element>
Field<Owner> NestedList(const std::string& key, std::vector<Element> Owner::*member, const std::string& help)
{
    detail::FieldData field = detail::dataField(key, help, detail::FieldKind::NestedList, member);
    field.writeNested = &detail::writeNestedList<Element>;
    field.readNested = &detail::readNestedList<Element>;
    field.insideNested = &detail::insideNestedList<Element>;
    return {std::move(field), detail::Built{}};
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
// The base part answers for its keys' bounds itself, as it reads them.
template <class Owner>
Field<Owner> BaseItems(std::function<std::wstring(const Owner&)> items)
{
    return Field<Owner>{"", "", nullptr,
                        [items = std::move(items)](std::wostream& out, const Owner& record) { out << items(record); },
                        nullptr}
        .CheckedBy([](const Owner&, std::string&) { return Bounds::Inside; });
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

namespace detail {

// The text form of one class, whatever the class (see Form below).
class FormData {
public:
    using BaseDescription = po::options_description (*)();

    FormData(std::string className, std::vector<FieldData> fields, BaseDescription base, int errorLevel);
    FormData(const FormData&);
    FormData(FormData&&) noexcept;
    ~FormData();

    void SetReadingOrder(const std::vector<std::string>& keys);
    void SetHelpOrder(const std::vector<std::string>& keys);
    po::options_description Describe() const;
    void Read(const std::wstring& text, void* record, const debug::Source& source) const;
    void WriteItems(std::wostream& out, const void* record) const;
    std::wstring Items(const void* record) const;
    std::wstring Write(const std::wstring& classWord, const void* record) const;
    Bounds Inside(const void* record, std::string& refusal) const;
    const std::string& ClassName() const { return className_; }
    std::wstring ClassWord() const;

private:
    std::vector<std::size_t> tableOrder() const;
    std::vector<std::size_t> orderOf(const std::vector<std::string>& keys, const char* what) const;

    std::string className_;
    std::vector<FieldData> fields_;
    BaseDescription base_;
    int errorLevel_;
    std::vector<std::size_t> readingOrder_;
    std::vector<std::size_t> helpOrder_;
    // Built once; the description cannot be assigned, only made anew.
    std::optional<po::options_description> description_;
};

template <class Record>
std::vector<FieldData> fieldData(std::initializer_list<Field<Record>> fields)
{
    std::vector<FieldData> data;
    data.reserve(fields.size());
    for (const auto& field : fields) {
        data.push_back(field);
    }
    return data;
}

template <class Record>
std::vector<FieldData> fieldData(std::vector<Field<Record>> fields)
{
    std::vector<FieldData> data;
    data.reserve(fields.size());
    for (auto& field : fields) {
        data.push_back(std::move(field));
    }
    return data;
}

}  // namespace detail

// The text form of one class: its name, the base class's options it
// includes, and its own fields in order. The table's order is the written
// order; a class may read its values, or list its options, in another.
template <class Record>
class Form {
public:
    using BaseDescription = detail::FormData::BaseDescription;

    Form(std::string className, std::initializer_list<Field<Record>> fields, BaseDescription base = nullptr,
         int errorLevel = -1)
        : data_(std::move(className), detail::fieldData<Record>(fields), base, errorLevel)
    {
    }
    Form(std::string className, std::vector<Field<Record>> fields, BaseDescription base = nullptr,
         int errorLevel = -1)
        : data_(std::move(className), detail::fieldData<Record>(std::move(fields)), base, errorLevel)
    {
    }

    // Takes the values in the order of these keys (which bound error a text
    // with several bad values reports). Every key of the table, once.
    Form ReadingOrder(const std::vector<std::string>& keys) &&
    {
        data_.SetReadingOrder(keys);
        return std::move(*this);
    }

    // Lists the options in the order of these keys. Every key of the table,
    // once.
    Form HelpOrder(const std::vector<std::string>& keys) &&
    {
        data_.SetHelpOrder(keys);
        return std::move(*this);
    }

    // Reads the values and lists the options in the same order of keys.
    Form ReadingAndHelpOrder(const std::vector<std::string>& keys) &&
    {
        data_.SetReadingOrder(keys);
        data_.SetHelpOrder(keys);
        return std::move(*this);
    }

    // The class's option description: the base's options as a group, then
    // its own fields.
    po::options_description Describe() const { return data_.Describe(); }

    // Reads the class's own fields from a text form; values outside their
    // bounds throw the bound check's error unchanged.
    void Read(const std::wstring& text, Record& record, const debug::Source& source) const
    {
        data_.Read(text, &record, source);
    }

    // Whether the class's own fields would read back from the text form
    // inside their bounds, answered from the fields (no text is written);
    // when outside, `refusal` names the field and its bounds.
    Bounds Inside(const Record& record, std::string& refusal) const { return data_.Inside(&record, refusal); }

    // The items of the class's own fields, without a class word.
    std::wstring Items(const Record& record) const { return data_.Items(&record); }

    void WriteItems(std::wostream& out, const Record& record) const { data_.WriteItems(out, &record); }

    // The class word followed by the items of the class's own fields.
    std::wstring Write(const std::wstring& classWord, const Record& record) const
    {
        return data_.Write(classWord, &record);
    }

    // The class name, the items of base parts that stand before the class's
    // own (as the class writes them), then the class's own items.
    std::wstring Write(const Record& record, const std::wstring& leadingItems = {}) const
    {
        return data_.Write(ClassWord() + leadingItems, &record);
    }

    const std::string& ClassName() const { return data_.ClassName(); }
    std::wstring ClassWord() const { return data_.ClassWord(); }

private:
    detail::FormData data_;
};

}  // namespace tavorin::text
