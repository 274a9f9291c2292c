/*
 * Compares the versions in an update document with the installed ones and turns the outcome into
 * one question for the user, without showing or storing anything itself. Newer software comes
 * first: the firmware list and the message that there are no updates are reached only by a manual
 * check that finds no newer program or driver.
 */
#include "wx/app/UpdateCheck.h"

namespace {

constexpr std::int64_t kCheckInterval = 7 * 24 * 60 * 60;

// Version texts carry only ASCII that matters; other bytes are removed anyway.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The first entry with the name wins, even if a later one is newer.
std::optional<Version> NewestOf(const UpdateFile& file, const char* name)
{
    for (const auto& item : file.software) {
        if (item.name == name) {
            return Version(Widen(item.version));
        }
    }
    return std::nullopt;
}

}  // namespace

bool AutomaticCheckDue(std::int64_t lastCheck, std::int64_t now)
{
    // The interval is 604800 seconds: after a check at 1000, the next is due from 605800 on.
    return lastCheck < now && now - lastCheck >= kCheckInterval;
}

std::optional<Version> OfferedFirmware(const UpdateFile& file, const NodeFirmware& node)
{
    for (const auto& entry : file.firmware) {
        // hwRev is a bit mask of revisions: 6 (binary 110) fits revisions 1 and 2. The range test
        // comes first because shifting a 32-bit value by 32 or more is undefined.
        const bool revisionFits = node.hardwareRevision < 32 && ((entry.hwRev >> node.hardwareRevision) & 1U) != 0;
        if (entry.hwID != node.hardwareType || entry.fwID != node.firmwareId || !revisionFits) {
            continue;
        }
        const Version offered(Widen(entry.fwVersion));
        if (offered > Version(node.versionText)) {
            return offered;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

UpdateQuestion AnalyzeUpdateFile(const UpdateFile& file, const UpdateSituation& situation)
{
    UpdateQuestion question;
    const Version newestProgram = NewestOf(file, "TavorinStudio").value_or(situation.running);
    Version installedDriver(0U);
    Version newestDriver(0U);
    // Without a driver both versions stay 0, so the strict comparison below finds nothing newer.
    if (situation.driverPacked != 0) {
        installedDriver = Version(situation.driverPacked);
        newestDriver = NewestOf(file, "TavorinDriver").value_or(Version(0U));
    }
    const bool programNewer = newestProgram > situation.running;
    const bool driverNewer = newestDriver > installedDriver;
    if (programNewer || driverNewer) {
        // An ignored version silences only the program line and only in automatic checks: a newer
        // driver is still offered, and a manual check still names the program.
        const bool ignored = situation.automatic && !(newestProgram > Version(situation.ignoredPacked));
        std::wstring list;
        if (programNewer && !ignored) {
            question.logLines.push_back(L"A new version of Tavorin Studio is available: " + newestProgram.ToString(L""));
            list += L"Tavorin Studio: " + newestProgram.ToString(L"") + L"\n";
        }
        if (driverNewer) {
            question.logLines.push_back(L"A driver update is available: " + newestDriver.ToString(L""));
            list += L"Tavorin Driver: " + newestDriver.ToString(L"") + L"\n";
        }
        // An automatic check with nothing left to tell stays silent, so
        // that a skipped version is not offered again every week.
        if (list.empty()) {
            return question;
        }
        question.box = UpdateQuestion::Box::Software;
        question.text = L"A software update is available\n\n" + list + L"\nVisit download site?";
        question.withCancel = situation.automatic && programNewer;
        question.answeredVersion = newestProgram.Packed();
        return question;
    }
    if (situation.automatic) {
        return question;
    }
    if (!situation.firmwareList.empty()) {
        question.box = UpdateQuestion::Box::Firmware;
        question.text = L"Firmware updates available\n\n" + situation.firmwareList + L"\nVisit download site?";
    } else {
        question.box = UpdateQuestion::Box::NoUpdates;
        question.text = L"No updates available.";
    }
    return question;
}
