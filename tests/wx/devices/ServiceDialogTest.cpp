// The service console's requests on the scripted library: the commands and
// versions offered, the version choice that follows the command, the
// destination, the payload prompts, the warnings of a send, and the node
// choice that follows the responses.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "data/ServiceMessage.h"
#include "data/ServiceResponseGetVersion.h"
#include "data/ServiceResponseLists.h"
#include "wx/devices/ServiceDialogFixture.h"

namespace {

using studio::test::ModalAnswers;
using studio::test::PressButton;
using studio::test::SentServiceRequest;
using Bytes = std::vector<unsigned char>;

// Everything the tests touch (Commands, Versions, Nodes, Send, Output, the scripted library) is
// inherited; the class adds only a short view of the recorded requests.
class ServiceRequests : public studio::test::ServiceConsole {
protected:
    // Keeps the order in which the library received the requests, so one comparison covers both
    // which versions went out and which came first.
    std::vector<unsigned> SentVersions(const std::vector<SentServiceRequest>& sent) const
    {
        std::vector<unsigned> versions;
        for (const SentServiceRequest& request : sent) {
            versions.push_back(request.version);
        }
        return versions;
    }
};

// The prompt's message: the box shows it as one static text per line.
wxString MessageOf(const wxDialog& dialog)
{
    wxArrayString lines;
    // Children that are not static texts, such as the entry field, fail the cast and are skipped.
    // The lines come in child order, so the result depends on the prompt creating them from top to
    // bottom.
    for (const wxWindow* child : dialog.GetChildren()) {
        if (const auto* line = dynamic_cast<const wxStaticText*>(child)) {
            lines.push_back(line->GetLabel());
        }
    }
    // The escape character 0 turns escaping off, so the labels are joined exactly as they stand.
    return wxJoin(lines, '\n', 0);
}

// A text-entry prompt answered with `answer`, or cancelled, after its caption,
// message and default were checked.
class CheckedPrompt : public wxExpectModal<wxTextEntryDialog> {
public:
    // The answer is handed to the base even for a cancel; only the returned button id tells the
    // two apart.
    CheckedPrompt(const wxString& caption, const wxString& message, const wxString& byDefault,
                  const wxString& answer, bool cancel = false)
        : wxExpectModal<wxTextEntryDialog>(answer, cancel ? wxID_CANCEL : wxID_OK),
          m_caption(caption), m_message(message), m_default(byDefault)
    {
    }

protected:
    // The checks run before the base call, because that call puts the answer into the field and
    // the default could no longer be read. They are EXPECTs since ASSERT needs a function
    // returning void, and the prompt still gets its answer after a mismatch.
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), m_caption);
        EXPECT_EQ(MessageOf(*dialog), m_message);
        EXPECT_EQ(dialog->GetValue(), m_default);
        return wxExpectModal<wxTextEntryDialog>::OnInvoked(dialog);
    }

private:
    wxString m_caption;
    wxString m_message;
    wxString m_default;
};

// The line break matters: MessageOf joins the prompt's static texts with the same character, so
// the wrapped message compares equal.
const char* const kAddressMessage =
    "Provide the new address (2 bytes) and device serial number (8 bytes).\n"
    "Use hexadecimal notation without '0x'. Spaces are allowed.";

TEST_F(ServiceRequests, AFreshConsoleOffersEveryCommandAndBothVersions)
{
    const std::vector<wxString> commands{"Echo Request",      "Get NetInfo",        "Get Serial Number",
                                         "Assign Address",    "Get Version Info",   "Get Process Stats",
                                         "List Interface",    "List ARP",           "List Forwarders",
                                         "List Connectors",   "Get Radio Config",   "Get Radio Enable",
                                         "Get Radio Channel", "Get Mac Slot Nr",    "Get Mac Slot Count",
                                         "Get Mac Slot Freq"};
    // Copied into a vector so that the comparison covers the order as well as the names.
    const wxArrayString shown = Commands()->GetStrings();
    EXPECT_EQ(std::vector<wxString>(shown.begin(), shown.end()), commands);
    EXPECT_EQ(Commands()->GetStringSelection(), "Get Version Info");
    EXPECT_EQ(wxJoin(Versions()->GetStrings(), '|', 0), "0|1|both");
    EXPECT_EQ(Versions()->GetStringSelection(), "both");
    EXPECT_TRUE(Versions()->IsEnabled());
    // The later tests choose by index and rely on this order: index 0 is node 3, index 1 is node
    // 5.
    EXPECT_EQ(Nodes()->GetStrings().size(), 2u);
    EXPECT_EQ(Nodes()->GetString(0), "3");
    EXPECT_EQ(Nodes()->GetString(1), "5");

    const std::pair<const char*, const char*> tips[] = {
        {"device_info_broadcast", "Broadcast the command."},
        {"device_info_node", "Select the node to which the service command should be send."},
        {"device_info_command", "The service command to send."},
        {"device_info_version", "The SACP version to use."},
        {"device_info_send", "Send the command."},
        {"device_info_clear", "Clear the screen."},
        {"device_info_close", "Close the window."}};
    // The controls are found by window name, so a name changed in the dialog has to change here
    // too. The name is printed with a mismatch because the tips alone don't tell which control
    // failed.
    for (const auto& [name, tip] : tips) {
        EXPECT_EQ(dialog->FindWindow(name)->GetToolTipText(), tip) << name;
    }
}

TEST_F(ServiceRequests, VersionInfoWithBothGoesToTheChosenNodeInVersionZeroFirst)
{
    // The version choice is left at its initial "both", which is why a single press gives two
    // requests.
    Nodes()->SetSelection(1);
    Send();
    ASSERT_EQ(library->serviceRequests.size(), 2u);
    for (const SentServiceRequest& request : library->serviceRequests) {
        EXPECT_EQ(request.port, L"COM1");
        EXPECT_EQ(request.group, 1u);
        EXPECT_EQ(request.type, 3u);
        EXPECT_TRUE(request.payload.empty());
        EXPECT_EQ(request.node, 5u);
    }
    // The loop above checks what the two requests share; the version is the one field that
    // differs, and 0 has to come before 1.
    EXPECT_EQ(SentVersions(library->serviceRequests), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(Output(), "");
}

TEST_F(ServiceRequests, TheVersionChoiceFollowsTheCommand)
{
    struct Case {
        // Chosen one after the other on the same console; only the state after the last one is
        // checked.
        std::vector<const char*> commands;
        bool enabled;
        const char* selected;
    };
    // The outcome depends on the path, not just on the last command. In the second row "both"
    // returns after Get NetInfo had fixed the choice at "1". In the third row, which began with
    // Get Process Stats, the choice is enabled again at the end but stays at "1".
    const Case cases[] = {
        {{"Get NetInfo"}, false, "1"},
        {{"Get NetInfo", "Get Serial Number"}, true, "both"},
        {{"Get Process Stats", "Get NetInfo", "List ARP"}, true, "1"},
        {{"Get NetInfo", "Echo Request"}, true, "both"},
        {{"Echo Request"}, true, "both"},
    };
    for (const Case& c : cases) {
        // A fresh console for each row.
        frame->GetServiceDialog(false).reset();
        // The fixture holds a raw pointer, which has to follow the newly made dialog before any
        // command is chosen.
        dialog = frame->GetServiceDialog(true).get();
        for (const char* command : c.commands) {
            ChooseCommand(command);
        }
        EXPECT_EQ(Versions()->IsEnabled(), c.enabled) << c.commands.back();
        EXPECT_EQ(Versions()->GetStringSelection(), c.selected) << c.commands.back();
    }
    // The remembered "both" comes back with a command that has a version-0 form.
    ChooseCommand("Get NetInfo");
    ChooseCommand("Get Version Info");
    EXPECT_EQ(Versions()->GetStringSelection(), "both");
}

TEST_F(ServiceRequests, BroadcastOrNoSelectionAddressesAllNodes)
{
    // Node 5 is selected first, so the broadcast address can only come from the ticked box and not
    // from an empty selection.
    Nodes()->SetSelection(1);
    TickBroadcast(true);
    EXPECT_FALSE(Nodes()->IsEnabled());
    Send();
    TickBroadcast(false);
    EXPECT_TRUE(Nodes()->IsEnabled());
    // With the box unticked and the list enabled again, the missing selection alone has to lead to
    // the broadcast address.
    Nodes()->SetSelection(wxNOT_FOUND);
    Send();
    // Two presses, each sending version 0 and version 1.
    ASSERT_EQ(library->serviceRequests.size(), 4u);
    for (const SentServiceRequest& request : library->serviceRequests) {
        EXPECT_EQ(request.node, 0xFFFFu);
    }
}

TEST_F(ServiceRequests, PayloadPromptsMakeTheBytesOrStopTheSend)
{
    struct Case {
        const char* command;
        const char* caption;
        const char* message;
        const char* byDefault;  // the default the prompt shows
        const char* answer;     // nullptr: cancelled
        bool sent;
        // Compared only when the row expects a request; rows that stop the send leave it empty.
        Bytes payload;
        const char* output;
    };
    // Two address bytes and eight serial number bytes, matching the twenty zeros of the default
    // text.
    const Bytes tenZeros(10, 0);
    // The rows build on each other and can't be reordered: an answer to Assign Address or List
    // Connectors is the default of that command's next prompt, while Echo Request starts at "0"
    // each time. Cancelling Echo Request still sends an empty payload, but cancelling the other
    // two sends nothing and prints nothing. The interface 300 becomes one byte, 300 - 256 = 44,
    // yet the next prompt shows the full "300".
    const Case cases[] = {
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "3", true, {0, 0, 0}, ""},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "0", true, {}, ""},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "-1", true, {}, ""},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "abc", true, {}, ""},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", nullptr, true, {}, ""},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "70000", false, {}, "\nInvalid Payload.\n"},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "4000000000", false, {},
         "\nInvalid Payload.\n"},
        {"Echo Request", "Payload size", "Optional MTU size check.", "0", "99999999999999999999999", false, {},
         "\nInvalid Payload.\n"},
        {"Assign Address", "Payload", kAddressMessage, "0000  00000000 00000000", "0000  00000000 00000000", true,
         tenZeros, ""},
        {"Assign Address", "Payload", kAddressMessage, "0000  00000000 00000000", "0001 0123456789ABCDEF", true,
         {0x00, 0x01, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, ""},
        {"Assign Address", "Payload", kAddressMessage, "0001 0123456789ABCDEF", "12ab", false, {},
         "\nInvalid Payload.\n"},
        // An invalid text is the next default all the same; a cancel keeps it.
        {"Assign Address", "Payload", kAddressMessage, "12ab", nullptr, false, {}, ""},
        {"Assign Address", "Payload", kAddressMessage, "12ab", "00010123456789abcdef", true,
         {0x00, 0x01, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, ""},
        {"List Connectors", "Payload", "Provide the interfaceID.", "0", "300", true, {44}, ""},
        {"List Connectors", "Payload", "Provide the interfaceID.", "300", nullptr, false, {}, ""},
    };
    Nodes()->SetSelection(0);
    Versions()->SetStringSelection("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + (c.answer != nullptr ? c.answer : "cancel"));
        ChooseCommand(c.command);
        // Set again after the command, since choosing one can move the version choice. With "both"
        // a press would record two requests and the count of one below would fail.
        Versions()->SetStringSelection("1");
        // Requests and output both accumulate, so each row starts with neither.
        library->serviceRequests.clear();
        Find<wxTextCtrl>("device_info_response_text")->Clear();
        {
            // The prompt is modal and runs inside Send, so its answer has to be registered before
            // the press. The scope ends the expectation before the outcome is checked.
            ModalAnswers answers;
            // A null answer can't become a wxString, so a cancelled row passes an empty text and
            // the cancel flag.
            answers.Expect(CheckedPrompt(c.caption, c.message, c.byDefault, c.answer != nullptr ? c.answer : "",
                                         c.answer == nullptr));
            Send();
        }
        EXPECT_EQ(Output(), c.output);
        // Fatal, because the checks below index the first request.
        ASSERT_EQ(library->serviceRequests.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(library->serviceRequests[0].payload, c.payload);
            EXPECT_EQ(library->serviceRequests[0].node, 3u);
            EXPECT_EQ(library->serviceRequests[0].version, 1u);
        }
    }
}

TEST_F(ServiceRequests, AReplayIsWarnedOfAndTheLibrarysRefusalShown)
{
    ConnectionInfo replay;
    replay.portName = "log:/d/a.tvlog";
    frame->SelectConnection(replay, true);
    Pump();
    // Stays in force to the end of the test, so the second half with COM1 is refused as well.
    library->serviceRequestResult = false;
    Send();
    // The warning doesn't stop the send: each of the two versions prints the warning and then the
    // refusal, and both requests still reach the library.
    EXPECT_EQ(Output(), "\nNo opened serial port selected.\n\nError writing service request.\n"
                        "\nNo opened serial port selected.\n\nError writing service request.\n");
    ASSERT_EQ(library->serviceRequests.size(), 2u);
    EXPECT_EQ(library->serviceRequests[0].port, L"log:/d/a.tvlog");

    // An open connection whose library refuses only shows the refusal.
    ConnectionInfo com1;
    com1.portName = "COM1";
    frame->SelectConnection(com1, true);
    Pump();
    PressButton(dialog, "device_info_clear");
    EXPECT_EQ(Output(), "");
    // A single version, so the refusal is printed once.
    Versions()->SetStringSelection("0");
    Send();
    EXPECT_EQ(Output(), "\nError writing service request.\n");
}

TEST_F(ServiceRequests, ResponsesRefreshTheNodeChoiceOfTheSelectedConnectionOnly)
{
    EXPECT_FALSE(dialog->IsShown());
    // Both connections get a node 7, so only the port name can tell the two responses apart.
    // Knowing the node is not enough to list it: the count is still 2 until COM1's response
    // arrives.
    Know("COM1", 7);
    Know("COM2", 7);
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(studio::test::kServiceNodeHardware),
                                               tavorin::ServiceRevisionTypeID(1));
    const auto response = std::make_shared<tavorin::ServiceResponseGetVersion>(version);
    dialog->OnServiceResponse("COM2", 7, response);
    EXPECT_EQ(Nodes()->GetCount(), 2u);
    // Hidden, the node's entry is refreshed but nothing printed.
    dialog->OnServiceResponse("COM1", 7, response);
    ASSERT_EQ(Nodes()->GetCount(), 3u);
    EXPECT_EQ(Nodes()->GetString(2), "7");
    EXPECT_EQ(Output(), "");

    dialog->Show();
    dialog->OnServiceResponse("COM2", 7, response);
    // Only the heading and source are compared; the details of the response follow them.
    EXPECT_TRUE(Output().StartsWith("\n===== Get Version Response =====\nSource: COM2, Node 7; Address: 7\n"))
        << Output();
    // Once shown, the console prints responses of other connections too, but its node choice still
    // belongs to COM1.
    EXPECT_EQ(Nodes()->GetCount(), 3u);

    // A radio answer refreshes and prints nothing; so does an empty one.
    PressButton(dialog, "device_info_clear");
    Know("COM1", 9);
    dialog->OnServiceResponse("COM1", 9, std::make_shared<tavorin::ServiceResponse>(tavorin::SERVICE_RADIO, 1));
    // The entry for node 9 is the proof that the radio response was handled, as nothing is printed
    // for it.
    EXPECT_EQ(Nodes()->GetCount(), 4u);
    dialog->OnServiceResponse("COM1", 5, nullptr);
    EXPECT_EQ(Output(), "");

    // A node removed from the selected connection leaves the choice.
    dialog->OnNodeUpdate("COM1", 7, true);
    EXPECT_EQ(Nodes()->GetCount(), 3u);
    // Node 9 is in the list, but as a node of COM1; the same number removed from COM2 must not
    // take it out.
    dialog->OnNodeUpdate("COM2", 9, true);
    EXPECT_EQ(Nodes()->GetCount(), 3u);
    PressButton(dialog, "device_info_close");
    // Closing only hides the console; the object is still there to be asked.
    EXPECT_FALSE(dialog->IsShown());
}

}  // namespace
