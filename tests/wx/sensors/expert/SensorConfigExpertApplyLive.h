// The expert dialog on simulated nodes, with what the nodes received since
// a mark: every configuration item with the node that took it, and the
// destination each item's frame was addressed to. "Nothing" is known to be
// nothing by a fence: a request no node answers, sent to node 5 last.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textentry.h>

#include "data/DBF.h"
#include "data/Encoding.h"
#include "data/config/AxisConfig.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {

class SensorConfigExpertSends : public SensorConfigExpertLive {
protected:
    // A configuration item as it crossed the line, with the node its frame
    // was addressed to (0xFFFF: all nodes).
    struct SentItem {
        unsigned destination;
        std::vector<std::uint8_t> item;
        bool operator==(const SentItem& other) const
        {
            return destination == other.destination && item == other.item;
        }
        friend void PrintTo(const SentItem& sent, std::ostream* out)
        {
            *out << "to " << sent.destination << ":";
            for (const std::uint8_t byte : sent.item) {
                static const char kDigits[] = "0123456789ABCDEF";
                *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 15];
            }
        }
    };
    using Sends = std::vector<SentItem>;

    static std::vector<std::uint8_t> Bytes(const char* hex)
    {
        const std::string text(hex);
        return tavorin::utils::fromHex(std::wstring(text.begin(), text.end()));
    }
    static SentItem To(unsigned destination, const char* hex) { return {destination, Bytes(hex)}; }

    // From now on; StartLive's own traffic is left behind.
    void MarkSent()
    {
        configMark = device->ConfigRecords().size();
        frameMark = device->Frames().size();
    }
    // Whether a request for every record kind counts as sent: the dialog's
    // "get all" is one, and so is the library's own first ask of a node (and
    // its repeats), which a busy machine can delay past the mark.
    enum class AskForAll { Dropped, Kept };

    // The configuration items that crossed the line since the mark, up to
    // the fence, without the library's own polling of the nodes nor its
    // asking again for what was written to them; marks anew.
    Sends Sent(AskForAll askForAll = AskForAll::Dropped)
    {
        tavorin::TavorinConfig fence;
        fence.SetIsRequest(true);
        fence.AddConfig(tavorin::CONFIG_HEARTBEAT, -1, tavorin::AXIS_CONFIGURATION);
        const std::vector<std::uint8_t> fenceBytes = fence.GetBytes();
        EXPECT_TRUE(dialog->SendConfig(kLiveLinkName, fence, kLiveNode, false, false));
        std::size_t fenceAt = 0;
        const auto fenceCame = [&] {
            const std::vector<tavorin::sim::ConfigRecord> records = device->ConfigRecords();
            for (fenceAt = configMark; fenceAt < records.size(); ++fenceAt) {
                if (records[fenceAt].address == kLiveNode && records[fenceAt].item == fenceBytes) {
                    return true;
                }
            }
            return false;
        };
        Sends sends;
        if (!PumpUntil(fenceCame)) {
            ADD_FAILURE() << "the fence never reached node " << kLiveNode;
            return sends;
        }
        // The library asks a node again for the kinds written to it (with a
        // radio record the global one too) a few hundred milliseconds after
        // the write, and again while unanswered: on a busy machine before
        // the fence or in a later window. Such requests are not counted.
        const std::vector<tavorin::sim::SimFrame> frames = device->Frames();
        for (std::size_t index = frameMark; index < frames.size(); ++index) {
            std::optional<SentItem> sent = ItemOf(frames[index]);
            if (!sent || sent->item == fenceBytes || LibraryPolling(sent->item, askForAll)) {
                continue;
            }
            const tavorin::TavorinConfig decoded(sent->item, 5);
            const std::set<unsigned> kinds = KindsIn(sent->item);
            std::set<unsigned>& again = askedAgain[sent->destination];
            if (!decoded.GetIsRequest() && !decoded.GetIsDefault()) {
                again.insert(kinds.begin(), kinds.end());
                if (kinds.count(tavorin::CONFIG_RADIO) != 0) {
                    again.insert(tavorin::CONFIG_GLOBAL_SAMPLING);
                }
            } else if (PlainRequest(sent->item) && std::any_of(kinds.begin(), kinds.end(), [&](unsigned kind) {
                           return again.count(kind) != 0;
                       })) {
                continue;
            }
            sends.push_back(std::move(*sent));
        }
        configMark = fenceAt + 1;
        frameMark = frames.size();
        return sends;
    }

    // The configuration item a frame carried to the nodes, with the node it
    // was addressed to; none for other frames.
    static std::optional<SentItem> ItemOf(const tavorin::sim::SimFrame& frame)
    {
        if (frame.direction != tavorin::sim::Direction::Receive || frame.kind != tavorin::sim::FrameKind::Config) {
            return std::nullopt;
        }
        const auto headers = std::make_shared<tavorin::HeaderMap>();
        const auto end = static_cast<unsigned>(frame.payload.size());
        const unsigned start = tavorin::GeneralProtocolHeader::parse(nullptr, frame.payload, 0, end, headers);
        const auto* address = dynamic_cast<const tavorin::AddressingProtocolHeader*>(headers->at(tavorin::AP).get());
        if (start >= end || address == nullptr) {
            return std::nullopt;
        }
        const unsigned length = std::min<unsigned>(frame.payload[start], end - start);
        return SentItem{address->dest, std::vector<std::uint8_t>(frame.payload.begin() + start,
                                                                 frame.payload.begin() + start + length)};
    }
    // The record kinds an item carries or asks for.
    static std::set<unsigned> KindsIn(const std::vector<std::uint8_t>& item)
    {
        const tavorin::TavorinConfig decoded(item, 5);
        std::set<unsigned> kinds;
        for (unsigned kind = tavorin::CONFIG_RADIO; kind <= tavorin::CONFIG_OTHER_AXIS; ++kind) {
            if (decoded.GetDBF().Get(kind + 2)) {
                kinds.insert(kind);
            }
        }
        return kinds;
    }
    // A request for whole records by kind: no defaults, no arguments.
    static bool PlainRequest(const std::vector<std::uint8_t>& item)
    {
        const tavorin::TavorinConfig decoded(item, 5);
        return decoded.GetIsRequest() && !decoded.GetIsDefault() && decoded.GetRequestData().empty();
    }

    // A dialog of the noting class beside the main window's, holding copies
    // of the live nodes' configurations and sending on the live link: its
    // popup menus are answered without being shown. It hears no answers.
    MarkerNotingExpertDialog* NotingBeside()
    {
        std::vector<std::pair<unsigned, tavorin::TavorinConfig>> held;
        for (const LiveNode& live : liveNodes) {
            if (const tavorin::TavorinConfig* config = WorkingConfig(live.address)) {
                held.emplace_back(live.address, config->GetDeepCopy());
            }
        }
        MakeNotingDialog();
        for (const auto& [address, config] : held) {
            own->OnConfigUpdate(kLiveLinkName, address, std::make_shared<tavorin::TavorinConfig>(config));
        }
        own->Show();
        Idle();
        return own;
    }

    // Chooses the node menu's item at `position` as the user would: a right
    // click on the focused row (noting dialog only).
    void ChooseFromRowMenu(int position)
    {
        own->popupChoice = position;
        wxCheckedListCtrl* list = dialog->GetNodeList();
        wxListEvent click(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
        Idle();
    }
    // The same from the column header's menu.
    void ChooseFromHeaderMenu(int position)
    {
        own->popupChoice = position;
        wxCheckedListCtrl* list = dialog->GetNodeList();
        wxListEvent click(wxEVT_LIST_COL_RIGHT_CLICK, list->GetId());
        click.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(click);
        Idle();
    }

    long Row(unsigned node) const
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetNodeID(row) == node) {
                return row;
            }
        }
        return -1;
    }
    // These rows checked, the others not.
    void CheckNodes(const std::vector<unsigned>& nodes)
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            list->Check(row, std::find(nodes.begin(), nodes.end(), list->GetNodeID(row)) != nodes.end());
        }
    }
    // A click on the broadcast box.
    void SetBroadcast(bool on)
    {
        auto* box = dynamic_cast<wxCheckBox*>(Control("sensor_settings_node_list_broadcast"));
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(click);
        Idle();
    }
    // No row selected or focused.
    void Unfocus()
    {
        wxCheckedListCtrl* list = dialog->GetNodeList();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            list->SetItemState(row, 0, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
        }
        Idle();
    }
    // Presses Apply answering `reply`; the questions it asked.
    std::vector<std::string> Apply(int reply = wxYES)
    {
        questions.clear();
        answer = reply;
        Press("sensor_settings_apply");
        std::vector<std::string> asked;
        for (const Question& question : questions) {
            EXPECT_EQ(question.caption, "Confirm");
            EXPECT_EQ(question.style & wxYES_NO, wxYES_NO);
            asked.push_back(question.text.ToStdString());
        }
        return asked;
    }

    // The node menu's items, in order.
    static constexpr int kRequestSelectedItem = 0;
    static constexpr int kApplySelectedItem = 1;
    static constexpr int kRequestDefaultItem = 2;
    static constexpr int kApplyDefaultItem = 3;
    static constexpr int kRequestAllItem = 4;

    // The library asks every node, now and then, for each record kind it
    // has not told yet: here 21 or 22 of the 23 kinds. The dialog asks for
    // at most three, or for all of them.
    static bool LibraryPolling(const std::vector<std::uint8_t>& item, AskForAll askForAll)
    {
        const tavorin::TavorinConfig decoded(item, 5);
        unsigned kinds = 0;
        for (unsigned kind = tavorin::CONFIG_RADIO; kind <= tavorin::CONFIG_OTHER_AXIS; ++kind) {
            kinds += decoded.GetDBF().Get(kind + 2) ? 1 : 0;
        }
        const bool many =
            decoded.GetIsRequest() && !decoded.GetIsDefault() && decoded.GetRequestData().empty() && kinds > 3;
        return (many && (kinds <= tavorin::CONFIG_OTHER_AXIS || askForAll == AskForAll::Dropped)) ||
               CapabilityAsk(decoded);
    }
    // The library asks a node for the capabilities of each sensor its
    // configuration names, and asks again while unanswered (these nodes have
    // none to give): at times of its own, so in any window.
    static bool CapabilityAsk(const tavorin::TavorinConfig& decoded)
    {
        const std::vector<unsigned char>& arguments = decoded.GetRequestData();
        return decoded.GetIsRequest() && !decoded.GetIsDefault() && arguments.size() == 4 && arguments[1] == 4 &&
               arguments[3] == tavorin::AXIS_CAPABILITY;
    }

    std::size_t configMark = 0;
    std::size_t frameMark = 0;
    // By node, the kinds written to it in this test, which the library asks for again.
    std::map<unsigned, std::set<unsigned>> askedAgain;

    // A choice's item picked, with the choice's event; the event loop does
    // not run, so no node's answer refills the page before Set.
    void Choose(const char* name, int index)
    {
        auto* choice = dynamic_cast<wxChoice*>(Control(name));
        ASSERT_NE(choice, nullptr) << name;
        choice->SetSelection(index);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(chosen);
    }
    // A field's text, the event loop not run either.
    void Enter(const char* name, const char* text)
    {
        auto* field = dynamic_cast<wxTextEntry*>(Control(name));
        ASSERT_NE(field, nullptr) << name;
        field->ChangeValue(text);
    }
};

}  // namespace studio::test
