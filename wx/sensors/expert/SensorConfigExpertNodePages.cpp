// The expert dialog's pages of four node-wide records: flash logging, the
// real-time clock, the IMA calculation and the status readings. Each page
// fills from the node's configuration and builds a fresh record for one
// destination node, checked against that node's working configuration (its
// global rate, its record's version and its channel map).
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/tracking/GraphSpec.h"

namespace {

// Red marks an entry that keeps the record from being built. Orange marks an entry that was
// replaced by a usable value, and on its own it does not stop the record.
const wxColour kNodePageRefused(255, 0, 0);
const wxColour kNodePageReplaced(255, 128, 0);
const wxString kNodePageIMAPrefix = "sensor_settings_ima_";
// Handed to both the filling and the reading of the IMA sampling fields, so that the two work to
// one limit.
constexpr unsigned kNodePageIMAMostRate = 10240;
// Upper bound for numbers that are later cast to std::uint8_t. Raising it would let those casts
// drop high bits without any message.
constexpr long kNodePageMostByte = 255;
constexpr long kNodePageMostChannel = 255;
// The IMA record carries its channels in 4 bits.
constexpr long kNodePageMostIMAChannel = 15;
// The largest value the cast to std::uint16_t in GetIMAConfig keeps whole.
constexpr long kNodePageMostIMAInterval = 65535;
constexpr long kNodePageLongestStatusInterval = 60;
constexpr unsigned kNodePageRTCMostListed = 10;
constexpr unsigned kNodePageRTCMostDivisors = 50;
// The RTC record carries all 32 bits of its modulus; 0 is no modulus.
constexpr double kNodePageRTCLargestModulus = 4294967295.0;
// Also the highest type number that equals its item in the choice, which is what
// NodePageLoggingItem compares against.
constexpr std::uint32_t kNodePageLoggingTimestamps = 1;
constexpr std::uint32_t kNodePageLoggingSampleNumbers = 5;

template <class Control>
Control* NodePageControl(wxWindow& dialog, const char* name)
{
    // Null comes back both when no control has this name and when the control is of another class,
    // so callers test the pointer before using it.
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(wxString("sensor_settings_") + name)));
}

// The whole text a base-10 integer within the bounds.
bool ParseNodePageNumber(const wxString& text, long lowest, long highest, long& value)
{
    // ToLong refuses empty text and trailing characters such as "12a". A number outside the bounds
    // is still left in `value`: "300" with a highest of 255 returns false with 300 stored, so
    // callers must go by the result and not by the number.
    return text.ToLong(&value, 10) && value >= lowest && value <= highest;
}

// Red when refused, the default background when accepted.
bool MarkNodePageField(wxWindow& field, bool valid)
{
    // wxNullColour gives the field back its default colour, which also wipes the red or orange of
    // an earlier read. For that reason this has to run before ClaimNodePageChannel or any other
    // step that colours the field orange.
    field.SetBackgroundColour(valid ? wxNullColour : kNodePageRefused);
    return valid;
}

// A channel another kind of record holds in the channel map is moved to the
// lowest free one up to `highest`; entries of the page's own kind are its
// own. Appends the in-use line; false when no channel is free (red), the
// field orange when the channel was moved.
bool ClaimNodePageChannel(const tavorin::TavorinConfig& working, tavorin::ConfigType own, long highest,
                          wxComboBox& field, long& channel, wxString& message)
{
    // Expects `channel` to have passed its range check already, since the lookup casts it to
    // unsigned. The map is held locally because the search below may consult it once per
    // candidate.
    const std::map<unsigned, tavorin::Channel> channels = working.GetChannelMap();
    // A channel counts as taken only when the map holds it for a different kind of record. A node
    // that already samples its RTC on channel 3 can therefore keep 3 when the RTC page is read
    // again.
    const auto takenByOther = [&channels, own](long number) {
        const auto held = channels.find(static_cast<unsigned>(number));
        return held != channels.end() && held->second.configType != own;
    };
    // The usual case: the number is kept, nothing is added to the message and the colour set by
    // the caller stays.
    if (!takenByOther(channel)) {
        return true;
    }
    message += wxString::Format("Channel %ld is in use:", channel);
    // The search starts at 0, not at the typed number. If 5 is typed and held by another kind, and
    // 0 and 1 are held by other kinds too, the result is 2. The bound is inclusive, so an IMA
    // channel never ends up above 15.
    for (long free = 0; free <= highest; ++free) {
        if (!takenByOther(free)) {
            message += wxString::Format(" using channel %ld.\n", free);
            // Only the caller's variable and the message carry the new number. The text in the
            // field stays as typed, and the orange colour points to the difference.
            channel = free;
            field.SetBackgroundColour(kNodePageReplaced);
            return true;
        }
    }
    message += " no free channel available!\n";
    // `channel` still holds the refused number here, so the caller has to treat false as an error
    // and build no record.
    field.SetBackgroundColour(kNodePageRefused);
    return false;
}

// The unsigned parameter makes the argument match %u whatever the width of the record's field.
wxString NodePageNumberText(unsigned value) { return wxString::Format("%u", value); }

// ---- Flash logging ----

struct NodePageLoggingControls {
    wxCheckBox* autoStart;
    wxChoice* type;
    wxComboBox* frameSize;
    wxComboBox* history;

    // The controls are looked up by name afresh for each fill or read. The pointers are borrowed:
    // the dialog's windows own themselves, and this holder lives only as long as the call that
    // made it.
    explicit NodePageLoggingControls(wxWindow& dialog)
        : autoStart(NodePageControl<wxCheckBox>(dialog, "logging_autostart")),
          type(NodePageControl<wxChoice>(dialog, "logging_logtype")),
          frameSize(NodePageControl<wxComboBox>(dialog, "logging_framesize")),
          history(NodePageControl<wxComboBox>(dialog, "logging_monitoring_history"))
    {
    }
    // Has to be true before a member is used, because the lookups leave null for a missing
    // control.
    bool Complete() const
    {
        return autoStart != nullptr && type != nullptr && frameSize != nullptr && history != nullptr;
    }
};

// Item 0 frame numbers, 1 timestamps, 2 sample numbers; every other type shows as item 2.
int NodePageLoggingItem(std::uint32_t type) { return type <= kNodePageLoggingTimestamps ? static_cast<int>(type) : 2; }

// Together with NodePageLoggingItem this gives 0 to 0, 1 to 1 and 5 to item 2 and back to 5. A
// choice with nothing selected reports -1, which also lands on sample numbers.
std::uint32_t NodePageLoggingTypeOf(int item)
{
    return item == 0 || item == 1 ? static_cast<std::uint32_t>(item) : kNodePageLoggingSampleNumbers;
}

// ---- RTC ----

struct NodePageRTCControls {
    wxCheckBox* enable;
    wxCheckBox* transmit;
    wxCheckBox* logging;
    wxCheckBox* externalTrigger;
    wxChoice* unit;
    wxComboBox* rate;
    wxComboBox* channel;
    wxStaticText* channelLabel;

    explicit NodePageRTCControls(wxWindow& dialog)
        : enable(NodePageControl<wxCheckBox>(dialog, "rtc_enable")),
          transmit(NodePageControl<wxCheckBox>(dialog, "rtc_transmit")),
          logging(NodePageControl<wxCheckBox>(dialog, "rtc_logging")),
          externalTrigger(NodePageControl<wxCheckBox>(dialog, "rtc_external_trigger")),
          unit(NodePageControl<wxChoice>(dialog, "rtc_sampling_rate_type")),
          rate(NodePageControl<wxComboBox>(dialog, "rtc_sampling_rate")),
          channel(NodePageControl<wxComboBox>(dialog, "rtc_sampling_channel")),
          channelLabel(NodePageControl<wxStaticText>(dialog, "rtc_sampling_channel_text"))
    {
    }
    // All but the channel label, which only the filling shows and hides.
    bool Editable() const
    {
        // Reading needs these seven controls and no more, so a missing label does not keep a
        // record from being built.
        return enable != nullptr && transmit != nullptr && logging != nullptr && externalTrigger != nullptr &&
               unit != nullptr && rate != nullptr && channel != nullptr;
    }
    // Filling dereferences the label as well, so it asks for more than reading does.
    bool Complete() const { return Editable() && channelLabel != nullptr; }
};

// These are positions in the unit choice and have to follow the order of its entries.
constexpr int kNodePageRTCHertz = 0;
constexpr int kNodePageRTCSeconds = 1;

// The modulus a typed rate or period gives, before it is taken whole.
struct NodePageRTCModulus {
    // Kept as a double so that the caller can see results outside 32 bits and refuse them before
    // the cast. The default of 0 is below the accepted range.
    double modulus = 0;
    bool tooLarge = false;    // a rate above the global rate, held to it
    bool notDivisor = false;  // a rate the global rate is no whole multiple of
};

// Turns the typed number into the count of global samples per RTC sample. At a global rate of 100,
// a period of 2.5 s gives 250 and a rate of 25 Hz gives 4. The caller makes sure that `typed` and
// `globalRate` are above 0, as both end up as divisors.
NodePageRTCModulus PlanNodePageRTCModulus(bool hertz, double typed, double globalRate)
{
    NodePageRTCModulus plan;
    if (!hertz) {
        // A period shorter than one global sample truncates to 0: at 100 Hz, 0.005 s gives 0.5 and
        // so 0. The caller refuses that.
        plan.modulus = std::trunc(globalRate * typed);
    } else if (typed > globalRate) {
        // The node cannot sample faster than its global rate, so 200 Hz typed at a global rate of
        // 100 becomes modulus 1 and is reported through `tooLarge`, not refused.
        plan.modulus = 1;
        plan.tooLarge = true;
    } else {
        // Truncation picks the smaller modulus and so the faster neighbouring rate. 30 Hz at a
        // global rate of 100 gives 3.33, hence modulus 3, and `notDivisor` is set because 100
        // leaves a remainder of 10.
        plan.modulus = std::trunc(globalRate / typed);
        plan.notDivisor = typed != globalRate && std::fmod(globalRate, typed) != 0;
    }
    return plan;
}

// ---- IMA ----

struct NodePageIMAControls {
    wxComboBox* interval;
    wxComboBox* values;
    wxComboBox* samplingChannel;
    wxComboBox* subscribedChannel;
    wxStaticText* samplingLabel;
    wxStaticText* subscribedLabel;

    explicit NodePageIMAControls(wxWindow& dialog)
        : interval(NodePageControl<wxComboBox>(dialog, "ima_interval")),
          values(NodePageControl<wxComboBox>(dialog, "ima_values")),
          samplingChannel(NodePageControl<wxComboBox>(dialog, "ima_sampling_channel")),
          subscribedChannel(NodePageControl<wxComboBox>(dialog, "ima_subscribed_channel")),
          samplingLabel(NodePageControl<wxStaticText>(dialog, "ima_sampling_channel_text")),
          subscribedLabel(NodePageControl<wxStaticText>(dialog, "ima_subscribed_channel_text"))
    {
    }
    // The four fields; the labels only the filling shows and hides.
    bool Editable() const
    {
        // Enough for GetIMAConfig, which never touches the two labels.
        return interval != nullptr && values != nullptr && samplingChannel != nullptr && subscribedChannel != nullptr;
    }
    bool Complete() const { return Editable() && samplingLabel != nullptr && subscribedLabel != nullptr; }
};

// ---- Status ----

struct NodePageStatusControls {
    wxCheckBox* enable;
    wxCheckBox* battery;
    wxCheckBox* temperature;
    wxCheckBox* powerInput;
    wxCheckBox* powerConsumption;
    wxComboBox* interval;
    wxComboBox* channel;

    explicit NodePageStatusControls(wxWindow& dialog)
        : enable(NodePageControl<wxCheckBox>(dialog, "status_enable")),
          battery(NodePageControl<wxCheckBox>(dialog, "status_enable_bat")),
          temperature(NodePageControl<wxCheckBox>(dialog, "status_enable_temp")),
          powerInput(NodePageControl<wxCheckBox>(dialog, "status_enable_power_input")),
          powerConsumption(NodePageControl<wxCheckBox>(dialog, "status_enable_power_consumption")),
          interval(NodePageControl<wxComboBox>(dialog, "status_interval")),
          channel(NodePageControl<wxComboBox>(dialog, "status_channel"))
    {
    }
    // Covers the controls whose values are read or set. The labels beside the switches are checked
    // separately in UseStatusConfig, the one method that shows and hides them.
    bool Complete() const
    {
        return enable != nullptr && battery != nullptr && temperature != nullptr && powerInput != nullptr &&
               powerConsumption != nullptr && interval != nullptr && channel != nullptr;
    }
};

// The version-0 switch and the four per-reading switches, each with its label.
const char* const kNodePageStatusSingleSwitch[] = {"status_enable", "status_enable_text"};
// Every name here is looked up and checked in UseStatusConfig before the loops that show or hide
// it, so a name added to this list must exist in the dialog or the page will report itself
// unavailable.
const char* const kNodePageStatusReadingSwitches[] = {
    "status_enable_bat",
    "status_enable_bat_text",
    "status_enable_temp",
    "status_enable_temp_text",
    "status_enable_power_input",
    "status_enable_power_input_text",
    "status_enable_power_consumption",
    "status_enable_power_consumption_text",
};

}  // namespace

void SensorConfigExpertDialog::ShowNodePageWarnings(const wxString& warnings)
{
    // A read without warnings takes down whatever the bar still shows, so an old warning does not
    // outlive the entry that caused it. The handler is called directly and needs an event object
    // only for its signature.
    if (warnings.empty()) {
        wxCommandEvent none;
        OnHideInfoBar(none);
        return;
    }
    ShowInfoBar(warnings, wxICON_WARNING);
    // Set only on the warning path. The Get methods hand their errors to ShowInfoBar directly and
    // do not pass through here.
    m_infoBarHeldByPage = true;
}

// ---- Flash logging page ----

bool SensorConfigExpertDialog::UseLoggingConfig(const tavorin::TavorinConfig& config)
{
    const NodePageLoggingControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseLoggingConfig");
        return false;
    }
    // A configuration without this record leaves the page as it was; the result tells the caller
    // that nothing was filled.
    if (!config.HasConfig(tavorin::CONFIG_LOGGING)) {
        return false;
    }
    const tavorin::LoggingConfig& logging = config.GetLoggingConfig();
    controls.type->SetSelection(NodePageLoggingItem(logging.type));
    controls.autoStart->SetValue(logging.autoStart);
    // ChangeValue, unlike SetValue, sends no text event, so filling the page does not look like
    // typing to the dialog's handlers.
    controls.frameSize->ChangeValue(NodePageNumberText(logging.frameSize));
    controls.history->ChangeValue(NodePageNumberText(logging.monitoringHistoryLength));
    // Marks left by an earlier read belong to the replaced text, so they go along with it.
    controls.frameSize->SetBackgroundColour(wxNullColour);
    controls.history->SetBackgroundColour(wxNullColour);
    return true;
}

// The node number is not used: this record is built from the controls alone, with no version,
// channel or global rate to look up.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetLoggingConfig(const unsigned int&)
{
    const NodePageLoggingControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetLoggingConfig");
        return nullptr;
    }
    long frameSize = 0;
    long history = 0;
    // Both fields are checked, so that both markings are current.
    const bool frameSizeValid = MarkNodePageField(
        *controls.frameSize, ParseNodePageNumber(controls.frameSize->GetValue(), 0, kNodePageMostByte, frameSize));
    const bool historyValid = MarkNodePageField(
        *controls.history, ParseNodePageNumber(controls.history->GetValue(), 0, kNodePageMostByte, history));
    // Repaints the dialog so the new colours appear, on the refused path as well. Refused entries
    // show only as red fields here; no message is put in the info bar.
    Refresh();
    if (!frameSizeValid || !historyValid) {
        return nullptr;
    }
    auto record = std::make_shared<tavorin::LoggingConfig>();
    record->autoStart = controls.autoStart->GetValue();
    record->frameSize = static_cast<std::uint8_t>(frameSize);
    record->monitoringHistoryLength = static_cast<std::uint8_t>(history);
    record->type = NodePageLoggingTypeOf(controls.type->GetSelection());
    return record;
}

// ---- RTC page ----

bool SensorConfigExpertDialog::UseRTCConfig(const tavorin::TavorinConfig& config)
{
    const NodePageRTCControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseRTCConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_RTC)) {
        return false;
    }
    const tavorin::RTCConfig& rtc = config.GetRTCConfig();
    controls.enable->SetValue(rtc.enableSampling);
    controls.externalTrigger->SetValue(rtc.externalTrigger);
    controls.transmit->SetValue(rtc.enableTransmit);
    controls.logging->SetValue(rtc.enableLogging);
    controls.channel->ChangeValue(NodePageNumberText(rtc.samplingChannel));
    // Version 0 has no channel to edit. GetRTCConfig follows the same split and reads the field
    // only from version 1 on.
    const bool withChannel = rtc.rtcVersion > 0;
    controls.channel->Show(withChannel);
    controls.channelLabel->Show(withChannel);
    controls.channel->SetBackgroundColour(wxNullColour);

    unsigned node = kAllNodes;
    // The checks from here on come after the switches and channel are set, so a false result can
    // leave the page partly filled.
    if (!GetDestID(node)) {
        return false;
    }
    const unsigned globalRate = GetGlobalSamplingRate(CurrentPort(), node);
    // The rate is a divisor below, so 0 has to leave before that point.
    if (globalRate == 0) {
        return false;
    }
    // A modulus of 0 runs as 1.
    const std::uint32_t mod = rtc.mod == 0 ? 1 : rtc.mod;
    // A modulus at or above the global rate means one sample per second or slower and is shown as
    // a period. At a global rate of 100, modulus 4 shows as 25 Hz, 100 as 1 s and 250 as 2.5 s.
    // The value shown below uses the same comparison, so unit and number agree.
    controls.unit->SetSelection(mod >= globalRate ? kNodePageRTCSeconds : kNodePageRTCHertz);
    controls.rate->Clear();
    // Offers only rates that divide the global rate evenly, fastest first. At 100 the divisors 1,
    // 2, 4, 5, 10, 20, 25 and 50 give eight entries; at 1000 the tenth entry, 20 Hz, comes from
    // divisor 50.
    for (unsigned divisor = 1;
         divisor <= kNodePageRTCMostDivisors && controls.rate->GetCount() < kNodePageRTCMostListed; ++divisor) {
        if (globalRate % divisor == 0) {
            controls.rate->Append(TrimDouble(static_cast<double>(globalRate / divisor)));
        }
    }
    const double shown =
        mod < globalRate ? static_cast<double>(globalRate) / mod : static_cast<double>(mod) / globalRate;
    controls.rate->ChangeValue(TrimDouble(shown));
    controls.rate->SetBackgroundColour(wxNullColour);
    return true;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetRTCConfig(const unsigned int& nodeID)
{
    const NodePageRTCControls controls(*this);
    if (!controls.Editable()) {
        ReportUnavailable("GetRTCConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    // -1 stands for an unknown rate and fails the same test below as a rate of 0, so both end in
    // one error message.
    const long globalRate = working != nullptr && working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)
                                ? static_cast<long>(working->GetGlobalSamplingConfig().freq)
                                : -1;
    const bool withRecord = working != nullptr && working->HasConfig(tavorin::CONFIG_RTC);
    // The version comes from the node's working record and not from the page. Version 0 is assumed
    // when there is no record, which also means `working` is non-null wherever the version is 1 or
    // more.
    const std::uint32_t version = withRecord ? working->GetRTCConfig().rtcVersion : 0;
    const std::uint32_t currentMod = withRecord ? working->GetRTCConfig().mod : 1;

    wxString message;
    bool error = false;
    long channel = 0;
    if (version >= 1) {
        if (!MarkNodePageField(*controls.channel,
                               ParseNodePageNumber(controls.channel->GetValue(), 0, kNodePageMostChannel, channel))) {
            message += "Invalid channel value!\n";
            // Reached only for a number in range, so a refused entry stays red and is not moved to
            // a free channel.
            error = true;
        } else if (!ClaimNodePageChannel(*working, tavorin::CONFIG_RTC, kNodePageMostChannel, *controls.channel,
                                         channel, message)) {
            error = true;
        }
    }
    double typed = 0;
    const bool rateValid =
        MarkNodePageField(*controls.rate, controls.rate->GetValue().ToCDouble(&typed) && typed > 0);
    if (!rateValid) {
        message += "Invalid sampling rate!\n";
        error = true;
    }
    if (globalRate <= 0) {
        message += "Unable to determine the global sampling rate!\n";
        error = true;
    }
    const bool hertz = controls.unit->GetSelection() == kNodePageRTCHertz;
    NodePageRTCModulus plan;
    if (rateValid && globalRate > 0) {
        plan = PlanNodePageRTCModulus(hertz, typed, static_cast<double>(globalRate));
        // A period shorter than one global sample, or a rate so small that
        // the modulus leaves its 32 bits, cannot be sent.
        if (!(plan.modulus >= 1 && plan.modulus <= kNodePageRTCLargestModulus)) {
            controls.rate->SetBackgroundColour(kNodePageRefused);
            message += "Invalid sampling rate!\n";
            error = true;
        }
    }
    Refresh();
    // Errors are collected up to this point, so one read can report the channel, the rate and the
    // global rate together.
    if (error) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }

    auto record = std::make_shared<tavorin::RTCConfig>();
    record->enableSampling = controls.enable->GetValue();
    record->enableTransmit = controls.transmit->GetValue();
    record->enableLogging = controls.logging->GetValue();
    record->externalTrigger = controls.externalTrigger->GetValue();
    record->adoptMod = false;
    record->rtcVersion = version;
    // Still 0 for version 0, whose field was not read; otherwise the typed number or the free one
    // chosen in its place.
    record->samplingChannel = static_cast<std::uint8_t>(channel);

    const auto modulus = static_cast<std::uint32_t>(plan.modulus);
    // These warnings are added after the error test because they do not stop the record. Their
    // orange replaces the default colour set when the text was accepted, and the second Refresh
    // below brings it to the screen.
    if (plan.tooLarge) {
        controls.rate->SetBackgroundColour(kNodePageReplaced);
        message +=
            wxString::Format("Sampling rate is to large (maximum is %ld)! Using: %ld.\n", globalRate, globalRate);
    } else if (plan.notDivisor) {
        controls.rate->SetBackgroundColour(kNodePageReplaced);
        // Names the rate that results from the whole modulus: 30 Hz typed at a global rate of 100
        // has modulus 3 and is reported as 33.
        message += wxString::Format("Sampling rate is not a divisor of the global sampling rate! Using: %u.\n",
                                    static_cast<unsigned>(globalRate) / modulus);
    }
    const double usedRate = plan.tooLarge ? static_cast<double>(globalRate) : typed;
    // `adoptMod` stays false, and `mod` unset, when the rate used equals the global rate and the
    // node already has this modulus: 100 Hz at a global rate of 100 on a node with modulus 1.
    if (!(usedRate == static_cast<double>(globalRate) && modulus == currentMod)) {
        record->adoptMod = true;
        record->mod = modulus;
    }
    Refresh();
    ShowNodePageWarnings(message);
    return record;
}

// ---- IMA page ----

bool SensorConfigExpertDialog::UseIMAConfig(const tavorin::TavorinConfig& config)
{
    const NodePageIMAControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseIMAConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_IMA)) {
        return false;
    }
    const tavorin::IMAConfig& ima = config.GetIMAConfig();
    // The result is kept and not acted on at once, so the page's own fields are filled even when
    // the sampling fields could not be.
    const bool sampled = UseSamplingConfig(ima, kNodePageIMAPrefix, kNodePageIMAMostRate);
    controls.interval->ChangeValue(NodePageNumberText(ima.interval));
    controls.values->ChangeValue(NodePageNumberText(ima.valuesPerMessage));
    controls.samplingChannel->ChangeValue(NodePageNumberText(ima.samplingChannel));
    controls.subscribedChannel->ChangeValue(NodePageNumberText(ima.subscribedChannel));
    const bool withChannels = ima.imaVersion > 0;
    // The casts give the list one element type, since combo boxes and labels share only a base
    // class.
    for (wxWindow* channelControl : {static_cast<wxWindow*>(controls.samplingChannel),
                                     static_cast<wxWindow*>(controls.subscribedChannel),
                                     static_cast<wxWindow*>(controls.samplingLabel),
                                     static_cast<wxWindow*>(controls.subscribedLabel)}) {
        channelControl->Show(withChannels);
    }
    for (wxWindow* field : {controls.interval, controls.values, controls.samplingChannel, controls.subscribedChannel}) {
        field->SetBackgroundColour(wxNullColour);
    }
    return sampled;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetIMAConfig(const unsigned int& nodeID)
{
    const NodePageIMAControls controls(*this);
    if (!controls.Editable()) {
        ReportUnavailable("GetIMAConfig");
        return nullptr;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    // Without a record the node counts as running version 0 with nothing set.
    const bool withRecord = working != nullptr && working->HasConfig(tavorin::CONFIG_IMA);
    // With 0 as the current value for a node without a record, each accepted entry, being at least
    // 1, counts as a change and is marked for adoption.
    const long currentInterval = withRecord ? working->GetIMAConfig().interval : 0;
    const long currentValues = withRecord ? working->GetIMAConfig().valuesPerMessage : 0;
    const std::int32_t version = withRecord ? working->GetIMAConfig().imaVersion : 0;

    wxString message;
    bool error = false;
    long channel = 0;
    long subscribed = 0;
    // For version 0 the hidden channel fields are not looked at, so leftover text in them cannot
    // cause an error and both channels go out as 0.
    if (version >= 1) {
        if (!MarkNodePageField(*controls.samplingChannel, ParseNodePageNumber(controls.samplingChannel->GetValue(), 0,
                                                                              kNodePageMostIMAChannel, channel))) {
            message += "Invalid channel value!\n";
            error = true;
        } else if (!ClaimNodePageChannel(*working, tavorin::CONFIG_IMA, kNodePageMostIMAChannel,
                                         *controls.samplingChannel, channel, message)) {
            error = true;
        }
        // Checked for range only. Unlike the sampling channel, it is not compared with the channel
        // map or moved.
        const bool subscribedValid = ParseNodePageNumber(controls.subscribedChannel->GetValue(), 0,
                                                         kNodePageMostIMAChannel, subscribed);
        if (!MarkNodePageField(*controls.subscribedChannel, subscribedValid)) {
            message += "Invalid subscribed channel value!\n";
            error = true;
        }
    }
    long interval = 0;
    if (!MarkNodePageField(*controls.interval, ParseNodePageNumber(controls.interval->GetValue(), 1,
                                                                   kNodePageMostIMAInterval, interval))) {
        message += "Invalid IMA sampling interval!\n";
        error = true;
    }
    long values = 0;
    if (!MarkNodePageField(*controls.values,
                           ParseNodePageNumber(controls.values->GetValue(), 1, kNodePageMostByte, values))) {
        message += "Invalid number of values per message!\n";
        error = true;
    }
    auto record = std::make_shared<tavorin::IMAConfig>();
    // Runs before `error` is tested, so the sampling fields are checked in the same read as the
    // page's own. It works on the record itself, which is simply dropped if anything was refused.
    const bool sampled =
        GetSamplingConfig(*record, nodeID, kNodePageIMAPrefix, message, kNodePageIMAMostRate, false, false);
    Refresh();
    if (error || !sampled) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    ShowNodePageWarnings(message);
    record->interval = static_cast<std::uint16_t>(interval);
    // Compared as typed against the node's working value: 200 typed on a node that has 100 is
    // marked for adoption, 100 typed again is not. The number itself is stored either way.
    record->adoptInterval = interval != currentInterval;
    record->valuesPerMessage = static_cast<std::uint8_t>(values);
    record->adoptValuesPerMessage = values != currentValues;
    record->imaVersion = version;
    record->samplingChannel = static_cast<std::uint8_t>(channel);
    record->subscribedChannel = static_cast<std::uint8_t>(subscribed);
    return record;
}

// ---- Status page ----

bool SensorConfigExpertDialog::UseStatusConfig(const tavorin::TavorinConfig& config)
{
    const NodePageStatusControls controls(*this);
    // Extends the check to the labels, which the holder does not cover. The loops further down
    // call Show on each looked-up control without testing it, and rely on this.
    bool complete = controls.Complete();
    for (const char* name : kNodePageStatusSingleSwitch) {
        complete = complete && NodePageControl<wxWindow>(*this, name) != nullptr;
    }
    for (const char* name : kNodePageStatusReadingSwitches) {
        complete = complete && NodePageControl<wxWindow>(*this, name) != nullptr;
    }
    if (!complete) {
        ReportUnavailable("UseStatusConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_STATUS)) {
        return false;
    }
    const tavorin::StatusConfig& status = config.GetStatusConfig();
    // Decides which set is visible: the single switch with its label, or the four switches with
    // theirs. The two sets are never shown together.
    const bool perReading = status.statusVersion == tavorin::STATUS_CONFIG_V1;
    for (const char* name : kNodePageStatusSingleSwitch) {
        NodePageControl<wxWindow>(*this, name)->Show(!perReading);
    }
    for (const char* name : kNodePageStatusReadingSwitches) {
        NodePageControl<wxWindow>(*this, name)->Show(perReading);
    }
    // The hidden switches hold the record's values too: a version-0 read takes them back.
    controls.enable->SetValue(status.enableBattery);
    controls.battery->SetValue(status.enableBattery);
    controls.temperature->SetValue(status.enableTemperature);
    controls.powerInput->SetValue(status.enablePowerInput);
    controls.powerConsumption->SetValue(status.enablePowerConsumption);
    controls.interval->ChangeValue(NodePageNumberText(status.interval));
    controls.channel->ChangeValue(NodePageNumberText(status.samplingChannel));
    controls.interval->SetBackgroundColour(wxNullColour);
    controls.channel->SetBackgroundColour(wxNullColour);
    return true;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetStatusConfig(const unsigned int& nodeID)
{
    const NodePageStatusControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetStatusConfig");
        return nullptr;
    }
    wxString message;
    bool error = false;
    long interval = 0;
    if (!MarkNodePageField(*controls.interval, ParseNodePageNumber(controls.interval->GetValue(), 1,
                                                                   kNodePageLongestStatusInterval, interval))) {
        message += "Invalid status interval (1s <= interval <= 60s)!\n";
        error = true;
    }
    long channel = 0;
    const bool channelValid = MarkNodePageField(
        *controls.channel, ParseNodePageNumber(controls.channel->GetValue(), 0, kNodePageMostChannel, channel));
    // The parse result is kept because the channel claim comes later, once the node's channel map
    // is known to exist.
    if (!channelValid) {
        message += "Invalid channel value!\n";
        error = true;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    // Only a starting value. Both paths that leave it untouched set `error`, so no record is built
    // on an assumed version.
    tavorin::StatusConfigVersion version = tavorin::STATUS_CONFIG_V0;
    if (working == nullptr) {
        // No version and no channel map to go by; nothing to tell the user.
        error = true;
    } else if (!working->HasConfig(tavorin::CONFIG_STATUS)) {
        message += "Unable do determine status configuration version.\n";
        error = true;
    } else {
        version = working->GetStatusConfig().statusVersion;
        // A refused entry is left out, so it stays red with its own message and no channel is
        // picked for it.
        if (channelValid && !ClaimNodePageChannel(*working, tavorin::CONFIG_STATUS, kNodePageMostChannel,
                                                  *controls.channel, channel, message)) {
            error = true;
        }
    }
    Refresh();
    if (error) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    ShowNodePageWarnings(message);
    auto record = std::make_shared<tavorin::StatusConfig>();
    record->enableBattery =
        version == tavorin::STATUS_CONFIG_V0 ? controls.enable->GetValue() : controls.battery->GetValue();
    record->enablePowerInput = controls.powerInput->GetValue();
    record->enableTemperature = controls.temperature->GetValue();
    record->enablePowerConsumption = controls.powerConsumption->GetValue();
    record->interval = static_cast<std::uint16_t>(interval);
    record->samplingChannel = static_cast<std::uint8_t>(channel);
    // Passes on the version the node already has, so the record matches the switches that were
    // read for it.
    record->statusVersion = version;
    return record;
}
