// The Orientation page: what it shows, what Apply stores and hands to the
// library, and the buttons that open the filter and step-tracking
// parameter dialogs.
#include <gtest/gtest.h>

#include <wx/notebook.h>

#include "dll/OrientationSettings.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/layouts/PreferencesFixture.h"

namespace studio::test {
namespace {

class PreferencesOrientation : public PreferencesTest {
protected:
    // Keeps the library calls that start with "Orientation", in their order, so whatever else an
    // Apply sends does not disturb the comparison.
    std::vector<wxString> OrientationCalls() const
    {
        std::vector<wxString> calls;
        for (const wxString& call : library->calls) {
            if (call.StartsWith("Orientation")) {
                calls.push_back(call);
            }
        }
        return calls;
    }
    // The journal line of an update contains the record's whole text, so comparing this one string
    // checks the complete record handed over.
    static wxString UpdateCall(const tavorin::OrientationSettings& record)
    {
        return "OrientationUpdateSettings(" + wxString(record.ToString()) + ", \"\", 0, true)";
    }
    // Needs the parameters dialog to have been made by a button press. The -2 for a missing
    // notebook stays apart from wxNOT_FOUND, -1, which a notebook without a selection returns.
    int ParametersPage()
    {
        auto* notebook =
            dynamic_cast<wxNotebook*>(Dialog().GetOrientationParameters()->FindWindow("orientation_notebook"));
        return notebook == nullptr ? -2 : notebook->GetSelection();
    }
};

TEST_F(PreferencesOrientation, RevertShowsTheStoredSwitchesYawAndFilter)
{
    // Set before the first Dialog(), because building the dialog is what reads these values.
    // Filter number 3 appears as "VQF" and 0 as "Madgwick".
    settings.enableOrientation = true;
    settings.orientationSettings.useCompass = true;
    settings.orientationSettings.resetInRest = false;
    settings.orientationSettings.initialYaw = -12.25;
    settings.orientationSettings.algorithm = 3;
    Dialog();
    EXPECT_TRUE(Ticked("config_orientation_enable"));
    EXPECT_TRUE(Ticked("config_orientation_use_compass"));
    EXPECT_FALSE(Ticked("config_orientation_reset_in_rest"));
    EXPECT_EQ(Text("config_orientation_default_yaw"), "-12.25");
    EXPECT_EQ(Chosen("config_orientation_algorithm"), "VQF");

    settings.enableOrientation = false;
    settings.orientationSettings.resetInRest = true;
    // So small a yaw must not be rounded to zero on the page: 1e-7 is shown as "1e-07".
    settings.orientationSettings.initialYaw = 1e-7;
    settings.orientationSettings.algorithm = 0;
    Dialog().RevertAll();
    EXPECT_FALSE(Ticked("config_orientation_enable"));
    EXPECT_TRUE(Ticked("config_orientation_reset_in_rest"));
    EXPECT_EQ(Text("config_orientation_default_yaw"), "1e-07");
    EXPECT_EQ(Chosen("config_orientation_algorithm"), "Madgwick");
    EXPECT_TRUE(MissingControlLines().empty());
}

TEST_F(PreferencesOrientation, ApplyStoresThePageAndResetsEveryFilterWithTheWholeRecord)
{
    settings.enableOrientation = true;
    // Marks in three nested groups that the clicks below do not touch. If Apply built a new record
    // from the page's controls instead of changing the stored one, they would be lost.
    settings.orientationSettings.kalmanSettings.accNoise = 0.5;
    settings.orientationSettings.vqfSettings.tauAcc = 7.0;
    settings.orientationSettings.biasSettings.useFixedBias = true;
    const tavorin::OrientationSettings before = settings.orientationSettings;
    // SetBox clicks just when the box differs, so the outcome does not hang on the default of
    // either switch.
    SetBox("config_orientation_enable", false);
    SetBox("config_orientation_use_compass", true);
    Choose("config_orientation_algorithm", 2);
    Type("config_orientation_default_yaw", "12.5");
    ClearRecords();
    Apply();

    // Starts from the copy and changes the three fields the page edits. The enable switch lies
    // outside the record and reaches the library as its own call, ahead of the update.
    tavorin::OrientationSettings expected = before;
    expected.algorithm = 2;
    expected.useCompass = true;
    expected.initialYaw = 12.5;
    EXPECT_FALSE(settings.enableOrientation);
    EXPECT_EQ(settings.orientationSettings.ToString(), expected.ToString()) << "the five groups as stored";
    EXPECT_EQ(OrientationCalls(), (std::vector<wxString>{"OrientationEnable(false)", UpdateCall(expected)}));

    // Nothing has changed since the first Apply, yet the same two calls are expected again.
    ClearRecords();
    Apply();
    EXPECT_EQ(OrientationCalls(), (std::vector<wxString>{"OrientationEnable(false)", UpdateCall(expected)}))
        << "every Apply starts the filters again";
}

TEST_F(PreferencesOrientation, AYawThatIsNoFiniteNumberLeavesTheStoredOneWithoutAMessage)
{
    // The 30 shows whether a rejected text got through. "12.5x" must not be taken as 12.5, and
    // "nan" and "inf" can be parsed as floating-point values, so parsing alone does not rule them
    // out.
    settings.orientationSettings.initialYaw = 30.0;
    for (const char* typed : {"abc", "nan", "inf", "-inf", "12.5x", ""}) {
        SCOPED_TRACE(typed);
        Type("config_orientation_default_yaw", typed);
        Apply();
        EXPECT_EQ(settings.orientationSettings.initialYaw, 30.0);
    }
    EXPECT_TRUE(questions.empty());
    // A valid text after the rejected ones must still be stored.
    Type("config_orientation_default_yaw", "-45");
    Apply();
    EXPECT_EQ(settings.orientationSettings.initialYaw, -45.0);
}

TEST_F(PreferencesOrientation, AFilterNumberWithoutAnEntryIsKeptByApply)
{
    // The choice has no entry for 7 and so shows no selection. Apply must then keep 7 and not
    // store wxNOT_FOUND, which is -1, in the unsigned field.
    settings.orientationSettings.algorithm = 7;
    EXPECT_EQ(Find<wxChoice>("config_orientation_algorithm").GetSelection(), wxNOT_FOUND);
    Apply();
    EXPECT_EQ(settings.orientationSettings.algorithm, 7u);
}

TEST_F(PreferencesOrientation, TheParameterButtonsOpenThePageOfTheChoiceOrTheBiasPageInOneDialog)
{
    // Chosen without Apply: the stored filter stays 1 while the button opens page 3, so the page
    // follows the control and not the settings.
    Choose("config_orientation_algorithm", 3);
    EXPECT_EQ(Dialog().GetOrientationParameters(), nullptr) << "made on first use";
    Press("config_orientation_algorithm_parameters");
    const std::shared_ptr<OrientationParametersDialog> parameters = Dialog().GetOrientationParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_TRUE(parameters->IsShown());
    EXPECT_EQ(parameters->GetParent(), &Dialog());
    EXPECT_EQ(ParametersPage(), 3) << "the choice's page, not applied";
    EXPECT_EQ(settings.orientationSettings.algorithm, 1u);

    // The choice still stands at 3, but this button goes to page 4. Getting the same pointer back
    // shows that the dialog is reused and only its page changes.
    Press("config_orientation_bias_parameters");
    EXPECT_EQ(Dialog().GetOrientationParameters(), parameters);
    EXPECT_EQ(ParametersPage(), 4);
    Choose("config_orientation_algorithm", 0);
    Press("config_orientation_algorithm_parameters");
    EXPECT_EQ(Dialog().GetOrientationParameters(), parameters);
    EXPECT_EQ(ParametersPage(), 0);
}

TEST_F(PreferencesOrientation, TheStepTrackingButtonShowsItsDialogFocusedAndReusesIt)
{
    EXPECT_EQ(Dialog().GetPDRParameters(), nullptr);
    // The preferences dialog is put on screen first, so that the dialog opened from it can take
    // the focus.
    Dialog().Show();
    Press("config_pdr_parameters");
    const std::shared_ptr<PDRParametersDialog> parameters = Dialog().GetPDRParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_TRUE(parameters->IsShown());
    EXPECT_EQ(parameters->GetParent(), &Dialog());
    // The focus may rest on the dialog itself or on a control inside it, and both count.
    wxWindow* focused = wxWindow::FindFocus();
    EXPECT_TRUE(focused == parameters.get() || (focused != nullptr && parameters->IsDescendant(focused)));
    // Hiding leaves the dialog alive, so the second press has to show the same object again.
    parameters->Hide();
    Press("config_pdr_parameters");
    EXPECT_EQ(Dialog().GetPDRParameters(), parameters);
    EXPECT_TRUE(parameters->IsShown());
}

TEST_F(PreferencesOrientation, ALayoutWithoutTheFilterChoiceLogsEachOperationUnderItsName)
{
    // The dialog is built while the layout lacks the choice, and that building already runs
    // RevertOrientation, the first of the three expected log lines.
    BuildWithout("config_orientation_algorithm");
    ClearRecords();
    Press("config_orientation_algorithm_parameters");
    Dialog().ApplyOrientation();
    EXPECT_EQ(Dialog().GetOrientationParameters(), nullptr);
    // Without the choice the whole step is given up: not even OrientationEnable reaches the
    // library, though its own box is still in the layout.
    EXPECT_EQ(OrientationCalls(), std::vector<wxString>{});
    ExpectMissingControlLines({"Preferences: RevertOrientation resource unavailable",
                              "Preferences: OnOrientationParameters resource unavailable",
                              "Preferences: ApplyOrientation resource unavailable"});
}

}  // namespace
}  // namespace studio::test
