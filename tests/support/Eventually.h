// Waiting for what another thread does, with a limit that only guards
// against a hang: no test depends on it elapsing.
#pragma once

#include <chrono>
#include <thread>

namespace tavorin::test {

// The limit of every wait on another thread in the tests.
constexpr auto kHangGuard = std::chrono::seconds(30);

template <class Condition>
bool eventually(Condition done, std::chrono::steady_clock::duration guard = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

}  // namespace tavorin::test
