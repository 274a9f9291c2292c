#include "data/FlashAPI.h"

#include <utility>

#include "data/Strings.h"

namespace tavorin {
namespace {

std::mutex responsesMutex;
std::vector<FlashAPI::Response> responses;

std::mutex timingsMutex;
FlashTimings timings;

}  // namespace

std::atomic<std::uint32_t> FlashAPI::flashTimeoutMillis{60000};
std::atomic<bool> FlashAPI::removingAll{false};
std::map<std::wstring, std::map<unsigned, std::shared_ptr<FlashAction>>> FlashAPI::flashActions;
std::mutex FlashAPI::flashMutex;

void FlashAPI::OnFlashResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command)
{
    std::lock_guard<std::mutex> lock(responsesMutex);
    responses.push_back(Response{port, addrID, command});
}

void FlashAPI::RemoveAll(const std::wstring& /*source*/) { removingAll.store(true); }

std::vector<FlashAPI::Response> FlashAPI::TakeResponses()
{
    std::lock_guard<std::mutex> lock(responsesMutex);
    return std::exchange(responses, {});
}

bool FlashAPI::DownloadFileStart(const std::wstring& /*source*/, unsigned /*addrID*/,
                                 const std::wstring& /*remoteFile*/, const LogWriterSettings& /*settings*/)
{
    return false;
}

bool FlashAPI::DownloadFileStop(const std::wstring& /*source*/, unsigned /*addrID*/,
                                const std::wstring& /*remoteFile*/)
{
    return false;
}

std::vector<std::wstring> FlashAPI::PendingDownloads(const std::wstring& /*source*/, unsigned /*addrID*/)
{
    return {};
}

bool FlashAPI::UploadFileStart(const std::wstring& /*source*/, unsigned /*addrID*/, const std::wstring& /*localFile*/,
                               const std::wstring& /*remoteFile*/, const std::vector<std::uint8_t>& /*payload*/)
{
    return false;
}

bool FlashAPI::UploadFileStop(const std::wstring& /*source*/, unsigned /*addrID*/, const std::wstring& /*remoteFile*/)
{
    return false;
}

std::vector<std::wstring> FlashAPI::PendingUploads(const std::wstring& /*source*/, unsigned /*addrID*/) { return {}; }

std::uint32_t FlashAPI::GetTimeoutMillis(const std::wstring& name)
{
    const std::uint32_t longest = flashTimeoutMillis.load();
    if (utils::hasSuffix(name, L".LOG")) {
        return longest;
    }
    return longest >= 40 ? longest / 20 : 1;
}

bool FlashAPI::IsRemovingAll() { return removingAll.load(); }

FlashTimings FlashAPI::Timings()
{
    const std::lock_guard<std::mutex> lock(timingsMutex);
    return timings;
}

void FlashAPI::SetTimings(const FlashTimings& changed)
{
    const std::lock_guard<std::mutex> lock(timingsMutex);
    timings = changed;
}

}  // namespace tavorin
