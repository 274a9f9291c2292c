// The lock step of the writers that take decoded samples: their feeder only
// tries the writer's lock and drops the sample that meets it held, so that a
// slow Close or file operation never stalls a link's receive thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "dll/DebugLog.h"

namespace tavorin {

// Logs "mutex already locked" from the caller's line when the lock is held.
inline std::unique_lock<std::mutex> TryWriterLock(std::mutex& mutex, const debug::Source& from)
{
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        TAVORIN_LOG_FROM(0, from, L"mutex already locked");
    }
    return lock;
}

template <typename File>
bool HasOpenFile(const std::map<std::uint32_t, std::shared_ptr<File>>& files, std::uint32_t fileIndex)
{
    const auto file = files.find(fileIndex);
    return file != files.end() && file->second;
}

}  // namespace tavorin
