// Naming of the library's worker threads. Only the naming hook exists so
// far; it keeps every name given so that it can be read back.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace tavorin {

class AsyncThread {
public:
    // Hands the thread's native handle and the name to the platform hook
    // and keeps the name.
    static void SetThreadName(std::thread& thread, const std::wstring& name);
    // The names given so far, oldest first.
    static std::vector<std::wstring> GivenNames();
};

}  // namespace tavorin
