/*
 * Fills the about dialog's named controls and runs the update check. CheckForUpdates starts a
 * request whose states are posted to the GUI thread; a completed body goes to ParseUpdateFile,
 * which keeps and stores the document, and then to AnalyzeUpdates, which compares it with the
 * running library, driver and node firmware and asks the user. These steps share m_updateFile and
 * m_automatic, and a set m_request means that a request is under way. The constructor reads back
 * the stored document, so firmware can be compared before a download.
 */
#include "wx/app/AboutDialog.h"

#include <cstdlib>
#include <memory>

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/filesys.h>
#include <wx/hyperlink.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stream.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "data/DeviceInfo.h"
#include "dll/DebugLog.h"
#include "dll/TavorinAPI.h"
#include "dll/Version.h"
#include "wx/app/FirstShowFit.h"
#include "wx/app/MessageBox.h"
#include "wx/app/UpdateCheck.h"
#include "wx/app/UpdateFile.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

#ifndef TAVORIN_WEBSITE
// A build may define its own value. It has to be a string literal with a scheme and no trailing
// slash, because the paths below are joined to it by literal concatenation.
#define TAVORIN_WEBSITE "https://www.tavorin.example"
#endif

namespace {

const wxString kWebsiteURL = TAVORIN_WEBSITE "/";
const wxString kWebsiteLabel = wxString(TAVORIN_WEBSITE).AfterFirst('/').AfterFirst('/');
const wxString kWebsiteUpdate = TAVORIN_WEBSITE "/checkforupdate2";
const wxString kWebsiteDownload = TAVORIN_WEBSITE "/downloads/";
constexpr int kToolbarStyle = wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND;

std::int64_t SystemNow()
{
    return static_cast<std::int64_t>(wxDateTime::Now().GetTicks());
}

// Takes the length from the buffer, so a null character inside the text doesn't cut it short.
std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

}  // namespace

AboutDialog::AboutDialog(TavorinStudio* mainFrame) : m_mainFrame(mainFrame), m_now(&SystemNow)
{
    TavorinStudio::LoadDialog(this, mainFrame, "About");
    auto* product = dynamic_cast<wxStaticText*>(FindWindow("about_product"));
    auto* version = dynamic_cast<wxTextCtrl*>(FindWindow("about_version"));
    auto* date = dynamic_cast<wxStaticText*>(FindWindow("about_date"));
    auto* copyright = dynamic_cast<wxStaticText*>(FindWindow("about_copyright"));
    auto* bitmapPanel = dynamic_cast<wxPanel*>(FindWindow("about_bitmap_panel"));
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(FindWindow("about_bitmap"));
    auto* website = dynamic_cast<wxHyperlinkCtrl*>(FindWindow("about_website"));
    // One missing control ends construction here, leaving the dialog without close handler,
    // toolbar, licence text, stored document and automatic check. CheckForUpdates still works
    // then, because m_now is set in the initialiser list.
    if (!product || !version || !date || !copyright || !bitmapPanel || !bitmap || !website) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "AboutDialog: Constructor resource unavailable");
        return;
    }
    FitOnFirstShow(*this);
    Bind(wxEVT_BUTTON, &AboutDialog::OnButtonClose, this, XRCID("about_dialog_close"));
    // Makes the Escape key act as the close button, so it also ends in OnButtonClose.
    SetEscapeId(XRCID("about_dialog_close"));

    product->SetLabel(tavorin::version::GetProductName());
    version->SetValue(wxString::Format("Version: %s  (%s)", tavorin::version::GetVersion(true, true),
                                       tavorin::version::GetRevision()));
    // The version sits in a text control; the label's background colour lets it blend in with the
    // static texts.
    version->SetBackgroundColour(product->GetBackgroundColour());
    date->SetLabel(tavorin::version::GetBuildDate());
    copyright->SetLabel(wxString::Format("%c %s", wxUniChar(169), tavorin::version::GetCopyRight()));
    bitmapPanel->SetBackgroundColour(wxColour(240, 240, 240, 255));
    bitmap->SetBitmap(TavorinStudio::GetBitmapBundle("Tavorin_splash", wxSize(500, 249), false));
    website->SetLabel(kWebsiteLabel);
    website->SetURL(kWebsiteURL);

    InitToolbar();
    LoadLicense();

    const wxString stored = m_mainFrame->GetConfig().updateInformation;
    if (!stored.empty()) {
        auto file = std::make_shared<UpdateFile>();
        std::string error;
        // A stored text that doesn't parse is logged and stays in the configuration; m_updateFile
        // remains null until a check brings a readable document.
        if (ReadUpdateFile(Utf8(stored), *file, error)) {
            m_updateFile = file;
        } else {
            TAVORIN_LOG(-2, L"Error parsing update info: error=" << wxString(error).ToStdWstring() << L"; updateInfo='"
                                                                << stored.ToStdWstring() << L"'");
        }
    }
    if (m_mainFrame->GetConfig().autoUpdate) {
        // Queued, so the check starts from the event loop after construction has ended.
        CallAfter([this] { CheckForUpdates(true); });
    }
}

AboutDialog::~AboutDialog()
{
    // Waiting by yielding would paint windows that are being destroyed (the
    // main frame releases this dialog from its own destructor): the request
    // joins its worker instead, and what the worker queued for this dialog
    // goes with it.
    if (m_request) {
        m_request->Cancel();
        m_request.reset();
    }
}

wxString AboutDialog::UpdateAddress()
{
    // A variable that is set but empty counts as not set.
    const char* replaced = std::getenv("TAVORIN_UPDATE_URL");
    return replaced != nullptr && *replaced != '\0' ? wxString::FromUTF8(replaced) : kWebsiteUpdate;
}

wxString AboutDialog::DownloadAddress()
{
    return kWebsiteDownload;
}

void AboutDialog::CheckForUpdates(bool automatic)
{
    // Kept for the later steps: ParseUpdateFile records the check time only for an automatic
    // check, and AnalyzeUpdates hands the flag to the decision.
    m_automatic = automatic;
    // Only an automatic check has to be due; one the user asks for goes ahead at once.
    if (automatic && !AutomaticCheckDue(m_mainFrame->GetConfig().autoUpdateLastCheck_2, m_now())) {
        return;
    }
    if (!StartDownloadFile(UpdateAddress())) {
        m_mainFrame->AddLog(LOGLEVEL_WARNING, "Unable to check for updates.");
    }
}

// Allows one request at a time and returns false while another is held. True means only that the
// request was started; its outcome arrives in OnWebRequestState.
bool AboutDialog::StartDownloadFile(const wxString& url)
{
    if (m_request) {
        return false;
    }
    const char* caFile = std::getenv("TAVORIN_UPDATE_CA");
    m_request = std::make_unique<UpdateRequest>(
        Utf8(url), caFile != nullptr ? std::string(caFile) : std::string(),
        [this](UpdateRequest::State state, const std::string& body) {
            // The worker only posts. State and body are copied into the closure, since the body
            // reference need not outlive the callback by the time the GUI thread runs this.
            CallAfter([this, state, body] { OnWebRequestState(state, body); });
        });
    m_request->Start();
    return true;
}

void AboutDialog::OnWebRequestState(UpdateRequest::State state, const std::string& body)
{
    // While quitting, an end state just releases the request, with no box and no parsing.
    if (state != UpdateRequest::State::Active && m_mainFrame->IsQuiting()) {
        m_request.reset();
        return;
    }
    switch (state) {
    case UpdateRequest::State::Active:
        return;
    case UpdateRequest::State::Completed: {
        const wxString text = wxString::FromUTF8(body.data(), body.size());
        // Queued with its own copy of the text, so parsing runs after this handler has released
        // the request.
        CallAfter([this, text] { ParseUpdateFile(text); });
        break;
    }
    case UpdateRequest::State::Unauthorized:
    case UpdateRequest::State::Failed:
        // The request is still held while the message is up, so a new check is refused until
        // ShowMessage returns.
        ShowMessage("Unable to check for updates!\nError retrieving data.", wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                    nullptr);
        break;
    case UpdateRequest::State::Cancelled:
        break;
    }
    // Each end state gets here or to the quitting branch, and only then can StartDownloadFile
    // begin again. Releasing the request is possible here because this runs from the event queue,
    // not inside the worker's callback.
    m_request.reset();
}

// A text that doesn't parse leaves the earlier document in place, and the analysis then works with
// that one; without any document AnalyzeUpdates returns at once.
void AboutDialog::ParseUpdateFile(const wxString& text)
{
    auto file = std::make_shared<UpdateFile>();
    std::string error;
    if (ReadUpdateFile(Utf8(text), *file, error)) {
        m_updateFile = file;
    } else {
        TAVORIN_LOG(-2, L"Error parsing update info: error=" << wxString(error).ToStdWstring()
                                                            << L"; updateInfo=" << text.ToStdWstring());
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    if (m_updateFile) {
        // What is stored is the parsed document written out again, not the received text, so the
        // constructor reads back the form WriteUpdateFile produces.
        settings.updateInformation = wxString::FromUTF8(WriteUpdateFile(*m_updateFile));
    }
    // The time is recorded even when the text didn't parse, but not after a failed download, which
    // never reaches this method. A failed download therefore leaves the automatic check due.
    if (m_automatic) {
        settings.autoUpdateLastCheck_2 = m_now();
    }
    CallAfter([this] { AnalyzeUpdates(); });
}

void AboutDialog::AnalyzeUpdates()
{
    // Tested again because this call was queued and quitting may have begun in the meantime.
    if (!m_updateFile || m_mainFrame->IsQuiting()) {
        return;
    }
    TavorinStudioConfig& settings = m_mainFrame->GetConfig();
    UpdateSituation situation;
    situation.running = Version(tavorin::GetLibraryVersionFull());
    situation.driverPacked = static_cast<std::uint32_t>(tavorin::GetSerialDriverVersion());
    situation.automatic = m_automatic;
    situation.ignoredPacked = settings.autoUpdateIgnoredVersion;
    for (const auto& [port, addresses] : m_mainFrame->GetAddrIDs()) {
        const auto state = settings.portStates.find(port);
        // Only nodes on live ports in state 2 are compared; replays and ports without a stored
        // state are passed over. The lookup uses find, so it adds no entry to the settings.
        if (port.empty() || port.StartsWith("log:") || state == settings.portStates.end() ||
            state->second != PortState(2)) {
            continue;
        }
        for (unsigned address : addresses) {
            const wxString line = CheckFirmwareUpdate(m_mainFrame->GetDeviceInfo(port, address));
            if (!line.empty()) {
                situation.firmwareList += line.ToStdWstring() + L"\n";
            }
        }
    }
    // The decision is made from the document and the collected situation alone; what follows only
    // logs its lines, shows its box and acts on the answer.
    const UpdateQuestion question = AnalyzeUpdateFile(*m_updateFile, situation);
    for (const std::wstring& line : question.logLines) {
        m_mainFrame->AddLog(LOGLEVEL_INFO, line);
    }
    switch (question.box) {
    case UpdateQuestion::Box::None:
        return;
    case UpdateQuestion::Box::NoUpdates:
        ShowMessage(question.text, "Update", wxOK | wxCENTRE, nullptr);
        return;
    case UpdateQuestion::Box::Firmware:
        if (ShowMessage(question.text, "Update", wxYES_NO | wxICON_QUESTION, nullptr) == wxYES) {
            OpenDownloads();
        }
        return;
    case UpdateQuestion::Box::Software: {
        const long buttons = wxYES_NO | (question.withCancel ? wxCANCEL : 0);
        const int answer = ShowMessage(question.text, "Update", buttons | wxICON_QUESTION, nullptr);
        if (answer == wxYES) {
            OpenDownloads();
        }
        // Yes and No both record the version as answered, and the next analysis gets it as
        // ignoredPacked. Cancel leaves the earlier value, so this version isn't recorded.
        if (answer == wxYES || answer == wxNO) {
            settings.autoUpdateIgnoredVersion = question.answeredVersion;
        }
        return;
    }
    }
}

// Returns one line of the form "node (hardware): version" when the document offers firmware for
// this node, and an empty string without a document or an offer. AnalyzeUpdates relies on the
// empty result to leave a node out of its list.
wxString AboutDialog::CheckFirmwareUpdate(const tavorin::DeviceInfo& info)
{
    if (!m_updateFile) {
        return {};
    }
    NodeFirmware node;
    node.hardwareType = static_cast<std::uint32_t>(info.hardwareID);
    node.hardwareRevision = static_cast<std::uint32_t>(info.hardwareRevisionID);
    node.firmwareId = info.firmwareID;
    node.versionText = info.GetVersionString();
    const auto offered = OfferedFirmware(*m_updateFile, node);
    if (!offered) {
        return {};
    }
    return wxString::Format("%s (%s): %s",
                            m_mainFrame->NodeToStr(info.GetAddressingID(), m_mainFrame->GetSerial(), 0),
                            info.GetHardwareString(), offered->ToString(L"+"));
}

void AboutDialog::OnButtonClose(wxCommandEvent&)
{
    // Hides the dialog instead of destroying it, so a running request and the loaded document
    // survive and the dialog can be shown again.
    Show(false);
}

void AboutDialog::InitToolbar()
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow("about_book"));
    auto* panel = dynamic_cast<wxPanel*>(FindWindow("about_toolbar_panel"));
    if (book == nullptr || panel == nullptr || panel->GetSizer() == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "AboutDialog: InitToolbar resource unavailable");
        return;
    }
    // The panel is the parent and destroys the toolbar; m_toolbar only points to it.
    m_toolbar = new wxAuiToolBar(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, kToolbarStyle);
    panel->GetSizer()->Add(m_toolbar, 0, wxEXPAND, 0);
    wxAuiToolBarItem* info =
        m_toolbar->AddTool(wxID_ANY, "Info", TavorinStudio::GetBitmapBundle("node_info", wxSize(16, 16), false),
                           wxBitmapBundle(), wxITEM_RADIO, wxEmptyString, wxEmptyString, nullptr);
    wxAuiToolBarItem* licenses = m_toolbar->AddTool(
        wxID_ANY, "Licenses", TavorinStudio::GetBitmapBundle("licenses-copyright", wxSize(16, 16), false),
        wxBitmapBundle(), wxITEM_RADIO, wxEmptyString, wxEmptyString, nullptr);
    // The tools were added with wxID_ANY, so the ids to bind have to be read back from the items.
    m_toolbar->Bind(wxEVT_MENU, &AboutDialog::OnToolbar, this, info->GetId());
    m_toolbar->Bind(wxEVT_MENU, &AboutDialog::OnToolbar, this, licenses->GetId());
    // The pressed tool follows the page the book already shows: page 0 belongs to Info, any other
    // to Licenses.
    m_toolbar->ToggleTool(book->GetSelection() == 0 ? info->GetId() : licenses->GetId(), true);
    // Needed after the last tool is added, as it lays out the items and sets the toolbar's size.
    m_toolbar->Realize();
    Layout();
}

void AboutDialog::OnToolbar(wxCommandEvent&)
{
    auto* book = dynamic_cast<wxBookCtrlBase*>(FindWindow("about_book"));
    if (book == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "AboutDialog: OnToolbar resource unavailable");
        return;
    }
    // Reads the state of the first tool, Info, instead of the event's id, so the order of the
    // AddTool calls in InitToolbar matters. Without a toolbar the result is false and page 1 is
    // chosen.
    const bool infoOn = m_toolbar != nullptr && m_toolbar->GetToolCount() > 0 &&
                        m_toolbar->GetToolToggled(m_toolbar->FindToolByIndex(0)->GetId());
    // Unlike SetSelection, ChangeSelection sends no page change events.
    book->ChangeSelection(infoOn ? 0 : 1);
    if (wxWindow* page = book->GetCurrentPage()) {
        page->Layout();
    }
}

void AboutDialog::LoadLicense()
{
    auto* text = dynamic_cast<wxTextCtrl*>(FindWindow("about_license_text"));
    if (text == nullptr) {
        m_mainFrame->AddLog(LOGLEVEL_DEBUG, "AboutDialog: LoadLicense resource unavailable");
        return;
    }
    text->AppendText(GetLicenseText("licenses-gui.txt"));
    text->AppendText("\n\n\n");
    text->AppendText(GetLicenseText("licenses-sdk.txt"));
    // Appending leaves the view at the end of the text, so it is moved back to the start.
    text->ShowPosition(0);
}

// Looks for the text inside the resource archive first and then as a loose file in the same
// directory; when neither opens, the result is empty and the page simply lacks that part.
wxString AboutDialog::GetLicenseText(const wxString& name)
{
    const wxString directory = TavorinStudio::GetResourceDir();
    wxFileSystem fileSystem;
    std::unique_ptr<wxFSFile> file(fileSystem.OpenFile(directory + "tavorin.xrs#zip:/" + name));
    if (file == nullptr || file->GetStream() == nullptr) {
        file.reset(fileSystem.OpenFile(directory + name));
    }
    if (file == nullptr || file->GetStream() == nullptr) {
        return {};
    }
    std::string content;
    char buffer[4096];
    wxInputStream* stream = file->GetStream();
    while (!stream->Eof()) {
        stream->Read(buffer, sizeof buffer);
        const size_t got = stream->LastRead();
        // Ends the loop when a read brings nothing though the end isn't flagged, as after a stream
        // error. A file of 10000 bytes arrives as 4096, 4096 and 1808.
        if (got == 0) {
            break;
        }
        content.append(buffer, got);
    }
    // Converted in one piece, because a multi-byte character may straddle two reads.
    return wxString::FromUTF8(content.data(), content.size());
}

void AboutDialog::VisitSoftwareWebsite()
{
    OpenDownloads();
}

void AboutDialog::Help()
{
    OpenDownloads();
}

void AboutDialog::OpenDownloads()
{
    wxLaunchDefaultBrowser(kWebsiteDownload);
}
