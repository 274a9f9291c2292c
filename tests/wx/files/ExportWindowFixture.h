// The export window on the scripted library, in a folder of its own: files
// made there, the queue stepped by hand, reports handed in as the main
// window hands them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "dll/StreamListener.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/DataFileWindowFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

class ExportWindow : public DataFileWindow<ConvertDialog> {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.createDialogsOnUse = true;
        settings.convertSources.clear();
        library->fileTypes = {tavorin::LOG_FILE_TVLOG, tavorin::LOG_FILE_CSV, tavorin::LOG_FILE_BVH,
                              tavorin::LOG_FILE_MAT, tavorin::LOG_FILE_V3D};
    }

    // The window in the user mode, stepped by hand, two jobs at a time.
    ConvertDialog& Open(int mode = USER_MODE_DEFAULT)
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        frame->SetUserMode(mode);
        dialog = frame->GetConvertDialog(true).get();
        dialog->SetManualTicks(true);
        dialog->SetProcessorCount(2);
        return *dialog;
    }

    wxListCtrl& List() const { return Get<wxListCtrl>("import_conv_list"); }
    wxString Cell(long row, int column) const { return List().GetItemText(row, column); }

    // A real choice event, as a user's pick sends it.
    void Choose(const char* name, const wxString& entry)
    {
        auto& choice = Get<wxChoice>(name);
        ASSERT_TRUE(choice.SetStringSelection(entry)) << name << ": " << entry;
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetEventObject(&choice);
        event.SetInt(choice.GetSelection());
        event.SetString(entry);
        choice.GetEventHandler()->ProcessEvent(event);
    }
    void Queue(const std::vector<wxString>& sources, const wxString& format = "CSV")
    {
        settings.convertFormat = format;
        Get<wxChoice>("import_conv_filetype").SetStringSelection(format);
        SetSources(sources);
        dialog->CreateConvertItem(wxString(), false);
    }
    // Files handed over in one burst form the source list; a later burst
    // starts a new one.
    void SetSources(const std::vector<wxString>& sources)
    {
        clock->AdvanceMilliseconds(1000);
        for (const wxString& source : sources) {
            dialog->LoadFile(source);
        }
    }
    void Tick()
    {
        wxTimer timer;
        wxTimerEvent tick(timer);
        dialog->OnConvertTimer(tick);
    }
    void Report(const wxString& source, int percent, const wxString& text,
                tavorin::ProgressUpdateType type = tavorin::PROGRESS_CONVERT)
    {
        dialog->OnProgressUpdate(source, 0, type, percent, text);
    }
    std::vector<ConvertItem> Jobs() const { return dialog->GetQueuedJobs(); }
};

}  // namespace studio::test
