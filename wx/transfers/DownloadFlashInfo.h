// What the download dialog knows of one node's flash file system, and the
// rules by which status and list responses change it. No windows involved.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <wx/string.h>

#include "data/command/FlashCommands.h"

struct FlashItemInfo {
    tavorin::FlashFileItem item;
    int progress = -1;  // download percent; -1 none
    wxString status;    // last download state; empty none
};

struct FlashInfo {
    bool valid = true;  // false only in the blank record that clears the view
    std::map<wxString, FlashItemInfo> files;
    std::uint32_t fileCount = 0;
    std::uint32_t listedCount = 0;
    std::uint64_t memorySize = 0;
    std::uint64_t usedMemory = 0;
    std::uint8_t statusVersion = 0;
    tavorin::FilesystemCode filesystem = static_cast<tavorin::FilesystemCode>(4);
    tavorin::FlashStateType state = tavorin::FlashStateOK;
    bool formatting = false;
    bool fillWarned = false;
    bool fullWarned = false;
    bool statusRequested = false;
    bool listRequested = false;
    std::int64_t lastListTime = 0;  // seconds
    // The window's own listing: under way, and the names it brought so far;
    // only a complete one tells which files are gone.
    bool listAsked = false;
    std::set<wxString> listing;
    // When (milliseconds) and how often the unanswered status or list
    // request went out; an unanswered one ends as `unanswered`.
    std::int64_t askedAtMs = 0;
    unsigned sends = 0;
    bool unanswered = false;
    // A request held back while a transfer of the node ran, and the wish to
    // ask again once the node's transfers ended.
    bool listHeld = false;
    bool relist = false;
};

namespace download_records {

// Used bytes: all of it when at most 32767 bytes are free, none when more
// is free than there is.
std::uint64_t UsedMemory(std::uint64_t total, std::uint64_t free);
// Rounded percent of the total, 0 to 100; 0 without a total.
int UsedPercent(std::uint64_t used, std::uint64_t total);

struct StatusOutcome {
    int percent = 0;
    bool fillWarning = false;  // first time above 89 %
    bool requestList = false;  // close, then list
};
// Takes the status into the record and clears `statusRequested`.
StatusOutcome ApplyStatus(FlashInfo& record, const tavorin::FlashStatusResponse& status);

struct ListOutcome {
    bool redraw = false;
    bool pending = false;
    bool fullWarning = false;  // first time beyond 508 files of FAT16
};
// Takes the entries of one list response into the record at `now`.
ListOutcome ApplyList(FlashInfo& record, const std::vector<tavorin::FlashFileItem>& entries, std::int64_t now);

// Ends a list transfer that got no response for more than a second; true
// when it did.
bool EndStalledList(FlashInfo& record, std::int64_t now);

// Stamps the status request (or the list request) as sent at `nowMs`; a
// first send starts the count of sends again.
void MarkStatusAsked(FlashInfo& record, std::int64_t nowMs, bool first);
void MarkListAsked(FlashInfo& record, std::int64_t nowMs, bool first);

enum class Unanswered { None, AskStatus, AskList, GiveUp };
// What to do about the status request, or the list request that brought no
// entry, when no answer came within `waitMs`: send it again while fewer
// than `maxSends` went out, else give up (the record then says so).
Unanswered CheckUnanswered(FlashInfo& record, std::int64_t nowMs, std::int64_t waitMs, unsigned maxSends);

}  // namespace download_records
