// The novice dialog's edit tracking on the page "Global" and its buttons:
// which working records an edit changes and marks, what Apply, Request,
// Restore and the port-wide buttons send, and the store report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/infobar.h>

#include "data/Encoding.h"
#include "wx/sensors/SensorSettingsNoviceGlobalFixture.h"
#include "wx/support/DialogTestKit.h"
#include "wx/transfers/LoggingDialog.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;
using SensorSettingsNoviceApplyLines = std::vector<std::pair<LogLevels, std::string>>;

// Nodes of the default model streaming 200 Hz with a second-version radio.
std::vector<std::shared_ptr<AbstractConfig>> Streaming() { return {Global(200), Radio(1, 40, 2000)}; }

// An item sent to a node, its bytes as hexadecimal text.
using Item = std::pair<unsigned, std::vector<unsigned char>>;
using SentItems = std::vector<Item>;
// Lets the expected bytes be written as readable hexadecimal text, while the comparison is still
// made byte by byte together with the addressed node.
Item ItemOf(unsigned node, const char* hex) { return {node, utils::fromHex(wxString(hex).ToStdWstring())}; }

// Common ground for the tests: a dialog with several received nodes, and helpers that press
// buttons and collect what was sent.
class NoviceApply : public NoviceNode {
protected:
    void SetUp() override
    {
        NoviceNode::SetUp();
        // The base SetUp may skip the test, but returning from it does not end this function.
        // Without this check the code would go on with a fixture that was not fully set up.
        if (IsSkipped()) {
            return;
        }
        // With automatic storing off, a store happens when a test presses the button for it, and
        // an apply leads to the hint about storing.
        settings.autoStoreSettings = false;
    }
    // Nodes of `nodes` received on the port, node 5 shown on "Global", all checked.
    void Prepare(const std::vector<unsigned>& nodes, const wxString& selected = "COM1")
    {
        // The port is set first, so that the dialog and the nodes received afterwards belong to
        // the same one.
        port = selected;
        ASSERT_NE(MakeNoting(selected), nullptr);
        for (const unsigned node : nodes) {
            Receive(node, kDefaultModel, Streaming());
        }
        Show(kDefaultModel, Streaming());
        ASSERT_EQ(Selected(), "Global");
        // Drops whatever was sent while the dialog was set up, so that tests count their own items
        // from zero.
        library->sentConfigurations.clear();
    }
    // Copies the sent items into plain pairs, so that node, bytes, number and order can be
    // compared in a single check.
    SentItems Sent() const
    {
        SentItems sent;
        for (const SentConfiguration& item : library->sentConfigurations) {
            sent.emplace_back(item.node, std::vector<unsigned char>(item.bytes.begin(), item.bytes.end()));
        }
        return sent;
    }
    // Pressed as a user does: the button raises its event.
    void Press(const char* button)
    {
        PressButton(noting, wxString("sensor_settings_novice_") + button);
        Idle();
    }
    // The request of all records, as the node list or the main window queue it.
    void RequestAll(int node)
    {
        // The handler reads the node from the event's integer. It is called directly, because this
        // request does not come from a button of the dialog.
        wxCommandEvent event(wxEVT_BUTTON, wxID_ANY);
        event.SetInt(node);
        noting->OnButtonGetAll(event);
        Idle();
    }
};

// An edit goes to the checked nodes, not to the shown one. Marks compare the working record with
// the received one, so they depend on the present difference and not on whether something was
// typed.
TEST_F(NoviceApply, AnEditLandsInTheCheckedNodesOnlyAndIsMarkedWhileItDiffers)
{
    Prepare({3, 5, 7, 9});
    // Node 5 is shown but left unchecked, the case in which "shown" and "checked" could be
    // confused.
    CheckOnly({3, 7, 9});
    Type("global_sampling_rate", "100");
    for (const unsigned node : {3u, 7u, 9u}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(Working(node).GetGlobalSamplingConfig().freq, 100);
        EXPECT_EQ(MarkedPages(node), std::set<wxString>{"Global"});
        EXPECT_EQ(MarkedTypes(node), std::set<ConfigType>{CONFIG_GLOBAL_SAMPLING});
        EXPECT_EQ(Received(node).GetGlobalSamplingConfig().freq, 200) << "the received copy is the reference";
    }
    EXPECT_EQ(Working(5).GetGlobalSamplingConfig().freq, 200) << "the shown node is not checked";
    EXPECT_TRUE(MarkedPages(5).empty());
    // The page is bold although the shown node has no mark: the list reflects the marks of the
    // port's other nodes as well.
    EXPECT_EQ(BoldItems(), Texts{"Global"});

    // Back to what the nodes reported: no node of the port keeps the mark.
    Type("global_sampling_rate", "200");
    // Typing the reported 200 again is an edit too, yet it must clear both the page and the type
    // marks, since nothing differs any more.
    for (const unsigned node : {3u, 7u, 9u}) {
        EXPECT_TRUE(MarkedPages(node).empty()) << node;
        EXPECT_TRUE(MarkedTypes(node).empty()) << node;
    }
    EXPECT_EQ(BoldItems(), Texts{});

    // With no node checked the edit has no target. The bar says so, and the typed 500 must not
    // reach a node that was checked before.
    CheckOnly({});
    Type("global_sampling_rate", "500");
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Check the nodes for which to modify the configuration!");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_INFORMATION);
    EXPECT_EQ(Working(3).GetGlobalSamplingConfig().freq, 200);
}

// On a log port there is no node to configure. Typed values must leave the working records equal
// to the received ones, with no marks and no bold page.
TEST_F(NoviceApply, AReplayedLogKeepsNoEdits)
{
    Prepare({3, 5}, "log:/d/a.tvlog");
    for (const char* typed : {"100", "500"}) {
        Type("global_sampling_rate", typed);
        for (const unsigned node : {3u, 5u}) {
            EXPECT_EQ(Working(node).ToString(), Received(node).ToString()) << typed << ", node " << node;
            EXPECT_TRUE(MarkedPages(node).empty());
        }
        EXPECT_EQ(BoldItems(), Texts{});
    }
}

// With nothing modified, Apply falls back to the records of the shown page and says "selected" in
// its question; after an edit the question says "modified". One question covers all checked nodes.
TEST_F(NoviceApply, ApplyWithoutEditsAsksOnceAndSendsTheShownPagesRecords)
{
    Prepare({3, 5});
    MessageCapture answers({wxYES});
    Press("apply");
    ASSERT_EQ(answers.shown.size(), 1u) << answers.shown.back().caption << ": " << answers.shown.back().text;
    EXPECT_EQ(answers.shown[0].caption, "Confirm");
    EXPECT_EQ(answers.shown[0].text, "Are you sure you want to send the selected configuration to all checked nodes?");
    EXPECT_EQ(answers.shown[0].style, wxYES_NO | wxICON_INFORMATION);
    ASSERT_EQ(library->sentConfigurations.size(), 2u);
    std::vector<unsigned> nodes;
    for (const SentConfiguration& item : library->sentConfigurations) {
        nodes.push_back(item.node);
        const TavorinConfig sent(std::vector<unsigned char>(item.bytes.begin(), item.bytes.end()), 5);
        // The items must be configurations to write and not requests to read, and each holds both
        // records of the page "Global".
        EXPECT_FALSE(sent.GetIsRequest());
        EXPECT_TRUE(sent.HasConfig(CONFIG_GLOBAL_SAMPLING));
        EXPECT_TRUE(sent.HasConfig(CONFIG_RADIO));
    }
    EXPECT_EQ(nodes, (std::vector<unsigned>{3, 5}));
    // Sending alone sets the marks, even though the values equal the received ones. No node
    // answers in this test, so they remain.
    EXPECT_EQ(MarkedTypes(3), (std::set<ConfigType>{CONFIG_RADIO, CONFIG_GLOBAL_SAMPLING}))
        << "the marks stay until the nodes answer";
}

// One refusal is queued for each of the two presses. The storing hint appears although nothing was
// sent, and the second press must not add its button to the bar again.
TEST_F(NoviceApply, AnsweringNoSendsNothingAndShowsTheStoringHintOnce)
{
    Prepare({3, 5});
    Type("global_sampling_rate", "100");
    MessageCapture answers({wxNO, wxNO});
    Press("apply");
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_TRUE(library->sentConfigurations.empty());
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(),
              "To store these settings permanently on the node(s), press the save-button on the left.\nOtherwise, the "
              "settings are lost once the node is powered off.");
    wxInfoBar* bar = noting->GetInfoBar();
    EXPECT_TRUE(bar->HasButtonId(kInfoBarDontShowId));
    // Counted after the first press, so that the comparison below isolates what the second press
    // adds.
    const std::size_t buttons = bar->GetButtonCount();
    Press("apply");
    EXPECT_EQ(answers.shown[1].text, "Are you sure you want to send the modified configuration to all checked nodes?");
    EXPECT_EQ(bar->GetButtonCount(), buttons) << "no second button";
}

// The flash question asks whether to abort, so its answers are reversed: Yes stops before the
// usual confirmation, and No leads on to it.
TEST_F(NoviceApply, ANodeLoggingToFlashIsAskedAboutFirst)
{
    Prepare({3, 5});
    // Node 5 alone is logging, while nodes 3 and 5 are both checked; one such node is enough to
    // raise the question for the whole apply.
    frame->GetLoggingDialog(true)->UpdateFlashStatus("COM1", 5, true, true, true);
    const wxString caption = "Logging to Flash is enabled!";
    const wxString text = "Changing the configuration while logging to flash is enabled\ncould cause missing samples in "
                          "the flash log.\n\nAbort?";
    {
        MessageCapture answers({wxYES});
        Press("apply");
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].caption, caption);
        EXPECT_EQ(answers.shown[0].text, text);
        EXPECT_EQ(answers.shown[0].style, wxYES_NO | wxICON_WARNING);
        EXPECT_TRUE(library->sentConfigurations.empty());
    }
    // No to aborting, then Yes to sending: two questions in this order, and one item for each of
    // the two checked nodes.
    MessageCapture answers({wxNO, wxYES});
    Press("apply");
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[1].caption, "Confirm");
    EXPECT_EQ(library->sentConfigurations.size(), 2u);
}

// Two ways for Apply to have nothing to do: a checked node without records to send, and no checked
// node at all. The first is reported in the log, the second in the information bar.
TEST_F(NoviceApply, ApplyWithNothingToSendOrNoNodeSaysSo)
{
    Prepare({5});
    // Node 8 is known to the port but no configuration of it was received, so there is nothing to
    // build an item from.
    frame->AddKnownNode("COM1", 8);
    noting->UpdateNodeID(-1, false);
    Focus(5);
    CheckOnly({8});
    MessageCapture answers;
    Press("apply");
    // The failure is found before the confirmation, so the user is not asked about something that
    // cannot be sent.
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_TRUE(library->sentConfigurations.empty());
    const SensorSettingsNoviceApplyLines lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (std::pair<LogLevels, std::string>{LOGLEVEL_WARNING, "Unable to create the configuration."}));

    CheckOnly({});
    Press("apply");
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Check the nodes that should receive the (modified) configurations!");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_INFORMATION);
}

// Requests and resets concern the shown node and the record kinds behind the selected page. A
// request goes out at once, whereas a reset asks first, because it discards the node's settings.
TEST_F(NoviceApply, RequestAndRestoreAskTheShownNodeForThePagesRecords)
{
    Prepare({3, 5});
    struct Case {
        const char* page;
        bool reset;
        const char* question;
        const char* item;
    };
    // A null question means that no dialog may appear. The question names the kind of record and
    // not the page: "Input 3" asks about the Analog Input configuration, because its reset is not
    // limited to that input.
    const Case cases[] = {
        {"Global", false, nullptr, "02 9A"},
        {"Global", true, "Are you sure you want to reset the Global configuration of Node 5 to the factory-default settings?",
         "02 9E"},
        {"Accelerometer", false, nullptr,
         "16 A3 05 01 04 00 11 40 03 00 40 03 05 40 03 08 40 03 0A 40 03 0D"},
        {"Accelerometer (High G)", false, nullptr, "0B 83 04 00 08 40 03 03 40 03 0C"},
        {"Barometer", false, nullptr, "0C 83 01 08 00 08 40 03 00 40 03 03"},
        {"Unknown Single 9", false, nullptr, "09 83 01 08 00 05 40 03 09"},
        {"Input 3", true,
         "Are you sure you want to reset the Analog Input configuration of Node 5 to the factory-default settings?",
         "05 87 01 01 22"},
        {"Channel 2", false, nullptr, "0F 83 01 09 40 00 0A 40 04 02 00 40 04 00 00"},
        {"GNSS", false, nullptr, "0A 83 01 01 40 00 05 40 03 02"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.page);
        SelectOnly(test.page);
        // Cleared for each case, so that the comparison below proves exactly one item was sent,
        // and to node 5 alone although node 3 is on the port too.
        library->sentConfigurations.clear();
        MessageCapture answers({wxYES});
        noting->OnGetConfig(test.reset);
        ASSERT_EQ(answers.shown.size(), test.question != nullptr ? 1u : 0u);
        if (test.question != nullptr) {
            EXPECT_EQ(answers.shown[0].caption, "Confirm");
            EXPECT_EQ(answers.shown[0].text, test.question);
        }
        EXPECT_EQ(Sent(), SentItems{ItemOf(5, test.item)});
    }

    library->sentConfigurations.clear();
    // The same reset through the real button, refused this time: the question appears and nothing
    // is sent.
    MessageCapture refused({wxNO});
    Press("restore");
    EXPECT_EQ(refused.shown.size(), 1u);
    EXPECT_TRUE(library->sentConfigurations.empty());
}

// Contrasts the targets of the port-wide buttons: requesting addresses the port as a whole, while
// restoring and storing go through the checked nodes one by one.
TEST_F(NoviceApply, ThePortWideButtonsCoverEveryKind)
{
    Prepare({3, 5});
    Press("request_all");
    RequestAll(5);
    // The button sends a single item to the broadcast address 0xFFFF instead of one per node. The
    // request for node 5 has the same bytes and differs in its address only.
    EXPECT_EQ(Sent(), (SentItems{ItemOf(0xFFFF, "05 BB FF FF 7E"), ItemOf(5, "05 BB FF FF 7E")}));

    library->sentConfigurations.clear();
    CheckOnly({3, 5});
    {
        MessageCapture answers({wxYES});
        Press("restore_all");
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].text,
                  "Are you sure you want to reset all configurations of all checked nodes to the factory-default "
                  "settings?");
        EXPECT_EQ(Sent(), (SentItems{ItemOf(3, "05 BF FF FF 7E"), ItemOf(5, "05 BF FF FF 7E")}));
    }
    library->sentConfigurations.clear();
    {
        MessageCapture answers({wxNO});
        Press("restore_all");
        EXPECT_TRUE(library->sentConfigurations.empty());
    }

    // The journal is emptied first, so that the exact comparison below sees the calls of this
    // press alone.
    CallJournal::Get().Clear();
    MessageCapture none;
    Press("store_all");
    EXPECT_TRUE(none.shown.empty());
    // Storing asks no question. For each checked node the store command is followed by clearing
    // that node's countdown, so no automatic store remains pending after a manual one.
    EXPECT_EQ(JournalEntries(),
              (Texts{"TavorinStudio::SendConfigStore(3, COM1)", "TavorinStudio::ClearStoreConfigCountdown(COM1, 3)",
                     "TavorinStudio::SendConfigStore(5, COM1)", "TavorinStudio::ClearStoreConfigCountdown(COM1, 5)"}));

    // Not started: nothing is asked for.
    frame->GetConfig().portStates["COM1"] = PORT_CLOSED_BY_USER;
    Press("request_all");
    EXPECT_TRUE(library->sentConfigurations.empty());
}

// Answers arrive one by one and are gathered into one report. The test covers its line break, its
// severity, when a new report begins and which answers are ignored.
TEST_F(NoviceApply, StoreAnswersMakeOneReportThatBreaksItsLineOnce)
{
    Prepare({5});
    // Known nodes, so that the report names them.
    for (unsigned node = 1; node <= 10; ++node) {
        Receive(node, kDefaultModel, Streaming());
    }
    // The dialog must be visible, since a hidden one ignores store answers, as the end of this
    // test shows.
    noting->Show();
    const auto answerAll = [this] {
        Press("store_all");
        for (unsigned node = 1; node <= 9; ++node) {
            noting->OnStoreConfigResponse("COM1", node, true);
        }
        // An answer from another port must leave no trace in the report, neither its node nor its
        // failure.
        noting->OnStoreConfigResponse("COM2", 11, false);
        noting->OnStoreConfigResponse("COM1", 10, false);
    };
    answerAll();
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(),
              "Configuration successfully saved for: Node 1, Node 2, Node 3, Node 4, Node 5, Node 6, Node 7, Node 8,\n"
              "Node 9\nFailed to save configuration for: Node 10");
    // One failed node makes the whole report an error, despite nine successes.
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_ERROR);

    // With the "Don't show again." button on the bar the line is shorter.
    wxCommandEvent hide(wxEVT_BUTTON, kInfoBarHideId);
    // Hiding the bar also ends the report, so the next answers start a new list instead of
    // extending the old one.
    noting->OnHideInfoBar(hide);
    Type("global_sampling_rate", "100");
    // The refused apply is there for its side effect: the storing hint puts the extra button on
    // the bar. The following report then breaks after Node 5 instead of Node 8, and still only
    // once.
    MessageCapture refused({wxNO});
    Press("apply");
    answerAll();
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(),
              "Configuration successfully saved for: Node 1, Node 2, Node 3, Node 4, Node 5,\nNode 6, Node 7, Node 8, "
              "Node 9\nFailed to save configuration for: Node 10");

    noting->OnHideInfoBar(hide);
    Press("store_all");
    // A single answer after the bar was hidden: the earlier nodes and the failure of Node 10 are
    // gone, and the icon is back to information.
    noting->OnStoreConfigResponse("COM1", 9, true);
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Configuration successfully saved for: Node 9");
    EXPECT_EQ(noting->GetInfoBarFlags(), wxICON_INFORMATION);

    noting->Hide();
    // While the dialog is hidden the answer for Node 8 is dropped, so the bar keeps the text it
    // had before.
    noting->OnStoreConfigResponse("COM1", 8, true);
    EXPECT_EQ(noting->GetInfoBarMessage().ToStdString(), "Configuration successfully saved for: Node 9") << "hidden: ignored";
}

// The countdown has a label of its own, so its frequent updates do not displace messages in the
// information bar.
TEST_F(NoviceApply, TheCountdownTextGoesToItsLabel)
{
    Prepare({5});
    noting->SetStoreConfigMessage("Storing settings permanently in 12s...");
    EXPECT_EQ(Label("autostore_message"), "Storing settings permanently in 12s...");
}

}  // namespace
}  // namespace studio::test
