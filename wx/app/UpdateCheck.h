// What the update check concludes from an update document, apart from the
// dialog that shows it: the seven-day rule, the firmware advice for a node
// and the answer to the user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wx/app/UpdateFile.h"
#include "wx/app/VersionNumber.h"

// Signed: a last check in the future (clock set back) is not due either.
bool AutomaticCheckDue(std::int64_t lastCheck, std::int64_t now);

struct NodeFirmware {
    std::uint32_t hardwareType = 0;
    std::uint32_t hardwareRevision = 0;
    std::uint32_t firmwareId = 0;
    std::wstring versionText;
};

// The version the first fitting entry offers when it is newer than the
// node's; later entries are not looked at.
std::optional<Version> OfferedFirmware(const UpdateFile& file, const NodeFirmware& node);

struct UpdateQuestion {
    enum class Box { None, NoUpdates, Software, Firmware };
    Box box = Box::None;
    std::wstring text;
    // Yes and No, plus Cancel for an automatic check of a newer program.
    bool withCancel = false;
    // Info lines for the log pane.
    std::vector<std::wstring> logLines;
    // Stored as the ignored version after Yes or No.
    std::uint32_t answeredVersion = 0;
};

struct UpdateSituation {
    Version running{0U};
    // 0: no driver installed, no driver comparison.
    std::uint32_t driverPacked = 0;
    bool automatic = false;
    std::uint32_t ignoredPacked = 0;
    // Advice lines, each ending in "\n".
    std::wstring firmwareList;
};

UpdateQuestion AnalyzeUpdateFile(const UpdateFile& file, const UpdateSituation& situation);
