// Fills lost samples from the nodes' own logs. Least form until its
// subsystem exists: logging responses are recorded and the options kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "data/TavorinCommands.h"

namespace tavorin {

class DeviceInfo;

class BinaryFiller {
public:
    struct Response {
        std::wstring port;
        unsigned addrID = 0;
        TavorinCommands command;
    };

    static void OnLoggingResponse(const std::wstring& port, unsigned addrID, const TavorinCommands& command);
    // The responses received so far, oldest first; the record is emptied.
    static std::vector<Response> TakeResponses();

    // The process-wide options of every job. 0 retries leaves the count as
    // it is; 0 slots changes nothing.
    static void setRequestRetries(std::uint32_t retries);
    static void setKeepBackup(bool keep);
    static void setChangeNoSlots(std::uint8_t slots);
    static void setMaxFlashDiff(std::uint32_t seconds);
    static void setEnableStatistics(bool enable);
    static std::uint32_t getRequestRetries();
    static bool getKeepBackup();
    static std::uint8_t getChangeNoSlots();
    static std::uint32_t getMaxFlashDiff();
    static bool getEnableStatistics();

    // No job can run yet: none starts, none is pending, none knows a node.
    static bool StartFillFile(const std::wstring& logFile, const std::wstring& secondName);
    static void StopFillFile(const std::wstring& logFile);
    static bool PendingFillFile(const std::wstring& logFile);
    static bool HasDeviceInfo(const std::wstring& name);
    static DeviceInfo GetDeviceInfo(const std::wstring& name, unsigned addrID);
    // Stops and drops every job (library teardown).
    static void RemoveAll();

private:
    static std::atomic<std::uint32_t> requestRetries;
    static std::atomic<bool> keepBackup;
    static std::atomic<std::uint8_t> changeNoSlots;
    static std::atomic<std::uint32_t> maxFlashDiff;
    static std::atomic<bool> enableStatistics;
};

}  // namespace tavorin
