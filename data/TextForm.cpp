/*
 * Converts records to option text of the form "Class --key=value" and back, driven by a table of
 * field descriptions. FormData builds an option description from its table, lets
 * Boost.Program_options parse the text against it, and then has each keyed field store its value
 * in the record. Writing walks the same table, and Inside predicts whether the written text would
 * be accepted on reading. Numbers pass between members of different widths as a NumberValue,
 * through loadScalar and storeScalar. Parse errors are logged and thrown as std::runtime_error
 * before any field is stored.
 */
#include "data/TextForm.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace tavorin::text {
namespace {

// The option parser composes its error messages by replacing placeholders
// such as "%value%" until none is left, so a value that itself holds its
// placeholder never ends. Values from a text form may hold anything: no '%'
// of theirs reaches the message.
void neutralisePlaceholders(po::error_with_option_name& error)
{
    // m_substitutions is protected. A derived class may name it through itself, and the resulting
    // member pointer still belongs to the base type, so it can be applied to any such error
    // object.
    struct Access : po::error_with_option_name {
        static auto Substitutions() { return &Access::m_substitutions; }
    };
    // Only the inserted values change, not the message template: a value "%value%" becomes
    // "#value#", while the template's own placeholder is still replaced.
    for (auto& substitution : error.*Access::Substitutions()) {
        std::replace(substitution.second.begin(), substitution.second.end(), '%', '#');
    }
}

// The log line and the exception carry the same text. The type of the original error is lost:
// callers see a std::runtime_error.
[[noreturn]] void fail(const char* reason, const std::string& className, const debug::Source& source, int errorLevel)
{
    const std::string message = className + " exception: " + reason;
    TAVORIN_LOG_FROM(errorLevel, source, utils::str2wstr(message));
    throw std::runtime_error(message);
}

// The parser's default line length, half of it for the help column.
po::options_description captioned(const std::string& caption)
{
    const unsigned kLineLength = po::options_description::m_default_line_length;
    return po::options_description(caption, kLineLength, kLineLength / 2);
}

using detail::FieldKind;
using detail::loadScalar;
using detail::storeScalar;
using detail::NumberValue;
using detail::Parsed;
using detail::Scalar;
using detail::ScalarType;

bool isReal(Parsed parsed) { return parsed == Parsed::Float || parsed == Parsed::Double; }
bool isSigned(Parsed parsed) { return parsed == Parsed::Int || parsed == Parsed::Signed64; }

// Only the unsigned form can go without a default. Its key is then absent from the parsed values
// when not given, which ReadValue has to allow for through ifGiven.
const po::value_semantic* numberSemantic(const detail::FieldData& field)
{
    const NumberValue& d = field.byDefault;
    switch (field.parsed) {
    case Parsed::Unsigned:
        return field.hasDefault ? po::value<unsigned>()->default_value(static_cast<unsigned>(d.whole))
                                : po::value<unsigned>();
    case Parsed::Int:
        // whole is unsigned but carries signed numbers in two's complement. Going through long
        // long brings -5 back from 2^64 - 5.
        return po::value<int>()->default_value(static_cast<int>(static_cast<long long>(d.whole)));
    case Parsed::Float:
        return po::value<float>()->default_value(static_cast<float>(d.real));
    case Parsed::Double:
        return po::value<double>()->default_value(d.real);
    case Parsed::Unsigned64:
        return po::value<std::uint64_t>()->default_value(static_cast<std::uint64_t>(d.whole));
    case Parsed::Signed64:
        return po::value<std::int64_t>()->default_value(static_cast<std::int64_t>(d.whole));
    }
    return nullptr;
}

// The parsed value, checked against the field's bounds when it has them.
NumberValue parsedNumber(const detail::FieldData& field, const po::variable_value& parsed)
{
    NumberValue value;
    switch (field.parsed) {
    case Parsed::Unsigned: {
        auto number = parsed.as<unsigned>();
        // Bounds are compared in the parsed type, so both ends are cast to it first. checkBounds
        // throws for a number outside them.
        if (field.bounded) {
            number = utils::checkBounds<unsigned>(number, static_cast<unsigned>(field.lower.whole),
                                                  static_cast<unsigned>(field.upper.whole));
        }
        value.whole = number;
        break;
    }
    case Parsed::Int: {
        auto number = parsed.as<int>();
        if (field.bounded) {
            number = utils::checkBounds<int>(number, static_cast<int>(static_cast<long long>(field.lower.whole)),
                                             static_cast<int>(static_cast<long long>(field.upper.whole)));
        }
        // Widening through long long extends the sign, so -1 sets all 64 bits and storeScalar can
        // cut it to any member width without changing its value.
        value.whole = static_cast<unsigned long long>(static_cast<long long>(number));
        break;
    }
    case Parsed::Float: {
        auto number = parsed.as<float>();
        if (field.bounded) {
            number = utils::checkBounds<float>(number, static_cast<float>(field.lower.real),
                                               static_cast<float>(field.upper.real));
        }
        value.real = number;
        break;
    }
    case Parsed::Double: {
        auto number = parsed.as<double>();
        if (field.bounded) {
            number = utils::checkBounds<double>(number, field.lower.real, field.upper.real);
        }
        value.real = number;
        break;
    }
    // Neither 64-bit form looks at the field's bounds. numberInsideBounds leaves them out as well,
    // so writing and reading agree.
    case Parsed::Unsigned64:
        value.whole = parsed.as<std::uint64_t>();
        break;
    case Parsed::Signed64:
        value.whole = static_cast<unsigned long long>(parsed.as<std::int64_t>());
        break;
    }
    return value;
}

// The range of a member's own width. Every parsed integer fits a long
// long; a wider member's upper end is held at its largest.
std::pair<long long, long long> memberWidthRange(const detail::FieldData& field)
{
    const unsigned bits = field.memberType.size * 8u;
    long long lowest = 0;
    unsigned long long highest = 0;
    if (field.memberType.kind == Scalar::Signed) {
        // A signed member of 1 byte gives -128 to 127, an unsigned one of 2 bytes 0 to 65535. 64
        // bits take a branch of their own because the shifts would overflow there.
        lowest = bits >= 64 ? std::numeric_limits<long long>::min() : -(1LL << (bits - 1));
        highest = bits >= 64 ? static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                             : (1ULL << (bits - 1)) - 1;
    } else {
        highest = bits >= 64 ? std::numeric_limits<unsigned long long>::max() : (1ULL << bits) - 1;
    }
    constexpr auto kLongLongMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    return {lowest, static_cast<long long>(std::min(highest, kLongLongMax))};
}

// Without bounds and unless cut on purpose, a value its member cannot hold
// is refused with the member's own range.
void checkWidth(const detail::FieldData& field, NumberValue value)
{
    const auto [lowest, highest] = memberWidthRange(field);
    // Refuses by exception: 300 for a signed 1-byte member is above 127, and -1 for an unsigned
    // member is below 0.
    utils::checkBounds<long long>(static_cast<long long>(value.whole), lowest, highest);
}

// The refusal the reading would give, found by the reading's own check.
template <class T>
void boundsRefusal(const detail::FieldData& field, T value, T lower, T upper, std::string& refusal)
{
    try {
        utils::checkBounds<T>(value, lower, upper);
    } catch (const std::exception& error) {
        refusal = field.key + ": " + error.what();
    }
}

// Both ends belong to the range. A NaN compares false both ways and therefore passes.
template <class T>
bool withinBounds(T value, T lower, T upper)
{
    return !(value < lower || value > upper);
}

// The member's value as its text reads back, checked as the reading checks
// it: the parsed type's range, the field's bounds, the member's width.
// Unknown where the parser itself decides: a fraction read as a whole
// number, a negative number read as an unsigned one (which it may wrap).
Bounds numberInsideBounds(const detail::FieldData& field, const void* at, std::string& refusal)
{
    const NumberValue stored = loadScalar(field.memberType, at);
    const bool realMember = field.memberType.kind == Scalar::Float || field.memberType.kind == Scalar::Double;
    if (isReal(field.parsed)) {
        double value = stored.real;
        // A whole-number member leaves its value in whole, not in real. The sign decides the
        // conversion: without the step through long long, -1 would turn into about 1.8e19.
        if (!realMember) {
            value = field.memberType.kind == Scalar::Signed ? static_cast<double>(static_cast<long long>(stored.whole))
                                                            : static_cast<double>(stored.whole);
        }
        if (field.parsed == Parsed::Float) {
            // Rounded to float before the comparison, because the reading does so too: a double
            // member of 1.00000001 with an upper bound of 1.0 rounds to 1.0 and is inside.
            const auto single = static_cast<float>(value);
            if (field.bounded && !withinBounds(single, static_cast<float>(field.lower.real),
                                         static_cast<float>(field.upper.real))) {
                boundsRefusal(field, single, static_cast<float>(field.lower.real), static_cast<float>(field.upper.real),
                       refusal);
                return Bounds::Outside;
            }
        } else if (field.bounded && !withinBounds(value, field.lower.real, field.upper.real)) {
            boundsRefusal(field, value, field.lower.real, field.upper.real, refusal);
            return Bounds::Outside;
        }
        return Bounds::Inside;
    }
    const bool negative = field.memberType.kind == Scalar::Signed && static_cast<long long>(stored.whole) < 0;
    // For example, -1 in a signed member that is read as unsigned is Unknown, whatever the bounds
    // say. Past this point a negative value implies a signed parsed type, and whole holds the true
    // value of the others.
    if (realMember || (negative && !isSigned(field.parsed))) {
        return Bounds::Unknown;
    }
    // The parsed type's own range: beyond it the text does not parse.
    constexpr auto kLongLongMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // Positive values are compared unsigned, so one above the long long range is not mistaken for
    // a negative. An unsigned member holding 3000000000 does not fit a field parsed as int, whose
    // largest value is 2147483647. The default case is the unsigned 64-bit form, which takes every
    // value left here.
    const bool fits = [&] {
        switch (field.parsed) {
        case Parsed::Unsigned:
            return stored.whole <= std::numeric_limits<unsigned>::max();
        case Parsed::Int:
            return negative ? static_cast<long long>(stored.whole) >= std::numeric_limits<int>::min()
                            : stored.whole <= static_cast<unsigned long long>(std::numeric_limits<int>::max());
        case Parsed::Signed64:
            return negative || stored.whole <= kLongLongMax;
        default:
            return true;
        }
    }();
    if (!fits) {
        refusal = field.key + ": number out of range";
        return Bounds::Outside;
    }
    // The casts below lose nothing, since the value has just been found to fit the parsed type.
    if (field.bounded && field.parsed == Parsed::Unsigned) {
        const auto value = static_cast<unsigned>(stored.whole);
        const auto lower = static_cast<unsigned>(field.lower.whole);
        const auto upper = static_cast<unsigned>(field.upper.whole);
        if (!withinBounds(value, lower, upper)) {
            boundsRefusal(field, value, lower, upper, refusal);
            return Bounds::Outside;
        }
    } else if (field.bounded && field.parsed == Parsed::Int) {
        const auto value = static_cast<int>(static_cast<long long>(stored.whole));
        const auto lower = static_cast<int>(static_cast<long long>(field.lower.whole));
        const auto upper = static_cast<int>(static_cast<long long>(field.upper.whole));
        if (!withinBounds(value, lower, upper)) {
            boundsRefusal(field, value, lower, upper, refusal);
            return Bounds::Outside;
        }
    }
    // The member holds its own value; read back, it fits its width.
    return Bounds::Inside;
}

void writeNumber(std::wostream& out, const detail::FieldData& field, const void* at)
{
    const NumberValue value = loadScalar(field.memberType, at);
    // The member's type decides the form, not the parsed type. Whole numbers print from their
    // widened copy, so a 1-byte member comes out as a number rather than a character.
    switch (field.memberType.kind) {
    case Scalar::Float:
    case Scalar::Double:
        out << value.real;
        break;
    case Scalar::Signed:
        out << static_cast<long long>(value.whole);
        break;
    case Scalar::Bool:
    case Scalar::Unsigned:
        out << value.whole;
        break;
    }
}

}  // namespace

// Key "a" gives " --a=", and the returned stream takes the value. The leading space separates the
// item from whatever was written before it. Characters are widened one by one without decoding,
// which suits ASCII keys.
std::wostream& Item(std::wostream& out, const std::string& key)
{
    out << L" --";
    for (const char c : key) {
        out << static_cast<wchar_t>(c);
    }
    return out << L'=';
}

namespace detail {

NumberValue loadScalar(ScalarType type, const void* at)
{
    NumberValue value;
    // The argument only selects the type; its value is overwritten. Copying the bytes avoids
    // accessing the member through a pointer of a guessed type.
    const auto read = [at](auto stored) {
        std::memcpy(&stored, at, sizeof stored);
        return stored;
    };
    switch (type.kind) {
    case Scalar::Bool:
        value.whole = read(bool{}) ? 1 : 0;
        break;
    case Scalar::Float:
        value.real = read(float{});
        break;
    case Scalar::Double:
        value.real = read(double{});
        break;
    case Scalar::Signed:
        // Each signed width is extended to 64 bits, so an int8 of -2 is held as 2^64 - 2. A size
        // other than 1, 2 or 4 is read as 8 bytes.
        switch (type.size) {
        case 1: value.whole = static_cast<unsigned long long>(read(std::int8_t{})); break;
        case 2: value.whole = static_cast<unsigned long long>(read(std::int16_t{})); break;
        case 4: value.whole = static_cast<unsigned long long>(read(std::int32_t{})); break;
        default: value.whole = static_cast<unsigned long long>(read(std::int64_t{})); break;
        }
        break;
    case Scalar::Unsigned:
        switch (type.size) {
        case 1: value.whole = read(std::uint8_t{}); break;
        case 2: value.whole = read(std::uint16_t{}); break;
        case 4: value.whole = read(std::uint32_t{}); break;
        default: value.whole = read(std::uint64_t{}); break;
        }
        break;
    }
    return value;
}

// real tells which half of value holds the number, and signedWhole how to interpret whole. Both
// come from the parsed type, while type describes the member, so any parsed form can go into any
// member kind.
void storeScalar(ScalarType type, void* at, NumberValue value, bool real, bool signedWhole)
{
    const auto write = [at](auto stored) { std::memcpy(at, &stored, sizeof stored); };
    switch (type.kind) {
    case Scalar::Bool:
        write(real ? value.real != 0 : value.whole != 0);
        break;
    case Scalar::Float:
        if (real) {
            write(static_cast<float>(value.real));
        } else if (signedWhole) {
            write(static_cast<float>(static_cast<long long>(value.whole)));
        } else {
            write(static_cast<float>(value.whole));
        }
        break;
    case Scalar::Double:
        if (real) {
            write(value.real);
        } else if (signedWhole) {
            write(static_cast<double>(static_cast<long long>(value.whole)));
        } else {
            write(static_cast<double>(value.whole));
        }
        break;
    case Scalar::Signed:
    case Scalar::Unsigned: {
        // Signed and unsigned members share this path because their low bytes are equal: -2 in 2
        // bytes is 0xFFFE for both. A real loses its fraction towards zero, and the step through
        // long long keeps negatives: -3.7 becomes -3.
        const unsigned long long bits =
            real ? static_cast<unsigned long long>(static_cast<long long>(value.real)) : value.whole;
        switch (type.size) {
        case 1: write(static_cast<std::uint8_t>(bits)); break;
        case 2: write(static_cast<std::uint16_t>(bits)); break;
        case 4: write(static_cast<std::uint32_t>(bits)); break;
        default: write(static_cast<std::uint64_t>(bits)); break;
        }
        break;
    }
    }
}

FieldData::FieldData() = default;
FieldData::FieldData(std::string key, std::string help, FieldKind kind)
    : key(std::move(key)), help(std::move(help)), kind(kind)
{
}
FieldData::FieldData(const FieldData&) = default;
FieldData::FieldData(FieldData&&) noexcept = default;
FieldData& FieldData::operator=(const FieldData&) = default;
FieldData& FieldData::operator=(FieldData&&) noexcept = default;
FieldData::~FieldData() = default;

// A closure without a semantic has no option of its own. It is left out of the description and the
// reading, but WriteItems and Inside still visit it.
bool FieldData::HasKey() const { return kind != FieldKind::Closure || semantic; }

// Each call creates a new object, and the option description it is added to takes ownership. A
// semantic set on the field replaces the one its kind would give. Flags, texts and byte fields
// always have a default here, which is why ReadValue can look them up without testing for the key.
const po::value_semantic* FieldData::Semantic() const
{
    if (semantic) {
        return semantic();
    }
    switch (kind) {
    case FieldKind::Flag:
        return po::value<bool>()->default_value(byDefault.whole != 0);
    case FieldKind::Number:
        return numberSemantic(*this);
    case FieldKind::Text:
        return po::value<std::string>()->default_value(utils::wstr2str(textDefault));
    case FieldKind::Bytes:
        return po::value<std::string>()->default_value("");
    case FieldKind::Nested:
        return po::value<std::string>();
    case FieldKind::NestedList:
        // A key given several times gathers in one vector, in the order given.
        return po::value<std::vector<std::string>>()->composing();
    case FieldKind::Closure:
        break;
    }
    return nullptr;
}

// Applies the casts from the last towards the first and stops at level. With three casts and level
// 1, casts 2 and 1 are applied; level 0 applies them all and reaches the part that owns the
// member.
void* FieldData::Reach(void* record, std::size_t level) const
{
    for (std::size_t casts = upcasts.size(); casts > level; --casts) {
        record = upcasts[casts - 1](record);
    }
    return record;
}

void FieldData::WriteItems(std::wostream& out, const void* record) const
{
    // Reading only: the casts and member places take a mutable address.
    void* const owner = const_cast<void*>(record);
    // One failed condition suppresses the item. Each condition is asked about the object at its
    // own level, which need not be the part that holds the member.
    for (const auto& [condition, level] : conditions) {
        if (!condition(Reach(owner, level))) {
            return;
        }
    }
    void* const part = Reach(owner, 0);
    // A writer of its own replaces the output for every kind, including the key.
    if (write) {
        write(out, part);
        return;
    }
    switch (kind) {
    case FieldKind::Flag:
        if (numericFlag) {
            Item(out, key) << (loadScalar(memberType, member.In(part)).whole != 0 ? 1 : 0);
        } else {
            Item(out, key) << utils::boolToString(*static_cast<const bool*>(member.In(part)));
        }
        break;
    case FieldKind::Number:
        writeNumber(Item(out, key), *this, member.In(part));
        break;
    case FieldKind::Text:
        Item(out, key) << utils::escapeVmString(*static_cast<const std::wstring*>(member.In(part)));
        break;
    case FieldKind::Bytes:
        Item(out, key) << utils::escapeVmString(
            utils::toHex(*static_cast<const std::vector<unsigned char>*>(member.In(part)), 0, 0));
        break;
    case FieldKind::Nested:
    case FieldKind::NestedList:
        writeNested(out, key, member.In(part));
        break;
    case FieldKind::Closure:
        break;
    }
}

void FieldData::ReadValue(const po::variables_map& values, void* record) const
{
    // A reader of its own gets all parsed values and the object at its own level. None of the
    // bounds or width checks below apply to it.
    if (read) {
        read(values, Reach(record, readLevel));
        return;
    }
    void* const part = Reach(record, 0);
    switch (kind) {
    case FieldKind::Flag:
        *static_cast<bool*>(member.In(part)) = values[key].as<bool>();
        break;
    case FieldKind::Number: {
        // An absent key leaves the member as it was. Looking up its value would give an empty one,
        // which cannot be converted to a number.
        if (ifGiven && values.count(key) == 0) {
            break;
        }
        const NumberValue value = parsedNumber(*this, values[key]);
        // Checked before storing, so a refused number leaves the member unchanged. A field marked
        // cut skips the check and keeps just the low bytes.
        if (narrowing && !cut) {
            checkWidth(*this, value);
        }
        storeScalar(memberType, member.In(part), value, isReal(parsed), isSigned(parsed));
        break;
    }
    case FieldKind::Text:
        *static_cast<std::wstring*>(member.In(part)) = utils::str2wstr(values[key].as<std::string>());
        break;
    case FieldKind::Bytes:
        *static_cast<std::vector<unsigned char>*>(member.In(part)) =
            utils::fromHex(utils::str2wstr(values[key].as<std::string>()));
        break;
    case FieldKind::Nested:
        // An absent nested record leaves the member alone, whereas an absent list still calls its
        // reader, with an empty value.
        if (values.count(key) != 0) {
            readNested(member.In(part), values[key]);
        }
        break;
    case FieldKind::NestedList:
        readNested(member.In(part), values.count(key) != 0 ? values[key] : po::variable_value());
        break;
    case FieldKind::Closure:
        break;
    }
}

Bounds FieldData::Inside(const void* record, std::string& refusal) const
{
    void* const owner = const_cast<void*>(record);
    for (const auto& [condition, level] : conditions) {
        if (!condition(Reach(owner, level))) {
            // Not written: read back, the field takes its default.
            return Bounds::Inside;
        }
    }
    // The field's own check comes before the general rules, so it can give a verdict even for
    // closures and for fields with a reader of their own.
    if (inside) {
        return inside(Reach(owner, insideLevel), refusal);
    }
    if (kind == FieldKind::Closure) {
        // A closure that writes has text that cannot be judged here; one that does not write adds
        // nothing that could be refused.
        return write ? Bounds::Unknown : Bounds::Inside;
    }
    // A custom reader may refuse by rules that are not known here.
    if (read) {
        return Bounds::Unknown;
    }
    void* const part = Reach(owner, 0);
    switch (kind) {
    case FieldKind::Number:
        return numberInsideBounds(*this, member.In(part), refusal);
    case FieldKind::Nested:
    case FieldKind::NestedList:
        return insideNested(member.In(part), refusal);
    case FieldKind::Flag:
    case FieldKind::Text:
    case FieldKind::Bytes:
    case FieldKind::Closure:
        break;
    }
    // Flags, texts and byte fields have no range to violate.
    return Bounds::Inside;
}

// The text goes out unchanged between the quotes, so any escaping has to be done before the call.
void writeQuoted(std::wostream& out, const std::string& key, const std::wstring& text)
{
    Item(out, key) << L'"' << text << L'"';
}

std::wstring wideOf(const po::variable_value& value) { return utils::str2wstr(value.as<std::string>()); }

// The value must hold a list of strings. An empty value, as ReadValue passes for an absent list,
// makes the conversion throw, so callers have to test for it first.
std::vector<std::wstring> widesOf(const po::variable_value& value)
{
    std::vector<std::wstring> texts;
    for (const auto& text : value.as<std::vector<std::string>>()) {
        texts.push_back(utils::str2wstr(text));
    }
    return texts;
}

// Later members are built from earlier ones: the reading order needs the fields, the help order
// copies the reading order, and the description needs all of them. Members are initialised in the
// order the class declares them, so that order has to match.
FormData::FormData(std::string className, std::vector<FieldData> fields, BaseDescription base, int errorLevel)
    : className_(std::move(className)), fields_(std::move(fields)), base_(base), errorLevel_(errorLevel),
      readingOrder_(tableOrder()), helpOrder_(readingOrder_), description_(Describe())
{
}
FormData::FormData(const FormData&) = default;
FormData::FormData(FormData&&) noexcept = default;
FormData::~FormData() = default;

void FormData::SetReadingOrder(const std::vector<std::string>& keys) { readingOrder_ = orderOf(keys, "reading"); }

void FormData::SetHelpOrder(const std::vector<std::string>& keys)
{
    helpOrder_ = orderOf(keys, "help");
    // The description was built from the old help order and has to be rebuilt. If orderOf throws,
    // both keep their previous state.
    description_.emplace(Describe());
}

po::options_description FormData::Describe() const
{
    po::options_description description = text::Describe(className_);
    // Options of the base are added before the class's own.
    if (base_ != nullptr) {
        description.add(base_());
    }
    auto add = description.add_options();
    for (const std::size_t index : helpOrder_) {
        const auto& field = fields_[index];
        add(field.key.c_str(), field.Semantic(), field.help.c_str());
    }
    return description;
}

void FormData::Read(const std::wstring& text, void* record, const debug::Source& source) const
{
    const po::variables_map values = Parse(*description_, text, className_, source, errorLevel_);
    // Fields are stored one at a time. When a later one refuses its value, the record keeps what
    // the earlier ones stored.
    for (const std::size_t index : readingOrder_) {
        fields_[index].ReadValue(values, record);
    }
}

void FormData::WriteItems(std::wostream& out, const void* record) const
{
    // Output follows the table; the reading and help orders have no effect on it.
    for (const auto& field : fields_) {
        field.WriteItems(out, record);
    }
}

std::wstring FormData::Items(const void* record) const
{
    std::wostringstream out;
    WriteItems(out, record);
    return out.str();
}

std::wstring FormData::Write(const std::wstring& classWord, const void* record) const
{
    std::wostringstream out;
    // No separator is needed, since each item starts with a space.
    out << classWord;
    WriteItems(out, record);
    return out.str();
}

Bounds FormData::Inside(const void* record, std::string& refusal) const
{
    BoundsCheck check(refusal);
    // Verdicts are gathered in table order until Add returns false; later fields are then not
    // examined.
    for (const auto& field : fields_) {
        if (!check.Add(field.Inside(record, refusal))) {
            break;
        }
    }
    return check.Result();
}

std::wstring FormData::ClassWord() const { return std::wstring(className_.begin(), className_.end()); }

// Orders hold indices rather than pointers, so they stay valid when the form is copied or moved
// along with its fields.
std::vector<std::size_t> FormData::tableOrder() const
{
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < fields_.size(); ++index) {
        if (fields_[index].HasKey()) {
            order.push_back(index);
        }
    }
    return order;
}

// Accepts only a complete permutation of the keyed fields. A wrong list is a programming error and
// throws std::logic_error, not the error used for bad text.
std::vector<std::size_t> FormData::orderOf(const std::vector<std::string>& keys, const char* what) const
{
    std::vector<std::size_t> order;
    for (const auto& key : keys) {
        std::size_t index = 0;
        // Fields without an option of their own are passed over even if their key string matches.
        while (index < fields_.size() && !(fields_[index].HasKey() && fields_[index].key == key)) {
            ++index;
        }
        if (index == fields_.size() || std::find(order.begin(), order.end(), index) != order.end()) {
            throw std::logic_error(className_ + " " + what + " order: unknown or repeated key " + key);
        }
        order.push_back(index);
    }
    // The entries are distinct and all keyed, so an equal count proves that none is missing: two
    // names for three keyed fields throw.
    if (order.size() != tableOrder().size()) {
        throw std::logic_error(className_ + " " + what + " order leaves out keys");
    }
    return order;
}

}  // namespace detail

po::options_description Describe(const std::string& className) { return captioned(className + " allowed options"); }

po::options_description Describe(const std::string& className, const po::options_description& base)
{
    po::options_description description = Describe(className);
    description.add(base);
    return description;
}

po::options_description Recaption(const std::string& caption, const po::options_description& description)
{
    po::options_description recaptioned = captioned(caption);
    // Adding the options one by one dissolves the groups, so everything is listed under the new
    // caption. The option objects are shared with the given description, not copied.
    for (const auto& option : description.options()) {
        recaptioned.add(option);
    }
    return recaptioned;
}

po::variables_map Parse(const po::options_description& description, const std::wstring& text,
                        const std::string& className, const debug::Source& source, int errorLevel)
{
    po::variables_map values;
    try {
        std::vector<std::string> words;
        for (const auto& word : utils::splitCommandLine(text, L' ')) {
            words.push_back(utils::wstr2str(word));
        }
        // Options the description does not know are passed over instead of raising an error.
        po::store(po::command_line_parser(words).options(description).allow_unregistered().run(), values);
        po::notify(values);
    } catch (po::error_with_option_name& error) {
        // This has to happen before what(), which composes the message. The handler also has to
        // stand before the general one, which would otherwise catch these errors as well.
        neutralisePlaceholders(error);
        fail(error.what(), className, source, errorLevel);
    } catch (const std::exception& error) {
        fail(error.what(), className, source, errorLevel);
    }
    return values;
}

}  // namespace tavorin::text
