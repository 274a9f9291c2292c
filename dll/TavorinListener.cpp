/*
 * Buffers status samples per source and node, and reduces firmware reprogramming reports to one
 * number, so that the C interface can poll for both. Received sifts samples and command envelopes
 * into one list, which TakeStatusSamples hands over and empties. A single mutex guards the lists
 * and the firmware status, so callbacks and polling calls may run on different threads. The capi
 * functions hold the process-wide state and convert port texts.
 */
#include "dll/TavorinListener.h"

#include "data/SampleData.h"
#include "data/ServiceMessage.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/command/ServiceCommands.h"
#include "io/RRPHandler.h"

namespace tavorin {

namespace {

constexpr unsigned kServiceGroup = 1;
constexpr unsigned kReprogrammingProgressType = 1;

// The status response of a command envelope, or null.
const ServiceStatusResponse* statusResponse(const TavorinCommands& envelope)
{
    if (envelope.GetGroup() != kServiceGroup || !envelope.GetIsResponse() ||
        (envelope.GetType() != ServiceStatus && envelope.GetType() != ServiceStatusV2)) {
        // Null tells Received to skip the envelope; the cast below gives the same answer for a
        // command of another class.
        return nullptr;
    }
    return dynamic_cast<const ServiceStatusResponse*>(envelope.GetCommand().get());
}

// Derives the new status from the old one and a single report. The kinds with their own rule must
// be tested before the general comparison with Failure, which takes the remaining smaller kinds.
// Such a report turns 0 into 1 but leaves 2, so ordinary progress does not hide a failure.
std::int32_t nextFirmwareStatus(std::int32_t status, const RRPProgress& report)
{
    const auto kind = static_cast<std::uint32_t>(report.type);
    if (kind == RRPInfo::Started) {
        return 1;
    }
    if (kind == RRPInfo::Validation) {
        return report.success ? 1 : 2;
    }
    if (kind == RRPInfo::Update) {
        return report.message == L"OK" ? 0 : 1;
    }
    if (kind == RRPInfo::Failure) {
        return 2;
    }
    // The run's last word: the device reports that follow "OK" set a
    // finished run busy again.
    if (kind == RRPInfo::Outcome) {
        return report.success ? 0 : 2;
    }
    if (kind < RRPInfo::Failure) {
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace

void TavorinListener::Received(const std::wstring& source, unsigned node,
                               const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                               const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                               const std::shared_ptr<std::vector<Sample>>& samples) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Creates the list on first use, even when nothing is added to it.
    auto& list = statusSamples[source][node];
    if (samples) {
        for (const auto& sample : *samples) {
            if (!sample.status.empty() || sample.rssiValid) {
                list.push_back(sample);
            }
        }
    }
    if (commands) {
        for (const auto& envelope : *commands) {
            const auto* response = statusResponse(envelope);
            if (response == nullptr || !response->IsValid()) {
                continue;
            }
            Sample sample;
            // Samples were added first, so the last element is the newest data to build on. Only
            // an empty list needs a bare sample.
            if (list.empty()) {
                sample.timestampValid = true;
            } else {
                SampleData::Update(sample, list.back());
            }
            sample.status = response->measurements;
            list.push_back(std::move(sample));
        }
    }
    // Drops the oldest in blocks: 1001 samples become 901, and 1205 shrink through 1105 and 1005
    // to 905.
    while (list.size() > kMaxStatusSamples) {
        for (std::size_t k = 0; k < kStatusDropStep; ++k) {
            list.pop_front();
        }
    }
}

void TavorinListener::ReceivedServiceResponse(const std::wstring& /*source*/, unsigned /*node*/,
                                              const std::shared_ptr<ServiceResponse>& response) const
{
    if (!response || response->GetGroup() != SERVICE_REPROGRAMMING ||
        response->GetType() != kReprogrammingProgressType) {
        return;
    }
    const auto* report = dynamic_cast<const RRPProgress*>(response.get());
    if (report == nullptr) {
        return;
    }
    // Locked only after the filtering, since reports that do not matter touch no shared state.
    const std::lock_guard<std::mutex> lock(mutex);
    firmwareUpdateStatus = nextFirmwareStatus(firmwareUpdateStatus, *report);
}

std::list<Sample> TavorinListener::TakeStatusSamples(const std::wstring& source, unsigned node) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    std::list<Sample> taken;
    // Swapping copies no samples, which keeps the lock short. An unknown source or node gives an
    // empty list.
    taken.swap(statusSamples[source][node]);
    return taken;
}

std::int32_t TavorinListener::FirmwareUpdateStatus() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return firmwareUpdateStatus;
}

namespace capi {

State& GetState()
{
    // Built on the first call; the language makes that first construction thread-safe, but not
    // later use of the members.
    static State state;
    return state;
}

bool PortOf(const char* text, std::wstring& port)
{
    if (text == nullptr) {
        return false;
    }
    port = utils::str2wstr(text);
    return !port.empty();
}

}  // namespace capi
}  // namespace tavorin
