// The library's shared worker threads: one Boost.Asio context per kind of
// work, each run by its own thread, created on first request.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace boost {
class thread;
}

namespace tavorin {

enum class ContextType : std::uint32_t {
    Listen = 0,
    Logging = 1,
    Serial = 2,
    Network = 3,
    Replay = 4,
    FFT = 5,
};

class AsyncThread : public std::enable_shared_from_this<AsyncThread> {
public:
    static constexpr std::chrono::nanoseconds kDefaultJoinLimit = std::chrono::seconds(5);

    // The context of the type, with a new thread when there is none or the
    // last one was stopped.
    static boost::asio::io_context& GetIOContext(ContextType type);
    // Stops the context without waiting for its thread.
    static void StopIOContext(ContextType type);
    static void StopIOContexts();
    // Joins every thread, each for at most joinLimit (a thread still busy
    // then is left running on its own), and releases every context. Throws
    // std::system_error when called on one of the threads.
    static void KillIOContexts(std::chrono::nanoseconds joinLimit = kDefaultJoinLimit);
    // The contexts that still hold a thread, stopped or not.
    static std::size_t ThreadCount();

    // Hands the thread's native handle and the name to the platform hook
    // and keeps the name.
    static void SetThreadName(std::thread& thread, const std::wstring& name);
    // The same for the library's interruptible worker threads.
    static void SetThreadName(boost::thread& thread, const std::wstring& name);
    // The names given so far, oldest first.
    static std::vector<std::wstring> GivenNames();
    static std::wstring GetContextTypeName(ContextType type);

    ~AsyncThread();
    AsyncThread(const AsyncThread&) = delete;
    AsyncThread& operator=(const AsyncThread&) = delete;

private:
    explicit AsyncThread(ContextType type);
    static std::shared_ptr<AsyncThread> Create(ContextType type);

    void Start();
    void Enter();
    void Stop(std::chrono::nanoseconds joinLimit);
    void MarkLeft();

    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    const ContextType contextType;
    boost::asio::io_context ioContext;
    std::optional<WorkGuard> workGuard;
    std::atomic<bool> running{true};
    std::thread thread;

    // Set when the thread has left its loop, for the bounded join.
    std::mutex leftMutex;
    std::condition_variable leftChanged;
    bool left = false;

    static std::map<ContextType, std::shared_ptr<AsyncThread>> ioSingleton;
    static std::mutex ioSingletonMutex;
};

}  // namespace tavorin
