// What the C interface (dll/TavorinC.h) keeps between calls: the listener
// that buffers status data and the firmware update status for it, and the
// last merged samples per port and node. Internal to the library and its
// tests.
#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dll/DebugLog.h"
#include "dll/StreamListener.h"

namespace tavorin {

class TavorinListener : public StreamListener {
public:
    static constexpr std::size_t kMaxStatusSamples = 1000;
    static constexpr std::size_t kStatusDropStep = 100;

    // Keeps samples with status or RSSI values, and one sample per valid
    // status response.
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override;
    // Follows the firmware reprogramming progress reports.
    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override;

    // Hands the buffered status samples of (source, node) over and empties
    // the list.
    std::list<Sample> TakeStatusSamples(const std::wstring& source, unsigned node) const;
    // 0 idle or finished, 1 running, 2 failed.
    std::int32_t FirmwareUpdateStatus() const;

private:
    mutable std::mutex mutex;
    mutable std::map<std::wstring, std::map<unsigned, std::list<Sample>>> statusSamples;
    mutable std::int32_t firmwareUpdateStatus = 0;
};

namespace capi {

using LastSamples = std::map<std::wstring, std::map<unsigned, Sample>>;

// The process-wide state of the C interface; no lock (calls must not
// overlap).
struct State {
    std::shared_ptr<TavorinListener> listener;
    LastSamples lastSample;
    LastSamples lastStatusSample;
};
State& GetState();

// The port of a C text; false for a null or empty one.
bool PortOf(const char* text, std::wstring& port);

// Runs one exported function's body: an exception must not cross the C
// boundary, so it becomes one level-0 line and the fallback result.
template <class Result, class Body>
Result Guarded(const wchar_t* function, Result fallback, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, function << L": exception: " << error.what());
    } catch (...) {
        TAVORIN_LOG(0, function << L": exception: unknown");
    }
    return fallback;
}

}  // namespace capi
}  // namespace tavorin
