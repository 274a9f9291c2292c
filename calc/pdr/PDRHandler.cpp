/*
 * Routes received batches to the handler of their source, which feeds the samples to one pipeline
 * per node and passes completed steps to the step log and the listeners. A handler is made with a
 * source's first batch and ends on disconnect or when dead reckoning is disabled, unless a
 * preserve interval keeps it for a reconnect. Pipelines are built on demand, so dropping one is
 * enough to apply a new rate or new settings with the next batch. Batches and removals hold
 * pdrHandlersMutex throughout, while settings and writers are used under pdrSettingsMutex for
 * short spans.
 */
#include "calc/pdr/PDRHandler.h"

#include <exception>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/GeneratePDR.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "io/logger/CSVLogWriter.h"

namespace tavorin {
namespace {

// A node of which no configuration is known.
constexpr unsigned int kDefaultRate = 200;
const std::wstring kStepLogPostfix = L"-pdr";

// Returned by reference so that SetClock can replace the clock. NowSeconds and SetClock use it
// under pdrHandlersMutex, so a new caller of NowSeconds needs that lock too.
PDRHandler::SystemClock& clockSource()
{
    static PDRHandler::SystemClock clock = &std::chrono::system_clock::now;
    return clock;
}

// The node's estimator in the registry, as the step integrator reads and
// steers its settings; the registry creates it when missing.
class RegistryEstimator : public OrientationEstimatorAccess {
public:
    bool GetSettings(const std::wstring& source, unsigned int node, OrientationSettings& settings) override
    {
        // Looked up on each call instead of held, so the integrator works with what the registry
        // has at that moment. On false, settings stays as the caller passed it.
        const auto estimator = OrientationAlgorithmImpl::getFilter(source, node, false);
        if (!estimator) {
            return false;
        }
        settings = estimator->getSettings();
        return true;
    }
    void UpdateSettings(const std::wstring& source, unsigned int node, const OrientationSettings& settings) override
    {
        if (const auto estimator = OrientationAlgorithmImpl::getFilter(source, node, false)) {
            estimator->updateSettings(settings, false);
        }
    }
};

bool holdsGlobalSampling(const TavorinConfig& config) { return config.HasConfig(CONFIG_GLOBAL_SAMPLING); }

}  // namespace

// Defined before the handlers, so that handlers still alive at exit are
// destroyed (closing their step logs) while these exist.
pdr::PDRSettings PDRHandler::defaultPdrSettings;
std::map<std::pair<std::wstring, unsigned int>, pdr::PDRSettings> PDRHandler::pdrSettings;
bool PDRHandler::m_enabled = false;
std::map<std::wstring, LogWriterSettings> PDRHandler::pdrLogSettings;
std::mutex PDRHandler::pdrSettingsMutex;
std::mutex PDRHandler::pdrListenersMutex;
std::set<std::shared_ptr<pdr::PDRListener>> PDRHandler::pdrListeners;
// One object for the whole process, so Enable(false) removes the same pointer that Enable(true)
// added.
const std::shared_ptr<PDRstreamListener> PDRHandler::steamListener = std::make_shared<PDRstreamListener>();
std::mutex PDRHandler::pdrHandlersMutex;
std::map<std::wstring, std::shared_ptr<PDRHandler>> PDRHandler::handlers;

// ---- Stream listener ----

void PDRstreamListener::StatusUpdate(const std::wstring& source, bool connected, const std::wstring& /*text*/) const
{
    // A connect needs no action: the next batch creates the handler or revives a preserved one.
    if (!connected) {
        PDRHandler::Remove(source);
    }
}

void PDRstreamListener::Received(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                                 const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                                 const std::shared_ptr<std::vector<Sample>>& samples) const
{
    PDRHandler::OnReceived(source, node, configurations, commands, samples);
}

PDRstreamListener::~PDRstreamListener() = default;

// ---- One source ----

PDRHandler::PDRHandler(const std::wstring& source) : source(source) { LoggingUpdate(); }

PDRHandler::~PDRHandler()
{
    try {
        // This also switches the stored flag off, so a later handler of the same source opens no
        // step log until the flag is stored again.
        StopLogging();
    } catch (...) {
        // A closing log must not take the handler's owner down with it.
    }
}

std::int64_t PDRHandler::NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(clockSource()().time_since_epoch()).count();
}

void PDRHandler::SetClock(SystemClock clock)
{
    const std::lock_guard<std::mutex> lock(pdrHandlersMutex);
    clockSource() = clock ? std::move(clock) : SystemClock(&std::chrono::system_clock::now);
}

unsigned int PDRHandler::GetUsedSamplingRate(unsigned int node)
{
    // A find instead of the index operator, so that a mere query leaves no empty entry behind.
    const auto found = generators.find(node);
    return found != generators.end() && found->second ? found->second->GetUsedSamplingRate() : kDefaultRate;
}

void PDRHandler::Reset(unsigned int node)
{
    if (node == 0) {
        generators.clear();
    } else {
        generators.erase(node);
    }
}

bool PDRHandler::LoggingUpdate()
{
    const std::lock_guard<std::mutex> lock(pdrSettingsMutex);
    // The index operator adds default settings for a source that has none, so the constructor can
    // run before any UpdateLogging call.
    const LogWriterSettings& settings = pdrLogSettings[source];
    if (!settings.fileSettings.enableLogging) {
        const bool released = writer != nullptr;
        writer.reset();
        return released;
    }
    // The old writer is released before the new one is built, so the two do not hold the same file
    // side by side. A log type other than CSV leaves the source without a writer and gives false.
    writer.reset();
    if (settings.fileSettings.GetLogFileTypeUsed() == LOG_FILE_CSV) {
        // A new writer needs the column names again, so the marks of the previous one are dropped.
        legendWritten.clear();
        writer = std::make_shared<CSVLogWriter>(settings, source);
        writer->SetInitialized();
    }
    return writer != nullptr;
}

bool PDRHandler::StopLogging()
{
    {
        // The lock ends with this block because LoggingUpdate takes the same mutex, which is not
        // recursive.
        const std::lock_guard<std::mutex> lock(pdrSettingsMutex);
        const auto found = pdrLogSettings.find(source);
        if (found == pdrLogSettings.end()) {
            return false;
        }
        found->second.fileSettings.enableLogging = false;
    }
    return LoggingUpdate();
}

void PDRHandler::OnStep(unsigned int node, const std::shared_ptr<pdr::PDRStep>& step)
{
    {
        const std::lock_guard<std::mutex> lock(pdrSettingsMutex);
        if (writer) {
            const auto found = pdrLogSettings.find(source);
            const bool perNode = found != pdrLogSettings.end() && found->second.csvSettings.perNode;
            // With one file per node, nodes 1 and 2 use keys 1 and 2 and each gets a legend; with
            // a shared file both use key 0, so only the first step writes it. A key met for the
            // first time reads as false.
            bool& legend = legendWritten[perNode ? node : 0];
            if (!legend) {
                writer->ReceivedString(node, CreatePDRLegend());
                legend = true;
            }
            writer->ReceivedString(node, step->ToString());
        }
    }
    // Held through the calls, so StepDetected must not add or remove listeners. For steps from
    // OnReceived, pdrHandlersMutex is held as well, which rules out Reset and Enable(false) there.
    // Reading settings works, as pdrSettingsMutex is free again.
    const std::lock_guard<std::mutex> lock(pdrListenersMutex);
    for (const auto& listener : pdrListeners) {
        if (!listener) {
            continue;
        }
        // An exception derived from std::exception is logged, and the remaining listeners still
        // get the step.
        try {
            listener->StepDetected(source, node, step);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, "PDRStep error=" << error.what());
        }
    }
}

void PDRHandler::OnReceivedSamples(unsigned int node, const std::shared_ptr<std::vector<Sample>>& samples)
{
    // A reference to the map's slot, so the assignment below stores the new pipeline. Settings and
    // rate are read only when the slot is empty; changed settings therefore reach a running node
    // after a Reset.
    std::shared_ptr<GeneratePDR>& pipeline = generators[node];
    if (!pipeline) {
        const pdr::PDRSettings settings = pdr::GetSettings(source, node);
        const TavorinConfig config = GetConfiguration(source, node);
        const unsigned int rate = holdsGlobalSampling(config) ? config.GetGlobalSamplingConfig().freq : kDefaultRate;
        pipeline = std::make_shared<GeneratePDR>(source, node, settings, rate, std::make_shared<RegistryEstimator>());
    }
    if (!samples) {
        return;
    }
    for (const Sample& sample : *samples) {
        if (pipeline->AddSample(sample)) {
            OnStep(node, pipeline->GetStep());
        }
    }
}

// ---- All sources ----

void PDRHandler::OnReceived(const std::wstring& source, unsigned int node,
                            const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                            const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                            const std::shared_ptr<std::vector<Sample>>& samples)
{
    // Tested before the lock is taken, so that batches do not queue for pdrHandlersMutex while
    // disabled.
    if (!pdr::IsEnabled()) {
        return;
    }
    const std::lock_guard<std::mutex> lock(pdrHandlersMutex);
    // Checked again: a handler made after Enable(false) dropped them all
    // would live on.
    if (!pdr::IsEnabled()) {
        return;
    }
    auto found = handlers.find(source);
    // No timer runs; expiry is tested when the source sends again. With a preserve interval of 10
    // s and a disconnect at second 100, expiry is 110: a batch at 110 continues the tracks, one at
    // 111 starts a new handler.
    if (found != handlers.end() && found->second && found->second->expiry != 0 &&
        found->second->expiry < NowSeconds()) {
        handlers.erase(found);
        found = handlers.end();
    }
    if (found == handlers.end() || !found->second) {
        const auto handler = std::make_shared<PDRHandler>(source);
        handlers[source] = handler;
        handler->OnReceivedSamples(node, samples);
        return;
    }
    PDRHandler& handler = *found->second;
    // Marks the source as live again; otherwise a revived handler would be dropped in mid-stream
    // once the old expiry had passed.
    handler.expiry = 0;
    if (configurations) {
        for (const TavorinConfig& config : *configurations) {
            // A pipeline keeps the rate it was built with, so one running at 200 is dropped when
            // 400 is reported, and OnReceivedSamples below builds another. For node 0 this drops
            // every pipeline of the source.
            if (holdsGlobalSampling(config) &&
                handler.GetUsedSamplingRate(node) != config.GetGlobalSamplingConfig().freq) {
                handler.Reset(node);
            }
        }
    }
    handler.OnReceivedSamples(node, samples);
}

void PDRHandler::Remove(const std::wstring& source)
{
    const std::lock_guard<std::mutex> lock(pdrHandlersMutex);
    const auto found = handlers.find(source);
    if (found == handlers.end()) {
        return;
    }
    // A disconnect concerns the whole source, so the entry of node 0 or the defaults decide; an
    // interval stored for a single other node is not consulted.
    const std::uint32_t preserve = pdr::GetSettings(source, 0).preserveInterval;
    if (preserve != 0 && pdr::IsEnabled() && found->second) {
        found->second->expiry = NowSeconds() + preserve;
        found->second->StopLogging();
        return;
    }
    handlers.erase(found);
}

bool PDRHandler::UpdateLogging(const std::wstring& source, const LogWriterSettings& settings)
{
    if (source.empty()) {
        return false;
    }
    // Read before the lock below, because GetSettings takes pdrSettingsMutex itself.
    const bool enable = pdr::GetSettings(source, 0).enableLogging;
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(pdrSettingsMutex);
        LogWriterSettings& stored = pdrLogSettings.insert_or_assign(source, settings).first->second;
        stored.fileSettings.logfilePostfix = kStepLogPostfix;
        stored.fileSettings.enableLogging = m_enabled && enable;
        open = stored.fileSettings.enableLogging && !stored.fileSettings.logfile.empty() &&
               stored.fileSettings.GetLogFileTypeUsed() == LOG_FILE_CSV;
    }
    if (!open) {
        return false;
    }
    // Taken only after the settings block has ended, since pdrHandlersMutex comes first in the
    // lock order. Without a handler the result is false, yet the stored settings serve the
    // constructor when the source's first batch arrives.
    const std::lock_guard<std::mutex> lock(pdrHandlersMutex);
    const auto found = handlers.find(source);
    return found != handlers.end() && found->second && found->second->LoggingUpdate();
}

// The 17 names must keep the order of PDRStep::ToString, whose second column, node-id here, is
// filled from the step's name.
std::string PDRHandler::CreatePDRLegend()
{
    return std::string("timestamp,node-id") + ",locationX,locationY,locationZ" + ",quat1,quat2,quat3,quat4" +
           ",displacementX,displacementY,displacementZ" + ",errorX,errorY,errorZ" + ",duration,avgPressure";
}

}  // namespace tavorin
