#include "data/BinaryFiller.h"

#include <mutex>

#include "data/DeviceInfo.h"
#include <utility>

namespace tavorin {
namespace {

std::mutex responsesMutex;
std::vector<BinaryFiller::Response> responses;

}  // namespace

std::atomic<std::uint32_t> BinaryFiller::requestRetries{10};
std::atomic<bool> BinaryFiller::keepBackup{false};
std::atomic<std::uint8_t> BinaryFiller::changeNoSlots{0};
std::atomic<std::uint32_t> BinaryFiller::maxFlashDiff{60};
std::atomic<bool> BinaryFiller::enableStatistics{true};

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

void BinaryFiller::setRequestRetries(std::uint32_t retries)
{
    if (retries != 0) {
        requestRetries = retries;
    }
}

void BinaryFiller::setKeepBackup(bool keep) { keepBackup = keep; }
void BinaryFiller::setChangeNoSlots(std::uint8_t slots) { changeNoSlots = slots; }
void BinaryFiller::setMaxFlashDiff(std::uint32_t seconds) { maxFlashDiff = seconds; }
void BinaryFiller::setEnableStatistics(bool enable) { enableStatistics = enable; }
std::uint32_t BinaryFiller::getRequestRetries() { return requestRetries; }
bool BinaryFiller::getKeepBackup() { return keepBackup; }
std::uint8_t BinaryFiller::getChangeNoSlots() { return changeNoSlots; }
std::uint32_t BinaryFiller::getMaxFlashDiff() { return maxFlashDiff; }
bool BinaryFiller::getEnableStatistics() { return enableStatistics; }

bool BinaryFiller::StartFillFile(const std::wstring& /*logFile*/, const std::wstring& /*secondName*/) { return false; }
void BinaryFiller::StopFillFile(const std::wstring& /*logFile*/) {}
bool BinaryFiller::PendingFillFile(const std::wstring& /*logFile*/) { return false; }
bool BinaryFiller::HasDeviceInfo(const std::wstring& /*name*/) { return false; }
DeviceInfo BinaryFiller::GetDeviceInfo(const std::wstring& /*name*/, unsigned /*addrID*/) { return DeviceInfo(0UL); }
void BinaryFiller::RemoveAll() {}

}  // namespace tavorin
