// The C interface as other programs meet it: the exported names, and a C
// program and a Python script (ctypes) that load libtavorin.so by path and
// drive simnode's data-acquisition node.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "CInterfaceNode.h"
#include "data/Strings.h"
#include "sim/test/SimTerminal.h"
#include "support/TempDir.h"

extern char** environ;

namespace tavorin {
namespace {

struct Finished {
    int status = -1;
    std::string output;
};

// Runs a program with an argument vector and extra environment entries;
// its output and errors come back together.
Finished run(std::vector<std::string> arguments, const std::vector<std::string>& extraEnvironment = {})
{
    Finished finished;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return finished;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = extraEnvironment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        ADD_FAILURE() << "cannot start " << arguments[0];
        return finished;
    }
    char chunk[512];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        finished.output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        finished.status = WEXITSTATUS(status);
    }
    return finished;
}

TEST(CInterfaceOutside, FourteenUnmangledExports)
{
    const Finished symbols = run({"/usr/bin/nm", "-D", "--defined-only", TAVORIN_LIBRARY});
    ASSERT_EQ(symbols.status, 0) << symbols.output;
    for (const char* name :
         {"setConnection", "getImuColumns", "getStatusColumns", "getImuSamples", "getADCSamples", "getStatusSamples",
          "getDataLossStats", "setOperatingMode", "setOrientationSettings", "resetOrientationAlgorithm",
          "setUseRawADCSamples", "firmwareUpdate", "getFirmwareUpdateStatus", "updateVyraSettings"}) {
        EXPECT_NE(symbols.output.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
    }
}

// Both programs connect, read and disconnect; with `needRows` they must
// also get IMU and status rows of the node.
void runProbes(bool needRows)
{
    const test::TempDir directory;
    const std::string tty = (directory.Path() / "tty").string();
    sim::test::SimNodeProcess node(
        {"--pty", tty, "--node", "1", utils::wstr2str(test::DataAcquisitionNode().ToString())});
    ASSERT_EQ(node.FirstLine(), tty + "\n") << node.Errors();

    std::vector<std::string> program{TAVORIN_C_PROBE, tty};
    std::vector<std::string> script{"/usr/bin/python3", TAVORIN_PY_PROBE, TAVORIN_LIBRARY, tty};
    if (needRows) {
        program.emplace_back("rows");
        script.emplace_back("rows");
    }
    const Finished programRun = run(program);
    EXPECT_EQ(programRun.status, 0) << programRun.output;
    EXPECT_NE(programRun.output.find("columns 18 5\n"), std::string::npos) << programRun.output;

    std::vector<std::string> environment{"ASAN_OPTIONS=detect_leaks=0"};
    if (std::strlen(TAVORIN_ASAN_RUNTIME) > 0) {
        environment.push_back(std::string("LD_PRELOAD=") + TAVORIN_ASAN_RUNTIME);
    }
    const Finished scriptRun = run(script, environment);
    EXPECT_EQ(scriptRun.status, 0) << scriptRun.output;
    EXPECT_NE(scriptRun.output.find("columns 18 5\n"), std::string::npos) << scriptRun.output;

    EXPECT_EQ(node.Terminate(), 0);
}

// Both disconnect and end at once: the close must be over by then.
TEST(CInterfaceOutside, ACProgramAndAPythonScriptConnectToTheSimulatedNode) { runProbes(false); }

TEST(CInterfaceOutside, ACProgramAndAPythonScriptReadTheSimulatedNode) { runProbes(true); }

}  // namespace
}  // namespace tavorin
