// The orientation filter parameters on the scripted library: what the
// fields show, the rules each keystroke checks, Apply, the defaults buttons,
// the close button, ShowTab, a layout with a control missing and a locale
// with a decimal comma.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/notebook.h>

#include "dll/OrientationSettings.h"
#include "support/TempDir.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/ParameterDialogFixture.h"
#include "wx/support/NumericLocale.h"

namespace {

using studio::test::NumericLocale;

// The text fields in the order of the pages.
const char* const kOrientationFields[] = {
    "orientation_madgwick_gainbeta",
    "orientation_valenti_accel_gain",
    "orientation_valenti_compass_gain",
    "orientation_kalman_acc_noise",
    "orientation_kalman_comp_noise",
    "orientation_kalman_gyro_noise",
    "orientation_kalman_gyro_bias_noise",
    "orientation_kalman_acc_mag",
    "orientation_vqf_acc_tau",
    "orientation_vqf_mag_tau",
    "orientation_vqf_mag_dist_current_tau",
    "orientation_vqf_mag_dist_ref_tau",
    "orientation_vqf_mag_dist_norm_thr",
    "orientation_vqf_mag_dist_dip_thr",
    "orientation_vqf_mag_dist_new_time",
    "orientation_vqf_mag_dist_first_time",
    "orientation_vqf_mag_dist_min_gyro",
    "orientation_vqf_mag_dist_undisturbed_time",
    "orientation_vqf_mag_dist_rejection_time",
    "orientation_vqf_mag_dist_rejection_factor",
    "orientation_vqf_rest_bias_time_thr",
    "orientation_vqf_rest_bias_filter_tau",
    "orientation_vqf_rest_bias_gyro_thr",
    "orientation_vqf_rest_bias_accel_thr",
    "orientation_vqf_motion_bias_init_sigma",
    "orientation_vqf_motion_bias_forget_time",
    "orientation_vqf_motion_bias_clip",
    "orientation_vqf_motion_bias_motion_sigma",
    "orientation_vqf_motion_bias_vertical_forget_factor",
    "orientation_vqf_motion_bias_rest_sigma",
    "orientation_bias_alpha",
    "orientation_bias_gyro",
    "orientation_bias_gyro_delta",
    "orientation_bias_accel",
    "orientation_bias_fixed_x",
    "orientation_bias_fixed_y",
    "orientation_bias_fixed_z",
};
// All of these start ticked except the last, orientation_bias_fixed_enable.
const char* const kOrientationBoxes[] = {
    "orientation_valenti_adaptive_gain", "orientation_kalman_adjust_rate",    "orientation_vqf_mag_dist_enable",
    "orientation_vqf_rest_bias_enable",  "orientation_vqf_motion_bias_enable", "orientation_bias_enable",
    "orientation_bias_fixed_enable",
};
// Apply and Close, then one defaults button for each of the five pages.
const char* const kOrientationButtons[] = {
    "orientation_button_apply",      "orientation_button_close",  "orientation_madgwick_defaults",
    "orientation_valenti_defaults",  "orientation_kalman_defaults", "orientation_vqf_defaults",
    "orientation_bias_defaults",
};
constexpr const char* kOrientationApply = "orientation_button_apply";

// Adds to the shared dialog fixture what these tests compare: all texts at once, the set of marked
// fields and the library call that Apply should make.
class OrientationParameters : public studio::test::ParameterDialogTest<OrientationParametersDialog> {
protected:
    // The texts come in the order of kOrientationFields, so the result can be compared with
    // kOrientationDefaults position by position.
    std::vector<std::string> Shown() const { return TextsOf(kOrientationFields); }
    // Walks every page, not just the visible one, so a mark on a hidden page is found too. The
    // names come back in page order.
    std::vector<const char*> RedFields() const
    {
        std::vector<const char*> red;
        for (const char* field : kOrientationFields) {
            if (IsRed(field)) {
                red.push_back(field);
            }
        }
        return red;
    }
    // Builds the line the scripted library records for one update. The whole record is in it as
    // text, so comparing with Calls checks every value that ToString writes, not only the edited
    // ones.
    static std::string Applied(const tavorin::OrientationSettings& record)
    {
        return "OrientationUpdateSettings(" + wxString(record.ToString()).ToStdString() + ", \"\", 0, true)";
    }
};

// The 37 texts match kOrientationFields by position, so a field added there needs its value at the
// same place here. The fourth, "0.07", belongs to orientation_kalman_acc_noise, for example.
const std::vector<std::string> kOrientationDefaults{
    "0.1", "0.0005", "0.001", "0.07", "0.0205", "0.0038", "0.0038", "20",  "3",    "9",      "0.05", "20", "0.1",
    "10",  "20",     "5",     "20",   "0.5",    "60",     "2",      "1.5", "0.5",  "2",      "0.5",  "0.5", "100",
    "2",   "0.1",    "0.0001", "0.03", "0.01",  "0.015",  "0.015",  "0.015", "0", "0", "0"};

TEST_F(OrientationParameters, StoredDefaultsShowUnmarkedWithApplyEnabledAndEveryTooltip)
{
    Build();
    EXPECT_EQ(Shown(), kOrientationDefaults);
    for (const char* box : kOrientationBoxes) {
        EXPECT_EQ(Box(box).GetValue(), std::string(box) != "orientation_bias_fixed_enable") << box;
    }
    EXPECT_TRUE(RedFields().empty());
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
    // Building fills the dialog but does not show it; ShowTab does that.
    EXPECT_FALSE(dialog->IsShown());
    // No log line from the dialog means it found all its controls; a missing one is reported here.
    EXPECT_TRUE(LinesOf("OrientationParametersDialog").empty());

    std::vector<const char*> tipped(std::begin(kOrientationFields), std::end(kOrientationFields));
    tipped.insert(tipped.end(), std::begin(kOrientationBoxes), std::end(kOrientationBoxes));
    tipped.insert(tipped.end(), std::begin(kOrientationButtons), std::end(kOrientationButtons));
    for (const char* name : tipped) {
        wxWindow* control = dialog->FindWindow(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->GetToolTipText().empty()) << name;
    }
    // 37 fields, 7 boxes and 7 buttons. The number has to change together with the three lists.
    EXPECT_EQ(tipped.size(), 51u);
    EXPECT_EQ(Text("orientation_kalman_acc_mag").GetToolTipText(),
              "Accelerometer magnitude threshold for igoring accelerometer data.");
    EXPECT_EQ(Text("orientation_kalman_gyro_noise").GetToolTipText(), "Gyroscope noise");
    // The superscript two is not ASCII, so the expected text is converted explicitly from UTF-8.
    EXPECT_EQ(Text("orientation_vqf_rest_bias_accel_thr").GetToolTipText(),
              wxString::FromUTF8("Acceleration threshold for rest detection (in m/s²)."));
    EXPECT_EQ(dialog->FindWindow("orientation_bias_defaults")->GetToolTipText(), "Load the default bias parameters.");
    // Loading the values must not send anything to the library.
    EXPECT_TRUE(Calls().empty());
}

// One text typed into one field. Accepted means the field stays unmarked and Apply stays enabled.
struct OrientationRuleCase {
    const char* field;
    const char* text;
    bool accepted;
};

TEST_F(OrientationParameters, EveryKeystrokeChecksTheFieldByItsRule)
{
    std::vector<OrientationRuleCase> cases;
    // These five take the range from 0 to 1 with both ends included, so 1 passes and 1.01 does
    // not.
    for (const char* field : {"orientation_madgwick_gainbeta", "orientation_valenti_accel_gain",
                              "orientation_valenti_compass_gain", "orientation_bias_alpha",
                              "orientation_vqf_mag_dist_norm_thr"}) {
        for (const char* text : {"0", "1"}) {
            cases.push_back({field, text, true});
        }
        for (const char* text : {"1.01", "-0.01"}) {
            cases.push_back({field, text, false});
        }
    }
    // Here -1 is accepted as well as small positive values, while -0.5 and 0 between them are
    // refused. A plain lower limit would not do.
    cases.push_back({"orientation_vqf_mag_dist_current_tau", "-1", true});
    cases.push_back({"orientation_vqf_mag_dist_current_tau", "0.01", true});
    cases.push_back({"orientation_vqf_mag_dist_current_tau", "-0.5", false});
    cases.push_back({"orientation_vqf_mag_dist_current_tau", "0", false});
    // This one takes other negative values too, such as -3, but still no text that is not a finite
    // number.
    cases.push_back({"orientation_vqf_mag_dist_ref_tau", "-3", true});
    cases.push_back({"orientation_vqf_mag_dist_ref_tau", "nan", false});
    cases.push_back({"orientation_vqf_mag_dist_ref_tau", "-inf", false});
    // Zero is allowed here, anything negative is not.
    cases.push_back({"orientation_vqf_acc_tau", "0", true});
    cases.push_back({"orientation_vqf_acc_tau", "-1", false});
    // The noise values must be above zero, so 0 itself is refused.
    for (const char* noise : {"orientation_kalman_acc_noise", "orientation_kalman_comp_noise",
                              "orientation_kalman_gyro_noise", "orientation_kalman_gyro_bias_noise"}) {
        cases.push_back({noise, "0.001", true});
        cases.push_back({noise, "0", false});
    }
    // A fixed bias may have either sign. 1e999 is written like a number but is beyond the range of
    // a double, so it is refused.
    cases.push_back({"orientation_bias_fixed_x", "-0.7", true});
    cases.push_back({"orientation_bias_fixed_x", "1e999", false});
    // No field may take a number with a tail, a word, an empty text or infinity, whatever its own
    // range. This adds 4 cases for each of the 37 fields, 148 in all.
    for (const char* field : kOrientationFields) {
        for (const char* text : {"0.5x", "abc", "", "inf"}) {
            cases.push_back({field, text, false});
        }
    }

    Build();
    for (const OrientationRuleCase& c : cases) {
        // All cases share one dialog, so the old text is put back after each. A bad text left
        // behind would keep Apply off and add a second mark to the next case.
        const wxString before = Text(c.field).GetValue();
        Type(c.field, c.text);
        EXPECT_EQ(IsRed(c.field), !c.accepted) << c.field << " '" << c.text << "'";
        EXPECT_EQ(ApplyEnabled(kOrientationApply), c.accepted) << c.field << " '" << c.text << "'";
        // Only the edited field may be marked; checking it must not touch the others.
        EXPECT_EQ(RedFields().size(), c.accepted ? 0u : 1u) << c.field << " '" << c.text << "'";
        Type(c.field, before);
        EXPECT_FALSE(IsRed(c.field)) << c.field;
    }
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(OrientationParameters, BadFieldsOnTwoPagesAreBothMarkedUntilBothAreCorrected)
{
    Build();
    // 2 is above the limit of 1, and the 0 below is refused on a different page. Apply depends on
    // all pages together.
    Type("orientation_valenti_accel_gain", "2");
    Type("orientation_vqf_mag_dist_rejection_factor", "0");
    EXPECT_EQ(RedFields(), (std::vector<const char*>{"orientation_valenti_accel_gain",
                                                     "orientation_vqf_mag_dist_rejection_factor"}));
    EXPECT_FALSE(ApplyEnabled(kOrientationApply));

    Type("orientation_valenti_accel_gain", "0.5");
    // Correcting one field clears its own mark at once, but Apply stays off for the other.
    EXPECT_EQ(RedFields(), (std::vector<const char*>{"orientation_vqf_mag_dist_rejection_factor"}));
    EXPECT_FALSE(ApplyEnabled(kOrientationApply));

    // A check box validates nothing: Apply stays off and nothing is sent.
    Click("orientation_bias_fixed_enable");
    Click("orientation_vqf_rest_bias_enable");
    EXPECT_FALSE(ApplyEnabled(kOrientationApply));
    // Apply is disabled here, so pressing it must not reach the library.
    Press(kOrientationApply);
    EXPECT_TRUE(Calls().empty());

    Type("orientation_vqf_mag_dist_rejection_factor", "3");
    EXPECT_TRUE(RedFields().empty());
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(OrientationParameters, ApplyStoresTheGroupsKeepsTheFilterChoiceAndRestartsEveryNode)
{
    tavorin::OrientationSettings& stored = settings.orientationSettings;
    // None of these four has a control in the dialog. Apply must carry them over from the stored
    // record instead of resetting them.
    stored.algorithm = 3;
    stored.useCompass = true;
    stored.resetInRest = true;
    stored.initialYaw = 45;
    Build();
    // ShowTab is what shows the window, which the check after Apply relies on.
    dialog->ShowTab(0);
    Type("orientation_madgwick_gainbeta", "0.2");
    Click("orientation_bias_fixed_enable");  // taken at Apply
    Type("orientation_bias_fixed_y", "-0.7");
    Press(kOrientationApply);

    // Starts from a default record and sets only the four kept values and the three edits, so any
    // other change made by Apply shows up in the comparison.
    tavorin::OrientationSettings expected;
    expected.algorithm = 3;
    expected.useCompass = true;
    expected.resetInRest = true;
    expected.initialYaw = 45;
    expected.madgwickSettings.gainBeta = 0.2;
    expected.biasSettings.useFixedBias = true;
    expected.biasSettings.gyFixedBias = -0.7;
    EXPECT_EQ(stored.ToString(), expected.ToString());
    // Exactly one call, carrying the complete record.
    EXPECT_EQ(Calls(), std::vector<std::string>{Applied(expected)});
    // Apply leaves this window open.
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
}

TEST_F(OrientationParameters, ADefaultsButtonResetsItsPageAndReloadsTheOthers)
{
    // All three differ from the defaults, so a value reloaded from the settings can be told from a
    // reset one.
    settings.orientationSettings.kalmanSettings.accNoise = 0.5;
    settings.orientationSettings.kalmanSettings.adjustToSamplingRate = false;
    settings.orientationSettings.valentiSettings.compassGain = 0.25;
    Build();
    EXPECT_EQ(Text("orientation_kalman_acc_noise").GetValue(), "0.5");
    // An edit that is never applied. Afterwards the field must show the stored 0.25, neither this
    // 0.75 nor the default 0.001.
    Type("orientation_valenti_compass_gain", "0.75");
    Type("orientation_valenti_accel_gain", "7");  // a bad edit goes as well
    Press("orientation_kalman_defaults");

    // The button's own page goes to the defaults and not to the stored 0.5.
    EXPECT_EQ(Text("orientation_kalman_acc_noise").GetValue(), "0.07");
    EXPECT_TRUE(Box("orientation_kalman_adjust_rate").GetValue());
    EXPECT_EQ(Text("orientation_valenti_compass_gain").GetValue(), "0.25");
    EXPECT_EQ(Text("orientation_valenti_accel_gain").GetValue(), "0.0005");
    // Reloading also clears the mark of the bad 7 and so enables Apply again.
    EXPECT_TRUE(RedFields().empty());
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
    EXPECT_TRUE(Calls().empty());
    // The button changes only what is on screen. The settings keep 0.5 until Apply is pressed.
    EXPECT_EQ(settings.orientationSettings.kalmanSettings.accNoise, 0.5);
}

TEST_F(OrientationParameters, TheCloseButtonHidesAndDiscardsEdits)
{
    Build();
    dialog->ShowTab(1);
    Type("orientation_valenti_accel_gain", "abc");
    Click("orientation_valenti_adaptive_gain");
    Press("orientation_button_close");
    EXPECT_FALSE(dialog->IsShown());

    // The dialog is shown again rather than rebuilt, so defaults in every field mean the edits
    // were really dropped.
    dialog->ShowTab(1);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(Shown(), kOrientationDefaults);
    EXPECT_TRUE(Box("orientation_valenti_adaptive_gain").GetValue());
    EXPECT_TRUE(RedFields().empty());
    EXPECT_TRUE(ApplyEnabled(kOrientationApply));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(OrientationParameters, TheWindowFrameCloseOnlyHides)
{
    Build();
    dialog->ShowTab(0);
    Type("orientation_madgwick_gainbeta", "0.3");
    Type("orientation_kalman_acc_noise", "-1");
    // Goes through the window's close event instead of the dialog's own button.
    dialog->Close();
    Pump();
    EXPECT_FALSE(dialog->IsShown());
    // Unlike the close button, this way out keeps the edits: 0.3 is still there and the refused -1
    // is still marked.
    EXPECT_EQ(Text("orientation_madgwick_gainbeta").GetValue(), "0.3");
    EXPECT_TRUE(IsRed("orientation_kalman_acc_noise"));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(OrientationParameters, ShowTabTurnsToKnownPagesOnlyAndFitsOnlyAtTheFirstShowing)
{
    Build();
    auto* notebook = dynamic_cast<wxNotebook*>(dialog->FindWindow("orientation_notebook"));
    ASSERT_NE(notebook, nullptr);
    // The layout's least size is its fitted size: only a larger one can show the fit.
    const wxSize best = dialog->GetBestSize();
    dialog->SetSize(best + wxSize(200, 150));
    dialog->ShowTab(2);
    Pump();
    EXPECT_EQ(notebook->GetSelection(), 2);
    EXPECT_TRUE(dialog->IsShown());
    const wxSize fitted = dialog->GetSize();
    EXPECT_EQ(fitted, best);

    dialog->Hide();
    // The pages count from 0 to 4, so 5 names none. The selection stays on page 2, yet the hidden
    // window is shown all the same.
    dialog->ShowTab(5);
    Pump();
    EXPECT_EQ(notebook->GetSelection(), 2);
    EXPECT_TRUE(dialog->IsShown());

    // A size the fit would not produce. Keeping it through the next ShowTab proves that the fit is
    // not repeated and the user's size is respected.
    const wxSize resized(fitted.x + 80, fitted.y + 60);
    dialog->SetSize(resized);
    dialog->ShowTab(4);
    Pump();
    EXPECT_EQ(notebook->GetSelection(), 4);
    EXPECT_EQ(dialog->GetSize(), resized);
}

TEST_F(OrientationParameters, SixSignificantDigitsAreShownAndApplied)
{
    settings.orientationSettings.madgwickSettings.gainBeta = 0.123456789;
    Build();
    EXPECT_EQ(Text("orientation_madgwick_gainbeta").GetValue(), "0.123457");
    Press(kOrientationApply);
    // Apply stores what the field shows, so 0.123456789 becomes 0.123457 even though nobody edited
    // it.
    EXPECT_EQ(settings.orientationSettings.madgwickSettings.gainBeta, 0.123457);
    ASSERT_EQ(Calls().size(), 1u);
}

TEST_F(OrientationParameters, EachPageIsPhotographed)
{
    Build();
    auto* notebook = dynamic_cast<wxNotebook*>(dialog->FindWindow("orientation_notebook"));
    ASSERT_NE(notebook, nullptr);
    // The names follow the page numbers given to ShowTab, so a new order of pages needs the same
    // order here.
    const char* const names[] = {"madgwick", "valenti", "kalman", "vqf", "bias"};
    for (unsigned page = 0; page < 5; ++page) {
        dialog->ShowTab(page);
        // Lets the page change take effect before the picture is taken.
        Pump();
        studio::test::SaveScreenshot(dialog, wxString("orientation_parameters_") + names[page]);
    }
}

TEST_F(OrientationParameters, AMissingControlIsReportedAndNothingIsFilledOrApplied)
{
    tavorin::test::TempDir folder;
    // The frame is made before the layout is reduced, so only the building of the dialog meets the
    // missing control.
    MakeFrame();
    studio::test::WithLayoutWithout("orientation_bias_fixed_z", folder.Path().string(), [this] { Build(); });
    using Line = std::pair<LogLevels, std::string>;
    // Loading comes first and the tooltips second, and each reports the gap once. Only the last
    // bias field is missing, but neither step then does any part of its work.
    EXPECT_EQ(LinesOf("OrientationParametersDialog"),
              (std::vector<Line>{{LOGLEVEL_DEBUG, "OrientationParametersDialog: LoadSettings resource unavailable"},
                                 {LOGLEVEL_DEBUG,
                                  "OrientationParametersDialog: InitializeTooltips resource unavailable"}}));
    // This control exists and still stays empty, which shows that nothing is filled in by halves.
    EXPECT_EQ(Text("orientation_madgwick_gainbeta").GetValue(), "");
    EXPECT_TRUE(Text("orientation_madgwick_gainbeta").GetToolTipText().empty());

    Type("orientation_kalman_acc_noise", "0.5");
    // The keystroke still reaches the check, which reports the gap instead of judging the text.
    EXPECT_EQ(LinesOf("OrientationParametersDialog").back(),
              (Line{LOGLEVEL_DEBUG, "OrientationParametersDialog: ValidateSettings resource unavailable"}));
    // With an incomplete dialog Apply neither calls the library nor writes to the settings, so the
    // empty fields cannot replace stored values.
    Press(kOrientationApply);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(settings.orientationSettings.ToString(), tavorin::OrientationSettings().ToString());
}

TEST_F(OrientationParameters, ADecimalCommaLocaleShowsAndReadsCommas)
{
    // Must be in place before Build, because the numbers are turned into text while the dialog
    // loads.
    NumericLocale locale("de_DE.UTF-8");
    if (!locale.Active()) {
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (scripts/install-deps.sh makes it)";
    }
    Build();
    EXPECT_EQ(Text("orientation_madgwick_gainbeta").GetValue(), "0,1");
    EXPECT_EQ(Text("orientation_valenti_accel_gain").GetValue(), "0,0005");
    Press(kOrientationApply);
    // The texts with commas are read back to the same numbers, so an Apply without edits sends the
    // plain defaults.
    EXPECT_EQ(Calls(), std::vector<std::string>{Applied(tavorin::OrientationSettings())});

    // With a decimal comma in force, the point no longer makes a number, so a text that is fine
    // elsewhere is refused here.
    Type("orientation_madgwick_gainbeta", "0.1");
    EXPECT_TRUE(IsRed("orientation_madgwick_gainbeta"));
    EXPECT_FALSE(ApplyEnabled(kOrientationApply));
}

}  // namespace
