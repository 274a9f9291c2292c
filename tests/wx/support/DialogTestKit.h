// What the tests of the device and node dialogs share: answers to modal
// dialogs given through the toolkit's testing hook, the captured message
// boxes, a wait on the event loop, real events for buttons, lists and
// header clicks, and screenshots for a person to look at.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <typeinfo>
#include <utility>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "wx/app/MessageBox.h"
#include "wx/controls/CheckedListCtrl.h"

// The text-entry box: what the user types and the button pressed. OK runs
// the dialog's own validation, as its button does; a refused text leaves
// the box open, and the next text is typed into it. When every text is
// refused the user gives up with Cancel.
template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
public:
    explicit wxExpectModal(const wxString& answer, int id = wxID_OK) : m_answers{answer}, m_id(id) {}
    explicit wxExpectModal(std::vector<wxString> answers) : m_answers(std::move(answers)), m_id(wxID_OK) {}

    // What the box offered: its caption and its text when it opened.
    struct Offer {
        wxString caption;
        wxString proposal;
    };
    wxExpectModal& NoteOffer(Offer* offer)
    {
        m_offer = offer;
        return *this;
    }

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        if (m_offer != nullptr) {
            *m_offer = {dialog->GetTitle(), dialog->GetValue()};
        }
        for (const wxString& answer : m_answers) {
            dialog->SetValue(answer);
            if (m_id != wxID_OK || (dialog->Validate() && dialog->TransferDataFromWindow())) {
                return m_id;
            }
        }
        return wxID_CANCEL;
    }

private:
    std::vector<wxString> m_answers;
    int m_id;
    Offer* m_offer = nullptr;
};

namespace studio::test {

// The answer of an expectation that lets the dialog's real modal loop run.
constexpr int kRunModalLoop = -0x7a11;

// Lets the real modal loop of a dialog of class `Dialog` run and, once it
// runs, acts on the dialog as the user would (typing, button presses, a
// close request) through a deferred call on the dialog, so that the
// dialog's own handlers end the loop. For dialogs that end their showing
// with EndModal, which asserts on a dialog that is not modal.
template <class Dialog>
class ModalLoop : public wxModalExpectation {
public:
    explicit ModalLoop(std::function<void(Dialog&)> act) : m_act(std::move(act)) {}

    int Invoke(wxDialog* dialog) const override
    {
        auto* expected = dynamic_cast<Dialog*>(dialog);
        if (expected == nullptr) {
            return wxID_NONE;
        }
        expected->CallAfter([expected, act = m_act] { act(*expected); });
        return kRunModalLoop;
    }

protected:
    wxString GetDefaultDescription() const override
    {
        return wxGetDialogClassDescription(wxCLASSINFO(wxDialog), typeid(Dialog));
    }

private:
    std::function<void(Dialog&)> m_act;
};

// Answers the modal dialogs shown while it lives, in the order given;
// a dialog nobody expected, or an expected one not shown, fails the test.
class ModalAnswers : public wxTestingModalHook {
public:
    ModalAnswers() = default;
    ~ModalAnswers() override { CheckUnmetExpectations(); }

    template <class Expectation>
    void Expect(const Expectation& expectation)
    {
        m_kept.push_back(std::make_unique<Expectation>(expectation));
        AddExpectation(*m_kept.back());
    }

protected:
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.ToStdString(); }
    // The toolkit's hook reports a dialog nobody expected and then lets it
    // show, which waits for a click nobody makes: it is cancelled instead.
    int Enter(wxDialog* dialog) override
    {
        const int answer = wxTestingModalHook::Enter(dialog);
        if (answer == kRunModalLoop) {
            return wxID_NONE;  // the toolkit then shows it modally for real
        }
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }

private:
    std::vector<std::unique_ptr<wxModalExpectation>> m_kept;
};

// One message box as ShowMessage received it.
struct ShownMessage {
    wxString text;
    wxString caption;
    long style = 0;
    bool withParent = false;
};

// Captures every message box while it lives and answers each with the next
// of `answers` (wxOK when they run out).
class MessageCapture {
public:
    explicit MessageCapture(std::vector<int> answers = {});
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    std::vector<ShownMessage> shown;
    std::vector<int> answers;

private:
    MessageHandler m_previous;
};

// Waits on the event loop with PumpUntil (MainFrameFixture.h). Lets the events queued so far run.
void RunPending();

// Real events, as the toolkit sends them.
void PressButton(wxWindow* parent, const wxString& name);
// Replaces the text of the named field with the change notification typing sends.
void TypeText(wxWindow* parent, const wxString& name, const wxString& text);
// A header click by the user on the list.
void ClickColumn(wxListCtrl* list, int column);
void SelectRow(wxListCtrl* list, long row);
void ActivateRow(wxListCtrl* list, long row);

// The texts of one column, row by row.
std::vector<wxString> ColumnTexts(const wxListCtrl& list, int column);
int RowImage(const wxListCtrl& list, long row);

// The clipboard's text, "(unreadable)" when it cannot be opened.
wxString ClipboardText();

// Saves what the window shows as <build>/screenshots/<name>.png and returns
// the path. For looking at; nothing is checked on its pixels.
wxString SaveScreenshot(wxWindow* window, const wxString& name);

// Runs `build` while the program's layouts are a copy of the layout file
// (resources/TavorinStudio.xrc unless named), written into `folder`, in
// which the control `name` is renamed.
void WithLayoutWithout(const wxString& name, const wxString& folder, const std::function<void()>& build,
                       const wxString& layoutFile = "TavorinStudio.xrc");

// A click on a check box as the toolkit sends it.
inline void ClickBox(wxCheckBox& box)
{
    box.SetValue(!box.GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
    event.SetEventObject(&box);
    event.SetInt(box.GetValue() ? 1 : 0);
    box.ProcessWindowEvent(event);
}

// A click on the row's check box, as the user makes it.
inline void ClickCheckBox(wxCheckedListCtrl* list, long row)
{
    wxRect box;
    list->GetSubItemRect(row, 0, box, wxLIST_RECT_ICON);
    wxRect first;
    list->GetItemRect(list->GetTopItem(), first);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(list);
    down.SetId(list->GetId());
    down.m_x = box.x + box.width / 2;
    down.m_y = box.y + box.height / 2 - first.y;
    down.m_leftDown = true;
    list->GetEventHandler()->ProcessEvent(down);
}

// Whether two bitmaps hold the same pixels.
inline bool SamePixels(const wxBitmap& left, const wxBitmap& right)
{
    const wxImage a = left.ConvertToImage();
    const wxImage b = right.ConvertToImage();
    if (a.GetSize() != b.GetSize()) {
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * static_cast<std::size_t>(a.GetHeight()) * 3;
    return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
}

// Whether every pixel is a grey (red = green = blue): a disabled look.
inline bool AllGrey(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* pixel = image.GetData();
    for (int index = 0; index < image.GetWidth() * image.GetHeight(); ++index, pixel += 3) {
        if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) {
            return false;
        }
    }
    return true;
}

// Answers a file chooser with the path, or cancels it when the path is
// empty; notes what the chooser offered.
struct FileChooserOffer {
    wxString title;
    wxString wildcard;
    wxString directory;
    wxString fileName;  // empty for a chooser of several files
    int filter = -1;
    long style = 0;
};
class FileChooserAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    FileChooserAnswer(const wxString& path, FileChooserOffer* offer) : m_path(path), m_offer(offer) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    wxString m_path;
    FileChooserOffer* m_offer;
};

}  // namespace studio::test
