// The library's tear-down as a table of steps and the runner that works
// through it, apart from tavorin::Destruct so that the order and the
// guarding can be checked step by step.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavorin::destruct {

struct State {
    // Whether every link reported closed in time; the I/O threads are only
    // joined then.
    bool closedInTime = true;
};

struct Step {
    std::function<void(State&)> action;
    // A guarded step's std::exception is logged with failureText and the
    // next step runs; anything else leaves the runner.
    bool guarded = false;
    std::wstring failureText;
    // A failure of this step counts as the links having closed in time.
    bool closedOnFailure = false;
};

// The tear-down in its order; links get closeWait to report closed.
std::vector<Step> Steps(std::chrono::milliseconds closeWait);
void Run(const std::vector<Step>& steps);

}  // namespace tavorin::destruct
