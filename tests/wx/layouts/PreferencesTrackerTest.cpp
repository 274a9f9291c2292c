// The Tracker page: what it shows and hands to the 3-D view, the file
// chooser of the custom body model, and the check the model file passes
// before its path is stored.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <wx/button.h>
#include <wx/msgdlg.h>

#include "wx/layouts/CustomObjectCheck.h"
#include "wx/layouts/PreferencesFixture.h"
#include "wx/support/NumericLocale.h"
#include "wx/tracking/TrackerDialog.h"

namespace studio::test {
namespace {

// A path that none of the tests writes. It sits in the settings so that a refused model can be
// recognised by this name still being there.
const wxString kFormerModel = "/models/former.obj";
const char* const kPathBox = "config_tracker_custom_file_textbox";

// The expected texts are written out in full and compared whole, so a change of wording in the
// dialog has to be repeated here.
const char* const kUnsupportedMessage =
    "This custom object file contains unsupported elements and might not load correctly.\n"
    "Check the manual for more information on using custom object files.";
// Ends with a line break, because the tests append the first offending line of the file to it.
const char* const kFacesMessage =
    "This custom object file contains faces in an unsupported format.\n"
    "Check the manual for more information on using custom object files.\n\nFirst offending line:\n";
const char* const kOpenMessage = "Unable to open the custom object file.";
const char* const kSizeMessage = "The custom object file is too large (maximum is 10MB).";

// Reserves the full length first, as the size test asks for more than a million copies.
std::string Repeated(const std::string& line, std::size_t count)
{
    std::string text;
    text.reserve(line.size() * count);
    for (std::size_t index = 0; index < count; ++index) {
        text += line;
    }
    return text;
}

// Gives the tests a folder for model files and a common path through the page: Write makes a file,
// ApplyModel enters and applies its path, and Messages, Red and TrackerUpdates tell what came of
// it.
class PreferencesTracker : public PreferencesTest {
protected:
    // A file of the bytes in the test's folder; its path.
    wxString Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (models.Path() / name).string();
        // Binary mode keeps carriage returns and zero bytes as given, which several cases depend
        // on. The stream is closed at the end of the statement, so the file can be read at once.
        std::ofstream(path, std::ios::binary) << bytes;
        return wxString::FromUTF8(path);
    }
    // Ticks the custom box, types the path and applies the whole dialog, or
    // only this page where the other pages' calls would blur the count.
    void ApplyModel(const wxString& path, bool onlyThisPage = false)
    {
        SetBox("config_tracker_custom_enable", true);
        Type(kPathBox, path);
        // Questions and records are cleared after the controls are set and right before the Apply,
        // so what a test counts afterwards comes from that Apply alone.
        questions.clear();
        ClearRecords();
        if (onlyThisPage) {
            Dialog().ApplyTracker();
        } else {
            Apply();
        }
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const Question& question : questions) {
            texts.push_back(question.text);
        }
        return texts;
    }
    std::size_t TrackerUpdates() const { return Noted("TrackerDialog::UpdateSettings()"); }

    tavorin::test::TempDir models;
};

TEST_F(PreferencesTracker, RevertShowsTheSettingsAndBringsTheViewUpToDate)
{
    settings.showTrackerNodes = true;
    settings.showTrackerAngles = false;
    settings.showTrackerFrame = true;
    settings.showTrackerAxes = true;
    settings.showTrackerCustomObj = false;
    settings.trackerScaleFactor = 73;
    settings.trackerObjName = kFormerModel;
    StartIn(2);
    EXPECT_EQ(frame->GetTrackerDialog(false), nullptr) << "made on use";
    // Cleared after the start of the main window, so that the one update counted below belongs to
    // making the dialog.
    ClearRecords();
    Dialog();
    EXPECT_NE(frame->GetTrackerDialog(false), nullptr) << "the view is made by the revert";
    EXPECT_EQ(TrackerUpdates(), 1u);
    EXPECT_TRUE(Ticked("config_tracker_show_nodes"));
    EXPECT_FALSE(Ticked("config_tracker_show_angles"));
    EXPECT_TRUE(Ticked("config_tracker_show_frame"));
    EXPECT_TRUE(Ticked("config_tracker_show_axes"));
    EXPECT_FALSE(Ticked("config_tracker_custom_enable"));
    EXPECT_EQ(Find<wxSlider>("config_tracker_scale_factor").GetValue(), 73);
    EXPECT_EQ(Text(kPathBox), kFormerModel);
    // The path is shown even though the custom model is off, but neither it nor the file button
    // can be used until the box is ticked.
    EXPECT_FALSE(Find<wxTextCtrl>(kPathBox).IsEnabled());
    EXPECT_FALSE(Find<wxButton>("config_tracker_custom_file_button").IsEnabled());

    Click("config_tracker_custom_enable");
    EXPECT_TRUE(Find<wxTextCtrl>(kPathBox).IsEnabled());
    EXPECT_TRUE(Find<wxButton>("config_tracker_custom_file_button").IsEnabled());
    // The refused path stays out of the settings while the tick is stored. That is why, after
    // Close, the former path is back in the box and the tick is still on.
    ApplyModel(models.Path().string() + "/missing.obj");
    ASSERT_TRUE(Red(kPathBox));
    Close();
    EXPECT_FALSE(Red(kPathBox)) << "the revert clears the mark";
    EXPECT_EQ(Text(kPathBox), kFormerModel);
    EXPECT_TRUE(Ticked("config_tracker_custom_enable")) << "stored on by the refused Apply";
    EXPECT_TRUE(Find<wxTextCtrl>(kPathBox).IsEnabled());
}

TEST_F(PreferencesTracker, ApplyStoresTheSwitchesAndScaleAndChecksThePathOnlyWhenTicked)
{
    settings.trackerObjName = kFormerModel;
    SetBox("config_tracker_show_nodes", true);
    SetBox("config_tracker_show_angles", true);
    SetBox("config_tracker_show_frame", false);
    SetBox("config_tracker_show_axes", true);
    Slide("config_tracker_scale_factor", 12);
    // This path would be refused if it were checked. The custom box is left unticked, so Apply
    // must neither ask about it nor store it in place of the former model.
    Type(kPathBox, models.Path().string() + "/missing.obj");
    ClearRecords();
    Dialog().ApplyTracker();
    EXPECT_TRUE(settings.showTrackerNodes);
    EXPECT_TRUE(settings.showTrackerAngles);
    EXPECT_FALSE(settings.showTrackerFrame);
    EXPECT_TRUE(settings.showTrackerAxes);
    EXPECT_FALSE(settings.showTrackerCustomObj);
    EXPECT_EQ(settings.trackerScaleFactor, 12u);
    EXPECT_EQ(settings.trackerObjName, kFormerModel);
    EXPECT_TRUE(questions.empty()) << "no check while the box is unticked";
    EXPECT_EQ(TrackerUpdates(), 1u);
}

TEST_F(PreferencesTracker, TheFileChooserOffersTheBoxsFileAndOnlyFillsTheBox)
{
    const wxString chosen = Write("figure.obj", "v 1 2 3\n");
    const wxString current = Write("old.OBJ", "v 1 2 3\n");
    // The custom model is switched on so that the file button is enabled and can be pressed.
    settings.showTrackerCustomObj = true;
    settings.trackerObjName = current;
    Dialog();
    // Painted by hand to look like an earlier refusal, so that the test can see the chosen file
    // clear the mark.
    Find<wxTextCtrl>(kPathBox).SetBackgroundColour(wxColour(255, 0, 0));
    FileChooserOffer offer;
    {
        ModalAnswers answers;
        // The answer is queued before the press, because the chooser is modal and the press does
        // not return until it has been answered.
        answers.Expect(FileChooserAnswer(chosen, &offer));
        Press("config_tracker_custom_file_button");
    }
    EXPECT_EQ(offer.title, "Open file...");
    EXPECT_EQ(offer.wildcard, "Wavefront OBJ File (*.obj)|*.obj;*.OBJ|All Files (*.*)|*.*");
    // The box's full path is split in two for the chooser: the folder it opens in and the file
    // name it suggests.
    EXPECT_EQ(offer.directory, wxString::FromUTF8(models.Path().string()));
    EXPECT_EQ(offer.fileName, "old.OBJ");
    EXPECT_EQ(offer.filter, 0);
    EXPECT_NE(offer.style & wxFD_FILE_MUST_EXIST, 0);
    EXPECT_EQ(Text(kPathBox), chosen);
    EXPECT_FALSE(Red(kPathBox));
    EXPECT_EQ(settings.trackerObjName, current) << "nothing stored before Apply";
    EXPECT_TRUE(questions.empty()) << "nothing checked before Apply";

    {
        ModalAnswers answers;
        // An empty path stands for Cancel.
        answers.Expect(FileChooserAnswer("", &offer));
        Press("config_tracker_custom_file_button");
    }
    // The box already holds figure.obj while the setting still names old.OBJ, so the chooser must
    // start from the text in the box and not from the stored path.
    EXPECT_EQ(offer.fileName, "figure.obj");
    EXPECT_EQ(Text(kPathBox), chosen) << "Cancel changes nothing";
}

TEST_F(PreferencesTracker, TheCustomModelIsStoredOnlyWhenItsFilePassesTheCheck)
{
    struct Case {
        const char* name;
        std::string bytes;
        wxString message;  // empty: none
        bool stored;
    };
    // 8 bytes times 1310720 lines make 10485760 bytes, exactly 10 * 1024 * 1024. A file of that
    // size is still accepted, and the single line break added in the next row takes it over the
    // limit.
    const std::string vertices = Repeated("v 0 0 0\n", 1310720);
    const std::string accepted = "v 1 2 3\n# c\n\nf 1 2 3\n";
    // Three outcomes occur: stored silently, stored with a warning about unsupported elements, and
    // refused. A slash in a face line refuses the file and quotes the line, even if the last line
    // has no line break. A carriage return at the end of a face line does no harm, but a line
    // holding nothing else counts as unsupported. The line fx passes without a message.
    const Case cases[] = {
        {"limit.obj", vertices, "", true},
        {"above.obj", vertices + "\n", kSizeMessage, false},
        {"plain.obj", accepted, "", true},
        {"normals.obj", accepted + "vn 0 0 1\n", kUnsupportedMessage, true},
        {"slashes.obj", "v 1 2 3\nf 1/1/1 2/2/2 3/3/3\n", wxString(kFacesMessage) + "f 1/1/1 2/2/2 3/3/3", false},
        {"windows.obj", "f 1 2 3\r\n", "", true},
        {"fx.obj", "fx\n", "", true},
        // The broken sequence ended the reading as written, so the faces passed.
        {"undecodable.obj", "# \xC3\x28\nf 1/2 2/3 3/1\n", wxString(kFacesMessage) + "f 1/2 2/3 3/1", false},
        {"blank-windows.obj", "v 1 2 3\r\n\r\n", kUnsupportedMessage, true},
        {"unended.obj", "v 1 2 3\nf 1/2 2/3 3/1", wxString(kFacesMessage) + "f 1/2 2/3 3/1", false},
    };
    ASSERT_EQ(vertices.size(), 10485760u);
    settings.trackerObjName = kFormerModel;
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const wxString path = Write(one.name, one.bytes);
        // Rows that pass replace the stored path, so a refused row has to leave the path of the
        // last accepted one, not the former model.
        const wxString before = settings.trackerObjName;
        ApplyModel(path);
        EXPECT_EQ(Messages(), one.message.empty() ? std::vector<wxString>{} : std::vector<wxString>{one.message});
        for (const Question& question : questions) {
            EXPECT_EQ(question.parent, nullptr);
            EXPECT_EQ(question.caption, wxMessageBoxCaptionStr);
            EXPECT_EQ(question.style, wxOK | wxCENTRE);
        }
        EXPECT_EQ(settings.trackerObjName, one.stored ? path : before);
        // The mark follows storing and not the message: a file accepted with a warning stays
        // unmarked.
        EXPECT_EQ(Red(kPathBox), !one.stored);
        // The tick is stored in the refused rows as well, since the check decides about the path
        // alone.
        EXPECT_TRUE(settings.showTrackerCustomObj);
    }
}

TEST_F(PreferencesTracker, PathsThatOpenNoRegularFileAreRefusedAtOnce)
{
    const std::string fifo = (models.Path() / "pipe.obj").string();
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. A check that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    settings.trackerObjName = kFormerModel;
    Dialog();
    // A missing file, a folder, a pipe, an endless device and an empty path all get the same
    // message. /dev/zero can be opened and read without end, so the check has to look at the kind
    // of file and not just at whether it opens.
    for (const wxString& path : {wxString::FromUTF8((models.Path() / "missing.obj").string()),
                                 wxString::FromUTF8(models.Path().string()), wxString::FromUTF8(fifo),
                                 wxString("/dev/zero"), wxString()}) {
        SCOPED_TRACE(path);
        ApplyModel(path, true);
        EXPECT_EQ(Messages(), std::vector<wxString>{kOpenMessage});
        EXPECT_EQ(settings.trackerObjName, kFormerModel);
        EXPECT_TRUE(settings.showTrackerCustomObj);
        EXPECT_TRUE(Red(kPathBox));
        EXPECT_EQ(TrackerUpdates(), 1u) << "the view is brought up to date all the same";
    }
}

TEST_F(PreferencesTracker, APathIsCheckedInTheFormTheModelLoaderOpens)
{
    const std::string bytes = "v 1 2 3\nf 1 2 3\n";
    // The content passes the check, so the name alone decides. Its second letter lies outside
    // ASCII and takes two bytes in UTF-8.
    std::ofstream((models.Path() / "K\xC3\xB6rper.obj").string(), std::ios::binary) << bytes;
    const wxString path = wxString::FromUTF8((models.Path() / "K\xC3\xB6rper.obj").string());
    settings.trackerObjName = kFormerModel;
    Dialog();
    {
        // Changes the character type locale for this block alone. The C locale has no form for the
        // letter, so the file cannot be opened although it exists.
        ScopedLocale plain(LC_CTYPE, "C");
        ASSERT_TRUE(plain.Active());
        ApplyModel(path);
        EXPECT_EQ(Messages(), std::vector<wxString>{kOpenMessage}) << "the name has no form in this locale";
        EXPECT_EQ(settings.trackerObjName, kFormerModel);
        EXPECT_TRUE(Red(kPathBox));
    }
    {
        // The same path and file under a UTF-8 locale: now the name can be converted, the file is
        // found and the path is stored.
        ScopedLocale utf8(LC_CTYPE, "C.UTF-8");
        ASSERT_TRUE(utf8.Active());
        ApplyModel(path);
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(settings.trackerObjName, path);
        EXPECT_FALSE(Red(kPathBox));
    }
}

TEST_F(PreferencesTracker, TheCheckReadsEveryByteAndAnswersForEveryInput)
{
    // What a file of these bytes earns, read from the file and from memory.
    const struct {
        // The two rows with a zero byte give their length, as a plain literal would end there: 8
        // bytes of vertex line, the zero and 6 more make 15. A line that begins with the zero byte
        // is an unknown line and no face, whereas a slash behind a zero byte inside a face line is
        // still found. In the row with both slashed faces and a vt line, the faces decide the
        // outcome.
        std::string bytes;
        CustomObjectOutcome outcome;
    } cases[] = {
        {"", CustomObjectOutcome::Accepted},
        {std::string("v 1 2 3\n\0f 1/2\n", 15), CustomObjectOutcome::AcceptedWithUnknownLines},
        {std::string("f 1 2 3\0/\n", 10), CustomObjectOutcome::SlashedFaces},
        {"\n\n\n", CustomObjectOutcome::Accepted},
        {"o body\nf 1//2 2//3 3//1\nvt 0 0\n", CustomObjectOutcome::SlashedFaces},
        {"f\n", CustomObjectOutcome::Accepted},
        {"f", CustomObjectOutcome::Accepted},
    };
    int index = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(index);
        // The counter advances after the trace has been set, so the number in a failure message is
        // also the number in the file's name.
        const wxString path = Write("case" + std::to_string(index++) + ".obj", one.bytes);
        EXPECT_EQ(CheckCustomObjectFile(path).outcome, one.outcome);
        EXPECT_EQ(CheckCustomObjectBytes(one.bytes.data(), one.bytes.size()).outcome, one.outcome);
    }
    // Null with a length of 0 is a valid empty input and gives the same outcome as an empty file.
    EXPECT_EQ(CheckCustomObjectBytes(nullptr, 0).outcome, CustomObjectOutcome::Accepted);
}

TEST_F(PreferencesTracker, ALayoutWithoutThePathBoxChecksNothingAndStoresNothing)
{
    const wxString path = Write("plain.obj", "v 1 2 3\n");
    BuildWithout(kPathBox);
    settings.trackerObjName = kFormerModel;
    // The file itself would pass. The answer is false because there is no box to mark or to read
    // the path from.
    EXPECT_FALSE(Dialog().ValidateCustomObject(path));
    SetBox("config_tracker_custom_enable", true);
    questions.clear();
    ClearRecords();
    Dialog().ApplyTracker();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(settings.trackerObjName, kFormerModel);
    EXPECT_EQ(TrackerUpdates(), 0u) << "the page is not applied";
    // Each of the three functions that need the box reports its absence by name: the direct call
    // above, the revert that fills the page and the Apply.
    ExpectMissingControlLines({"PreferencesDialog: ValidateCustomObject resource unavailable",
                              "Preferences: RevertTracker resource unavailable",
                              "Preferences: ApplyTracker resource unavailable"});
}

}  // namespace
}  // namespace studio::test
