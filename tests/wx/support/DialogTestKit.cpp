/*
 * Lets tests act on wx windows without a user. The event helpers build an event, name its sender
 * and hand it straight to the window, so its handlers have run when the helper returns. Others
 * borrow something global, such as the message handler, the clipboard or the layout resources, and
 * give it back afterwards. Helpers that use ASSERT return early on failure, but the calling test
 * continues.
 */
#include "wx/support/BuildPaths.h"
#include "wx/support/DialogTestKit.h"

#include "wx/support/MainFrameFixture.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace studio::test {

wxString ClipboardText()
{
    // Stays as it is when the clipboard cannot be opened, while an opened one without text gives
    // an empty string.
    wxString text = "(unreadable)";
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        text = wxTheClipboard->GetData(data) ? data.GetText() : wxString();
        wxTheClipboard->Close();
    }
    return text;
}

MessageCapture::MessageCapture(std::vector<int> answers) : answers(std::move(answers))
{
    // The handler holds `this`, so it must not outlive the object. Nested captures have to end in
    // reverse order, since each one puts back the handler it found.
    m_previous = SetMessageHandler([this](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
        shown.push_back({text, caption, style, parent != nullptr});
        const size_t index = shown.size() - 1;
        // Answers go by position: with one answer given, the first box gets it and the second gets
        // wxOK. `this->` is needed because the constructor's parameter has the same name and has
        // been moved from.
        return index < this->answers.size() ? this->answers[index] : wxOK;
    });
}

MessageCapture::~MessageCapture() { SetMessageHandler(m_previous); }

void RunPending()
{
    // Dispatching needs an active loop, and a test may run outside one, so a temporary loop is
    // made active for this scope.
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (loop.Pending()) {
        loop.Dispatch();
    }
    // Events queued in the application, such as those from CallAfter, are handled apart from the
    // native ones dispatched above.
    wxTheApp->ProcessPendingEvents();
}

void PressButton(wxWindow* parent, const wxString& name)
{
    wxWindow* button = parent->FindWindow(name);
    ASSERT_NE(button, nullptr) << name;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void TypeText(wxWindow* parent, const wxString& name, const wxString& text)
{
    // Null both for a missing control and for one that is not a text field, so the next check
    // covers the two.
    auto* field = dynamic_cast<wxTextCtrl*>(parent->FindWindow(name));
    ASSERT_NE(field, nullptr) << name;
    // SetValue sends the text event; ChangeValue would set the same text silently.
    field->SetValue(text);
}

void ClickColumn(wxListCtrl* list, int column)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
    event.m_col = column;
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

void SelectRow(wxListCtrl* list, long row)
{
    // The list sends its own item-selected event.
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void ActivateRow(wxListCtrl* list, long row)
{
    // Selects first, as a double click does, so that a handler asking the list for its selection
    // finds this row.
    SelectRow(list, row);
    wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    event.m_itemIndex = row;
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

std::vector<wxString> ColumnTexts(const wxListCtrl& list, int column)
{
    std::vector<wxString> texts;
    for (long row = 0; row < list.GetItemCount(); ++row) {
        texts.push_back(list.GetItemText(row, column));
    }
    return texts;
}

int RowImage(const wxListCtrl& list, long row)
{
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    // Returns -2 when the row cannot be read, to keep it apart from -1, which stands for no image.
    return list.GetItem(item) ? item.GetImage() : -2;
}

namespace {

// Counts the paints of the window being shot.
struct ScreenshotPaints {
    void OnPaint(wxPaintEvent& event)
    {
        ++count;
        // Without Skip the window's own paint handling would not run.
        event.Skip();
    }
    int count = 0;
};

}  // namespace

wxString SaveScreenshot(wxWindow* window, const wxString& name)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    window->Raise();
    window->Layout();
    PumpUntil([window] { return window->IsShownOnScreen(); }, std::chrono::seconds(10));
    ScreenshotPaints paints;
    // Bound after the window is on screen, so the paint waited for is one that follows the
    // Refresh. It is unbound again before `paints` goes out of scope.
    window->Bind(wxEVT_PAINT, &ScreenshotPaints::OnPaint, &paints);
    window->Refresh();
    PumpUntil([&paints] { return paints.count > 0; }, std::chrono::seconds(10));
    window->Unbind(wxEVT_PAINT, &ScreenshotPaints::OnPaint, &paints);
    // The toolkit draws its native controls on rounds of its own.
    int rounds = 0;
    // True on the 26th call, which gives the loop that many turns.
    PumpUntil([&rounds] { return ++rounds > 25; });
    RunPending();
    // Read from the window itself: the screen of the virtual display keeps
    // showing the first window drawn at a place.
    const wxSize size = window->GetSize();
    wxBitmap shot(size);
    {
        // The inner scope ends both device contexts before the file is saved, since the bitmap
        // must no longer be selected into one by then.
        wxWindowDC source(window);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const wxString folder = wxString(StudioBuildDir()) + "/screenshots";
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const wxString path = folder + "/" + name + ".png";
    shot.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

void WithLayoutWithout(const wxString& name, const wxString& folder, const std::function<void()>& build,
                       const wxString& layoutFile)
{
    const wxString original = SourcePath("/resources/" + layoutFile.ToStdString());
    wxString text;
    {
        wxFile file(original);
        ASSERT_TRUE(file.ReadAll(&text));
    }
    // Exactly one hit is required: none means the name is not in the layout, several that the
    // wrong control might be renamed. The quotes keep longer names out, so "ok" does not match
    // "ok_button".
    ASSERT_EQ(text.Replace("name=\"" + name + "\"", "name=\"renamed_" + name + "\""), 1U) << name;
    const wxString copy = folder + "/" + layoutFile;
    {
        // The scope closes the file, so the text is complete on disk before it is loaded.
        wxFile file(copy, wxFile::write);
        file.Write(text);
    }
    // The copy alone, in resources of its own for the time of the construction.
    wxXmlResource copied;
    copied.InitAllHandlers();
    ASSERT_TRUE(copied.Load(copy));
    // The asserts come before the swap, so an early return leaves the global resources alone.
    // Afterwards they must be put back before `copied` is destroyed.
    wxXmlResource* const previous = wxXmlResource::Set(&copied);
    build();
    wxXmlResource::Set(previous);
}

int FileChooserAnswer::OnInvoked(wxFileDialog* dialog) const
{
    // A chooser of several files answers only through its lists.
    const bool several = (dialog->GetWindowStyle() & wxFD_MULTIPLE) != 0;
    *m_offer = {dialog->GetMessage(),
                dialog->GetWildcard(),
                dialog->GetDirectory(),
                several ? wxString() : dialog->GetFilename(),
                dialog->GetFilterIndex(),
                dialog->GetWindowStyle()};
    // The offer has been noted by now, so a cancelled chooser can be checked too. It has to be
    // noted before SetPath, which changes the directory and file name.
    if (m_path.empty()) {
        return wxID_CANCEL;
    }
    dialog->SetPath(m_path);
    // The toolkit's chooser takes the folder in on its own time.
    PumpUntil(
        [dialog, several] {
            if (several) {
                wxArrayString paths;
                dialog->GetPaths(paths);
                return !paths.empty();
            }
            return !dialog->GetPath().empty();
        },
        std::chrono::seconds(10));
    return wxID_OK;
}

}  // namespace studio::test
