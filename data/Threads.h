// Process-wide thread helpers.
#pragma once

#include <string>

namespace tavorin::utils {

// Whether stopping a worker thread interrupts it; on unless switched off.
bool useInterrupts();
void setUseInterrupts(bool use);

// Thread names are not set on this platform.
void setThreadName(unsigned long threadId, const std::wstring& name);

}  // namespace tavorin::utils
