/*
 * Keeps one I/O context per kind of work in a map guarded by ioSingletonMutex and runs each on its
 * own thread. A request returns the running context or starts a new object, whose thread shares
 * ownership of it until the loop ends, so an entry can be replaced while the old thread winds
 * down. Shutdown takes two steps in order: StopIOContexts ends the loops, then KillIOContexts
 * waits for the threads and releases the entries. The second step alone stops no loop and would
 * wait out its limit.
 */
#include "io/AsyncThread.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

#include <boost/thread/thread.hpp>

#include "data/Threads.h"
#include "dll/DebugLog.h"

namespace tavorin {
namespace {

std::mutex& namesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Call with namesMutex held, and hold it for as long as the reference is used.
std::vector<std::wstring>& names()
{
    static std::vector<std::wstring> given;
    return given;
}

void nameThread(unsigned long handle, const std::wstring& name)
{
    {
        // The inner block frees the lock before the platform hook runs. Names are only appended,
        // so a context started again adds its name a second time.
        const std::lock_guard<std::mutex> lock(namesMutex());
        names().push_back(name);
    }
    utils::setThreadName(handle, name);
}

}  // namespace

std::map<ContextType, std::shared_ptr<AsyncThread>> AsyncThread::ioSingleton;
std::mutex AsyncThread::ioSingletonMutex;

std::wstring AsyncThread::GetContextTypeName(ContextType type)
{
    // The order must follow the values of ContextType: Serial is 2 and picks the third entry,
    // while a value of 6 is out of range and gives "Unknown".
    static const wchar_t* const kNames[] = {L"Listen", L"Logging", L"Serial", L"Network", L"Replay", L"FFT"};
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kNames) ? kNames[index] : L"Unknown";
}

AsyncThread::AsyncThread(ContextType type) : contextType(type)
{
    TAVORIN_LOG(1, L"type=" << GetContextTypeName(contextType) << L" creation");
}

std::shared_ptr<AsyncThread> AsyncThread::Create(ContextType type)
{
    std::shared_ptr<AsyncThread> created(new AsyncThread(type));
    // Start calls shared_from_this, which needs an owning shared pointer, so the constructor
    // cannot start the thread itself.
    created->Start();
    return created;
}

AsyncThread::~AsyncThread()
{
    TAVORIN_LOG(1, L"destruction type=" << GetContextTypeName(contextType));
    if (running) {
        ioContext.stop();
    }
    workGuard.reset();
    TAVORIN_LOG(2, L"destruction finished type=" << GetContextTypeName(contextType));
    // The thread holds this object while it runs, so the last owner is either
    // the thread itself, leaving, or a joiner that found it gone.
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void AsyncThread::Start()
{
    if (thread.joinable()) {
        return;
    }
    // The thread keeps its object alive until it has left its loop, whoever
    // releases it meanwhile.
    thread = std::thread([self = shared_from_this()] {
        self->Enter();
        self->MarkLeft();
    });
    SetThreadName(thread, GetContextTypeName(contextType));
}

void AsyncThread::Enter()
{
    const std::wstring name = GetContextTypeName(contextType);
    workGuard.reset();
    // Without the guard, run would return as soon as no work was pending and the thread would end.
    workGuard.emplace(ioContext.get_executor());
    for (;;) {
        try {
            const std::size_t handled = ioContext.run();
            TAVORIN_LOG(1, L"type=" << name << L" stopped with " << handled << L" handlers");
            running = false;
            return;
        } catch (const std::exception& error) {
            // A handler's exception leaves the context usable, so the loop calls run again. The
            // handler count logged at the end covers only the last of these calls.
            TAVORIN_LOG(0, L"type=" << name << L" exception " << error.what());
        } catch (...) {
            TAVORIN_LOG(0, L"type=" << name << L" unknown exception ");
        }
    }
}

void AsyncThread::MarkLeft()
{
    const std::lock_guard<std::mutex> lock(leftMutex);
    left = true;
    leftChanged.notify_all();
}

void AsyncThread::Stop(std::chrono::nanoseconds joinLimit)
{
    if (!thread.joinable()) {
        return;
    }
    TAVORIN_LOG(1, L"Resetting thread type=" << GetContextTypeName(contextType));
    if (thread.get_id() == std::this_thread::get_id()) {
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "AsyncThread: join of the calling thread");
    }
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(leftMutex);
        // The thread may have left before the wait begins; the predicate catches that case as well
        // as spurious wake-ups.
        ended = leftChanged.wait_for(lock, joinLimit, [this] { return left; });
    }
    if (ended) {
        thread.join();
    } else {
        thread.detach();
    }
}

boost::asio::io_context& AsyncThread::GetIOContext(ContextType type)
{
    const std::lock_guard<std::mutex> lock(ioSingletonMutex);
    auto& entry = ioSingleton[type];
    // The check and the creation share one lock, so two callers cannot start two threads for one
    // type. The reference returned owns nothing: do not use it once the context has been stopped
    // and replaced, or killed.
    if (!entry || !entry->running) {
        entry = Create(type);
    }
    return entry->ioContext;
}

void AsyncThread::StopIOContext(ContextType type)
{
    const std::wstring name = GetContextTypeName(type);
    TAVORIN_LOG(1, L"type=" << name << L" stopping IO on user request");
    const std::lock_guard<std::mutex> lock(ioSingletonMutex);
    auto& entry = ioSingleton[type];
    if (entry && entry->running) {
        entry->running = false;
        entry->ioContext.stop();
        TAVORIN_LOG(2, L"type=" << name << L" stop issued");
    } else {
        TAVORIN_LOG(2, L"type=" << name << L" already stopped");
    }
}

void AsyncThread::StopIOContexts()
{
    std::vector<ContextType> types;
    {
        // The types are copied first because StopIOContext takes this same non-recursive mutex and
        // would deadlock inside the loop.
        const std::lock_guard<std::mutex> lock(ioSingletonMutex);
        for (const auto& entry : ioSingleton) {
            types.push_back(entry.first);
        }
    }
    for (const ContextType type : types) {
        StopIOContext(type);
    }
}

void AsyncThread::KillIOContexts(std::chrono::nanoseconds joinLimit)
{
    const std::lock_guard<std::mutex> lock(ioSingletonMutex);
    for (auto& entry : ioSingleton) {
        if (entry.second) {
            // The waits run one after another with the registry locked: six busy threads at the
            // default 5 seconds take up to 30. Entries go in enum order, so a call made on the
            // Serial thread has already released Listen and Logging when it throws.
            entry.second->Stop(joinLimit);
            entry.second.reset();
        }
    }
}

std::size_t AsyncThread::ThreadCount()
{
    const std::lock_guard<std::mutex> lock(ioSingletonMutex);
    return static_cast<std::size_t>(std::count_if(ioSingleton.begin(), ioSingleton.end(), [](const auto& entry) {
        // The pointer can be null: StopIOContext leaves an empty entry for a type that was not
        // requested before.
        return entry.second && entry.second->thread.joinable();
    }));
}

void AsyncThread::SetThreadName(std::thread& thread, const std::wstring& name)
{
    nameThread(static_cast<unsigned long>(thread.native_handle()), name);
}

void AsyncThread::SetThreadName(boost::thread& thread, const std::wstring& name)
{
    nameThread(static_cast<unsigned long>(thread.native_handle()), name);
}

std::vector<std::wstring> AsyncThread::GivenNames()
{
    const std::lock_guard<std::mutex> lock(namesMutex());
    return names();
}

}  // namespace tavorin
