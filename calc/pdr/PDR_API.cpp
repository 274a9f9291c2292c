/*
 * Implements the tavorin::pdr functions on the static state of PDRHandler, together with the text
 * forms of settings and steps. Stored settings are read when a node's pipeline is built, so a
 * running pipeline keeps its own until it is dropped. Enable sets the flag and attaches or
 * detaches the shared stream listener through which batches reach the handlers. Steps come back
 * through the registered listeners, and DataGetValue picks single numbers from them by channel
 * index. The functions lock the state they touch themselves, so a caller must not already hold
 * that mutex.
 */
#include "calc/pdr/PDR_API.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "calc/pdr/PDRHandler.h"
#include "data/ChannelSpec.h"
#include "dll/SettingsForm.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"

namespace tavorin::pdr {
namespace {

// A text the parser rejects is a warning to the log.
constexpr int kParseErrorLevel = -1;

// Windows are allocated per node when its pipeline is built, as seconds
// times the node's rate.
constexpr text::Range<double> kWindowSeconds{0.0, 60.0};

// The table's order is the written order: the flags before the numbers.
const settings::Form<PDRSettings>& settingsForm()
{
    using S = PDRSettings;
    // Built on first use, so settings parsed during static initialisation elsewhere find it ready.
    // Reading, writing and the option description share this table, so a new setting needs one row
    // here. At a rate of 200, the default gravityBuffer of 0.5 s means 100 samples and the 60 s
    // limit 12000.
    static const settings::Form<S> form{"PDRSettings", {
        text::Flag("enableLogging", &S::enableLogging, false, ""),
        text::Flag("usePressureAltitude", &S::usePressureAltitude, true, ""),
        text::Flag("zeroInitialAltitude", &S::zeroInitialAltitude, true, ""),
        text::Flag("autoCompassGain", &S::autoCompassGain, false, ""),
        text::Double("posX", &S::posX, 0.0, ""),
        text::Double("posY", &S::posY, 0.0, ""),
        text::Double("posZ", &S::posZ, 0.0, ""),
        text::Double("heading", &S::heading, 0.0, ""),
        text::Double("threshLow", &S::threshLow, 70.0, ""),
        text::Double("threshHigh", &S::threshHigh, 150.0, ""),
        text::Double("timeStance", &S::timeStance, 0.075, ""),
        text::Double("timeLead", &S::timeLead, 0.2, ""),
        text::Double("timeStill", &S::timeStill, 5.0, ""),
        text::Double("maxLost", &S::maxLost, 0.025, ""),
        text::Double("gravityBuffer", &S::gravityBuffer, 0.5, kWindowSeconds, ""),
        text::Double("pressureBuffer", &S::pressureBuffer, 0.1, kWindowSeconds, ""),
        text::Double("magnitudeBuffer", &S::magnitudeBuffer, 0.1, kWindowSeconds, ""),
        text::Double("compassBuffer", &S::compassBuffer, 0.125, kWindowSeconds, ""),
        text::Unsigned("preserveInterval", &S::preserveInterval, 0U, ""),
    }, kParseErrorLevel};
    return form;
}

// Any index above 1 gives z, so callers must reduce theirs to 0 to 2 first.
double Component(const Coordinate& c, unsigned int index)
{
    return index == 0 ? c.x : index == 1 ? c.y : c.z;
}

// The largest step log line plus its terminator.
constexpr std::size_t kLineBuffer = 400;

}  // namespace

PDRSettings::PDRSettings(const std::wstring& text) { settingsForm().Read(text, *this, TAVORIN_HERE); }

std::wstring PDRSettings::ToString() const { return settingsForm().Write(*this); }

boost::program_options::options_description PDRSettings::GetOptionDescription()
{
    return settingsForm().Describe();
}

PDRStep::PDRStep(double timestamp, std::string name, const Coordinate& location, const Quaternion& orientation,
                 const Coordinate& displacement, const Coordinate& error, double duration, double avgPressure)
    : timestamp(timestamp), name(std::move(name)), location(location), displacement(displacement), error(error),
      duration(duration), avgPressure(avgPressure), orientation(orientation)
{
}

std::string PDRStep::ToString() const
{
    // A %lg number takes at most 13 characters, as in -1.23457e+308, so the 15 of them with their
    // commas need up to 210. The name has no bound; snprintf cuts an overlong line instead of
    // writing past the buffer.
    char line[kLineBuffer];
    std::snprintf(line, sizeof line, "%.9lf", timestamp);
    // Trailing zeros go, but one digit stays after the point.
    std::size_t length = std::strlen(line);
    // 12.500000000 becomes 12.5 and 12.000000000 becomes 12.0.
    while (length >= 2 && line[length - 1] == '0' && line[length - 2] != '.') {
        line[--length] = '\0';
    }
    // Continues on the terminator of the shortened timestamp. %lg keeps six significant digits, so
    // a location of 1234.5678 is written as 1234.57, whereas the timestamp has nine decimals.
    std::snprintf(line + length, sizeof line - length,
                  ",%s,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg,%lg", name.c_str(), location.x,
                  location.y, location.z, orientation.w, orientation.x, orientation.y, orientation.z,
                  displacement.x, displacement.y, displacement.z, error.x, error.y, error.z, duration,
                  avgPressure);
    return line;
}

// The most specific entry wins: the node's own, then the source's entry for node 0, then the
// defaults. The result is a copy, so it stays valid after the lock is released.
PDRSettings GetSettings(const std::wstring& source, unsigned int node)
{
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
    const auto& stored = PDRHandler::pdrSettings;
    auto entry = stored.find({source, node});
    if (entry == stored.end()) {
        entry = stored.find({source, 0U});
    }
    return entry != stored.end() ? entry->second : PDRHandler::defaultPdrSettings;
}

void SetSettings(const PDRSettings& settings, const std::wstring& source, unsigned int node)
{
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
    // An empty source replaces the defaults, and node is then ignored. An entry for node 0 does
    // not override one stored for a single node.
    if (source.empty()) {
        PDRHandler::defaultPdrSettings = settings;
    } else {
        PDRHandler::pdrSettings.insert_or_assign({source, node}, settings);
    }
}

bool IsEnabled()
{
    // Not to be called with pdrSettingsMutex held; UpdateLogging, which holds it, reads m_enabled
    // directly.
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
    return PDRHandler::m_enabled;
}

void Enable(bool enable)
{
    {
        const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
        // Cleared before the handlers are dropped, so a batch that was waiting for
        // pdrHandlersMutex sees the flag off in its second check and makes no new handler.
        PDRHandler::m_enabled = enable;
    }
    const std::shared_ptr<StreamListener> listener = PDRHandler::steamListener;
    if (enable) {
        ReplayAddListener(listener, L"");
        ConnectionAddListener(listener, L"");
        return;
    }
    ReplayRemoveListener(listener, L"");
    ConnectionRemoveListener(listener, L"");
    // Taken only after both removals, since the listener's callbacks lock this mutex themselves.
    // Clearing the map destroys the handlers, which lock pdrSettingsMutex to close their logs;
    // that is why the flag's block above has already ended.
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrHandlersMutex);
    PDRHandler::handlers.clear();
}

void Reset(const std::wstring& source, unsigned int node)
{
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrHandlersMutex);
    for (auto& [name, handler] : PDRHandler::handlers) {
        // An empty source matches every handler. The handlers stay in the map and lose only
        // pipelines, which the next batch rebuilds with the settings stored by then.
        if (handler && (source.empty() || name == source)) {
            handler->Reset(node);
        }
    }
    // Still under pdrHandlersMutex, so no batch can build a pipeline between the loop and this
    // call.
    OrientationRemove(source, 0);
}

PDRListener::~PDRListener() = default;

void PDRListener::StepDetected(const std::wstring& /*source*/, unsigned int /*node*/,
                               const std::shared_ptr<PDRStep>& /*step*/) const
{
}

void AddListener(const std::shared_ptr<PDRListener>& listener)
{
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrListenersMutex);
    // The set holds a pointer once, so a listener added twice still gets each step once. A null
    // pointer is stored too, and OnStep skips it.
    PDRHandler::pdrListeners.insert(listener);
}

void RemoveListener(const std::shared_ptr<PDRListener>& listener)
{
    // OnStep holds this mutex while it calls the listeners, so removal waits for a step being
    // delivered, and the listener gets no call after the return.
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrListenersMutex);
    PDRHandler::pdrListeners.erase(listener);
}

bool DataGetValue(const PDRStep& step, const ChannelSpec& channel, double& value)
{
    // Set first, so each path that returns false leaves NaN in value.
    value = std::numeric_limits<double>::quiet_NaN();
    if (channel.valueType != VALUE_PDR || channel.valueFunction != FUNCTION_NONE ||
        channel.groupFunction != GROUP_NONE) {
        return false;
    }
    switch (channel.index) {
    case 0:
    case 1:
    case 2:
        value = Component(step.location, channel.index);
        return true;
    case 3: {
        double aboutX = 0.0;
        double aboutY = 0.0;
        // Only the third angle is kept as the channel's value; the other two outputs are
        // discarded.
        step.orientation.toEulerAngles(L"ZYX", aboutX, aboutY, value);
        return true;
    }
    case 4:
    case 5:
    case 6:
        // The offset maps the channel to a component: index 5 gives 1, the y displacement, and in
        // the error group below index 9 gives 2, the z error.
        value = Component(step.displacement, channel.index - 4);
        return true;
    case 7:
    case 8:
    case 9:
        value = Component(step.error, channel.index - 7);
        return true;
    case 10:
        value = step.duration;
        return true;
    case 11:
        value = step.avgPressure;
        return true;
    default:
        return false;
    }
}

}  // namespace tavorin::pdr
