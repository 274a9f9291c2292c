// The ordered tear-down: the jobs that use links first, then the links,
// then the buffers and threads they feed.
#include <exception>
#include <thread>

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryConverter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryMerge.h"
#include "data/DataBuffer.h"
#include "data/FlashAPI.h"
#include "dll/DebugLog.h"
#include "dll/DestructSteps.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/BLEWrapper.h"
#include "io/ConnectionHandler.h"
#include "io/FFTHandler.h"
#include "io/RRPHandler.h"
#include "io/logger/LogReader.h"
#include "io/network/SocketConnection.h"

namespace tavorin {
namespace destruct {
namespace {

// A fixed pause, not a check that the handlers are done; a tear-down that gets this far pays it
// even when no link was open.
constexpr auto kSettleTime = std::chrono::milliseconds(100);

// Run() catches the action's std::exception, so one failing job does not keep the rest from being
// torn down. closedOnFailure stays false, because such a failure says nothing about the links.
Step guarded(std::function<void(State&)> action, const wchar_t* failureText)
{
    return Step{std::move(action), true, failureText, false};
}

// An exception from this kind of step leaves Run(), and the steps after it are not run.
Step unguarded(std::function<void(State&)> action) { return Step{std::move(action), false, L"", false}; }

}  // namespace

// Only builds the table; nothing is torn down until Run() works through it. closeWait is captured
// by value because its lambda runs after this function has returned.
std::vector<Step> Steps(std::chrono::milliseconds closeWait)
{
    std::vector<Step> steps{
        guarded([](State&) { FFTHandler::RemoveAll(); }, L"exception terminating FFTHandler: "),
        guarded([](State&) { BinaryFiller::RemoveAll(); }, L"exception terminating BinaryFiller: "),
        guarded([](State&) { BinaryConverter::RemoveAll(); }, L"exception terminating BinaryConverter: "),
        guarded([](State&) { BinaryMerge::RemoveAll(); }, L"exception terminating BinaryMerge: "),
        // An empty source matches the transfers of every source.
        guarded([](State&) { FlashAPI::RemoveAll(L""); }, L"exception terminating DownloadAPI: "),
        guarded([](State&) { LogReader::RemoveAll(); }, L"exception terminating LogReader: "),
        guarded([](State&) { SocketHandler::RemoveAll(); }, L"exception terminating SocketHandler: "),
        guarded([](State&) { Calibrate::RemoveAll(); }, L"exception terminating Calibrate: "),
        guarded([](State&) { RRPHandler::RemoveAll(); }, L"exception terminating RRPHandler: "),
        guarded([](State&) { pdr::Enable(false); }, L"exception terminating PDR: "),
        Step{[closeWait](State& state) { state.closedInTime = ConnectionHandler::RemoveAll(closeWait); }, true,
             L"exception terminating ConnectionHandler: ", true},
        guarded([](State&) { DataBuffer::CleanUp(L""); }, L"exception cleaning DataBuffer: "),
        unguarded([](State&) { BLEWrapper::BLEDestruct(); }),
        unguarded([](State&) { AsyncThread::StopIOContexts(); }),
        // Lets handlers already running on the stopped contexts finish.
        unguarded([](State&) { std::this_thread::sleep_for(kSettleTime); }),
        // A link still open may yet run a handler on its thread: only
        // threads without links are joined.
        unguarded([](State& state) {
            // The ConnectionHandler step sets this flag, so this step must stay behind it. If
            // RemoveAll() returned false, the contexts have been stopped but KillIOContexts() is
            // left out.
            if (state.closedInTime) {
                AsyncThread::KillIOContexts();
            }
        }),
    };
    return steps;
}

void Run(const std::vector<Step>& steps)
{
    // Fresh for each run and handed from step to step. closedInTime starts true, so a table
    // without a link step counts as closed.
    State state;
    for (const Step& step : steps) {
        if (!step.guarded) {
            step.action(state);
            continue;
        }
        try {
            step.action(state);
        } catch (const std::exception& error) {
            // A level 0 message needs a debug level of at least 0; at the starting level of -2 the
            // failure passes without a line.
            TAVORIN_LOG(0, step.failureText << error.what());
            // When the action throws, its own assignment to closedInTime never happens. Setting
            // the flag here also overrides a false left by an earlier step, which would keep the
            // I/O threads from being joined.
            if (step.closedOnFailure) {
                state.closedInTime = true;
            }
        }
    }
}

}  // namespace destruct

// Works on the calling thread and returns after the last step, so the caller waits through the
// closing of the links and the settle time.
void Destruct() { destruct::Run(destruct::Steps(ConnectionHandler::kCloseWait)); }

}  // namespace tavorin
