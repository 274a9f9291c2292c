// Every window of the program from one table: it opens centred on its parent,
// Escape sent to its focused control ends it as its Cancel or Close button
// does, and while it is modeless the main window's accelerators work from
// it. The table is checked against the window classes declared under wx/,
// so a new window cannot be left out.
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/xrc/xmlres.h>

#include "wx/app/AboutDialog.h"
#include "wx/app/FirstShowFit.h"
#include "wx/app/MessageBox.h"
#include "wx/app/WindowRules.h"
#include "wx/controls/MathPlot.h"
#include "wx/devices/CalibrationDialog.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/IOConfigDialog.h"
#include "wx/devices/NodeConfirm.h"
#include "wx/devices/SchedulerDialog.h"
#include "wx/devices/ServiceDialog.h"
#include "wx/devices/SocketDialog.h"
#include "wx/files/BVHSettings.h"
#include "wx/files/CSVSettings.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossDialog.h"
#include "wx/files/FillLossPopup.h"
#include "wx/files/MATSettings.h"
#include "wx/files/ReplayDialog.h"
#include "wx/files/TvlogSettings.h"
#include "wx/files/V3DSettings.h"
#include "wx/filters/OrientationParametersDialog.h"
#include "wx/filters/PDRParametersDialog.h"
#include "wx/layouts/LayoutConfig.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/MinMaxPopup.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/projects/ProjectCreate.h"
#include "wx/projects/ProjectNamePopup.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/novice/SensorSettingsDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/tracking/GraphDialog.h"
#include "wx/tracking/MapDialog.h"
#include "wx/tracking/MapWebView.h"
#include "wx/tracking/StatusDialog.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TrackerDialog.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/FirmwareDialog.h"
#include "wx/transfers/LoggingDialog.h"
#include "wx/transfers/UploadDialog.h"

// Last: the windowing system's headers define names the program uses.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

namespace studio::test {
namespace {

// ---- The table ----

// Windows the test made itself; the main window owns the others.
using KeptWindows = std::vector<std::shared_ptr<wxTopLevelWindow>>;

struct WindowCase {
    std::string className;
    int userMode;
    bool modal;
    std::function<wxTopLevelWindow*(TavorinStudio&, KeptWindows&)> make;
};

void PrintTo(const WindowCase& windowCase, std::ostream* out) { *out << windowCase.className; }

template <class Window>
std::string ClassNameOf()
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(Window).name(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? name.get() : typeid(Window).name();
}

// The window as the main window makes it.
template <class Window>
WindowCase Registered(std::shared_ptr<Window>& (TavorinStudio::*get)(bool), int userMode = 0)
{
    return {ClassNameOf<Window>(), userMode, false,
            [get](TavorinStudio& frame, KeptWindows&) -> wxTopLevelWindow* { return (frame.*get)(true).get(); }};
}

// A window made by the test, with the parent its owner gives it.
template <class Window>
WindowCase Made(std::function<std::shared_ptr<Window>(TavorinStudio&)> make, int userMode = 0, bool modal = false)
{
    return {ClassNameOf<Window>(), userMode, modal,
            [make](TavorinStudio& frame, KeptWindows& kept) -> wxTopLevelWindow* {
                std::shared_ptr<Window> window = make(frame);
                kept.push_back(window);
                return window.get();
            }};
}

// The first plot window of the main window, which is the axis range popup's parent.
mpWindow* FirstPlot(TavorinStudio& frame)
{
    return frame.GetPlotWindows().empty() ? nullptr : frame.GetPlotWindows().front();
}

const std::vector<WindowCase>& WindowCases()
{
    using F = TavorinStudio;
    static const std::vector<WindowCase> cases = {
        Registered(&F::GetConnectionDialog),
        Registered(&F::GetCalibrationDialog),
        Registered(&F::GetNodeConfirmDialog),
        Registered(&F::GetReplayDialog),
        Registered(&F::GetDownloadDialog),
        Registered(&F::GetConvertDialog),
        Registered(&F::GetFillLossDialog),
        Registered(&F::GetPreferencesDialog),
        Registered(&F::GetLayoutWizard),
        Registered(&F::GetAboutDialog),
        Registered(&F::GetTrackerDialog),
        Registered(&F::GetStatusDialog),
        Registered(&F::GetMapDialog),
        Registered(&F::GetLoggingDialog),
        Registered(&F::GetFirmwareDialog),
        Registered(&F::GetCSVSettingsDialog),
        Registered(&F::GetBVHSettingsDialog),
        Registered(&F::GetMATSettingsDialog),
        Registered(&F::GetV3DSettingsDialog),
        Registered(&F::GetTvlogSettingsDialog),
        Registered(&F::GetIOConfigDialog),
        Registered(&F::GetSocketDialog, 2),
        Registered(&F::GetUploadDialog, 2),
        Registered(&F::GetServiceDialog, 2),
        Registered(&F::GetSchedulerDialog, 2),
        Registered(&F::GetTOFDialog, 2),
        Made<SensorConfigNoviceDialog>([](F& f) { return std::make_shared<SensorConfigNoviceDialog>(&f); }),
        Made<SensorConfigExpertDialog>([](F& f) { return std::make_shared<SensorConfigExpertDialog>(&f); }, 2),
        Made<ProjectManagerDialog>([](F& f) { return std::make_shared<ProjectManagerDialog>(&f); }, 2, true),
        Made<ProjectCreateDialog>([](F& f) { return std::make_shared<ProjectCreateDialog>(&f); }, 2, true),
        Made<ProjectNamePopup>([](F& f) { return std::make_shared<ProjectNamePopup>(&f); }, 2, true),
        Made<FillLossPopup>(
            [](F& f) { return std::make_shared<FillLossPopup>(&f, f.GetFillLossDialog(true).get()); }, 0, true),
        Made<OrientationParametersDialog>([](F& f) {
            return std::make_shared<OrientationParametersDialog>(f.GetPreferencesDialog(true).get(), &f);
        }),
        Made<PDRParametersDialog>([](F& f) {
            return std::make_shared<PDRParametersDialog>(f.GetPreferencesDialog(true).get(), &f);
        }),
        Made<LayoutConfigDialog>(
            [](F& f) { return std::make_shared<LayoutConfigDialog>(f.GetLayoutWizard(true).get(), &f); }),
        Made<GraphDialog>([](F& f) {
            return std::make_shared<GraphDialog>(&f, f.GetCalibrationDialog(true).get(), "Plot", "Value");
        }),
        Made<MinMaxPopup>([](F& f) { return std::make_shared<MinMaxPopup>(FirstPlot(f)); }),
    };
    return cases;
}

// Classes that are no window of their own: the main window, which has no
// parent and which Escape does not end.
const std::set<std::string> kOutsideTheTable = {"TavorinStudio"};

// The top-level window classes declared under wx/ that no other class
// there derives from (a base is tested through what derives from it).
std::set<std::string> DeclaredWindowClasses()
{
    const std::regex declaration(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+))");
    std::map<std::string, std::string> bases;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourcePath("/wx"))) {
        if (entry.path().extension() != ".h" && entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator match(source.begin(), source.end(), declaration), end; match != end; ++match) {
            bases[(*match)[1]] = (*match)[2];
        }
    }
    const std::set<std::string> roots = {"wxDialog", "wxFrame", "wxTopLevelWindow", "wxMiniFrame"};
    const auto isWindow = [&](std::string name) {
        for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
            if (roots.count(name) != 0) {
                return true;
            }
            const auto base = bases.find(name);
            name = base == bases.end() ? std::string() : base->second;
        }
        return false;
    };
    std::set<std::string> windows;
    for (const auto& [name, base] : bases) {
        if (isWindow(name)) {
            windows.insert(name);
        }
    }
    for (const auto& [name, base] : bases) {
        windows.erase(base);
    }
    return windows;
}

TEST(WindowTable, NamesEveryWindowClassOfTheProgram)
{
    std::set<std::string> tabled;
    for (const WindowCase& windowCase : WindowCases()) {
        EXPECT_TRUE(tabled.insert(windowCase.className).second) << windowCase.className << " is in the table twice";
    }
    const std::set<std::string> declared = DeclaredWindowClasses();
    ASSERT_FALSE(declared.empty());
    for (const std::string& name : declared) {
        EXPECT_TRUE(tabled.count(name) != 0 || kOutsideTheTable.count(name) != 0)
            << name << " is a window class of the program missing from the table";
    }
    for (const std::string& name : tabled) {
        EXPECT_TRUE(declared.count(name) != 0) << name << " is in the table but no window class under wx/";
    }
}

// ---- Keys and geometry ----

// The focused control of the window, or the first one that takes the focus
// when the test display gave the focus to none of it.
wxWindow* FocusedIn(wxTopLevelWindow& window)
{
    window.SetFocus();
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && wxGetTopLevelParent(focus) == &window) {
        return focus;
    }
    std::function<wxWindow*(wxWindow&)> firstFocusable = [&](wxWindow& parent) -> wxWindow* {
        for (wxWindow* child : parent.GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown()) {
                continue;
            }
            if (child->AcceptsFocus()) {
                return child;
            }
            if (wxWindow* inner = firstFocusable(*child)) {
                return inner;
            }
        }
        return nullptr;
    };
    wxWindow* first = firstFocusable(window);
    return first != nullptr ? first : &window;
}

// A key as the toolkit delivers it: the hook event of the focused control,
// passed on upwards while nobody uses it.
void PressKey(wxWindow& control, int key, int modifiers = wxMOD_NONE)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    event.SetAltDown((modifiers & wxMOD_ALT) != 0);
    event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    event.SetEventObject(&control);
    event.SetId(control.GetId());
    control.HandleWindowEvent(event);
}

// The window's outer rectangle as the display shows it, with the frame the
// window manager drew around a top-level window: the toolkit's own place of
// such a window may leave out the frame's title bar.
wxRect OuterFrameOf(const wxWindow& window)
{
    GdkWindow* own = window.IsTopLevel() ? gtk_widget_get_window(window.GetHandle()) : nullptr;
    if (own == nullptr || !gdk_window_is_viewable(own)) {
        return window.GetScreenRect();
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(own, &frame);
    return {frame.x, frame.y, frame.width, frame.height};
}

// The outer frame's centre on the display is its parent's within a few
// pixels along each axis, unless that would put it off the display, where it
// then lies against the edge.
testing::AssertionResult CentredOnParent(const wxTopLevelWindow& window)
{
    const wxWindow* parent = window.GetParent();
    if (parent == nullptr) {
        return testing::AssertionFailure() << "no parent";
    }
    const wxRect outer = OuterFrameOf(*parent);
    const wxRect rect = OuterFrameOf(window);
    const int display = wxDisplay::GetFromWindow(parent);
    const wxRect area = wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
    constexpr int kTolerance = 2;
    const auto offsetOf = [](int start, int length, int outerStart, int outerLength) {
        return (2 * start + length) - (2 * outerStart + outerLength);
    };
    const auto axisHolds = [&](int start, int length, int outerStart, int outerLength, int areaStart, int areaLength) {
        const bool centred = std::abs(offsetOf(start, length, outerStart, outerLength)) <= 2 * kTolerance;
        const bool againstEdge = start == areaStart || start + length == areaStart + areaLength;
        return centred || againstEdge;
    };
    if (axisHolds(rect.x, rect.width, outer.x, outer.width, area.x, area.width) &&
        axisHolds(rect.y, rect.height, outer.y, outer.height, area.y, area.height)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "frame at " << rect.x << "," << rect.y << " size " << rect.width << "x"
                                       << rect.height << ", parent's frame at " << outer.x << "," << outer.y
                                       << " size " << outer.width << "x" << outer.height << ": centre off by "
                                       << offsetOf(rect.x, rect.width, outer.x, outer.width) / 2.0 << ","
                                       << offsetOf(rect.y, rect.height, outer.y, outer.height) / 2.0;
}

// The display shows the window where and as large as the program last asked
// (the toolkit's rectangle is its outer frame's or its inside's), so no
// change of it is on the way.
bool ShownAsAsked(const wxTopLevelWindow& window)
{
    GdkWindow* own = gtk_widget_get_window(window.GetHandle());
    if (own == nullptr || !gdk_window_is_viewable(own)) {
        return false;
    }
    const wxRect outer = OuterFrameOf(window);
    wxRect inside(wxPoint(), wxSize(gdk_window_get_width(own), gdk_window_get_height(own)));
    gdk_window_get_origin(own, &inside.x, &inside.y);
    const wxRect asked = window.GetRect();
    return (asked.GetPosition() == outer.GetPosition() || asked.GetPosition() == inside.GetPosition()) &&
           (asked.GetSize() == outer.GetSize() || asked.GetSize() == inside.GetSize());
}

// Under a window manager the window's place, and its parent's, reach the
// display after the show or the move: the events run until the display shows
// the window as the program asked, no report of the display waits unread,
// and the frames are centred then, or for a generous time.
testing::AssertionResult SettlesCentredOnParent(const wxTopLevelWindow& window)
{
    testing::AssertionResult centred = testing::AssertionFailure();
    bool asked = false;
    bool settled = false;
    PumpUntil(
        [&] {
            // The state the loop ended on is the one judged.
            if (!settled) {
                asked = ShownAsAsked(window);
                centred = CentredOnParent(window);
                settled = asked && !wxEventLoopBase::GetActive()->Pending() && centred;
            }
            return settled;
        },
        std::chrono::seconds(20));
    if (centred && !asked) {
        return testing::AssertionFailure() << "not shown where the program put it";
    }
    return centred;
}

// The window's place comes in after the show under a window manager: the
// events run until the window is there, or for a generous time.
testing::AssertionResult SettlesAt(const wxTopLevelWindow& window, const wxPoint& place)
{
    PumpUntil([&] { return window.GetPosition() == place; }, std::chrono::seconds(20));
    if (window.GetPosition() == place) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "window at " << window.GetPosition().x << "," << window.GetPosition().y;
}

// The main window's accelerators, read from its menu bar.
struct Accelerator {
    int id;
    int key;
    int modifiers;
    wxString label;
};
std::vector<Accelerator> MenuAccelerators(const wxMenuBar& bar)
{
    std::vector<Accelerator> found;
    std::function<void(const wxMenu&)> collect = [&](const wxMenu& menu) {
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            if (item->GetSubMenu() != nullptr) {
                collect(*item->GetSubMenu());
                continue;
            }
            const std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
            if (!accelerator) {
                continue;
            }
            const int flags = accelerator->GetFlags();
            found.push_back({item->GetId(), accelerator->GetKeyCode(),
                             ((flags & wxACCEL_CTRL) != 0 ? wxMOD_CONTROL : 0) |
                                 ((flags & wxACCEL_ALT) != 0 ? wxMOD_ALT : 0) |
                                 ((flags & wxACCEL_SHIFT) != 0 ? wxMOD_SHIFT : 0),
                             item->GetItemLabelText()});
        }
    };
    for (size_t index = 0; index < bar.GetMenuCount(); ++index) {
        collect(*bar.GetMenu(index));
    }
    return found;
}

// A web view that shows nothing: the map window without its web engine.
class BlankWebView : public MapWebView {
public:
    wxWindow* Create(wxWindow* panel) override { return new wxPanel(panel, wxID_ANY); }
    void RegisterArchiveHandler(const wxString&, PathCheck) override {}
    void LoadURL(const wxString&) override {}
    void EnableContextMenu(bool) override {}
    wxString GetUserAgent() override { return "Blank/1.0"; }
    void SetUserAgent(const wxString&) override {}
    void AddScriptMessageHandler(const wxString&) override {}
    void RunScriptAsync(const wxString&) override {}
    void OpenInBrowser(const wxString&) override {}
};

// The main window small in the display's corner (so that centred on it and
// centred on the display differ), with the program's window rules, and a
// note of every menu command it receives instead of running it. Under a
// window manager (the entry wx/wm) the windows are placed as on a desktop.
class WindowRulesFrame : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        previousWebView = SetMapWebViewFactory([] { return std::make_unique<BlankWebView>(); });
        rules = std::make_unique<WindowRules>(*wxTheApp);
    }
    void TearDown() override
    {
        kept.clear();
        ScriptedMainFrame::TearDown();
        if (rules) {
            rules.reset();
            SetMapWebViewFactory(previousWebView);
        }
    }

    void MakeShownFrame(int userMode)
    {
        settings.userMode = static_cast<UserMode>(userMode);
        if (userMode == 2) {
            // The program loads the expert sensor dialog's layout in expert mode only.
            wxXmlResource::Get()->Load(SourcePath("/resources/ConfigExpert.xrc"));
        }
        MakeFrame();
        frame->SetUserMode(userMode);
        frame->SetSize(wxRect(0, 0, 760, 520));
        frame->Show();
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { commands.push_back(event.GetId()); });
        Pump();
    }

    // The window's parents that are windows of their own, shown outermost
    // first, as the user opens them.
    static void ShowOwners(wxTopLevelWindow& window)
    {
        std::vector<wxTopLevelWindow*> owners;
        for (wxWindow* parent = window.GetParent(); parent != nullptr; parent = parent->GetParent()) {
            if (auto* owner = dynamic_cast<wxTopLevelWindow*>(parent); owner != nullptr && !owner->IsShown()) {
                owners.insert(owners.begin(), owner);
            }
        }
        for (wxTopLevelWindow* owner : owners) {
            owner->Show();
            RunPending();
        }
    }

    // Notes the window's show as it reaches the program, and the map the
    // window manager then reports: under a window manager the toolkit shows a
    // window first once the manager told its frame's extents, and the rules
    // place it only then; until then it lies where it was made, which may
    // pass for centred against an edge. The map may come later still on a
    // busy machine, and a key pressed before it met a window not yet mapped.
    class ShowWatch {
    public:
        explicit ShowWatch(wxTopLevelWindow& window)
            : m_window(window),
              m_mapHandler(g_signal_connect(window.GetHandle(), "map-event", G_CALLBACK(&ShowWatch::NoteMap), &m_mapped))
        {
            m_window.Bind(wxEVT_SHOW, m_note);
        }
        ~ShowWatch()
        {
            g_signal_handler_disconnect(m_window.GetHandle(), m_mapHandler);
            m_window.Unbind(wxEVT_SHOW, m_note);
        }
        ShowWatch(const ShowWatch&) = delete;
        ShowWatch& operator=(const ShowWatch&) = delete;
        // Runs the events until the show reached the program and the window is mapped.
        bool Wait() const
        {
            return PumpUntil([this] { return *m_shown && m_mapped; }, std::chrono::seconds(20));
        }

    private:
        static gboolean NoteMap(GtkWidget* widget, GdkEvent*, gpointer mapped)
        {
            // A map of the window shown now, not one of a former show reported late.
            if (gtk_widget_get_visible(widget)) {
                *static_cast<bool*>(mapped) = true;
            }
            return FALSE;
        }

        wxTopLevelWindow& m_window;
        bool m_mapped = false;
        gulong m_mapHandler;
        std::shared_ptr<bool> m_shown = std::make_shared<bool>(false);
        std::function<void(wxShowEvent&)> m_note = [shown = m_shown](wxShowEvent& event) {
            event.Skip();
            *shown = *shown || event.IsShown();
        };
    };

    // Shows the window and runs the events until its show reached the program and it is mapped.
    static void ShowAndWait(wxTopLevelWindow& window)
    {
        const ShowWatch watch(window);
        window.Show();
        EXPECT_TRUE(watch.Wait());
    }

    std::unique_ptr<WindowRules> rules;
    MapWebViewFactory previousWebView;
    KeptWindows kept;
    std::vector<int> commands;
};

class EveryWindow : public WindowRulesFrame, public testing::WithParamInterface<WindowCase> {};

TEST_P(EveryWindow, OpensCentredOnItsParentAndEndsOnEscape)
{
    MakeShownFrame(GetParam().userMode);
    wxTopLevelWindow* window = GetParam().make(*frame, kept);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetParent(), nullptr);
    ShowOwners(*window);
    const std::vector<Accelerator> accelerators = MenuAccelerators(*frame->GetMenuBar());
    ASSERT_FALSE(accelerators.empty());

    if (!GetParam().modal) {
        ShowAndWait(*window);
        // The window's first-show work queued by the show runs first, as before a user's key.
        RunPending();
        EXPECT_TRUE(SettlesCentredOnParent(*window));
        for (const Accelerator& accelerator : accelerators) {
            commands.clear();
            PressKey(*FocusedIn(*window), accelerator.key, accelerator.modifiers);
            EXPECT_EQ(commands, std::vector<int>{accelerator.id}) << accelerator.label;
        }
        ASSERT_TRUE(window->IsShown());
        PressKey(*FocusedIn(*window), WXK_ESCAPE);
        RunPending();
        EXPECT_FALSE(window->IsShown());
        // Opened again after the main window moved to the display's other corner.
        const wxRect area = wxDisplay(0u).GetClientArea();
        frame->Move(area.GetRight() + 1 - frame->GetSize().x, area.GetBottom() + 1 - frame->GetSize().y);
        ShowAndWait(*window);
        RunPending();
        EXPECT_TRUE(SettlesCentredOnParent(*window)) << "opened again";
        return;
    }

    auto* dialog = dynamic_cast<wxDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    const ShowWatch watch(*dialog);
    constexpr int kEscapeIgnored = -0x5c;
    bool acted = false;
    ModalAnswers answers;
    answers.Expect(ModalLoop<wxDialog>([&](wxDialog& shown) {
        acted = true;
        // The window's first-show work queued on the loop runs first.
        RunPending();
        EXPECT_TRUE(watch.Wait());
        EXPECT_TRUE(SettlesCentredOnParent(shown));
        commands.clear();
        // The quit key last: a modal dialog may end on it and quit after its showing.
        std::vector<Accelerator> ordered = accelerators;
        std::stable_partition(ordered.begin(), ordered.end(),
                              [](const Accelerator& accelerator) { return accelerator.id != XRCID("menu_file_exit"); });
        for (const Accelerator& accelerator : ordered) {
            PressKey(*FocusedIn(shown), accelerator.key, accelerator.modifiers);
        }
        EXPECT_TRUE(commands.empty()) << "the main window's commands wait while a modal dialog shows";
        PressKey(*FocusedIn(shown), WXK_ESCAPE);
        if (shown.IsModal()) {
            shown.EndModal(kEscapeIgnored);
        }
    }));
    EXPECT_NE(dialog->ShowModal(), kEscapeIgnored);
    EXPECT_TRUE(acted);
    EXPECT_FALSE(dialog->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, testing::ValuesIn(WindowCases()),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.className; });

// ---- The rules on small windows of the test's own ----

class SmallWindows : public WindowRulesFrame {
protected:
    void SetUp() override
    {
        WindowRulesFrame::SetUp();
        if (!IsSkipped()) {
            MakeShownFrame(0);
        }
    }
    // A modeless dialog of the main window with the buttons labelled as given.
    wxDialog* MakeDialog(const std::vector<wxString>& labels)
    {
        auto dialog = std::make_shared<wxDialog>(frame, wxID_ANY, "Small", wxDefaultPosition, wxSize(200, 120));
        for (const wxString& label : labels) {
            buttons.push_back(new wxButton(dialog.get(), wxID_ANY, label));
        }
        kept.push_back(dialog);
        return dialog.get();
    }
    std::vector<wxButton*> buttons;
};

TEST_F(SmallWindows, EscapePressesTheCloseButtonWhichMayAskFirst)
{
    wxDialog* dialog = MakeDialog({"Apply", "Close"});
    buttons[1]->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) {
        if (ShowMessage("Discard the changes?", "Close", wxYES_NO, dialog) == wxYES) {
            dialog->Hide();
        }
    });
    int applied = 0;
    buttons[0]->Bind(wxEVT_BUTTON, [&applied](wxCommandEvent&) { ++applied; });
    dialog->Show();
    MessageCapture capture({wxNO, wxYES});
    PressKey(*buttons[0], WXK_ESCAPE);
    ASSERT_EQ(capture.shown.size(), 1u);
    EXPECT_EQ(capture.shown[0].text, "Discard the changes?");
    EXPECT_TRUE(dialog->IsShown()) << "answered No";
    PressKey(*buttons[0], WXK_ESCAPE);
    EXPECT_EQ(capture.shown.size(), 2u);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(applied, 0);
}

TEST_F(SmallWindows, EscapeDoesNothingWhileTheCloseButtonIsDisabled)
{
    wxDialog* dialog = MakeDialog({"Start", "Cancel"});
    int cancelled = 0;
    buttons[1]->Bind(wxEVT_BUTTON, [&cancelled](wxCommandEvent&) { ++cancelled; });
    dialog->Show();
    buttons[1]->Disable();
    PressKey(*buttons[0], WXK_ESCAPE);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(dialog->IsShown());
    buttons[1]->Enable();
    PressKey(*buttons[0], WXK_ESCAPE);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(SmallWindows, WhichButtonEscapePresses)
{
    struct Case {
        std::vector<wxString> labels;
        int escapeButton;  // index of the button whose id the dialog declares, or -1
        int pressed;       // index, or -1 for none
    };
    const Case cases[] = {
        {{"OK", "Close"}, -1, 1},         {{"&Cancel", "Start"}, -1, 0},     {{"Close", "Cancel"}, -1, 0},
        {{"Close", "Close", "Cancel"}, -1, 2}, {{"Close", "Close"}, -1, -1}, {{"OK", "Start"}, -1, -1},
        {{"Done", "Close"}, 0, 0},
    };
    for (const Case& sample : cases) {
        buttons.clear();
        wxDialog* dialog = MakeDialog(sample.labels);
        if (sample.escapeButton >= 0) {
            dialog->SetEscapeId(buttons[static_cast<size_t>(sample.escapeButton)]->GetId());
        }
        wxButton* expected = sample.pressed >= 0 ? buttons[static_cast<size_t>(sample.pressed)] : nullptr;
        EXPECT_EQ(CancelButtonOf(*dialog), expected) << sample.labels.size() << " buttons, first " << sample.labels[0];
    }
}

TEST_F(SmallWindows, EscapeWithoutACloseButtonClosesAsTheTitleBarDoes)
{
    wxDialog* dialog = MakeDialog({"Apply"});
    int closes = 0;
    dialog->Bind(wxEVT_CLOSE_WINDOW, [&closes, dialog](wxCloseEvent&) {
        ++closes;
        dialog->Hide();
    });
    dialog->Show();
    PressKey(*buttons[0], WXK_ESCAPE, wxMOD_SHIFT);
    EXPECT_EQ(closes, 0) << "Shift+Escape is another key";
    PressKey(*buttons[0], WXK_ESCAPE);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(SmallWindows, KeysAWindowUsesItselfDoNotReachTheMainWindow)
{
    wxDialog* dialog = MakeDialog({"Apply", "Close"});
    int ownUse = 0;
    dialog->Bind(wxEVT_CHAR_HOOK, [&ownUse](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F5 || event.GetKeyCode() == WXK_ESCAPE) {
            ++ownUse;
            return;
        }
        event.Skip();
    });
    dialog->Show();
    PressKey(*buttons[0], WXK_F5);
    PressKey(*buttons[0], WXK_ESCAPE);
    EXPECT_EQ(ownUse, 2);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(dialog->IsShown());
    PressKey(*buttons[0], 'Q', wxMOD_CONTROL);
    EXPECT_EQ(commands, std::vector<int>{XRCID("menu_file_exit")});
}

TEST_F(SmallWindows, ADisabledMenuCommandLetsItsKeyPass)
{
    wxDialog* dialog = MakeDialog({"Close"});
    dialog->Show();
    frame->GetMenuBar()->Enable(XRCID("menu_view_clear"), false);
    PressKey(*buttons[0], WXK_F5);
    EXPECT_TRUE(commands.empty());
    frame->GetMenuBar()->Enable(XRCID("menu_view_clear"), true);
    PressKey(*buttons[0], WXK_F5);
    EXPECT_EQ(commands, std::vector<int>{XRCID("menu_view_clear")});
}

TEST_F(SmallWindows, TheMainWindowsOwnZoomKeysWorkFromAModelessWindow)
{
    wxDialog* dialog = MakeDialog({"Close"});
    dialog->Show();
    auto* zoom = dynamic_cast<wxSlider*>(frame->FindWindow("zoom_slider"));
    ASSERT_NE(zoom, nullptr);
    zoom->SetValue(1000);
    PressKey(*buttons[0], WXK_F3);
    EXPECT_EQ(zoom->GetValue(), 500);
    PressKey(*buttons[0], WXK_F4);
    EXPECT_EQ(zoom->GetValue(), 1000);
    PressKey(*buttons[0], 'Z');
    EXPECT_EQ(zoom->GetValue(), 1000) << "other keys pass on";
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(SmallWindows, AWindowRestoringItsOwnPlaceKeepsIt)
{
    wxDialog* own = MakeDialog({"Close"});
    own->Move(-500, 40);
    KeepOwnPlace(*own);
    // Moved on the display before its show, as a restored place may need.
    own->Move(30, 40);
    ShowAndWait(*own);
    EXPECT_EQ(own->GetPosition(), wxPoint(30, 40));
    wxDialog* other = MakeDialog({"Close"});
    other->Move(30, 40);
    ShowAndWait(*other);
    EXPECT_TRUE(SettlesCentredOnParent(*other));
    // Its place stays when it opens again, wherever the main window went.
    own->Hide();
    frame->Move(300, 250);
    ShowAndWait(*own);
    EXPECT_TRUE(SettlesAt(*own, wxPoint(30, 40)));
}

// The maps and unmaps the display reports for a window, in their order:
// true for a map.
class MapNotes {
public:
    explicit MapNotes(wxTopLevelWindow& window)
        : m_widget(window.GetHandle()),
          m_map(g_signal_connect(m_widget, "map-event", G_CALLBACK(&MapNotes::Note), &m_notes)),
          m_unmap(g_signal_connect(m_widget, "unmap-event", G_CALLBACK(&MapNotes::Note), &m_notes))
    {
    }
    ~MapNotes()
    {
        g_signal_handler_disconnect(m_widget, m_map);
        g_signal_handler_disconnect(m_widget, m_unmap);
    }
    MapNotes(const MapNotes&) = delete;
    MapNotes& operator=(const MapNotes&) = delete;
    // A map came, and an unmap after it.
    bool MappedThenUnmapped() const
    {
        const auto map = std::find(m_notes.begin(), m_notes.end(), true);
        return map != m_notes.end() && std::find(map, m_notes.end(), false) != m_notes.end();
    }
    bool Mapped() const { return std::find(m_notes.begin(), m_notes.end(), true) != m_notes.end(); }

private:
    static gboolean Note(GtkWidget*, GdkEvent* event, gpointer notes)
    {
        static_cast<std::vector<bool>*>(notes)->push_back(event->type == GDK_MAP);
        return FALSE;
    }

    GtkWidget* m_widget;
    std::vector<bool> m_notes;
    gulong m_map;
    gulong m_unmap;
};

// On a busy machine the window manager maps a window late, and the user's
// Escape may end it first. It stays ended when the late map comes, on the
// display too, and opens again as any window does.
TEST_F(SmallWindows, AWindowEndedBeforeItsMapStaysHidden)
{
    wxDialog* dialog = MakeDialog({"Close"});
    buttons[0]->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->Hide(); });
    // Opened once before: the toolkit knows its frame and shows it at once.
    ShowAndWait(*dialog);
    PressKey(*buttons[0], WXK_ESCAPE);
    ASSERT_FALSE(dialog->IsShown());
    const MapNotes notes(*dialog);
    dialog->Show();
    // The program busy until the manager mapped the window on the display:
    // the map's notice waits unread while the key ends the window.
    GdkWindow* own = gtk_widget_get_window(dialog->GetHandle());
    ASSERT_NE(own, nullptr);
    const auto viewable = [own] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(GDK_WINDOW_XDISPLAY(own), GDK_WINDOW_XID(own), &attributes) != 0 &&
               attributes.map_state == IsViewable;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!viewable() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_TRUE(viewable());
    PressKey(*buttons[0], WXK_ESCAPE);
    ASSERT_FALSE(dialog->IsShown());
    EXPECT_TRUE(PumpUntil([&] { return notes.MappedThenUnmapped(); }, std::chrono::seconds(20)))
        << (notes.Mapped() ? "mapped and left on the display" : "no late map came");
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(viewable()) << "on the display";

    ShowAndWait(*dialog);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(SettlesCentredOnParent(*dialog));
}

// Each show: a window the user left where the rules put it is centred on
// the main window's place of now, one the user moved keeps that place while
// it fits on the screen.
TEST_F(SmallWindows, EachShowCentresAWindowUnlessTheUserMovedItWhereItFits)
{
    struct Case {
        const char* name;
        // Where the user moves the shown window; none: it is left alone.
        std::optional<wxPoint> userPlace;
        // It opens again at the user's place, else centred on the main window.
        bool keeps;
    };
    const wxRect area = wxDisplay(0u).GetClientArea();
    const Case cases[] = {
        {"left alone", std::nullopt, false},
        {"moved", wxPoint(50, 60), true},
        {"moved partly off the screen", wxPoint(area.GetRight() - 100, 60), false},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.name);
        frame->Move(0, 0);
        wxDialog* dialog = MakeDialog({"Close"});
        ShowAndWait(*dialog);
        ASSERT_TRUE(SettlesCentredOnParent(*dialog));
        // Settled: the place is the user's now.
        clock->AdvanceMilliseconds(kWindowSettlingMilliseconds);
        if (given.userPlace) {
            dialog->Move(*given.userPlace);
        }
        // Closed and opened again, twice, the main window elsewhere each time.
        for (const wxPoint& mainPlace : {wxPoint(500, 480), wxPoint(260, 300)}) {
            dialog->Hide();
            frame->Move(mainPlace);
            ShowAndWait(*dialog);
            if (given.keeps) {
                EXPECT_TRUE(SettlesAt(*dialog, *given.userPlace));
            } else {
                EXPECT_TRUE(SettlesCentredOnParent(*dialog));
            }
            clock->AdvanceMilliseconds(kWindowSettlingMilliseconds);
        }
        dialog->Hide();
    }
}

// What a window manager does after the toolkit's show: it places the window
// where it likes, and the main window's own place may reach the toolkit
// late. While the window settles it is centred again; then its place is the
// user's.
TEST_F(SmallWindows, WhileSettlingAWindowIsCentredAgainWhenItOrItsParentMoves)
{
    wxDialog* dialog = MakeDialog({"Close"});
    ShowAndWait(*dialog);
    ASSERT_TRUE(SettlesCentredOnParent(*dialog));
    const wxPoint first = dialog->GetPosition();
    dialog->Move(600, 500);
    EXPECT_TRUE(SettlesCentredOnParent(*dialog)) << "placed by another";
    frame->Move(200, 150);
    EXPECT_TRUE(SettlesCentredOnParent(*dialog)) << "the parent's late place";
    const wxPoint beforeLayout = dialog->GetPosition();
    dialog->SetSize(wxSize(400, 300));
    EXPECT_TRUE(SettlesCentredOnParent(*dialog)) << "a late layout";
    // The rules' former places, reported late: seen before, but beside the
    // parent's former place or at the window's former size.
    for (const wxPoint& former : {first, beforeLayout}) {
        dialog->Move(former);
        EXPECT_TRUE(SettlesCentredOnParent(*dialog)) << "a former place reported late";
    }

    clock->AdvanceMilliseconds(kWindowSettlingMilliseconds);
    dialog->Move(30, 40);
    EXPECT_EQ(dialog->GetPosition(), wxPoint(30, 40));
    frame->Move(100, 50);
    EXPECT_EQ(dialog->GetPosition(), wxPoint(30, 40));
}

// A late size report of the toolkit may lie below the window's least size:
// placing the window raises its size to the least, and the centre must be
// that of the raised size.
TEST_F(SmallWindows, AWindowIsCentredAtTheSizeItsPlacingGivesIt)
{
    wxDialog* dialog = MakeDialog({"Close"});
    ShowAndWait(*dialog);
    ASSERT_TRUE(SettlesCentredOnParent(*dialog));
    const wxSize reported = dialog->GetSize();
    dialog->SetMinSize(reported + wxSize(200, 180));
    ASSERT_EQ(dialog->GetSize(), reported);
    wxSizeEvent report(reported, dialog->GetId());
    report.SetEventObject(dialog);
    dialog->HandleWindowEvent(report);
    EXPECT_EQ(dialog->GetSize(), reported + wxSize(200, 180));
    EXPECT_TRUE(SettlesCentredOnParent(*dialog));
}

TEST_F(SmallWindows, AFitAfterTheFirstShowKeepsTheWindowCentred)
{
    wxDialog* dialog = MakeDialog({"Close"});
    dialog->SetSizer(new wxBoxSizer(wxVERTICAL));
    dialog->GetSizer()->Add(buttons[0]);
    dialog->GetSizer()->Add(new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxSize(500, 400)));
    FitOnFirstShow(*dialog);
    ShowAndWait(*dialog);
    RunPending();
    // Under a window manager the map's own size reports may come after the
    // fit: the events run until the fitted size is reported.
    EXPECT_TRUE(PumpUntil([dialog] { return dialog->GetSize().x >= 500; }, std::chrono::seconds(20)))
        << "width " << dialog->GetSize().x;
    EXPECT_TRUE(SettlesCentredOnParent(*dialog));
}

}  // namespace
}  // namespace studio::test
