// The export window of a real main window on the real library, hearing the
// library's reports, on a clock the test moves, with a folder for the files
// it exports; what such tests read back: the list, the log pane and the
// outside readers' answers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/listctrl.h>

#include "dll/LogSettings.h"
#include "io/logger/ProgramRun.h"
#include "support/TempDir.h"
#include "wx/app/GuiClock.h"
#include "wx/app/GuiLibrary.h"
#include "wx/app/GuiListener.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// A log's source information of the given fields.
inline tavorin::LogWriterSourceInfo SourceInfoRecord(std::int64_t date, const wchar_t* description,
                                                     const wchar_t* version, const wchar_t* original)
{
    tavorin::LogWriterSourceInfo record;
    record.createDate = date;
    record.description = description;
    record.versionInfo = version;
    record.originalFilename = original;
    return record;
}

class ExportWindowOnLibrary : public MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.convertSources.clear();
        previousClock = SetGuiClock(clock);
        GetGuiLibrary().ConnectionAddListener(frame->GetGuiListener(), L"");
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            GetGuiLibrary().ConnectionRemoveListener(frame->GetGuiListener(), L"");
        }
        MainFrame::TearDown();
        SetGuiClock(previousClock);
    }

    std::filesystem::path Path(const std::string& name) const { return folder.Path() / name; }

    // Queues the files in the format and waits until every job has left the queue.
    void Export(const std::vector<std::string>& names, const wxString& format)
    {
        settings.convertFormat = format;
        dynamic_cast<wxChoice*>(dialog->FindWindow("import_conv_filetype"))->SetStringSelection(format);
        // Files handed over a second after the last burst form a new list.
        clock->AdvanceMilliseconds(1000);
        for (const std::string& name : names) {
            dialog->LoadFile(wxString(Path(name).string()));
        }
        dialog->CreateConvertItem(wxString(), false);
        // The deadline only guards against a hang.
        EXPECT_TRUE(PumpUntil([this] { return !dialog->IsConvertActive(); }));
    }
    wxListCtrl& List() const { return *dynamic_cast<wxListCtrl*>(dialog->FindWindow("import_conv_list")); }
    // The pointer moved over the first row of the job list, in the window
    // the list scrolls, where its rows are drawn.
    static wxWindow* PointAtFirstRow(wxListCtrl& list)
    {
        wxWindow* rows = list.GetTargetWindow() != nullptr ? list.GetTargetWindow() : &list;
        wxRect rect;
        EXPECT_TRUE(list.GetItemRect(0, rect));
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(wxPoint(4, rect.height / 2));
        motion.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(motion);
        return rows;
    }
    tavorin::test::ProgramResult Read(const char* reader, const std::filesystem::path& file) const
    {
        return tavorin::test::RunProgram(
            {"/usr/bin/python3", SourcePath("/tests/consumers/") + reader, file.string()});
    }

    tavorin::test::TempDir folder;
    ConvertDialog* dialog = nullptr;
    std::shared_ptr<ManualGuiClock> clock = std::make_shared<ManualGuiClock>(36001);
    std::shared_ptr<GuiClock> previousClock;
};

}  // namespace studio::test
