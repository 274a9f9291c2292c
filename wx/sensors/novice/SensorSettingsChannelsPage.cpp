// The novice dialog's read-only list of a node's sampling channels: number,
// sensor, word size, values and conversion factors, one multi-line label per
// column, the node's custom channels laid over the reported ones.
#include <array>
#include <iterator>
#include <map>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

constexpr unsigned kChannelsPageLastListed = 254;
enum ChannelsPageColumn { kChannelsNumber, kChannelsSensor, kChannelsWordSize, kChannelsValues, kChannelsFactors };
constexpr const char* kChannelsPageLabels[] = {"channel", "sensor", "wordsize", "values", "conv"};

// Nine decimals without the zeros and the dot that end them.
wxString ChannelsPageFactorText(double factor)
{
    wxString text = wxString::Format("%.9f", factor);
    if (text.Contains(".")) {
        while (text.EndsWith("0")) {
            text.RemoveLast();
        }
        if (text.EndsWith(".")) {
            text.RemoveLast();
        }
    }
    return text;
}

// Whether the factors need a line each; a NaN differs from everything.
bool ChannelsPageFactorsDiffer(const std::vector<double>& factors)
{
    if (factors.empty()) {
        return true;
    }
    for (std::size_t index = 1; index < factors.size(); ++index) {
        if (!(factors[index] == factors[index - 1])) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool SensorConfigNoviceDialog::UseChannels(const tavorin::TavorinConfig& config)
{
    std::array<wxStaticText*, std::size(kChannelsPageLabels)> labels{};
    for (std::size_t column = 0; column < labels.size(); ++column) {
        labels[column] = dynamic_cast<wxStaticText*>(
            FindWindow(XRCID(wxString("sensor_settings_novice_channels_") + kChannelsPageLabels[column])));
        if (labels[column] == nullptr) {
            ReportUnavailable("UseChannels");
            return false;
        }
    }
    wxEventBlocker blocker(this);
    std::map<unsigned, tavorin::Channel> channels = config.GetChannelMap();
    if (unsigned nodeID = kAllNodes; GetDestID(nodeID)) {
        for (const auto& [number, custom] : GetCustomChannel(nodeID)) {
            channels[number] = custom;
        }
    }
    // Built whole and set once: appending to the labels row by row costs a
    // relayout of the growing text per row.
    std::array<wxString, std::size(kChannelsPageLabels)> texts;
    std::size_t row = 0;
    for (const auto& [number, channel] : channels) {
        ++row;
        if (number > kChannelsPageLastListed) {
            continue;
        }
        const std::vector<double>& factors = channel.conversionFactors;
        const bool details = channel.wordSize != 0 && channel.nValues != 0 && !factors.empty();
        const bool differ = ChannelsPageFactorsDiffer(factors);
        const wxString separator = row < channels.size() ? "\n\n" : "";
        const wxString filler = details && differ ? wxString('\n', factors.size() - 1) : wxString();
        texts[kChannelsNumber] += wxString::Format("%u", number) + separator + filler;
        texts[kChannelsSensor] += ConfigToSensorName(config, number, channel) + separator + filler;
        if (details) {
            texts[kChannelsWordSize] += wxString::Format("%u", unsigned{channel.wordSize});
            texts[kChannelsValues] += wxString::Format("%u", unsigned{channel.nValues});
            texts[kChannelsFactors] += ChannelsPageFactorText(factors.front());
            for (std::size_t index = 1; differ && index < factors.size(); ++index) {
                texts[kChannelsFactors] += "\n" + ChannelsPageFactorText(factors[index]);
            }
        }
        texts[kChannelsWordSize] += separator + filler;
        texts[kChannelsValues] += separator + filler;
        texts[kChannelsFactors] += separator;
    }
    for (std::size_t column = 0; column < labels.size(); ++column) {
        labels[column]->SetLabel(texts[column]);
    }
    return true;
}
