// The novice sensor settings dialog as the main window makes it (user mode
// 0), with the layouts and images of the built resource archive, copied into
// a "resource/" folder of a fresh working directory. A test may change the
// settings, or the dialog's layout, before it asks for the dialog.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include "support/TempDir.h"
#include "wx/support/BuiltArchive.h"
#include "wx/sensors/LayoutVariant.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/sensors/SensorDialogPagesKit.h"

namespace studio::test {

class SensorSettingsNovice : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        working.emplace(true);
        archive = CopyBuiltArchive(working->Path());
        // The built archive's layout alone, so that a variant replaces it
        // (every main window fixture loads the source copy once more).
        while (wxXmlResource::Get()->Unload(kNoviceLayout)) {
        }
        // Named as the toolkit keeps it, so that it can be unloaded by that name.
        layout = wxString(archive.string()) + "#zip:ConfigNovice.xrc";
        ASSERT_TRUE(wxXmlResource::Get()->Load(layout));
        settings.sensorSettingsNvWidth = -1;
        settings.sensorSettingsNvHeight = -1;
        settings.createDialogsOnUse = false;
        settings.infobarOnTop = false;
        settings.showSaveSettingsInfoMessage = true;
    }
    void TearDown() override
    {
        ScriptedMainFrame::TearDown();
        if (!layout.empty()) {
            wxXmlResource::Get()->Unload(layout);
        }
        ForgetBuiltArchive();
        working.reset();
    }

    // The dialog the main window makes; the log pane's lines are counted from here.
    SensorConfigNoviceDialog* MakeDialog()
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        Pump();
        logMark = frame->GetLogLines().size();
        dialog = dynamic_cast<SensorConfigNoviceDialog*>(frame->GetSensorConfigDialog(true).get());
        return dialog;
    }

    // The dialog's layout replaced by the built one with `edit` applied,
    // written to a resource folder of the test.
    void UseLayoutVariant(const LayoutEdit& edit)
    {
        studio::test::UseLayoutVariant(layout, working->Path() / "variant" / "ConfigNovice.xrc", edit);
    }

    wxBookCtrlBase* Book() const
    {
        return dynamic_cast<wxBookCtrlBase*>(dialog->FindWindow("sensor_settings_novice_sensors"));
    }
    // The panel names of the book's pages, in page order.
    std::vector<std::string> PageNames() const { return BookPageNames(Book()); }
    std::vector<std::pair<std::string, unsigned long>> RecordedPages() const
    {
        return PanelPageList(dialog->GetPanelPages());
    }
    std::string ShownPage() const { return ShownBookPage(Book()); }

    // The log pane's lines since the dialog was asked for.
    std::vector<std::pair<LogLevels, std::string>> LogLines()
    {
        Pump();
        return LogLinesFrom(*frame, logMark);
    }

    std::optional<tavorin::test::TempDir> working;
    std::filesystem::path archive;
    wxString layout;
    SensorConfigNoviceDialog* dialog = nullptr;
    std::size_t logMark = 0;
};

}  // namespace studio::test
