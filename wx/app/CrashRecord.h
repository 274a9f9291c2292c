// What a fatal signal leaves for the crash report. The signal handler may
// land while any lock is held (the display's, the allocator's), so it only
// writes raw facts to a memory file made at start and starts a report
// process that reads them; everything that takes a lock, the zip and the
// preview, happens in that process.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace studio::crash {

// Makes the memory file and the report process's argument list. The record
// file's descriptor number is appended to the arguments; arguments[0] is
// the report process's own name. False, with the reason, when the file
// cannot be made: a crash then leaves no report.
bool Arm(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

// For the signal handler: async-signal-safe, takes no lock and returns
// without waiting for the report. Does nothing when not armed; a second
// thread that crashes meanwhile waits for the first to end the process.
void RecordCrash() noexcept;

struct Frame {
    std::string module;
    std::string function;  // empty when the module exports no name for it
    std::string offset;    // from the function, else from the module's start
    std::uintptr_t address = 0;
};

struct Module {
    std::string path;
    std::uintptr_t address = 0;
    std::uintptr_t size = 0;
};

struct Record {
    std::time_t time = 0;
    std::vector<Frame> frames;   // innermost first
    std::vector<Module> modules; // in the order of their addresses
};

// The record as written by RecordCrash(); nothing, with the reason, when it is
// not one or was cut short.
std::optional<Record> ParseRecord(const std::string& text, std::string& error);
// Reads the record file from its start; the report process's side.
std::optional<Record> ReadRecord(int fd, std::string& error);

}  // namespace studio::crash
