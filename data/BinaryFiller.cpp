#include "data/BinaryFiller.h"

#include <mutex>
#include <utility>

namespace tavorin {
namespace {

std::mutex responsesMutex;
std::vector<BinaryFiller::Response> responses;

}  // namespace

void BinaryFiller::OnLoggingResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command)
{
    std::lock_guard<std::mutex> lock(responsesMutex);
    responses.push_back(Response{port, addrID, command});
}

std::vector<BinaryFiller::Response> BinaryFiller::TakeResponses()
{
    std::lock_guard<std::mutex> lock(responsesMutex);
    return std::exchange(responses, {});
}

}  // namespace tavorin
