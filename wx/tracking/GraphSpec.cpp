/*
 * Converts channel selectors to and from their text form. Parse reads loosely, accepting words in
 * either case, numbers in their place and missing pieces, while ToString writes one fixed spelling
 * with all five pieces. Comparison goes through ToString, so the written form decides which
 * selectors are equal and how maps order them. The word functions serve both directions, so a
 * changed word alters what is written and what can be read back.
 */
#include "wx/tracking/GraphSpec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "dll/DebugLog.h"

using tavorin::GroupFunction;
using tavorin::ValueFunction;
using tavorin::ValueType;

namespace {

bool sameWord(const std::wstring& left, const std::wstring& right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(left[i])) != std::towlower(static_cast<wint_t>(right[i]))) {
            return false;
        }
    }
    return true;
}

// A base-10 integer with an optional sign and nothing else, cut to 32 bits.
bool readNumber(const std::wstring& part, std::uint32_t& value)
{
    // wcstoll would skip leading white space, so it is refused here. Empty pieces must fail too,
    // since Parse reads them as the empty function word.
    if (part.empty() || std::iswspace(static_cast<wint_t>(part.front()))) {
        return false;
    }
    wchar_t* end = nullptr;
    // wcstoll reports overflow through errno but never resets it, so an old error would look like
    // a new one.
    errno = 0;
    const long long number = std::wcstoll(part.c_str(), &end, 10);
    if (errno != 0 || end != part.c_str() + part.size()) {
        return false;
    }
    // The cut wraps negative numbers: "-1" becomes 4294967295.
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Pieces between "_"; empty pieces after the last non-empty one are dropped.
std::vector<std::wstring> splitTextForm(const std::wstring& text)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further "_", find returns npos and min turns that into the text's end; start
        // then passes the size and the loop stops. A trailing "_" still yields one empty piece.
        const std::size_t end = std::min(text.find(L'_', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // "Quaternion_0_0_Euler_" thus becomes four pieces, and an empty text none.
    while (!parts.empty() && parts.back().empty()) {
        parts.pop_back();
    }
    return parts;
}

}  // namespace

GraphSpec::GraphSpec(ValueType type, unsigned index, unsigned subIndex, GroupFunction group, ValueFunction function)
    : ChannelSpec(type, index, subIndex, group, function)
{
}

// Accepts the output of ToStringArray as it is: trailing empty pieces are not dropped here, and
// Parse reads them as the empty function words.
GraphSpec::GraphSpec(const std::vector<std::wstring>& parts) { Parse(parts); }

GraphSpec::GraphSpec(const std::wstring& text) { Parse(splitTextForm(text)); }

// Walks the pieces from left to right with k. Each field takes piece k if it fits and moves on;
// otherwise the field keeps its default and the next field tries the same piece.
// "Acceleration_x_FFT" therefore sets type, index 0 and value function, passing over second index
// and group. Every advance is checked against count before parts[k] is read again.
void GraphSpec::Parse(const std::vector<std::wstring>& parts)
{
    const std::size_t count = parts.size();
    std::size_t k = 0;
    std::uint32_t number = 0;
    bool onlyType = count == 0;
    if (count > 0) {
        bool typeSet = false;
        if (readNumber(parts[0], number)) {
            valueType = static_cast<ValueType>(number);
            typeSet = true;
        } else {
            for (std::uint32_t type = tavorin::VALUE_DISABLED; type <= tavorin::VALUE_CUSTOM; ++type) {
                if (sameWord(parts[0], GetValueTypeLabel(static_cast<ValueType>(type)))) {
                    if (type == tavorin::VALUE_DISABLED) {
                        valueType = tavorin::VALUE_DISABLED;
                        // Pieces after "Disabled" are ignored.
                        return;
                    }
                    valueType = static_cast<ValueType>(type);
                    typeSet = true;
                    break;
                }
            }
            // ToString writes this word, so it must read back.
            if (!typeSet && sameWord(parts[0], GetValueTypeLabel(tavorin::VALUE_PDR))) {
                valueType = tavorin::VALUE_PDR;
                typeSet = true;
            }
        }
        if (typeSet) {
            k = 1;
            onlyType = count == 1;
        }
    }
    if (!onlyType) {
        static const wchar_t* const kAxes[] = {L"x", L"y", L"z"};
        bool indexSet = readNumber(parts[k], number);
        // number receives the axis after the comparison, so on a match it holds the matching axis;
        // without one, indexSet stays false and number is not used.
        for (std::uint32_t axis = 0; !indexSet && axis < 3; ++axis) {
            indexSet = sameWord(parts[k], kAxes[axis]);
            number = axis;
        }
        if (indexSet) {
            index = number;
            if (++k == count) {
                // A custom channel needs more than its first index, so "Custom_3" alone gives the
                // disabled selector.
                if (valueType == tavorin::VALUE_CUSTOM) {
                    valueType = tavorin::VALUE_DISABLED;
                    index = 0;
                }
                return;
            }
        }
        if (readNumber(parts[k], number)) {
            subIndex = number;
            if (++k == count) {
                return;
            }
        }
        bool groupSet = readNumber(parts[k], number);
        // The word for GROUP_NONE is empty, so the empty piece in "Acceleration_0_0__FFT" matches
        // here and leaves "FFT" for the value function.
        for (std::uint32_t group = tavorin::GROUP_NONE; !groupSet && group <= tavorin::GROUP_EULER; ++group) {
            groupSet = sameWord(parts[k], GetGroupFunctionLabel(static_cast<GroupFunction>(group)));
            number = group;
        }
        if (groupSet) {
            groupFunction = static_cast<GroupFunction>(number);
            if (++k == count) {
                return;
            }
        }
        bool functionSet = readNumber(parts[k], number);
        for (std::uint32_t function = tavorin::FUNCTION_NONE; !functionSet && function <= tavorin::FUNCTION_FFT;
             ++function) {
            functionSet = sameWord(parts[k], GetValueFunctionLabel(static_cast<ValueFunction>(function)));
            number = function;
        }
        if (functionSet) {
            valueFunction = static_cast<ValueFunction>(number);
        }
        return;
    }
    // A lone value type stands for a channel only where the quantity has a
    // single value.
    if (valueType != tavorin::VALUE_TEMPERATURE && valueType != tavorin::VALUE_PRESSURE &&
        valueType != tavorin::VALUE_IMA) {
        valueType = tavorin::VALUE_DISABLED;
    }
}

const std::wstring& GraphSpec::ToString() const
{
    // The returned reference points into this object and lives only as long as it does.
    if (textCached_) {
        return text_;
    }
    std::wstring text = GetValueTypeLabel(valueType);
    text += L'_';
    text += std::to_wstring(index);
    text += L'_';
    text += std::to_wstring(subIndex);
    text += L'_';
    if (groupFunction > tavorin::GROUP_EULER) {
        TAVORIN_LOG(0, L"groupFunction out of range: " << static_cast<std::uint32_t>(groupFunction));
    }
    text += GetGroupFunctionLabel(groupFunction);
    text += L'_';
    if (valueFunction > tavorin::FUNCTION_FFT) {
        TAVORIN_LOG(0, L"valueFunction out of range: " << static_cast<std::uint32_t>(valueFunction));
    }
    text += GetValueFunctionLabel(valueFunction);
    text_ = std::move(text);
    textCached_ = true;
    return text_;
}

std::vector<std::wstring> GraphSpec::ToStringArray() const
{
    // Has its own cache, apart from ToString's, and returns a copy, so callers may change the
    // result.
    if (!partsCached_) {
        parts_ = {GetValueTypeLabel(valueType), std::to_wstring(index), std::to_wstring(subIndex),
                  GetGroupFunctionLabel(groupFunction), GetValueFunctionLabel(valueFunction)};
        partsCached_ = true;
    }
    return parts_;
}

// The words stand in the order of the GraphGroup values, which index them directly; a value past
// the end gives an empty text.
std::wstring GraphSpec::GetGraphGroupLabel(GraphGroup group)
{
    static const wchar_t* const kWords[] = {
        L"Acceleration", L"Acceleration (High G)", L"Compass", L"Gyroscope", L"Pressure", L"Temperature", L"ADC",
        L"IMA", L"Orientation", L"Status", L"GNSS", L"FFT", L"Norm", L"Custom"};
    return group < std::size(kWords) ? kWords[group] : L"";
}

// Position is the enum value. Words must not contain "_", which would split them when read back;
// an out-of-range type gives an empty word.
std::wstring GraphSpec::GetValueTypeLabel(ValueType type)
{
    // 13 has no quantity and no word.
    static const wchar_t* const kWords[] = {
        L"Disabled", L"Acceleration", L"Compass", L"Gyroscope", L"Temperature", L"AccelerationHighG", L"Pressure",
        L"IMA", L"ADC", L"Quaternion", L"Status", L"GPS", L"Custom", L"", L"PDR"};
    return type < std::size(kWords) ? kWords[type] : L"";
}

std::wstring GraphSpec::GetGroupFunctionLabel(GroupFunction function)
{
    switch (function) {
    case tavorin::GROUP_NORM:
        return L"Norm";
    case tavorin::GROUP_EULER:
        return L"Euler";
    // Covers GROUP_NONE and out-of-range values alike, so such selectors have the same text and
    // compare equal.
    default:
        return L"";
    }
}

std::wstring GraphSpec::GetValueFunctionLabel(ValueFunction function)
{
    return function == tavorin::FUNCTION_FFT ? L"FFT" : L"";
}

bool operator==(const GraphSpec& left, const GraphSpec& right) { return left.ToString() == right.ToString(); }
bool operator!=(const GraphSpec& left, const GraphSpec& right) { return !(left == right); }
// Order is by characters, not by number: "ADC_10_0__" comes before "ADC_2_0__".
bool operator<(const GraphSpec& left, const GraphSpec& right) { return left.ToString() < right.ToString(); }
bool operator<=(const GraphSpec& left, const GraphSpec& right) { return !(right < left); }
bool operator>(const GraphSpec& left, const GraphSpec& right) { return right < left; }
bool operator>=(const GraphSpec& left, const GraphSpec& right) { return !(left < right); }

std::wstring TrimDouble(double value)
{
    // Ample for the largest double, which has 309 digits before the separator.
    wchar_t buffer[512];
    const int length = std::swprintf(buffer, std::size(buffer), L"%.8f", value);
    // A failed conversion gives an empty text.
    std::wstring text(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    const auto isSignOrDigit = [](wchar_t c) { return std::iswdigit(static_cast<wint_t>(c)) || c == L'-' || c == L'+'; };
    // 0.5 is printed as "0.50000000" and ends as "0.5". For 100, the eighth zero uncovers the
    // separator, which is removed too; stopping there keeps the zeros of "100".
    while (text.size() >= 2 && text.back() == L'0') {
        text.pop_back();
        // Whatever the locale's decimal separator is, it goes with the last zero.
        if (!isSignOrDigit(text.back())) {
            text.pop_back();
            break;
        }
    }
    return text;
}
