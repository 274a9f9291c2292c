// Nothing a user set in the parameter dialogs is lost: applied in one start
// of the main window with the real settings file under a temporary home,
// shown again at the next start and handed to the library by the main
// window's construction.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <wx/fileconf.h>

#include "calc/pdr/PDR_API.h"
#include "dll/OrientationSettings.h"
#include "support/TempDir.h"
#include "wx/app/StudioStart.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/Environment.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::Environment;
using studio::test::PressButton;

class ParameterSettingsFile : public studio::test::ScriptedMainFrame {
protected:
    // A start: the settings read from the file as the program reads them,
    // in the expert mode, and the main window on them.
    void Start()
    {
        settings.ResetConfig();
        file = studio::OpenSettingsFile(settings, TavorinStudio::GetResourceDir(), false);
        settingsFile = file.get();
        settings.userMode = static_cast<UserMode>(2);
        settings.autoUpdate = false;
        library->calls.clear();
        MakeFrame();
        frame->SetUserMode(2);
        wxWindow* preferences = frame->GetPreferencesDialog(true).get();
        orientation = new OrientationParametersDialog(preferences, frame);
        pdr = new PDRParametersDialog(preferences, frame);
    }
    // The main window closed as the user closes it; it stores the settings.
    void Stop()
    {
        frame->Close(true);
        Pump();
        studio::test::PumpUntil([] { return true; }, std::chrono::seconds(1));
        wxTheApp->ProcessIdle();
        frame = nullptr;
        file.reset();
        settingsFile = nullptr;
    }
    void Type(wxWindow* dialog, const char* name, const wxString& text) const
    {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(name));
        ASSERT_NE(field, nullptr) << name;
        field->SetValue(text);
    }
    wxString Shown(wxWindow* dialog, const char* name) const
    {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(name));
        return field != nullptr ? field->GetValue() : wxString("(missing)");
    }

    tavorin::test::TempDir home;
    Environment homeVariable{"HOME", home.Path().string()};
    Environment configVariable{"XDG_CONFIG_HOME", (home.Path() / ".config").string()};
    std::shared_ptr<wxFileConfig> file;
    OrientationParametersDialog* orientation = nullptr;
    PDRParametersDialog* pdr = nullptr;
};

TEST_F(ParameterSettingsFile, AppliedParametersAreThereAtTheNextStart)
{
    Start();
    Type(orientation, "orientation_madgwick_gainbeta", "0.25");
    Type(orientation, "orientation_vqf_mag_dist_current_tau", "-1");
    Type(orientation, "orientation_bias_fixed_z", "-0.7");
    PressButton(orientation, "orientation_button_apply");
    Type(pdr, "pdr_threshold_low", "85");
    Type(pdr, "pdr_buffer_compass", "0.3");
    PressButton(pdr, "pdr_button_apply");
    const tavorin::OrientationSettings applied = settings.orientationSettings;
    EXPECT_EQ(applied.vqfSettings.magCurrentTau, -1.0);
    const std::wstring appliedStepTracking = settings.pdrSettings.ToString();
    Stop();

    Start();
    EXPECT_EQ(settings.orientationSettings.ToString(), applied.ToString());
    EXPECT_EQ(settings.pdrSettings.ToString(), appliedStepTracking);
    EXPECT_EQ(Shown(orientation, "orientation_madgwick_gainbeta"), "0.25");
    EXPECT_EQ(Shown(orientation, "orientation_vqf_mag_dist_current_tau"), "-1");
    EXPECT_EQ(Shown(orientation, "orientation_bias_fixed_z"), "-0.7");
    EXPECT_EQ(Shown(pdr, "pdr_threshold_low"), "85");
    EXPECT_EQ(Shown(pdr, "pdr_buffer_compass"), "0.3");
    const wxString handedOver =
        "OrientationUpdateSettings(" + wxString(applied.ToString()) + ", \"\", 0, true)";
    EXPECT_NE(std::find(library->calls.begin(), library->calls.end(), handedOver), library->calls.end());
}

}  // namespace
