// The main window's handlers of the library's events: connection state and
// progress handed to the dialogs, one deferred call per recipient.
#include "data/TavorinCommands.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "wx/app/CallJournal.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionRules.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/SocketDialog.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/ReplayDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/frame/TavorinStudioDialogCall.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

using studio::QueueDialogCall;

// Turns one connection event into deferred calls. A failed recording on an open link is handled
// first and ends the method. Otherwise the window's own per-device state is dealt with by a posted
// lambda, and then the dialogs are told one by one. The same port and opened flag go to each of
// them, so a dialog that shows connection state needs its own entry in this list.
void TavorinStudio::StatusUpdate(const wxString& port, bool opened, const wxString& text)
{
    // The text alone marks the failure, and the check counts only while the link is reported open.
    // A closing link with the same text takes the full path below.
    if (opened && connection_rules::IsRecordingFailure(text)) {
        // The link stays up: only its line and the recording's state change.
        QueueDialogCall(this, &TavorinStudio::GetConnectionDialog, true, "ConnectionDialog", "OnSerialUpdate",
                        &ConnectionDialog::OnSerialUpdate, port, opened, true, true, text);
        // The logging dialog is told that recording on this port is off, with the write failure as
        // the reason, instead of getting the OnSerialUpdate used for a real change of state.
        QueueDialogCall(this, &TavorinStudio::GetLoggingDialog, false, "LoggingDialog", "SetLogging",
                        &LoggingDialog::SetLogging, port, false, LOGGING_UPDATE_WRITE_FAILED);
        // Leaving here keeps the device info of the port. Falling through would post
        // RemoveDeviceInfo for a link that never closed and announce a new opening to the dialogs.
        return;
    }
    if (opened) {
        // The lambda runs later from the event loop, when the caller's string behind the port
        // reference may be gone, so port is captured by value. It is posted ahead of the dialog
        // calls below.
        CallAfter([this, port] {
            JournalCall("TavorinStudio", "RemoveDeviceInfo", port);
            RemoveDeviceInfo(port);
        });
    } else {
        // A closed port takes the other branch: its device info is left in place here and only the
        // countdown is cleared.
        CallAfter([this, port] {
            JournalCall("TavorinStudio", "ClearStoreConfigCountdown", port, 0xFFFFFFFFU);
            ClearStoreConfigCountdown(port, 0xFFFFFFFFU);
        });
    }
    // Only the connection dialog gets the feedback text.
    QueueDialogCall(this, &TavorinStudio::GetConnectionDialog, true, "ConnectionDialog", "OnSerialUpdate",
                    &ConnectionDialog::OnSerialUpdate, port, opened, true, true, text);
    QueueDialogCall(this, &TavorinStudio::GetLoggingDialog, true, "LoggingDialog", "OnSerialUpdate",
                    &LoggingDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetSensorConfigDialog, true, "SensorConfigDialog", "OnSerialUpdate",
                    &SensorConfigDialog::OnSerialUpdate, port, opened, true, true);
    // This is the one call in the list below the connection dialog that passes false after the
    // getter; keep that difference when entries are copied or reordered.
    QueueDialogCall(this, &TavorinStudio::GetIOConfigDialog, false, "IOConfigDialog", "OnSerialUpdate",
                    &IOConfigDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetDownloadDialog, true, "DownloadDialog", "OnSerialUpdate",
                    &DownloadDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetUploadDialog, true, "UploadDialog", "OnSerialUpdate",
                    &UploadDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetFillLossDialog, true, "FillLossDialog", "OnSerialUpdate",
                    &FillLossDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetNodeConfirmDialog, true, "NodeConfirm", "OnSerialUpdate",
                    &NodeConfirm::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetServiceDialog, true, "ServiceDialog", "OnSerialUpdate",
                    &ServiceDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetSchedulerDialog, true, "SchedulerDialog", "OnSerialUpdate",
                    &SchedulerDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetFirmwareDialog, true, "FirmwareDialog", "OnSerialUpdate",
                    &FirmwareDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetReplayDialog, true, "ReplayDialog", "OnSerialUpdate",
                    &ReplayDialog::OnSerialUpdate, port, opened, true, true);
    QueueDialogCall(this, &TavorinStudio::GetTrackerDialog, true, "TrackerDialog", "OnSerialUpdate",
                    &TrackerDialog::OnSerialUpdate, port, opened, true, true);
}

// Routes a progress report to the single dialog that shows that kind of work. Port, node, percent
// and text are passed on unchanged, and a case returns as soon as its call is queued.
void TavorinStudio::ProgressUpdate(const wxString& port, unsigned node, tavorin::ProgressUpdateType type, int percent,
                                   const wxString& text)
{
    switch (type) {
    case tavorin::PROGRESS_DOWNLOAD:
        QueueDialogCall(this, &TavorinStudio::GetDownloadDialog, true, "DownloadDialog", "OnProgressUpdate",
                        &DownloadDialog::OnProgressUpdate, port, node, percent, text);
        return;
    // Three stages share one dialog, so the type travels along and lets it tell them apart. The
    // download, replay and upload handlers serve one type each and are not given it.
    case tavorin::PROGRESS_FILL_LOSS_ANALYSIS:
    case tavorin::PROGRESS_FILL_LOSS_REQUEST:
    case tavorin::PROGRESS_FILL_LOSS_MERGE:
        QueueDialogCall(this, &TavorinStudio::GetFillLossDialog, true, "FillLossDialog", "OnProgressUpdate",
                        &FillLossDialog::OnProgressUpdate, port, node, type, percent, text);
        return;
    // Converting and merging both belong to the convert dialog, which gets the type for the same
    // reason as the fill-loss dialog.
    case tavorin::PROGRESS_CONVERT:
    case tavorin::PROGRESS_MERGE:
        QueueDialogCall(this, &TavorinStudio::GetConvertDialog, true, "ConvertDialog", "OnProgressUpdate",
                        &ConvertDialog::OnProgressUpdate, port, node, type, percent, text);
        return;
    case tavorin::PROGRESS_REPLAY:
        QueueDialogCall(this, &TavorinStudio::GetReplayDialog, true, "ReplayDialog", "OnProgressUpdate",
                        &ReplayDialog::OnProgressUpdate, port, node, percent, text);
        return;
    case tavorin::PROGRESS_UPLOAD:
        QueueDialogCall(this, &TavorinStudio::GetUploadDialog, true, "UploadDialog", "OnProgressUpdate",
                        &UploadDialog::OnProgressUpdate, port, node, percent, text);
        return;
    }
    // Reached only by a type without a case above, because the cases all return. A new progress
    // type therefore shows up in the log, not in a dialog, until it is given a case.
    TAVORIN_LOG(1, L"Unhandled ProgressUpdate type=" << static_cast<unsigned>(type));
}

// Hands out the listener owned by the socket dialog's side, or null when there is no dialog, so
// callers have to test the result.
std::shared_ptr<tavorin::StreamListener> TavorinStudio::GetTcpListener()
{
    // The getter makes the dialog only in user mode 2.
    const std::shared_ptr<SocketDialog>& socket = GetSocketDialog(true);
    return socket ? socket->GetTcpListener() : nullptr;
}

