/*
 * Turns the checked radio button and the fields of its page into one request, sends it to the
 * selected node and writes the outcome to the output field. A button's position in the first table
 * is its request number, which picks the page in OnCommandChoice and the builder in OnButtonSend.
 * The entries of the node choice and m_nodeIDs form another parallel pair and must change
 * together. Apart from the radio buttons, controls are looked up by name at each use, and a method
 * that misses one logs it and returns.
 */
#include "wx/devices/SchedulerDialog.h"

#include <cstdlib>
#include <exception>
#include <functional>
#include <iterator>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "data/Encoding.h"
#include "data/TavorinCommands.h"
#include "data/command/GccCommands.h"
#include "data/command/SchedulerCommands.h"
#include "data/command/ServiceCommands.h"
#include "wx/frame/NodeUpdateRoute.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// The receiver when the node choice has no selection, or one that lies outside m_nodeIDs.
constexpr unsigned kSchedulerAllNodes = 0xFFFF;
constexpr std::uint8_t kSchedulerNoSelection = 255;

// The page is an index into the simple book. Page 0 goes with the requests that read no field;
// several requests may share a page, as getting and deleting a channel action do.
struct SchedulerButton {
    const char* name;
    int page;
};

// By request number.
const SchedulerButton kSchedulerButtons[] = {
    {"m_radioButton10372", 1}, {"m_radioButton10374", 0}, {"m_radioButton10376", 0}, {"m_radioButton10378", 0},
    {"m_radioButton10380", 0}, {"m_radioButton9682", 3},  {"m_radioButton9684", 4},  {"m_radioButton9686", 0},
    {"m_radioButton9688", 4},  {"m_radioButton9690", 0},  {"m_radioButton9692", 0},  {"m_radioButton10382", 0},
    {"m_radioButton10384", 2}, {"m_radioButton10386", 0}, {"m_radioButton10388", 0}, {"m_radioButton9734", 5},
    {"m_radioButton9844", 6},  {"m_radioButton9851", 7},
};

// The controls the send reads; all of them or none.
struct SchedulerForm {
    // Its selection is an index into m_nodeIDs, not an addressing id.
    wxChoice* node = nullptr;
    wxTextCtrl* output = nullptr;
    wxChoice* recurrence = nullptr;
    wxTextCtrl* interval = nullptr;
    wxTextCtrl* firstEvent = nullptr;
    wxTextCtrl* lastEvent = nullptr;
    wxTextCtrl* eventChannel = nullptr;
    wxChoice* operatingMode = nullptr;
    wxTextCtrl* timezone = nullptr;
    wxTextCtrl* slot = nullptr;
    wxCheckBox* preserve = nullptr;
    // The channel stored inside a channel action that is being added; getting or deleting an
    // action reads the separate channel field below.
    wxTextCtrl* channelNumber = nullptr;
    wxTextCtrl* timeOffset = nullptr;
    wxTextCtrl* addressTo = nullptr;
    wxTextCtrl* addressFrom = nullptr;
    wxTextCtrl* name = nullptr;
    wxTextCtrl* action = nullptr;
    wxTextCtrl* channel = nullptr;
    // Holds a channel number; SetTedsMode turns it into a one-bit mask.
    wxTextCtrl* tedsChannel = nullptr;
    wxChoice* tedsMode = nullptr;
};

// The cast yields null both for a missing window and for one of another class, so a true result
// means the control can be used as the requested type.
template <typename Control>
bool FindSchedulerControl(wxWindow* dialog, const char* name, Control*& control)
{
    control = dynamic_cast<Control*>(dialog->FindWindow(name));
    return control != nullptr;
}

bool FindSchedulerForm(wxWindow* dialog, SchedulerForm& form)
{
    bool found = true;
    const auto find = [&](const char* name, auto*& control) {
        // The lookup stands to the left of && so that it still runs after an earlier miss, while a
        // single miss keeps the result false.
        found = FindSchedulerControl(dialog, name, control) && found;
    };
    find("m_choice10329", form.node);
    find("m_textCtrl10281", form.output);
    find("m_choice10304", form.recurrence);
    find("m_textCtrl10308", form.interval);
    find("m_textCtrl10312", form.firstEvent);
    find("m_textCtrl10316", form.lastEvent);
    find("m_textCtrl10320", form.eventChannel);
    find("m_choice10407", form.operatingMode);
    find("m_textCtrl97063", form.timezone);
    find("m_textCtrl9848", form.slot);
    find("m_checkBox9710", form.preserve);
    find("m_textCtrl9714", form.channelNumber);
    find("m_textCtrl9718", form.timeOffset);
    find("m_textCtrl9722", form.addressTo);
    find("m_textCtrl9843", form.addressFrom);
    find("m_textCtrl9728", form.name);
    find("m_textCtrl9732", form.action);
    find("m_textCtrl9706", form.channel);
    find("m_textCtrl9856", form.tedsChannel);
    find("m_choice9859", form.tedsMode);
    return found;
}

// Read like the C library's decimal conversion, into 64 bits; the field
// keeps the low bits it has room for.
std::int64_t SchedulerNumber(const wxTextCtrl& field)
{
    // The named copy keeps the characters alive while strtoll reads them. Text without leading
    // digits gives 0, "12ab" gives 12, and a number beyond 64 bits is clamped to the nearest
    // limit.
    const std::string text = field.GetValue().ToStdString();
    return std::strtoll(text.c_str(), nullptr, 10);
}
// These casts drop the high bits instead of refusing the entry: 300 is 0x12C and becomes the byte
// 0x2C, that is 44, while -1 becomes 255, 65535 or 4294967295 by width.
std::uint8_t SchedulerByte(const wxTextCtrl& field) { return static_cast<std::uint8_t>(SchedulerNumber(field)); }
std::uint16_t SchedulerWord(const wxTextCtrl& field) { return static_cast<std::uint16_t>(SchedulerNumber(field)); }
std::uint32_t SchedulerLong(const wxTextCtrl& field) { return static_cast<std::uint32_t>(SchedulerNumber(field)); }

// A choice without a selection gives 255.
std::uint8_t SchedulerSelection(const wxChoice& choice)
{
    const int selection = choice.GetSelection();
    return selection == wxNOT_FOUND ? kSchedulerNoSelection : static_cast<std::uint8_t>(selection);
}

// Returning the base pointer gives the table's lambdas one common result type, whatever request
// they create.
template <class Request>
std::shared_ptr<tavorin::TavorinCommand> Plain()
{
    return std::make_shared<Request>();
}

// Works for request types that have a channelNumber member; any other type fails to compile.
template <class Request>
std::shared_ptr<tavorin::TavorinCommand> WithChannel(const SchedulerForm& form)
{
    auto request = std::make_shared<Request>();
    request->channelNumber = SchedulerByte(*form.channel);
    return request;
}

std::shared_ptr<tavorin::TavorinCommand> AddTimedEvent(const SchedulerForm& form)
{
    auto request = std::make_shared<tavorin::SchedulerTimedEventAddItemRequest>();
    tavorin::TimedEvent& event = request->timedEvent;
    // The position of the entry is itself the value sent, so the order of the entries in the
    // layout matters.
    event.intervalRecurrence = SchedulerSelection(*form.recurrence);
    event.interval = SchedulerByte(*form.interval);
    event.firstEventTimestamp = SchedulerLong(*form.firstEvent);
    event.lastEventTimestamp = SchedulerLong(*form.lastEvent);
    event.eventChannel = SchedulerByte(*form.eventChannel);
    return request;
}

std::shared_ptr<tavorin::TavorinCommand> AddChannelAction(const SchedulerForm& form)
{
    auto request = std::make_shared<tavorin::SchedulerActionAddChannelRequest>();
    tavorin::ChannelAction& action = request->channelAction;
    action.preserveAction = form.preserve->GetValue();
    action.channelNumber = SchedulerByte(*form.channelNumber);
    action.timeOffset = SchedulerLong(*form.timeOffset);
    action.addressTo = SchedulerWord(*form.addressTo);
    action.addressFrom = SchedulerWord(*form.addressFrom);
    action.name = form.name->GetValue().ToStdWstring();
    // The action is typed as hexadecimal text and stored as bytes, whereas the name above is
    // stored as the text itself.
    action.action = tavorin::utils::fromHex(form.action->GetValue().ToStdWstring());
    return request;
}

std::shared_ptr<tavorin::TavorinCommand> SetOperatingMode(const SchedulerForm& form)
{
    // The enum value is the selected position, cast without a range check; with nothing selected
    // it is 255.
    return std::make_shared<tavorin::ServiceSetOperatingModeRequest>(
        static_cast<tavorin::ServiceOperatingMode>(SchedulerSelection(*form.operatingMode)));
}

std::shared_ptr<tavorin::TavorinCommand> SetTimeZone(const SchedulerForm& form)
{
    auto request = std::make_shared<tavorin::ServiceSetTimeZoneRequest>();
    request->timezone = form.timezone->GetValue().ToStdWstring();
    return request;
}

std::shared_ptr<tavorin::TavorinCommand> WakeOnRadio(const SchedulerForm& form)
{
    auto request = std::make_shared<tavorin::ServiceWakeOnRadioRequest>();
    request->slot = SchedulerByte(*form.slot);
    return request;
}

std::shared_ptr<tavorin::TavorinCommand> SetTedsMode(const SchedulerForm& form)
{
    // Channels 0 to 7 give their bit; the shift wraps at 32, and bits above 7 are lost.
    const unsigned shift = (static_cast<unsigned>(SchedulerNumber(*form.tedsChannel)) & 0xFF) % 32;
    // Channel 3 gives 1 << 3 = 8. Channel 35 wraps to shift 3 and also gives 8, while channel 9
    // gives 512, whose low byte is 0. The wrap is needed because shifting a 32-bit value by 32 or
    // more is undefined.
    const auto mask = static_cast<std::uint8_t>((1u << shift) & 0xFF);
    return std::make_shared<tavorin::GCCCommandVyraTEDSSetModeRequest>(
        mask, static_cast<tavorin::VyraDAQTEDSMode>(SchedulerSelection(*form.tedsMode)));
}

using SchedulerBuilder = std::function<std::shared_ptr<tavorin::TavorinCommand>(const SchedulerForm&)>;

// By request number, parallel to kSchedulerButtons.
const SchedulerBuilder kSchedulerBuilders[] = {
    AddTimedEvent,
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerTimedEventGetAllRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerTimedEventGetLastRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerTimedEventGetNextRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerTimedEventClearRequest>(); },
    AddChannelAction,
    WithChannel<tavorin::SchedulerActionGetChannelRequest>,
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerActionGetActiveChannelRequest>(); },
    WithChannel<tavorin::SchedulerActionDeleteChannelRequest>,
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerActionGetChannelListRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::SchedulerActionClearRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::ServiceRebootRequest>(); },
    SetOperatingMode,
    [](const SchedulerForm&) { return Plain<tavorin::ServiceGetOperatingModeRequest>(); },
    [](const SchedulerForm&) { return Plain<tavorin::ServiceGetOperatingModeLevelsRequest>(); },
    SetTimeZone,
    WakeOnRadio,
    SetTedsMode,
};
// Catches a row added to only one table, but not rows in a different order. A new request needs
// the same position in both.
static_assert(std::size(kSchedulerBuilders) == std::size(kSchedulerButtons));

}  // namespace

SchedulerDialog::SchedulerDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame)
{
    // The layout has to be loaded before anything else here, because the lookups below search the
    // dialog's child windows.
    TavorinStudio::LoadDialog(this, mainFrame, "SchedulerDialog");
    for (const SchedulerButton& button : kSchedulerButtons) {
        // A button that is not found is still stored, as null, so that the index of each later
        // button stays equal to its request number.
        m_commandButtons.push_back(dynamic_cast<wxRadioButton*>(FindWindow(button.name)));
    }
    // The buttons before a missing one stay bound; nothing after it is.
    for (wxRadioButton* button : m_commandButtons) {
        if (button == nullptr) {
            LogUnavailable("Constructor");
            return;
        }
        // The handler is bound on the dialog by id: a radio button's command event travels up from
        // the control to its parent windows.
        Bind(wxEVT_RADIOBUTTON, &SchedulerDialog::OnCommandChoice, this, button->GetId());
    }
    Bind(wxEVT_BUTTON, &SchedulerDialog::OnButtonSend, this, XRCID("m_button10293"));
    Bind(wxEVT_BUTTON, &SchedulerDialog::OnButtonClear, this, XRCID("m_button10285"));
    Bind(wxEVT_BUTTON, &SchedulerDialog::OnButtonClose, this, XRCID("m_button10287"));
    // Makes the Escape key act as the close button, so it ends in OnButtonClose too.
    SetEscapeId(XRCID("m_button10287"));
    // A made-up event is enough, since OnCommandChoice reads nothing but its id. It checks the
    // first button and brings up that button's page.
    wxCommandEvent first(wxEVT_NULL, 0);
    first.SetId(m_commandButtons.front()->GetId());
    OnCommandChoice(first);
}

SchedulerDialog::~SchedulerDialog() = default;

void SchedulerDialog::LogUnavailable(const char* method)
{
    m_mainFrame->AddLog(LOGLEVEL_DEBUG, wxString("SchedulerDialog: ") + method + " resource unavailable");
}

void SchedulerDialog::OnCommandChoice(wxCommandEvent& event)
{
    auto* book = dynamic_cast<wxSimplebook*>(FindWindow("m_simpleBook10390"));
    if (book == nullptr) {
        LogUnavailable("OnCommandChoice");
        return;
    }
    int page = 0;
    for (std::size_t index = 0; index < m_commandButtons.size(); ++index) {
        wxRadioButton* button = m_commandButtons[index];
        if (button == nullptr) {
            continue;
        }
        const bool on = button->GetId() == event.GetId();
        // Sets each button explicitly, so that one button at most stays on whatever groups the
        // layout puts them in. SetValue raises no radio button event, so this does not call the
        // handler again.
        button->SetValue(on);
        if (on) {
            page = kSchedulerButtons[index].page;
        }
    }
    book->SetSelection(static_cast<std::size_t>(page));
}

void SchedulerDialog::OnButtonSend(wxCommandEvent&)
{
    SchedulerForm form;
    // The whole form is required even though a request reads a few fields at most; a control
    // missing from a page that is not in use also stops the send.
    if (!FindSchedulerForm(this, form)) {
        LogUnavailable("OnButtonSend");
        return;
    }
    const int selection = form.node->GetSelection();
    const unsigned receiver = selection >= 0 && static_cast<std::size_t>(selection) < m_nodeIDs.size()
                                  ? m_nodeIDs[static_cast<std::size_t>(selection)]
                                  : kSchedulerAllNodes;
    std::shared_ptr<tavorin::TavorinCommand> request;
    for (std::size_t index = 0; index < m_commandButtons.size(); ++index) {
        if (m_commandButtons[index] != nullptr && m_commandButtons[index]->GetValue()) {
            // The index is the request number, valid for both tables. With no button on, the
            // request stays null and nothing is sent or written.
            request = kSchedulerBuilders[index](form);
        }
    }
    if (!request) {
        return;
    }
    // A request the protocol cannot carry (a channel action too long for its
    // length field) throws while it is turned into bytes.
    try {
        const tavorin::TavorinCommands envelope(request);
        // An empty result means the command was accepted; otherwise the returned text is shown in
        // place of the sent bytes.
        const wxString refused = m_mainFrame->SendTavorinCommand(envelope, receiver, m_mainFrame->GetSerial());
        if (!refused.empty()) {
            form.output->AppendText(refused);
        } else {
            const std::vector<std::uint8_t> bytes = envelope.GetBytes();
            form.output->AppendText("Sending: " + wxString(envelope.ToString()) + "\n    " +
                                    wxString(tavorin::utils::toHex(bytes, 0, bytes.size())));
        }
    } catch (const std::exception& error) {
        form.output->AppendText(wxString("Unable to send command: ") + wxString::FromUTF8(error.what()));
    }
    // Reached after a send, a refusal and an exception alike, so a blank line follows each
    // attempt.
    form.output->AppendText("\n\n");
}

void SchedulerDialog::OnButtonClear(wxCommandEvent&)
{
    auto* output = dynamic_cast<wxTextCtrl*>(FindWindow("m_textCtrl10281"));
    if (output == nullptr) {
        LogUnavailable("OnButtonClear");
        return;
    }
    output->Clear();
}

// Hides the dialog without destroying it, so the fields, the output and the node list are still
// there when it is shown again.
void SchedulerDialog::OnButtonClose(wxCommandEvent&) { Show(false); }

// The arguments are not needed, because -1 rebuilds the list from whichever connection is selected
// now.
void SchedulerDialog::OnSerialUpdate(const wxString&, bool, bool, bool) { UpdateNodeID(-1); }

void SchedulerDialog::OnNodeUpdate(const wxString& connection, int addressingID, bool removed)
{
    RouteNodeUpdate(*this, m_mainFrame->GetSerial(), connection, addressingID, removed);
}

void SchedulerDialog::UpdateNodeID(int node)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow("m_choice10329"));
    if (choice == nullptr) {
        LogUnavailable("UpdateNodeID");
        return;
    }
    // The choice and the id list are handed over together, since entry i of one must describe
    // element i of the other.
    m_mainFrame->UpdateNodeList(choice, m_nodeIDs, node, wxString());
}

void SchedulerDialog::RemoveNodeID(unsigned node)
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow("m_choice10329"));
    if (choice == nullptr) {
        LogUnavailable("RemoveNodeID");
        return;
    }
    for (std::size_t index = 0; index < m_nodeIDs.size(); ++index) {
        if (m_nodeIDs[index] == node) {
            // Entry and id go together to keep the two lists parallel. Returning at once ends the
            // loop before it could use an index that the erase has shifted; an unknown id changes
            // nothing.
            choice->Delete(static_cast<unsigned>(index));
            m_nodeIDs.erase(m_nodeIDs.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
    }
}

void SchedulerDialog::OnCommandUpdate(const wxString&, unsigned,
                                      const std::shared_ptr<tavorin::TavorinCommands>& command)
{
    auto* output = dynamic_cast<wxTextCtrl*>(FindWindow("m_textCtrl10281"));
    if (output == nullptr) {
        LogUnavailable("OnCommandUpdate");
        return;
    }
    // A missing envelope and an envelope without a command are both written as "null". The port
    // and node are ignored, so the text does not tell which node replied.
    const std::shared_ptr<tavorin::TavorinCommand> inner = command ? command->GetCommand() : nullptr;
    output->AppendText("Received: " + (inner ? wxString(inner->ToString()) : wxString("null")) + "\n\n");
}
