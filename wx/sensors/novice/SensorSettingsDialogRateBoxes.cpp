// The novice dialog's rate boxes and the global page's hints, on the
// arithmetic of sampling_rates.
#include <cmath>

#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsDialogRates.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"

namespace {

// Items keep the order of choices.items. The selected text is set first so that it shows even when
// it is not among them; the matching row is then selected so that the index agrees with the text.
void Fill(wxComboBox& box, const sampling_rates::Choices& choices)
{
    box.Clear();
    for (const wxString& item : choices.items) {
        box.Append(item);
    }
    box.SetValue(choices.selected);
    const int index = box.FindString(choices.selected);
    if (index != wxNOT_FOUND) {
        box.SetSelection(index);
    }
}

}  // namespace

void SensorConfigNoviceDialog::FillSamplingRateBox(const tavorin::TavorinConfig& config, const wxString& port,
                                                   const unsigned& nodeID)
{
    auto* box = dynamic_cast<wxComboBox*>(FindWindow(XRCID("sensor_settings_novice_global_sampling_rate")));
    if (box == nullptr) {
        ReportUnavailable("FillSamplingRateBox");
        return;
    }
    const sampling_rates::ModelClass model = sampling_rates::ModelOf(m_mainFrame->GetDeviceInfo(port, nodeID));
    // A record missing from config counts as 0, for the slot frequency and for the current rate
    // alike.
    const unsigned slotFrequency =
        config.HasConfig(tavorin::CONFIG_RADIO) ? config.GetRadioConfig().slotFrequency : 0;
    const unsigned current =
        config.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) ? config.GetGlobalSamplingConfig().freq : 0;
    Fill(*box, sampling_rates::GlobalRateChoices(model, slotFrequency, current));
}

void SensorConfigNoviceDialog::FillSamplingRateSensorBox(wxComboBox* box, unsigned maxRate, unsigned globalRate,
                                                         double currentRate)
{
    if (box == nullptr) {
        return;
    }
    // wxComboBox::SetValue raises a text event on an editable box; without the blocker a refill
    // from code would reach the handlers like a user's edit.
    wxEventBlocker blocker(box);
    Fill(*box, sampling_rates::SensorRateChoices(maxRate, globalRate, currentRate));
    // wxNullColour returns the box to its default background, dropping a colour set on it earlier.
    box->SetBackgroundColour(wxNullColour);
}

void SensorConfigNoviceDialog::CheckChangedSamplingRate()
{
    auto* nodes = dynamic_cast<wxStaticText*>(FindWindow(XRCID("sensor_settings_novice_global_sampling_rate_nodes")));
    auto* perPacket = dynamic_cast<wxStaticText*>(FindWindow(XRCID("sensor_settings_novice_global_spm")));
    if (nodes == nullptr || perPacket == nullptr) {
        ReportUnavailable("CheckChangedSamplingRate");
        return;
    }
    // Cleared before the lookups, so that each early return below leaves blank hints and not those
    // of the node shown before.
    nodes->SetLabel(wxEmptyString);
    perPacket->SetLabel(wxEmptyString);
    unsigned nodeID = kAllNodes;
    if (!GetDestID(nodeID)) {
        return;
    }
    // find, unlike operator[], adds no empty entry for a port or node that has no working record.
    const auto port = m_workingConfigs.find(CurrentPort());
    if (port == m_workingConfigs.end()) {
        return;
    }
    const auto node = port->second.find(nodeID);
    if (node == port->second.end() || !node->second.HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING) ||
        !node->second.HasConfig(tavorin::CONFIG_RADIO)) {
        return;
    }
    // Copies: the timer source the count may set stays off the working record.
    tavorin::GlobalSamplingConfig global = node->second.GetGlobalSamplingConfig();
    const tavorin::RadioConfig radio = node->second.GetRadioConfig();
    nodes->SetLabel(sampling_rates::NodeCountHint(radio.radioConfigVersion, global.freq));
    const double samples = sampling_rates::GetGlobalFrameSize(&radio, global, node->second.GetLowestModulo());
    perPacket->SetLabel(wxString::Format("(%g samples per packet)", samples));
    perPacket->SetToolTip(
        "An integer number for samples per packet is recommended.\nModify the Sampling Rate or No. of Nodes "
        "accordingly.");
    const double fraction = samples - std::floor(samples);
    // Whole and half counts keep the default colour: 3 leaves a fraction of 0 and 2.5 one of 0.5.
    // A count of 2.75 turns orange, while 0.2 does not pass the 0.25 floor and stays plain.
    const bool uneven = samples > 0.25 && fraction != 0 && fraction != 0.5;
    perPacket->SetForegroundColour(uneven ? wxColour(255, 128, 0) : wxNullColour);
}
