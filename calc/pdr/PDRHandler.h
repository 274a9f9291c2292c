// Dead reckoning per source: one step pipeline per node, the source's step
// log, and the process-wide state behind the tavorin::pdr functions.
//
// Locks, always in this order: pdrHandlersMutex, the orientation registry's
// lock, pdrSettingsMutex; pdrListenersMutex only once pdrSettingsMutex is
// released. All sample processing of all sources runs under
// pdrHandlersMutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"

namespace tavorin {

class CSVLogWriter;
class GeneratePDR;
class TavorinCommands;
class TavorinConfig;

// The one stream listener that hands every batch of every connection and
// replay to the handlers while dead reckoning is enabled.
class PDRstreamListener : public StreamListener {
public:
    // A disconnected source is removed (or kept for its preserve interval).
    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const override;
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    ~PDRstreamListener() override;
};

class PDRHandler {
public:
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;

    // Opens the step log when the source's step-log settings ask for one.
    explicit PDRHandler(const std::wstring& source);
    // Closes the step log.
    ~PDRHandler();
    PDRHandler(const PDRHandler&) = delete;
    PDRHandler& operator=(const PDRHandler&) = delete;

    // 200 for a node without pipeline.
    unsigned int GetUsedSamplingRate(unsigned int node);
    // Node 0: every pipeline.
    void Reset(unsigned int node);
    // Replaces the writer from the source's step-log settings; true when a
    // writer is held now (when disabled: when one was released).
    bool LoggingUpdate();
    // Switches the source's stored step log off and releases the writer.
    bool StopLogging();
    void OnStep(unsigned int node, const std::shared_ptr<pdr::PDRStep>& step);
    void OnReceivedSamples(unsigned int node, const std::shared_ptr<std::vector<Sample>>& samples);

    // Every batch; ignored while dead reckoning is disabled. A global
    // sampling rate that differs from a pipeline's drops the pipeline.
    static void OnReceived(const std::wstring& source, unsigned int node,
                           const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                           const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                           const std::shared_ptr<std::vector<Sample>>& samples);
    // With a preserve interval the handler and its tracks are kept until
    // then (without step log); otherwise it is erased.
    static void Remove(const std::wstring& source);
    // Stores the source's step-log settings (postfix "-pdr"); true when a
    // step log is written now.
    static bool UpdateLogging(const std::wstring& source, const LogWriterSettings& settings);
    // The step log's column names, matching PDRStep::ToString.
    static std::string CreatePDRLegend();
    // The time source of expiry times (whole seconds); the system clock by
    // default.
    static void SetClock(SystemClock clock);

    static std::map<std::wstring, std::shared_ptr<PDRHandler>> handlers;
    static std::mutex pdrHandlersMutex;
    static std::set<std::shared_ptr<pdr::PDRListener>> pdrListeners;
    static std::mutex pdrListenersMutex;
    static const std::shared_ptr<PDRstreamListener> steamListener;

    // Guarded by pdrSettingsMutex: the settings store, the enable flag, the
    // step-log settings and the use of the handlers' writers.
    static pdr::PDRSettings defaultPdrSettings;
    // Node 0 stands for every node of the source.
    static std::map<std::pair<std::wstring, unsigned int>, pdr::PDRSettings> pdrSettings;
    static bool m_enabled;
    static std::map<std::wstring, LogWriterSettings> pdrLogSettings;
    static std::mutex pdrSettingsMutex;

private:
    static std::int64_t NowSeconds();

    std::map<std::uint32_t, std::shared_ptr<GeneratePDR>> generators;
    std::wstring source;
    std::shared_ptr<CSVLogWriter> writer;
    // By file key: the node with one file per node, else 0.
    std::map<std::uint32_t, bool> legendWritten;
    std::int64_t expiry = 0;  // s since the epoch; 0 while the source is live
};

}  // namespace tavorin
