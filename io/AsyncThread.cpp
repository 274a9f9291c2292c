#include "io/AsyncThread.h"

#include <mutex>

#include "data/Threads.h"

namespace tavorin {
namespace {

std::mutex& namesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::wstring>& names()
{
    static std::vector<std::wstring> given;
    return given;
}

}  // namespace

void AsyncThread::SetThreadName(std::thread& thread, const std::wstring& name)
{
    {
        const std::lock_guard<std::mutex> lock(namesMutex());
        names().push_back(name);
    }
    utils::setThreadName(static_cast<unsigned long>(thread.native_handle()), name);
}

std::vector<std::wstring> AsyncThread::GivenNames()
{
    const std::lock_guard<std::mutex> lock(namesMutex());
    return names();
}

}  // namespace tavorin
