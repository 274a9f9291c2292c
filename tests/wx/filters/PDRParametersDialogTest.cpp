// The step-tracking parameters on the scripted library: what the fields
// show, the rules each keystroke checks, Apply with the fields it does not
// show, the defaults, the close button, the forwarding default and a layout
// with a control missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "support/TempDir.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/filters/ParameterDialogFixture.h"

namespace {

// Checks the step-tracking parameter dialog by typing into its fields, pressing its buttons and
// reading back texts, red marks, the state of Apply and the recorded library calls. The dialog
// fills its fields from settings.pdrSettings while Build() runs, so a test that needs other stored
// values assigns them first. Build() also clears the recorded calls, so Calls() holds just what
// the test itself caused. The order of this array matters: Shown() returns the texts in it, and
// kStepDefaults lists its values in the same order.
const char* const kStepFields[] = {
    "pdr_threshold_low",  "pdr_threshold_high", "pdr_lost_samples",    "pdr_time_stance",      "pdr_time_lead",
    "pdr_time_still",     "pdr_buffer_gravity", "pdr_buffer_pressure", "pdr_buffer_magnitude", "pdr_buffer_compass",
};
constexpr const char* kStepApply = "pdr_button_apply";

class PDRParameters : public studio::test::ParameterDialogTest<PDRParametersDialog> {
protected:
    std::vector<std::string> Shown() const { return TextsOf(kStepFields); }
    int RedCount() const
    {
        int red = 0;
        for (const char* field : kStepFields) {
            red += IsRed(field) ? 1 : 0;
        }
        return red;
    }
    // Gives the text under which the scripted library records an Apply: the whole record, then an
    // empty string and 0 as the last two arguments.
    static std::string Applied(const tavorin::pdr::PDRSettings& record)
    {
        return "pdr::SetSettings(" + wxString(record.ToString()).ToStdString() + ", \"\", 0)";
    }
    // A stored record whose fields the dialog does not show are not the defaults.
    static tavorin::pdr::PDRSettings WithHiddenFieldsSet()
    {
        // Starts from a default record, so the fields the dialog does show keep their defaults and
        // a test can change single ones on top.
        tavorin::pdr::PDRSettings record;
        record.enableLogging = true;
        record.posX = 1.5;
        record.posY = -2;
        record.posZ = 0.25;
        record.heading = 90;
        record.zeroInitialAltitude = false;
        record.preserveInterval = 30;
        return record;
    }
};

// Pairs with kStepFields by position: 70 belongs to pdr_threshold_low and 0.125 to
// pdr_buffer_compass. A field added to one must be added to the other at the same place.
const std::vector<std::string> kStepDefaults{"70", "150", "0.025", "0.075", "0.2", "5", "0.5", "0.1", "0.1", "0.125"};

TEST_F(PDRParameters, StoredDefaultsShowUnmarkedWithApplyEnabledAndEveryTooltip)
{
    Build();
    EXPECT_EQ(Shown(), kStepDefaults);
    EXPECT_TRUE(Box("pdr_pressure_altitude").GetValue());
    EXPECT_FALSE(Box("pdr_compass_gain").GetValue());
    EXPECT_EQ(RedCount(), 0);
    EXPECT_TRUE(ApplyEnabled(kStepApply));
    EXPECT_FALSE(dialog->IsShown());
    std::vector<const char*> tipped(std::begin(kStepFields), std::end(kStepFields));
    tipped.insert(tipped.end(), {"pdr_pressure_altitude", "pdr_compass_gain", "pdr_button_apply", "pdr_button_close",
                                 "pdr_button_defaults"});
    for (const char* name : tipped) {
        ASSERT_NE(dialog->FindWindow(name), nullptr) << name;
        EXPECT_FALSE(dialog->FindWindow(name)->GetToolTipText().empty()) << name;
    }
    EXPECT_EQ(tipped.size(), 15u);
    EXPECT_EQ(Text("pdr_buffer_magnitude").GetToolTipText(),
              "Buffer for average magnitude used for step detection threshold.");
    // An empty log means that loading, tooltips and validation found every control; the last test
    // shows the lines written when one is missing.
    EXPECT_TRUE(LinesOf("PDRParametersDialog").empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PDRParameters, ZeroOnlyWhereAllowedAndNoBadTextAnywhere)
{
    Build();
    for (const char* field : kStepFields) {
        const std::string name(field);
        // Zero is valid for both thresholds and the lost samples; in the other fields it is marked
        // red and disables Apply.
        const bool zeroAllowed =
            name == "pdr_threshold_low" || name == "pdr_threshold_high" || name == "pdr_lost_samples";
        const wxString before = Text(field).GetValue();
        struct Case {
            const char* text;
            bool accepted;
        };
        // One field changes at a time while the others stay valid, so a rejected text gives
        // exactly one red field. The accepted 1e6 comes last and also shows that the mark of the
        // rejected nan goes away again.
        for (const Case& c : {Case{"0", zeroAllowed}, Case{"-1", false}, Case{"", false}, Case{"1.5x", false},
                              Case{"abc", false}, Case{"inf", false}, Case{"nan", false}, Case{"1e6", true}}) {
            Type(field, c.text);
            EXPECT_EQ(IsRed(field), !c.accepted) << field << " '" << c.text << "'";
            EXPECT_EQ(RedCount(), c.accepted ? 0 : 1) << field << " '" << c.text << "'";
            EXPECT_EQ(ApplyEnabled(kStepApply), c.accepted) << field << " '" << c.text << "'";
        }
        // Puts the default back so that the next field is tried with all others at their defaults.
        Type(field, before);
    }
    // The thresholds are not compared with each other.
    Type("pdr_threshold_low", "200");
    EXPECT_EQ(RedCount(), 0);
    EXPECT_TRUE(ApplyEnabled(kStepApply));
    // A check box alone validates nothing.
    Type("pdr_time_lead", "0");
    Click("pdr_compass_gain");
    EXPECT_FALSE(ApplyEnabled(kStepApply));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PDRParameters, ApplyKeepsTheFieldsItDoesNotShow)
{
    settings.pdrSettings = WithHiddenFieldsSet();
    Build();
    Type("pdr_threshold_low", "80");
    Click("pdr_compass_gain");
    Press(kStepApply);

    tavorin::pdr::PDRSettings expected = WithHiddenFieldsSet();
    expected.threshLow = 80;
    expected.autoCompassGain = true;
    // Records are compared through ToString(), which also puts the differing values into the
    // failure message.
    EXPECT_EQ(settings.pdrSettings.ToString(), expected.ToString());
    EXPECT_EQ(Calls(), std::vector<std::string>{Applied(expected)});
}

TEST_F(PDRParameters, DefaultsThenApplyResetsOnlyTheShownFields)
{
    tavorin::pdr::PDRSettings stored = WithHiddenFieldsSet();
    stored.threshHigh = 180;
    stored.compassBuffer = 0.5;
    stored.usePressureAltitude = false;
    stored.autoCompassGain = true;
    settings.pdrSettings = stored;
    Build();
    EXPECT_EQ(Text("pdr_threshold_high").GetValue(), "180");
    // Leaves a red field behind, so the check after the defaults button also proves that the marks
    // are renewed.
    Type("pdr_time_still", "x");
    Press("pdr_button_defaults");
    EXPECT_EQ(Shown(), kStepDefaults);
    EXPECT_EQ(RedCount(), 0);
    // The defaults button changes the controls alone; the stored record and the library follow
    // only with Apply.
    EXPECT_TRUE(Calls().empty());
    Press(kStepApply);

    // No shown field is set here because their defaults in the record are what the button filled
    // in, for example 150 in place of the stored 180.
    const tavorin::pdr::PDRSettings expected = WithHiddenFieldsSet();
    EXPECT_EQ(settings.pdrSettings.ToString(), expected.ToString());
    EXPECT_EQ(Calls(), std::vector<std::string>{Applied(expected)});
}

TEST_F(PDRParameters, TheCloseButtonHidesAndDiscardsEdits)
{
    Build();
    dialog->Show();
    Type("pdr_buffer_pressure", "-3");
    Click("pdr_pressure_altitude");
    Press("pdr_button_close");
    EXPECT_FALSE(dialog->IsShown());
    // The dialog is hidden, not destroyed, so its controls can still be read and show the stored
    // values again.
    EXPECT_EQ(Shown(), kStepDefaults);
    EXPECT_TRUE(Box("pdr_pressure_altitude").GetValue());
    EXPECT_EQ(RedCount(), 0);
    EXPECT_TRUE(ApplyEnabled(kStepApply));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PDRParameters, TheForwardingDefaultHandsTheRecordToTheLibrary)
{
    Build();
    // Installed after Build(), so that Apply reaches the tavorin::pdr functions and GetSettings()
    // can read the record back.
    studio::test::GuiLibraryInstall forwarding(nullptr);
    // Taken before Apply overwrites it, because it is needed for the restore at the end.
    const tavorin::pdr::PDRSettings before = tavorin::pdr::GetSettings(L"", 0);
    Type("pdr_buffer_gravity", "0.75");
    Press(kStepApply);
    EXPECT_EQ(tavorin::pdr::GetSettings(L"", 0).ToString(), settings.pdrSettings.ToString());
    EXPECT_EQ(settings.pdrSettings.gravityBuffer, 0.75);
    // The process-wide default goes back for the tests after this one.
    tavorin::pdr::SetSettings(before, L"", 0);
}

TEST_F(PDRParameters, IsPhotographed)
{
    Build();
    dialog->Show();
    Pump();
    studio::test::SaveScreenshot(dialog, "pdr_parameters");
}

TEST_F(PDRParameters, AMissingControlIsReportedAndNothingIsFilledOrApplied)
{
    tavorin::test::TempDir folder;
    // The main window is built from the full layout first; Build() then finds the frame and makes
    // only the dialog from the reduced one.
    MakeFrame();
    studio::test::WithLayoutWithout("pdr_buffer_compass", folder.Path().string(), [this] { Build(); });
    using Line = std::pair<LogLevels, std::string>;
    EXPECT_EQ(LinesOf("PDRParametersDialog"),
              (std::vector<Line>{{LOGLEVEL_DEBUG, "PDRParametersDialog: LoadSettings resource unavailable"},
                                 {LOGLEVEL_DEBUG, "PDRParametersDialog: InitializeTooltips resource unavailable"}}));
    // With one control missing no field is filled at all; otherwise this one would show 70.
    EXPECT_EQ(Text("pdr_threshold_low").GetValue(), "");
    Type("pdr_threshold_low", "80");
    // Typing still raises the text-change event, so validation runs and gives up with its own log
    // line.
    EXPECT_EQ(LinesOf("PDRParametersDialog").back(),
              (Line{LOGLEVEL_DEBUG, "PDRParametersDialog: ValidateSettings resource unavailable"}));
    Press(kStepApply);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(settings.pdrSettings.ToString(), tavorin::pdr::PDRSettings().ToString());
}

}  // namespace
