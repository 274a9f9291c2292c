// The record a fatal signal leaves and its reading by the report process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "wx/app/CrashRecord.h"

namespace {

using studio::crash::ParseRecord;

// A complete record with its parts in the required order: heading, time, frames, modules, end. The
// module lines have the form of /proc/self/maps. The cases below are made by cutting pieces out of
// this text, so their wording has to match it.
const std::string kValidRecord =
    "tavorin crash record 1\n"
    "time 1709647629\n"
    "frames\n"
    "/opt/app/TavorinStudio(+0x1f0a) [0x55d0c0001f0a]\n"
    "/lib/x86_64-linux-gnu/libc.so.6(raise+0x12) [0x7f0000001012]\n"
    "[0x7ffd00000010]\n"
    "/lib/x86_64-linux-gnu/libwx_gtk3u_core-3.2.so.0(_ZN14wxCairoContext10DoDrawTextERK8wxStringdd+0x26c) "
    "[0x7f0000002adc]\n"
    "garbage without an address\n"
    "modules\n"
    "55d0c0000000-55d0c0001000 r--p 00000000 08:01 42 /opt/app/TavorinStudio\n"
    "55d0c0001000-55d0c0003000 r-xp 00001000 08:01 42 /opt/app/TavorinStudio\n"
    "55d0c0010000-55d0c0020000 rw-p 00000000 00:00 0 [heap]\n"
    "7e0000000000-7e0000100000 r--s 00000000 08:01 91 /usr/share/fonts/DejaVuSans.ttf\n"
    "7f0000000000-7f0000004000 r-xp 00000000 08:01 77 /lib/x86_64-linux-gnu/libc.so.6\n"
    "7f0000005000-7f0000006000 rw-p 00000000 00:00 0 \n"
    "end\n";

TEST(CrashRecord, ReadsTheTimeTheFramesInTheirThreeFormsAndOneModulePerFile)
{
    std::string error;
    const auto record = ParseRecord(kValidRecord, error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->time, 1709647629);

    // Five lines stand between "frames" and "modules"; the one without an address is dropped
    // instead of spoiling the record.
    ASSERT_EQ(record->frames.size(), 4u);
    EXPECT_EQ(record->frames[0].module, "/opt/app/TavorinStudio");
    // This frame has only an offset in its brackets, so the function stays empty and the offset is
    // counted from the module.
    EXPECT_EQ(record->frames[0].function, "");
    EXPECT_EQ(record->frames[0].offset, "0x1f0a");
    EXPECT_EQ(record->frames[0].address, 0x55d0c0001f0au);
    EXPECT_EQ(record->frames[1].function, "raise");
    EXPECT_EQ(record->frames[1].offset, "0x12");
    EXPECT_EQ(record->frames[2].module, "");
    // A bare address is kept as a frame without a module.
    EXPECT_EQ(record->frames[2].address, 0x7ffd00000010u);
    // The mangled C++ name is turned into its readable form, while a plain C name such as raise
    // stays as it is.
    EXPECT_EQ(record->frames[3].function, "wxCairoContext::DoDrawText(wxString const&, double, double)");

    // Anonymous, pseudo and data-only mappings are no modules; a file's
    // pieces merge.
    ASSERT_EQ(record->modules.size(), 2u);
    EXPECT_EQ(record->modules[0].path, "/opt/app/TavorinStudio");
    EXPECT_EQ(record->modules[0].address, 0x55d0c0000000u);
    // The two pieces run from 55d0c0000000 to 55d0c0001000 and on to 55d0c0003000, which gives
    // 0x3000 together. The first piece is not executable but counts, because another piece of the
    // same file is.
    EXPECT_EQ(record->modules[0].size, 0x3000u);
    EXPECT_EQ(record->modules[1].path, "/lib/x86_64-linux-gnu/libc.so.6");
}

TEST(CrashRecord, RefusesWhatIsNoRecordOrWasCutShort)
{
    // Returns the valid record with the first occurrence of the part removed. The part must be in
    // the text, since erase throws for a position that was not found.
    const auto without = [](const std::string& part) {
        std::string text = kValidRecord;
        return text.erase(text.find(part), part.size());
    };
    // The times show two ways to be bad: "17x" has a character after its digits, and the one of
    // twenty nines is larger than a signed 64-bit number can hold. Both are quoted in the error as
    // they stood.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "not a crash record"},
        {"tavorin crash record 2\n" + without("tavorin crash record 1\n"), "not a crash record"},
        {without("time 1709647629\n"), "crash record without its time"},
        {"tavorin crash record 1\ntime 17x\nframes\nmodules\nend\n", "crash record with a bad time: time 17x"},
        {"tavorin crash record 1\ntime 99999999999999999999\nframes\nmodules\nend\n",
         "crash record with a bad time: time 99999999999999999999"},
        {without("frames\n"), "crash record without its stack"},
        {without("end\n"), "crash record cut short"},
        {kValidRecord.substr(0, kValidRecord.find("modules")), "crash record cut short"},
    };
    // The whole error text is compared, so a case refused for the wrong reason fails too.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        std::string error;
        EXPECT_FALSE(ParseRecord(entry.text, error));
        EXPECT_EQ(error, entry.error);
    }
}

TEST(CrashRecord, ABadDescriptorOrAnEmptyFileGivesAnErrorNotACrash)
{
    std::string error;
    // -1 is never an open descriptor, so the read itself fails; the empty file can be read and is
    // refused for its content instead.
    EXPECT_FALSE(studio::crash::ReadRecord(-1, error));
    EXPECT_NE(error.find("unreadable"), std::string::npos) << error;
    FILE* empty = std::tmpfile();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(studio::crash::ReadRecord(fileno(empty), error));
    EXPECT_EQ(error, "not a crash record");
    std::fclose(empty);
}

// Has C linkage because it is installed as a signal handler. It writes the record first and then
// aborts, so the process ends with SIGABRT and not with the signal that started it.
extern "C" void CrashLikeTheToolkit(int /*signal*/)
{
    studio::crash::RecordCrash();
    std::abort();
}

// A crashed process whose handler runs while the crashed thread holds a
// lock (here the standard output's) still writes its record and starts the
// report process with it, which here copies the record to a pipe.
TEST(CrashRecord, TheHandlerWritesTheRecordAndStartsTheReportProcessWithoutTakingALock)
{
    std::string error;
    // For the shell the word after the script is $0 and "--crash-report" is $1. $2 is thus the
    // word added when the process is started, the number of the descriptor that holds the record.
    // Arming comes before the fork, so the child inherits it.
    ASSERT_TRUE(studio::crash::Arm("/bin/sh", {"sh", "-c", "cat /proc/self/fd/$2", "sh", "--crash-report"}, error))
        << error;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::time_t before = std::time(nullptr);
    // The child only makes system calls: the parent's other threads may
    // have held the allocator's lock when it forked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The report process inherits this standard output, so what cat prints ends up in the
        // parent's pipe.
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        struct sigaction action {};
        action.sa_handler = CrashLikeTheToolkit;
        sigaction(SIGSEGV, &action, nullptr);
        // Held already when a thread of the parent held it at the fork.
        ftrylockfile(stdout);
        raise(SIGSEGV);
        // Reached only if the handler returned, and the parent would then see a normal exit. _exit
        // also leaves alone the output buffers copied from the parent.
        _exit(0);
    }
    // The parent must close its own writing end, or read would never report the end of the data
    // and the loop below would hang.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    // Runs until read gives 0, when the last writing end is closed. An interrupted call gives -1,
    // adds no characters and is tried again; any other error ends the loop.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        text.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;

    const auto record = ParseRecord(text, error);
    ASSERT_TRUE(record) << error << "\n" << text;
    // The record holds whole seconds, as does the time taken before the fork, so equal values are
    // in order.
    EXPECT_GE(record->time, before);
    EXPECT_LE(record->time, std::time(nullptr));
    // The link is resolved to the real path, because the module list names the program's file by
    // that path.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto module = std::find_if(record->modules.begin(), record->modules.end(),
                                     [&](const studio::crash::Module& entry) { return entry.path == self; });
    ASSERT_NE(module, record->modules.end()) << text;
    // The handler's own frames lie in this program.
    const bool handled = std::any_of(record->frames.begin(), record->frames.end(), [&](const studio::crash::Frame& frame) {
        // The end address belongs to the next mapping, hence "less than" on that side.
        return frame.address >= module->address && frame.address < module->address + module->size;
    });
    EXPECT_TRUE(handled) << text;
    // The signal came from raise, so a frame in the C library shows that the stack reaches beyond
    // the handler to the place of the crash.
    const bool raised = std::any_of(record->frames.begin(), record->frames.end(), [](const studio::crash::Frame& frame) {
        return frame.module.find("libc.so") != std::string::npos;
    });
    EXPECT_TRUE(raised) << text;
}

}  // namespace
