#include "data/FlashAPI.h"

#include <mutex>
#include <utility>

namespace tavorin {
namespace {

std::mutex responsesMutex;
std::vector<FlashAPI::Response> responses;

}  // namespace

void FlashAPI::OnFlashResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command)
{
    std::lock_guard<std::mutex> lock(responsesMutex);
    responses.push_back(Response{port, addrID, command});
}

void FlashAPI::RemoveAll(const std::wstring& /*source*/) {}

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

}  // namespace tavorin
