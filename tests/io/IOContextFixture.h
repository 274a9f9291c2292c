// Tests on the shared worker threads: each test leaves every context
// stopped and its thread joined.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "io/AsyncThread.h"
#include "tests/support/Eventually.h"

namespace tavorin::test {

// Holds a context's thread in a handler until released (or destroyed):
// waits fall due without running, and what reaches the kernel meanwhile (a
// connection in a listener's queue, its peer's close) is all there before
// the thread goes on.
class HeldContext {
public:
    explicit HeldContext(boost::asio::io_context& context)
    {
        // Shared: set_value may still touch the promise after the waiter woke.
        const auto running = std::make_shared<std::promise<void>>();
        auto started = running->get_future();
        boost::asio::post(context, [running, released = release.get_future().share()] {
            running->set_value();
            released.wait_for(kHangGuard);
        });
        if (started.wait_for(kHangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "the context did not run the holding handler";
        }
    }
    ~HeldContext() { Release(); }
    HeldContext(const HeldContext&) = delete;
    HeldContext& operator=(const HeldContext&) = delete;

    void Release()
    {
        if (!released) {
            released = true;
            release.set_value();
        }
    }

private:
    std::promise<void> release;
    bool released = false;
};

class IOContextTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        AsyncThread::StopIOContexts();
        AsyncThread::KillIOContexts(kHangGuard);
    }

    // Runs once every handler queued on the context before has run, and
    // returns the id of the thread it ran on.
    static std::thread::id RunOn(boost::asio::io_context& context)
    {
        // Shared: set_value may still touch the promise after the waiter woke.
        const auto ran = std::make_shared<std::promise<std::thread::id>>();
        auto done = ran->get_future();
        boost::asio::post(context, [ran] { ran->set_value(std::this_thread::get_id()); });
        if (done.wait_for(kHangGuard) != std::future_status::ready) {
            ADD_FAILURE() << "the context did not run the handler";
            return {};
        }
        return done.get();
    }
};

}  // namespace tavorin::test
