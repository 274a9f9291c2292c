// The logging dialog's recording to a file: the one path through which
// every start, stop and save passes, the writer record it hands to the
// library, and the jobs queued when an own binary log ends.
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/CallJournal.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/MessageBox.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/DataFileDialogKit.h"
#include "wx/files/FillLossDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/LoggingDialogRules.h"

namespace {

// The type comes from the same GetLogFileTypeUsed call that ApplyLogging makes on its record, so
// the check before a start and the start itself go by one rule.
tavorin::LogFileType FileTypeOf(const wxString& name)
{
    tavorin::LogWriterFileSettings typed;
    typed.logfile = name.ToStdWstring();
    return typed.GetLogFileTypeUsed();
}

}  // namespace

// An empty port asks whether any connection is logging. An entry in the map is not enough:
// ApplyLogging creates one with enableLogging false while it carries out a stop, so the flag
// itself is read.
bool LoggingDialog::IsLogging(const wxString& port) const
{
    if (port.empty()) {
        for (const auto& entry : m_writerSettings) {
            if (entry.second.fileSettings.enableLogging) {
                return true;
            }
        }
        return false;
    }
    const auto entry = m_writerSettings.find(port);
    return entry != m_writerSettings.end() && entry->second.fileSettings.enableLogging;
}

bool LoggingDialog::IsLoggingTimerEnabled(const wxString& port) const
{
    const auto entry = m_fileTimer.find(port);
    return entry != m_fileTimer.end() && entry->second.first;
}

// Changes the two maps only: no library call, no running timer and no log line. Both maps get or
// lose the port together. The seconds are entered as 0 because the caller passes none.
void LoggingDialog::SetLoggingState(const wxString& port, bool logging, bool timer)
{
    if (logging) {
        m_writerSettings[port].fileSettings.enableLogging = true;
        m_fileTimer[port] = {timer, 0};
    } else {
        m_writerSettings.erase(port);
        m_fileTimer.erase(port);
    }
}

void LoggingDialog::OnButtonFileStartStop(wxCommandEvent& event)
{
    const wxString port = m_mainFrame->GetSerial();
    if (port.empty()) {
        return;
    }
    // The save button shares this handler. For it the start argument has no effect, since
    // SetLogging only stores the page for that reason.
    const bool save = event.GetId() == XRCID("config_logging_file_save");
    SetLogging(port, !IsLogging(port), save ? LOGGING_UPDATE_STORE_SETTINGS : LOGGING_UPDATE_USER);
}

// A port without an entry in portStates counts as not open.
bool LoggingDialog::IsPortOpen(const wxString& port) const
{
    const auto& states = m_mainFrame->GetConfig().portStates;
    const auto entry = states.find(port);
    return entry != states.end() && entry->second == PORT_OPEN;
}

wxString LoggingDialog::ConnectionLabel(const wxString& port)
{
    const std::shared_ptr<ConnectionDialog>& connections = m_mainFrame->GetConnectionDialog(true);
    const wxString device = connections ? connections->GetDeviceName(port) : wxString();
    // A device named "Base" on ttyUSB0 gives "Base (ttyUSB0)"; without a device name the port
    // stands alone.
    return device.empty() ? port : device + " (" + port + ")";
}

// The reason picks the branch first, and start counts only in the last one. The result tells
// whether the logging state was changed, so a call that merely stores the settings returns false
// even when storing worked. fileToProcess stays empty unless an own binary log has ended properly,
// and that alone triggers the follow-up jobs.
bool LoggingDialog::SetLogging(const wxString& port, bool start, LoggingUpdateType why)
{
    const wxString label = ConnectionLabel(port);
    wxString fileToProcess;
    bool result = false;
    if (why == LOGGING_UPDATE_CONNECTION_GONE) {
        // With the connection gone the library is not asked to stop; only the dialog's own entries
        // and the timer are cleared. The file written so far still gets its follow-up.
        m_writerSettings.erase(port);
        m_fileTimer.erase(port);
        const bool timerRan = m_mainFrame->StopLoggingTimer(port, true);
        m_mainFrame->AddLog(LOGLEVEL_OK,
                            "Logging to file stopped for " + label + (timerRan ? ", timer canceled." : "."));
        const auto file = m_logFile.find(port);
        if (file != m_logFile.end()) {
            fileToProcess = file->second;
        }
        result = true;
    } else if (why == LOGGING_UPDATE_WRITE_FAILED) {
        m_writerSettings.erase(port);
        m_fileTimer.erase(port);
        m_mainFrame->StopLoggingTimer(port, true);
        // An incomplete file gets no follow-up jobs.
        m_logFile.erase(port);
        result = true;
    } else if (why == LOGGING_UPDATE_STORE_SETTINGS || !IsPortOpen(port)) {
        StoreLoggingSettings();
    } else if (!start || PassesStartChecks(port)) {
        // A stop skips the start checks, so neither an invalid page nor a declined question can
        // keep logging running.
        result = ApplyLogging(port, start, why, fileToProcess);
    }
    if (!fileToProcess.empty()) {
        // The entry goes before the job is queued, so one file is not queued again by a later
        // stop. fileToProcess is a separate copy and survives the erase.
        m_logFile.erase(port);
        QueueFollowUp(port, fileToProcess);
    }
    UpdateButtons(false);
    UpdateGUIItems();
    return result;
}

// Only nodes mapped to false are listed, and with none of them the answer is yes without a
// message. The question needs exactly one %s, which takes the list.
bool LoggingDialog::ConfirmNodes(const wxString& port, const std::map<unsigned, bool>& nodes, const char* question)
{
    wxString list;
    for (const auto& node : nodes) {
        if (!node.second) {
            list += m_mainFrame->NodeToStr(node.first, port, 1) + ", ";
        }
    }
    if (list.empty()) {
        return true;
    }
    // Each entry added ", ", so "12, 15, " becomes "12, 15".
    list.RemoveLast(2);
    return ShowMessage(wxString::Format(question, list), wxEmptyString, wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

bool LoggingDialog::PassesStartChecks(const wxString& port)
{
    // Storing comes first because the checks below read the configuration, not the controls. The
    // questions to the user come last, after everything that refuses outright.
    if (!StoreLoggingSettings()) {
        return false;
    }
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (FileTypeOf(settings.loggingDest) == tavorin::LOG_FILE_MAT && settings.matSettings.sampleCount == 0) {
        ShowInfoBar("Number of samples not specified for MAT Settings.", wxICON_ERROR);
        return false;
    }
    const std::shared_ptr<FillLossDialog>& fillLoss = m_mainFrame->GetFillLossDialog(true);
    if (fillLoss && fillLoss->IsFillLossInProgress(port)) {
        ShowInfoBar("Fill-loss is still active!", wxICON_ERROR);
        return false;
    }
    const std::shared_ptr<SensorConfigDialog>& sensors = m_mainFrame->GetSensorConfigDialog(true);
    // Without the sensor dialog the nodes' states are unknown here, and the start goes ahead
    // without questions.
    if (!sensors) {
        return true;
    }
    if (!ConfirmNodes(port, sensors->GetGlobalEnabled(port),
                      "The following nodes are not enabled or transmitting data:\n%s\n\nContinue anyway?")) {
        return false;
    }
    // Synchronous sampling is asked about only when losses are to be filled; a No to either
    // question ends the start.
    return !settings.loggingFillLoss ||
           ConfirmNodes(port, sensors->GetRadioStandAloneSampling(port),
                        "The following nodes are not configured to sample synchronous:\n%s\n\nContinue anyway?");
}

// Serves start and stop alike: the record is built in full, flash logging is switched, the library
// gets the record, and only after its consent are timer, log and file name handled. A stop passes
// the file name back through fileToProcess.
bool LoggingDialog::ApplyLogging(const wxString& port, bool start, LoggingUpdateType why, wxString& fileToProcess)
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    const wxString label = ConnectionLabel(port);
    m_fileTimer[port] = {settings.loggingUseTimer, settings.loggingTimerSeconds};

    tavorin::LogWriterSettings& record = m_writerSettings[port];
    // Starting from defaults keeps a size or duration limit of an earlier run from carrying over
    // when the interval is now off.
    record.fileSettings = tavorin::LogWriterFileSettings();
    record.fileSettings.enableLogging = start;
    record.fileSettings.logfile = settings.loggingDest.ToStdWstring();
    record.fileSettings.existBehaviour = static_cast<tavorin::ExistBehaviour>(settings.loggingExists);
    record.fileSettings.logFileType = tavorin::LOG_FILE_BY_EXTENSION;
    const tavorin::LogFileType fileType = record.fileSettings.GetLogFileTypeUsed();
    if (start && fileType == tavorin::LOG_FILE_MAT && record.fileSettings.existBehaviour == tavorin::EXIST_APPEND) {
        // Only the record is changed; the stored choice remains append and applies again to other
        // formats.
        record.fileSettings.existBehaviour = tavorin::EXIST_AUTO_NUMBER;
        ShowInfoBar("'Append to File' not supported for\nMAT format, using 'Auto-Number'.", wxICON_INFORMATION);
    }
    if (settings.loggingUseInterval) {
        // Type 0 counts in units of 2^20, so 5 becomes 5242880. The 64-bit factor keeps 4096,
        // which gives 4294967296, from overflowing 32 bits.
        if (settings.loggingIntervalType == 0) {
            record.fileSettings.maxFileSize = settings.loggingInterval * (std::int64_t{1} << 20);
        } else if (settings.loggingIntervalType == 1) {
            record.fileSettings.maxDuration = settings.loggingInterval;
        }
    }
    record.csvSettings = settings.csvSettings;
    record.bvhSettings = BVHSettings::ForWriter(settings.bvhSettings);
    record.matSettings = settings.matSettings;
    record.v3dSettings = settings.v3dSettings;
    record.sourceInfo.description = settings.loggingDescription.ToStdWstring();
    record.sourceInfo.createDate = GetGuiClock().Seconds();
    if (m_mainFrame->GetUserMode() != USER_MODE_EXPERT) {
        // This edits the finished record, so it has to follow all the assignments above, or they
        // would undo its limits.
        LimitToNoviceWriterOptions(record);
    }

    // Flash logging goes first, so the nodes record from the file's start on.
    if (settings.loggingStartFlash || (settings.loggingFillLoss && fileType == tavorin::LOG_FILE_TVLOG)) {
        wxCommandEvent fromFileLogging(wxEVT_BUTTON, wxID_ANY);
        if (start) {
            OnButtonFlashStart(fromFileLogging);
        } else {
            OnButtonFlashStop(fromFileLogging);
        }
    }

    // The record is a reference into m_writerSettings. The copy gives both library calls below the
    // same values, whatever happens to the map entry in between.
    const tavorin::LogWriterSettings handedOver = record;
    const bool ok = GetGuiLibrary().LoggingUpdate(port.ToStdWstring(), handedOver);
    if (!ok) {
        m_mainFrame->AddLog(LOGLEVEL_ERROR, "Unable to modify logging settings for " + label + ".");
        m_writerSettings.erase(port);
        m_fileTimer.erase(port);
        return false;
    }
    if (start) {
        wxString suffix = ".";
        const std::pair<bool, std::int64_t> timer = m_fileTimer[port];
        if (timer.first) {
            m_mainFrame->StartLoggingTimer(port, timer.second);
            suffix = ", timer started with " + logging_rules::CountdownText(timer.second) + ".";
        }
        // The library is asked for the name because auto-numbering or a date can make it differ
        // from the configured one.
        const wxString file = GetGuiLibrary().LoggingCheckFileName(port.ToStdWstring(), handedOver);
        m_mainFrame->AddLog(LOGLEVEL_OK,
                            "Logging to file started for " + label + ", using logfile: " + file + suffix);
        if (fileType == tavorin::LOG_FILE_TVLOG) {
            // Only own binary logs are remembered, so the end of any other format finds no entry
            // and queues nothing.
            m_logFile[port] = file;
        }
        return true;
    }
    wxString suffix = ".";
    // The second argument is false when the timer itself ended the logging. The suffix is added
    // only if a timer was really stopped.
    if (m_mainFrame->StopLoggingTimer(port, why != LOGGING_UPDATE_TIMER)) {
        suffix = why == LOGGING_UPDATE_TIMER ? ", timer finished." : ", timer canceled.";
    }
    m_mainFrame->AddLog(LOGLEVEL_OK, "Logging to file stopped for " + label + suffix);
    const auto file = m_logFile.find(port);
    if (file != m_logFile.end()) {
        fileToProcess = file->second;
    }
    // From here on the record reference is dangling and must not be used.
    m_writerSettings.erase(port);
    m_fileTimer.erase(port);
    return true;
}

// Filling losses has priority and takes the export along as a flag, so the export does not run on
// the unfilled file. Without filling, the export is queued directly.
void LoggingDialog::QueueFollowUp(const wxString& port, const wxString& file)
{
    const TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (settings.loggingFillLoss) {
        const bool exportAfterwards = settings.loggingConvert;
        // CallAfter runs the job from the event loop, after SetLogging has returned. Port and file
        // are therefore captured by value, and the export choice is the one valid at the stop,
        // even if the box changes before the job runs.
        CallAfter([this, port, file, exportAfterwards] {
            const std::shared_ptr<FillLossDialog>& fillLoss = m_mainFrame->GetFillLossDialog(true);
            if (fillLoss) {
                TavorinStudio::ShowOnTop(fillLoss.get());
                JournalCall("FillLossDialog", "CreateFillLossItem", file, port, exportAfterwards);
                fillLoss->CreateFillLossItem(wxFileName(file), port, exportAfterwards);
            }
        });
    } else if (settings.loggingConvert) {
        CallAfter([this, file] {
            const std::shared_ptr<ConvertDialog>& convert = m_mainFrame->GetConvertDialog(true);
            if (convert) {
                if (m_mainFrame->GetConfig().autoOpenExportWindow) {
                    TavorinStudio::ShowOnTop(convert.get());
                }
                JournalCall("ConvertDialog", "CreateConvertItem", file, false);
                convert->CreateConvertItem(file, false);
            }
        });
    }
}
