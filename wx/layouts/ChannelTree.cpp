/*
 * Builds the channel picker's item tree and translates between an item's path and a GraphSpec in
 * both directions. BuildTree lays out the groups, TokensOfPath turns item texts into the tokens a
 * GraphSpec is constructed from, and SearchTexts with PathOfChannel goes back by matching texts
 * against the tree. All of them must agree on wording and on numbering offsets: a text such as
 * "Input" or "Channel" changed in one place only leaves items that no longer resolve.
 */
#include "wx/layouts/ChannelTree.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <iterator>
#include <optional>

namespace channeltree {
namespace {

using tavorin::ValueType;

struct IndexedText {
    std::uint32_t index;
    const wchar_t* text;
};

// Status value indices; 4 has no text, and 10 (the older battery
// percentage) is looked up as 6's text below.
const IndexedText kStatusTexts[] = {
    {0, L"Battery Voltage"},     {1, L"CPU Temperature"},     {2, L"External Input"},
    {3, L"RSSI"},                {5, L"Lost Samples"},        {6, L"Battery Percentage"},
    {7, L"Ambient Temperature"}, {8, L"Power Input Voltage"}, {9, L"Power Consumption"},
};
// Known to both translations; the tree offers no such item.
const IndexedText kChargeCurrent = {11, L"Charge Current"};

// The position in this array is the channel index in both directions, so reordering or inserting
// in the middle would make existing channels point to other items.
const wchar_t* const kGnssTexts[] = {L"Latitude",
                                     L"Longitude",
                                     L"Altitude (Ellipsoid)",
                                     L"Altitude (Mean Sea Level)",
                                     L"Speed over Ground",
                                     L"Course over Ground",
                                     L"Number of Satellites",
                                     L"Horizontal Dilution of Precision",
                                     L"Horizontal Position Error",
                                     L"Vertical Position Error",
                                     L"Time Error",
                                     L"Horizontal Velocity Error",
                                     L"Navigation Valid",
                                     L"Velocity Valid"};

const wchar_t* const kAxisTexts[] = {L"x", L"y", L"z"};
// Positions are the Euler indices: TokensOfPath writes them as numbers and FirstIndexText reads
// them back.
const wchar_t* const kEulerTexts[] = {L"Roll", L"Pitch", L"Yaw"};

const std::wstring kFFT = L"FFT";
const std::wstring kNorm = L"Norm";
const std::wstring kEuler = L"Euler";

// Group texts that differ from the value-type word of their channels.
struct GroupWord {
    GraphGroup group;
    ValueType type;
};
// Read both ways: TokensOfPath replaces the group's label with the type's label, and ValueTypeText
// does the reverse. For a group that is not listed, both labels have to be equal, or PathOfChannel
// cannot find its item.
const GroupWord kRenamedGroups[] = {
    {GRAPH_GROUP_ORIENTATION, tavorin::VALUE_QUATERNION},
    {GRAPH_GROUP_ACCELERATION_HIGH_G, tavorin::VALUE_ACCELERATION_HIGH_G},
    {GRAPH_GROUP_GNSS, tavorin::VALUE_GPS},
};

std::wstring Decimal(long long value) { return std::to_wstring(value); }

// The unsigned number after the first blank of a text such as "Input 3".
std::optional<long long> NumberAfterBlank(const std::wstring& text)
{
    const std::size_t blank = text.find(L' ');
    if (blank == std::wstring::npos || blank + 1 >= text.size()) {
        return std::nullopt;
    }
    const std::wstring digits = text.substr(blank + 1);
    // Rejects signs and further blanks, which wcstoull would accept, as well as names: "Input 3"
    // gives 3, "Battery Voltage" gives nothing.
    if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return std::nullopt;
    }
    // wcstoull reports overflow only through errno and does not clear it on success, so an older
    // error would otherwise reject a good number. The second test keeps the result within the 32
    // bits of a channel index.
    errno = 0;
    const unsigned long long number = std::wcstoull(digits.c_str(), nullptr, 10);
    if (errno != 0 || number > 0xFFFFFFFFULL) {
        return std::nullopt;
    }
    return static_cast<long long>(number);
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

std::optional<std::uint32_t> StatusIndexOf(const std::wstring& text)
{
    for (const IndexedText& status : kStatusTexts) {
        if (text == status.text) {
            return status.index;
        }
    }
    // Not in the table that BuildTree lists, so it needs its own lookup to yield 11.
    if (text == kChargeCurrent.text) {
        return kChargeCurrent.index;
    }
    return std::nullopt;
}

std::wstring StatusTextOf(std::uint32_t index)
{
    // The older battery percentage has no item of its own.
    const std::uint32_t shown = index == 10 ? 6 : index;
    // Index 10 therefore finds "Battery Percentage", and translating that item back gives 6, not
    // 10. An index without a text, such as 4, ends in an empty string, which SearchTexts drops.
    for (const IndexedText& status : kStatusTexts) {
        if (status.index == shown) {
            return status.text;
        }
    }
    return shown == kChargeCurrent.index ? kChargeCurrent.text : L"";
}

std::optional<std::uint32_t> GnssIndexOf(const std::wstring& text)
{
    for (std::uint32_t index = 0; index < std::size(kGnssTexts); ++index) {
        if (text == kGnssTexts[index]) {
            return index;
        }
    }
    return std::nullopt;
}

Item Leaf(std::wstring text) { return Item{std::move(text), {}}; }

// PathOfChannel reaches this child only if GetValueFunctionLabel returns the same text for the
// channel's function.
Item WithFFT(std::wstring text) { return Item{std::move(text), {Leaf(kFFT)}}; }

// x, y, z and Norm, each with its FFT.
Item AxesGroup(std::wstring text)
{
    Item group = Leaf(std::move(text));
    for (const wchar_t* axis : kAxisTexts) {
        group.children.push_back(WithFFT(axis));
    }
    group.children.push_back(WithFFT(kNorm));
    return group;
}

std::wstring Numbered(const wchar_t* word, unsigned long long number)
{
    return std::wstring(word) + L' ' + std::to_wstring(number);
}

bool GroupShown(const TreeSource& source, GraphGroup group)
{
    if (!source.onlyAvailable) {
        return true;
    }
    // A group beyond the end of the flags counts as not available, so a short or empty vector is
    // never read out of range.
    return group < source.availableGroups.size() && source.availableGroups[group];
}

std::wstring FirstIndexText(const GraphSpec& channel)
{
    const std::uint32_t index = channel.index;
    // The group function is tested before the value type because Norm has one item whatever the
    // index. Checked later, an acceleration norm with index 0 would come out as "x".
    if (channel.groupFunction == tavorin::GROUP_NORM) {
        return kNorm;
    }
    if (channel.groupFunction == tavorin::GROUP_EULER) {
        if (channel.valueType == tavorin::VALUE_QUATERNION) {
            return index < std::size(kEulerTexts) ? kEulerTexts[index] : L"";
        }
        return Decimal(index);
    }
    switch (channel.valueType) {
    case tavorin::VALUE_TEMPERATURE:
    case tavorin::VALUE_PRESSURE:
    case tavorin::VALUE_IMA:
        // These groups have no index level: the group item itself stands for the channel, and the
        // empty text is removed later.
        return L"";
    case tavorin::VALUE_ADC:
        // Items count from 1 and indices from 0, so index 2 becomes "Input 3". Widening before the
        // addition keeps the largest 32-bit index from wrapping to 0.
        return Numbered(L"Input", static_cast<unsigned long long>(index) + 1);
    case tavorin::VALUE_QUATERNION:
        return Numbered(L"Quaternion", static_cast<unsigned long long>(index) + 1);
    case tavorin::VALUE_STATUS:
        return StatusTextOf(index);
    case tavorin::VALUE_GPS:
        return index < std::size(kGnssTexts) ? kGnssTexts[index] : L"";
    case tavorin::VALUE_ACCELERATION:
    case tavorin::VALUE_COMPASS:
    case tavorin::VALUE_GYROSCOPE:
    case tavorin::VALUE_ACCELERATION_HIGH_G:
        return index < std::size(kAxisTexts) ? kAxisTexts[index] : L"";
    default:
        return Decimal(index);
    }
}

std::wstring ValueTypeText(ValueType type)
{
    for (const GroupWord& renamed : kRenamedGroups) {
        if (renamed.type == type) {
            return GraphSpec::GetGraphGroupLabel(renamed.group);
        }
    }
    return GraphSpec::GetValueTypeLabel(type);
}

}  // namespace

std::map<std::uint32_t, std::uint32_t> CollectCustomChannels(const std::map<std::uint64_t, NodeInfo>& nodes)
{
    std::map<std::uint32_t, std::uint32_t> values;
    for (const auto& node : nodes) {
        for (const auto& [number, definition] : node.second.customChannels) {
            // A new entry starts at 0, so a channel without values is still listed. Two nodes that
            // give channel 5 two and three values result in 5 mapped to 3.
            std::uint32_t& most = values[number];
            most = std::max(most, definition.nValues);
        }
    }
    return values;
}

Item BuildTree(const TreeSource& source)
{
    Item root = Leaf(rootText);
    // Walks the enum by number, so the groups appear in enum order, and only those between these
    // two bounds can appear at all. FFT and Norm are skipped as groups because they occur as
    // children of the channels.
    for (std::uint32_t number = GRAPH_GROUP_ACCELERATION; number <= GRAPH_GROUP_CUSTOM; ++number) {
        const auto group = static_cast<GraphGroup>(number);
        if (group == GRAPH_GROUP_FFT || group == GRAPH_GROUP_NORM || !GroupShown(source, group)) {
            continue;
        }
        const std::wstring text = GraphSpec::GetGraphGroupLabel(group);
        switch (group) {
        case GRAPH_GROUP_ACCELERATION:
        case GRAPH_GROUP_ACCELERATION_HIGH_G:
        case GRAPH_GROUP_COMPASS:
        case GRAPH_GROUP_GYROSCOPE:
            root.children.push_back(AxesGroup(text));
            break;
        case GRAPH_GROUP_PRESSURE:
        case GRAPH_GROUP_TEMPERATURE:
        case GRAPH_GROUP_IMA:
            root.children.push_back(WithFFT(text));
            break;
        case GRAPH_GROUP_ADC: {
            Item adc = Leaf(text);
            for (unsigned input = 1; input <= source.adcInputs; ++input) {
                adc.children.push_back(WithFFT(Numbered(L"Input", input)));
            }
            root.children.push_back(std::move(adc));
            break;
        }
        case GRAPH_GROUP_ORIENTATION: {
            Item orientation = Leaf(text);
            for (const wchar_t* angle : kEulerTexts) {
                orientation.children.push_back(WithFFT(angle));
            }
            // Quaternion parts are plain leaves without FFT, unlike the three angles above.
            for (unsigned part = 1; part <= 4; ++part) {
                orientation.children.push_back(Leaf(Numbered(L"Quaternion", part)));
            }
            root.children.push_back(std::move(orientation));
            break;
        }
        case GRAPH_GROUP_STATUS: {
            Item status = Leaf(text);
            for (const IndexedText& entry : kStatusTexts) {
                status.children.push_back(Leaf(entry.text));
            }
            root.children.push_back(std::move(status));
            break;
        }
        case GRAPH_GROUP_GNSS: {
            Item gnss = Leaf(text);
            for (const wchar_t* entry : kGnssTexts) {
                gnss.children.push_back(Leaf(entry));
            }
            root.children.push_back(std::move(gnss));
            break;
        }
        case GRAPH_GROUP_CUSTOM: {
            // Needs expert mode. Without custom channels the group disappears only when the tree
            // is limited to available ones; otherwise it is shown empty.
            if (!source.expert || (source.customValues.empty() && source.onlyAvailable)) {
                break;
            }
            Item custom = Leaf(text);
            for (const auto& [number, values] : source.customValues) {
                Item channel = Leaf(Numbered(L"Channel", number));
                // Values are named from 0, unlike inputs, to match the bare number FirstIndexText
                // gives for custom channels. Three values give "0", "1", "2" and then Norm.
                for (std::uint32_t value = 0; value < values; ++value) {
                    channel.children.push_back(WithFFT(std::to_wstring(value)));
                }
                channel.children.push_back(WithFFT(kNorm));
                custom.children.push_back(std::move(channel));
            }
            root.children.push_back(std::move(custom));
            break;
        }
        default:
            break;
        }
    }
    return root;
}

std::vector<std::wstring> TokensOfPath(const std::vector<std::wstring>& path)
{
    std::vector<std::wstring> tokens;
    // Walks from the innermost text outwards and puts each token in front, so the result reads
    // from the outside in. Two cases deviate: an angle yields two tokens, and a custom channel
    // number goes behind the value index.
    for (auto text = path.rbegin(); text != path.rend(); ++text) {
        if (text->empty() || *text == rootText) {
            break;
        }
        std::wstring token = *text;
        bool renamed = false;
        for (const GroupWord& group : kRenamedGroups) {
            if (token == GraphSpec::GetGraphGroupLabel(group.group)) {
                token = GraphSpec::GetValueTypeLabel(group.type);
                renamed = true;
                break;
            }
        }
        if (renamed) {
            tokens.insert(tokens.begin(), token);
            continue;
        }
        const auto euler = std::find(std::begin(kEulerTexts), std::end(kEulerTexts), token);
        // The index ends up before the Euler word because it is inserted last: "Pitch" with an FFT
        // below it gives "1", "Euler", "FFT", and the orientation group's type word then goes in
        // front.
        if (euler != std::end(kEulerTexts)) {
            tokens.insert(tokens.begin(), kEuler);
            tokens.insert(tokens.begin(), Decimal(euler - std::begin(kEulerTexts)));
            continue;
        }
        const std::optional<long long> number = NumberAfterBlank(token);
        if (number && StartsWith(token, L"Channel ")) {
            // The channel number is the second index, after the value index.
            if (tokens.empty()) {
                // The path ends at the channel item itself, so there is no value index to stand
                // behind.
                tokens.insert(tokens.begin(), Decimal(*number));
            } else {
                // Norm has no value index of its own, so a 0 takes that place to keep the channel
                // number second. "Channel 5" over "Norm" gives "0", "5", "Norm", while "Channel 5"
                // over "2" gives "2", "5".
                if (tokens.front() == kNorm) {
                    tokens.insert(tokens.begin(), L"0");
                }
                tokens.insert(tokens.begin() + 1, Decimal(*number));
            }
            continue;
        }
        if (number && (StartsWith(token, L"Input ") || StartsWith(token, L"Quaternion "))) {
            // Undoes the counting from 1 that BuildTree and FirstIndexText use: "Input 3" becomes
            // "2".
            tokens.insert(tokens.begin(), Decimal(*number - 1));
            continue;
        }
        // Status and GNSS names share no text, so the order of the two lookups does not matter.
        // Whatever matches neither, such as "x", "FFT" or most group labels, is passed on
        // unchanged.
        if (const auto status = StatusIndexOf(token)) {
            token = Decimal(*status);
        } else if (const auto gnss = GnssIndexOf(token)) {
            token = Decimal(*gnss);
        }
        tokens.insert(tokens.begin(), token);
    }
    return tokens;
}

GraphSpec ChannelOfPath(const std::vector<std::wstring>& path) { return GraphSpec(TokensOfPath(path)); }

std::vector<std::wstring> SearchTexts(const GraphSpec& channel)
{
    if (channel.valueType == tavorin::VALUE_DISABLED) {
        return {};
    }
    const bool custom = channel.valueType == tavorin::VALUE_CUSTOM;
    const std::wstring channelText = custom ? Numbered(L"Channel", channel.subIndex) : L"";
    const std::wstring indexText = FirstIndexText(channel);
    std::vector<std::wstring> texts = {ValueTypeText(channel.valueType)};
    if (custom) {
        // The tree nests values below their channel, so the channel number comes first here, the
        // reverse of the token order. With subIndex 5 and index 2 the texts are "Channel 5", then
        // "2".
        texts.push_back(channelText);
        texts.push_back(indexText);
    } else {
        texts.push_back(indexText);
    }
    texts.push_back(GraphSpec::GetValueFunctionLabel(channel.valueFunction));
    // An empty text marks a level the channel does not have; a temperature channel keeps just its
    // type text and, if not empty, its function text.
    texts.erase(std::remove(texts.begin(), texts.end(), std::wstring()), texts.end());
    return texts;
}

std::vector<std::wstring> PathOfChannel(const Item& root, const GraphSpec& channel)
{
    std::vector<std::wstring> path;
    const Item* current = &root;
    // A text without a matching child is skipped and the search goes on from the same item, so a
    // function label that has no item still leaves the path at the channel. The pointer refers
    // into root, which must not change during the walk; the returned path holds copies.
    for (const std::wstring& text : SearchTexts(channel)) {
        const auto found = std::find_if(current->children.begin(), current->children.end(),
                                        [&text](const Item& child) { return child.text == text; });
        if (found != current->children.end()) {
            current = &*found;
            path.push_back(text);
        }
    }
    return path;
}

}  // namespace channeltree
