// The GUI's channel selector: a ChannelSpec with a canonical text form such
// as "Acceleration_0_0__" or "Quaternion_0_0_Euler_". The text form is a
// channel's identity: labels, axis bounds and layout cells are kept in maps
// ordered by it, and the settings file stores channels by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ChannelSpec.h"

// The groups in which the layout dialogs offer channels; not in value-type
// order.
enum GraphGroup : std::uint32_t {
    GRAPH_GROUP_ACCELERATION = 0,
    GRAPH_GROUP_ACCELERATION_HIGH_G = 1,
    GRAPH_GROUP_COMPASS = 2,
    GRAPH_GROUP_GYROSCOPE = 3,
    GRAPH_GROUP_PRESSURE = 4,
    GRAPH_GROUP_TEMPERATURE = 5,
    GRAPH_GROUP_ADC = 6,
    GRAPH_GROUP_IMA = 7,
    GRAPH_GROUP_ORIENTATION = 8,
    GRAPH_GROUP_STATUS = 9,
    GRAPH_GROUP_GNSS = 10,
    GRAPH_GROUP_FFT = 11,
    GRAPH_GROUP_NORM = 12,
    GRAPH_GROUP_CUSTOM = 13,
};

// The selector fields are set by the constructors only, so the caches stay
// valid once filled. They are filled from const members: one selector must
// not be read from two threads at once.
class GraphSpec : public tavorin::ChannelSpec {
public:
    GraphSpec() = default;
    // The group function before the value function, as in ChannelSpec.
    GraphSpec(tavorin::ValueType type, unsigned index, unsigned subIndex, tavorin::GroupFunction group,
              tavorin::ValueFunction function);
    explicit GraphSpec(const std::vector<std::wstring>& parts);
    // Never fails: a text that is no text form gives the disabled selector.
    explicit GraphSpec(const std::wstring& text);

    // The text form, built once; an out-of-range group or value function
    // is written as the empty word and logged when the text is built.
    const std::wstring& ToString() const;
    // Value-type word, first index, second index, group word, value word.
    std::vector<std::wstring> ToStringArray() const;

    static std::wstring GetGraphGroupLabel(GraphGroup group);
    static std::wstring GetValueTypeLabel(tavorin::ValueType type);
    static std::wstring GetGroupFunctionLabel(tavorin::GroupFunction function);
    static std::wstring GetValueFunctionLabel(tavorin::ValueFunction function);

private:
    void Parse(const std::vector<std::wstring>& parts);

    mutable std::wstring text_;
    mutable std::vector<std::wstring> parts_;
    mutable bool textCached_ = false;
    mutable bool partsCached_ = false;
};

// By the text forms, never by ChannelSpec's own field order.
bool operator==(const GraphSpec& left, const GraphSpec& right);
bool operator!=(const GraphSpec& left, const GraphSpec& right);
bool operator<(const GraphSpec& left, const GraphSpec& right);
bool operator<=(const GraphSpec& left, const GraphSpec& right);
bool operator>(const GraphSpec& left, const GraphSpec& right);
bool operator>=(const GraphSpec& left, const GraphSpec& right);

// A number as the GUI shows and stores it: "%.8f" in the current numeric
// locale without trailing zeros and without a bare decimal separator.
std::wstring TrimDouble(double value);
