// The export window's sources and options: files handed over in bursts,
// the source box, the preview of the name that will be written, the
// compression suffix, the MAT notice and the stored settings.
#include <gtest/gtest.h>

#include "wx/files/ExportWindowFixture.h"

namespace studio::test {
namespace {

// Answers the window's chooser, which takes several files: it notes what was
// offered and picks the path, or cancels for an empty one.
class ExportChooserAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    ExportChooserAnswer(const wxString& path, FileChooserOffer* offer) : m_path(path), m_offer(offer) {}

protected:
    // Runs in place of the chooser's own modal loop, and its return value is what ShowModal gives
    // the window. The offer is noted first, so a cancelled chooser leaves a record too.
    int OnInvoked(wxFileDialog* chooser) const override
    {
        *m_offer = {chooser->GetMessage(), chooser->GetWildcard(), chooser->GetDirectory(), "",
                    chooser->GetFilterIndex()};
        if (m_path.empty()) {
            return wxID_CANCEL;
        }
        chooser->SetPath(m_path);
        // The toolkit's chooser takes the file in on its own time.
        PumpUntil([chooser] {
            wxArrayString paths;
            chooser->GetPaths(paths);
            return !paths.empty();
        }, std::chrono::seconds(10));
        return wxID_OK;
    }

private:
    wxString m_path;
    FileChooserOffer* m_offer;
};

TEST_F(ExportWindow, FilesHandedOverInOneBurstFormOneSourceList)
{
    settings.convertSources = wxArrayString(1, "stored.tvlog");
    Open();
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, "stored.tvlog"));
    const wxString a = PathOf("a.tvlog");
    const wxString b = PathOf("b.tvlog");
    const wxString c = PathOf("c.tvlog");
    // Times are milliseconds multiplied up to nanoseconds. a comes at 10000 and b at 10050, 50 ms
    // later, so b joins the list. c comes at 11050, exactly 1000 ms after b, and starts a new one:
    // a full second already counts as a break.
    clock->SetNanoseconds(10000 * 1000000LL);
    dialog->LoadFile(a);
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, a)) << "the first call replaces the list";
    EXPECT_TRUE(dialog->IsShown());
    // Hidden so that the next check proves that LoadFile shows the window again, also for a file
    // that joins the list.
    dialog->Hide();
    clock->SetNanoseconds(10050 * 1000000LL);
    dialog->LoadFile(b);
    wxArrayString both;
    both.push_back(a);
    both.push_back(b);
    EXPECT_EQ(dialog->GetSourceFiles(), both);
    EXPECT_TRUE(dialog->IsShown());
    dialog->Hide();
    clock->SetNanoseconds(11050 * 1000000LL);
    dialog->LoadFile(c);
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, c));
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(ExportWindow, TheSourceBoxShowsTheFirstSourceAndListsThemAll)
{
    Open();
    const wxString help =
        "Select the file(s) to export.\nThis is automatically filled in when exporting after creating a logfile.";
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_source_textbox").GetValue(), "");
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_source_textbox").GetToolTipText(), help);
    SetSources({PathOf("a.tvlog"), PathOf("b.tvlog")});
    // Two sources have no single name to show, so the box gives their folder and ending with
    // "<filename>" between; the tooltip carries the count and the full paths. A single source is
    // shown as it is.
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_source_textbox").GetValue(), PathOf("<filename>.tvlog"));
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_source_textbox").GetToolTipText(),
              help + "\n\nFiles (2):\n" + PathOf("a.tvlog") + "\n" + PathOf("b.tvlog"));
    SetSources({PathOf("c.tvlog")});
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_source_textbox").GetValue(), PathOf("c.tvlog"));
}

struct ExportPreviewCase {
    const char* name;
    std::vector<const char*> sources;
    const char* format;
    // The position in the compression choice: in the table 0 adds nothing, 1 adds .gz and 3 adds
    // .Z.
    int compression;
    bool mergeEnable;
    bool useSourceName;
    // Counts only when files are merged and useSourceName is false; in the other rows it has no
    // effect on the preview.
    const char* mergeFileName;
    const char* preview;
};

class ExportPreview : public ExportWindow, public testing::WithParamInterface<ExportPreviewCase> {};

TEST_P(ExportPreview, NamesTheFileThatWillBeWritten)
{
    const ExportPreviewCase& given = GetParam();
    // The settings are filled in before Open, and the window takes its choices from them. The
    // sources are only named, not created: the preview is built from the paths.
    settings.convertFormat = given.format;
    settings.convertCompression = static_cast<std::uint32_t>(given.compression);
    settings.mergeEnable = given.mergeEnable;
    settings.mergeUseSourceName = given.useSourceName;
    settings.mergeFileName = given.mergeFileName;
    Open();
    std::vector<wxString> sources;
    for (const char* source : given.sources) {
        sources.push_back(PathOf(source));
    }
    SetSources(sources);
    Pump();
    EXPECT_EQ(Get<wxTextCtrl>("import_conv_dest_textbox").GetValue(), D() + "/" + given.preview);
    EXPECT_TRUE(UnavailableLines().empty());
}

// A merged name needs several sources, merging switched on and a format that merges: two logs to
// CSV stay separate, to TVLOG they give a__merged__.tvlog, but a .csv among them brings back
// "<filename>.tvlog". For Visual3D the set merge name can replace the source's; of "../up/m.x"
// only "m" is used, so the result is m.txt in the sources' folder.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportPreview,
    testing::Values(
        ExportPreviewCase{"csv", {"a.tvlog"}, "CSV", 0, true, true, "merged.tvlog", "a.csv"},
        ExportPreviewCase{"csv_gzip", {"a.tvlog"}, "CSV", 1, true, true, "merged.tvlog", "a.csv.gz"},
        ExportPreviewCase{"csv_zlib", {"a.tvlog"}, "CSV", 3, true, true, "merged.tvlog", "a.csv.Z"},
        ExportPreviewCase{"v3d", {"a.tvlog"}, "Visual3D", 0, true, true, "merged.tvlog", "a.txt"},
        ExportPreviewCase{"csv_two", {"a.tvlog", "b.tvlog"}, "CSV", 0, true, true, "merged.tvlog", "<filename>.csv"},
        ExportPreviewCase{"tvlog_merge", {"a.tvlog", "b.tvlog"}, "TVLOG", 0, true, true, "merged.tvlog",
                    "a__merged__.tvlog"},
        ExportPreviewCase{"tvlog_mixed", {"a.tvlog", "b.csv"}, "TVLOG", 0, true, true, "merged.tvlog", "<filename>.tvlog"},
        ExportPreviewCase{"v3d_source_name", {"a.tvlog", "b.tvlog"}, "Visual3D", 0, true, true, "merged.tvlog",
                    "a__merged__.txt"},
        ExportPreviewCase{"v3d_merge_name", {"a.tvlog", "b.tvlog"}, "Visual3D", 0, true, false, "merged.tvlog",
                    "merged.txt"},
        ExportPreviewCase{"v3d_merge_name_keeps_folder", {"a.tvlog", "b.tvlog"}, "Visual3D", 0, true, false, "../up/m.x",
                    "m.txt"},
        ExportPreviewCase{"v3d_no_merge", {"a.tvlog", "b.tvlog"}, "Visual3D", 0, false, true, "merged.tvlog",
                    "<filename>.txt"}),
    [](const testing::TestParamInfo<ExportPreviewCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindow, AppendCompressionAddsTheChosenSuffixOrAdoptsThePathsOwn)
{
    Open();
    struct Case {
        wxString path;
        int before;
        wxString after;
        int choiceAfter;
    };
    // A compression ending already on the path wins over the choice, in upper or lower case: a.GZ
    // with choice 3 stays a.GZ and the choice turns to 1. Without such an ending the choice
    // decides: a.csv with 2 becomes a.csv.bz2, with 0 it stays.
    const Case cases[] = {
        {PathOf("a.csv"), 0, PathOf("a.csv"), 0},
        {PathOf("a.csv"), 2, PathOf("a.csv.bz2"), 2},
        {PathOf("a.tvlog.bz2"), 0, PathOf("a.tvlog.bz2"), 2},
        {PathOf("a.GZ"), 3, PathOf("a.GZ"), 1},
        {PathOf("a.z"), 0, PathOf("a.z"), 3},
    };
    auto& compression = Get<wxChoice>("import_conv_compression");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + wxString::Format(" %d", c.before));
        compression.SetSelection(c.before);
        // A copy, because AppendCompression changes its argument in place.
        wxString path = c.path;
        dialog->AppendCompression(path);
        EXPECT_EQ(path, c.after);
        EXPECT_EQ(compression.GetSelection(), c.choiceAfter);
    }
}

TEST_F(ExportWindow, AppendingToMatIsAnnouncedAsAutoNumber)
{
    settings.convertFormat = "MAT";
    Open(USER_MODE_EXPERT);
    SetSources({PathOf("a.tvlog")});
    // The notice depends on the pair of format and behaviour, so it stays when the compression
    // changes and goes once the behaviour is no longer appending.
    Choose("import_conv_exist_behaviour", "Append to File");
    EXPECT_EQ(dialog->GetInfoBarText(), "'Append to File' not supported for MAT format, using 'Auto-Number'.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_INFORMATION);
    Choose("import_conv_compression", ".gz (gzip)");
    EXPECT_EQ(dialog->GetInfoBarText(), "'Append to File' not supported for MAT format, using 'Auto-Number'.")
        << "another setting leaves the notice";
    Choose("import_conv_exist_behaviour", "Overwrite");
    EXPECT_TRUE(dialog->GetInfoBarText().empty());
}

TEST_F(ExportWindow, EachChangeStoresAllSixValues)
{
    Open(USER_MODE_EXPERT);
    // These calls set the controls without sending events, so they store nothing themselves.
    // SetValue on the text field below does send one, and that single event has to store the five
    // other values as well.
    Get<wxChoice>("import_conv_filetype").SetStringSelection("MAT");
    Get<wxChoice>("import_conv_compression").SetSelection(3);
    Get<wxChoice>("import_conv_exist_behaviour").SetStringSelection("Overwrite");
    Get<wxChoice>("import_conv_flash_device").SetSelection(4);
    Get<wxCheckBox>("import_conv_validate_header").SetValue(false);
    // Leading digits count and the rest is dropped: "12abc" gives 12. 4294967295 is the largest
    // 32-bit value; 4294967297 lies beyond it and gives 0, not the 1 that a plain cut to 32 bits
    // would leave.
    struct Case {
        const char* typed;
        std::uint32_t stored;
    };
    // The text events of the field store the values with it.
    for (const Case& c : {Case{"12abc", 12}, Case{"abc", 0}, Case{"4294967295", 4294967295u},
                          Case{"4294967297", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.typed);
        // 99 is none of the expected values, so a 0 read afterwards was stored by this event and
        // not left from the case before.
        settings.convertFlashNodeID = 99;
        Get<wxTextCtrl>("import_conv_flash_nodeid").SetValue(c.typed);
        EXPECT_EQ(settings.convertFlashNodeID, c.stored);
        EXPECT_EQ(settings.convertFormat, "MAT");
        EXPECT_EQ(settings.convertCompression, 3u);
        EXPECT_EQ(settings.convertExists, 0u);
        EXPECT_EQ(settings.convertFlashHardwareType, 4u);
        EXPECT_FALSE(settings.convertValidateHeader);
    }
}

TEST_F(ExportWindow, BrowsingReplacesTheSourcesWhichAreStoredOnlyWithJobs)
{
    Open();
    const wxString chosen = Touch("picked.tvlog");
    SetSources({PathOf("a.tvlog")});
    FileChooserOffer offer;
    {
        ModalAnswers answers;
        answers.Expect(ExportChooserAnswer(chosen, &offer));
        PressButton(dialog, "import_conv_source_button");
    }
    EXPECT_EQ(offer.title, "Open file...");
    EXPECT_EQ(offer.wildcard, "Tavorin Log File (*.tvlog*)|*.tvlog*;*.TVLOG*|All Files (*.*)|*.*");
    EXPECT_EQ(offer.directory, D());
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, chosen));
    EXPECT_TRUE(settings.convertSources.empty()) << "stored when jobs are queued";
    {
        ModalAnswers answers;
        answers.Expect(ExportChooserAnswer("", &offer));
        PressButton(dialog, "import_conv_source_button");
    }
    EXPECT_EQ(dialog->GetSourceFiles(), wxArrayString(1, chosen)) << "cancelled: unchanged";
    // With an empty path the window's own sources are queued, and only this step writes them to
    // the settings.
    dialog->CreateConvertItem(wxString(), false);
    EXPECT_EQ(settings.convertSources, wxArrayString(1, chosen));
}

}  // namespace
}  // namespace studio::test
