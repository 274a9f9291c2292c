/*
 * Keeps one process-wide interrupt switch in an atomic, so threads may read and change it without
 * a lock.
 */
#include "data/Threads.h"

#include <atomic>

namespace tavorin::utils {
namespace {
std::atomic<bool> s_useInterrupts{true};
}

bool useInterrupts() { return s_useInterrupts.load(std::memory_order_relaxed); }

void setUseInterrupts(bool use) { s_useInterrupts.store(use, std::memory_order_relaxed); }

void setThreadName(unsigned long /*threadId*/, const std::wstring& /*name*/) {}

}  // namespace tavorin::utils
