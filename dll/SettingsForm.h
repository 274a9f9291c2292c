// The text form of settings records, built on the declarative tables of
// data/TextForm.h. What settings records add to it:
//  - the caption "Allowed <ClassName> options";
//  - a parse error logged at the class's own level (connection and
//    orientation records -1, the others 0);
//  - nested records always read through the nested class's text constructor
//    (an absent key gives the empty text, so the nested defaults), with the
//    help text "Add <key> description, surround its options with "quotes"";
//  - integers normalised by a clamp while reading instead of bound checks;
//  - booleans written as 1 or 0.
// The table order is the text order, which may differ from the order of the
// class's members.
//
// Like data/TextForm.h, only a class's own source includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/TextForm.h"

namespace tavorin::settings {

namespace po = boost::program_options;

// Diagnostic levels of a parse error.
constexpr int kConnectionErrorLevel = -1;  // connection and orientation records
constexpr int kServiceErrorLevel = 0;      // calibration, socket and stream-filter records
constexpr int kLogErrorLevel = 0;          // log writer, log reader and column records

template <class Record>
class Form {
public:
    Form(std::string className, std::vector<text::Field<Record>> fields, int errorLevel)
        : className_(className), classWord_(utils::str2wstr(className)),
          form_(std::move(className), std::move(fields), nullptr, errorLevel)
    {
    }

    // A table with its own reading or help order.
    explicit Form(text::Form<Record> form)
        : className_(form.ClassName()), classWord_(form.ClassWord()), form_(std::move(form))
    {
    }

    // Reads every field in the table's reading order. A parse error is logged at the
    // class's level and thrown as "<ClassName> exception: <reason>"; errors
    // of nested records pass through unchanged.
    void Read(const std::wstring& text, Record& record, const debug::Source& source) const
    {
        form_.Read(text, record, source);
    }

    std::wstring Write(const Record& record) const { return form_.Write(classWord_, record); }

    po::options_description Describe() const
    {
        return text::Recaption("Allowed " + className_ + " options", form_.Describe());
    }

private:
    std::string className_;
    std::wstring classWord_;
    text::Form<Record> form_;
};

// A nested settings record in double quotes; absent or empty, the nested
// record takes its defaults.
template <class Owner, class Member>
text::Field<Owner> Nested(const std::string& key, Member Owner::*member, const std::string& help)
{
    return {key, help,
            [] { return po::value<std::string>()->default_value(""); },
            [key, member](std::wostream& out, const Owner& record) {
                text::Item(out, key) << L'"' << (record.*member).ToString() << L'"';
            },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = Member(utils::str2wstr(values[key].as<std::string>()));
            }};
}

template <class Owner, class Member>
text::Field<Owner> Nested(const std::string& key, Member Owner::*member)
{
    return Nested(key, member, "Add " + key + " description, surround its options with \"quotes\"");
}

namespace detail {

template <class T>
auto decimal(T value)
{
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else {
        return value;
    }
}

}  // namespace detail

// An integer read as Value (unsigned or int) and normalised by clamp; the
// member may be an enumeration. Written as the member's decimal value.
template <class Value, class Owner, class Member>
text::Field<Owner> Clamped(const std::string& key, Member Owner::*member, Value byDefault, const std::string& help,
                           Member (*clamp)(Value))
{
    return {key, help, [byDefault] { return po::value<Value>()->default_value(byDefault); },
            [key, member](std::wostream& out, const Owner& record) {
                text::Item(out, key) << detail::decimal(record.*member);
            },
            [key, member, clamp](const po::variables_map& values, Owner& record) {
                record.*member = clamp(values[key].as<Value>());
            }};
}

// 64-bit numbers (sizes, durations, time stamps, counts), taken unchanged.
template <class Owner>
text::Field<Owner> Signed64(const std::string& key, std::int64_t Owner::*member, std::int64_t byDefault,
                            const std::string& help)
{
    return text::detail::number<std::int64_t>(key, member, byDefault, std::nullopt, help);
}

template <class Owner>
text::Field<Owner> Unsigned64(const std::string& key, std::uint64_t Owner::*member, std::uint64_t byDefault,
                              const std::string& help)
{
    return text::detail::number<std::uint64_t>(key, member, byDefault, std::nullopt, help);
}

// A boolean written as 1 or 0; reads every spelling the parser accepts.
template <class Owner>
text::Field<Owner> NumericFlag(const std::string& key, bool Owner::*member, bool byDefault, const std::string& help)
{
    return {key, help, [byDefault] { return po::value<bool>()->default_value(byDefault); },
            [key, member](std::wostream& out, const Owner& record) { text::Item(out, key) << (record.*member ? 1 : 0); },
            [key, member](const po::variables_map& values, Owner& record) {
                record.*member = values[key].as<bool>();
            }};
}

}  // namespace tavorin::settings
