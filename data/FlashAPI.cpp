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

}  // namespace tavorin
