// A simulated node (address 5, "Node 5") behind an external link of the real
// library, whose bytes the test's own transport carries: the link opened and
// closed as the program's embedder does it, and what the node received.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/support/NodeReceivedItems.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {

class ExternalSimNode {
public:
    static constexpr unsigned kAddress = 5;

    // `capabilities` answer the requests of capability descriptors.
    ExternalSimNode(const wxString& port, unsigned hardwareType, const tavorin::TavorinConfig& config,
                    const tavorin::TavorinConfig& capabilities = {})
        : ExternalSimNode(port, Spec(hardwareType, config, capabilities))
    {
    }
    // A node of the test's own making; its address must be `kAddress`.
    ExternalSimNode(const wxString& port, const tavorin::sim::SimNodeSpec& node) : m_port(port)
    {
        m_device = std::make_unique<tavorin::sim::SimDevice>(tavorin::sim::SimDevice::Options{});
        m_device->AddNode(node);
        m_device->Attach(m_channel);
    }
    static tavorin::sim::SimNodeSpec Spec(unsigned hardwareType, const tavorin::TavorinConfig& config,
                                          const tavorin::TavorinConfig& capabilities = {})
    {
        tavorin::sim::SimNodeSpec node;
        node.address = kAddress;
        node.identity = tavorin::sim::NodeIdentity::Node(hardwareType, kAddress);
        node.config = config;
        node.capabilities = capabilities;
        return node;
    }
    ~ExternalSimNode() { m_device->Detach(); }
    ExternalSimNode(const ExternalSimNode&) = delete;
    ExternalSimNode& operator=(const ExternalSimNode&) = delete;

    // The main window hears the library, then the link opens.
    bool Open(TavorinStudio& frame)
    {
        m_frame = &frame;
        GetGuiLibrary().ConnectionAddListener(frame.GetGuiListener(), L"");
        tavorin::ConnectionSettings link(m_port.ToStdWstring(), tavorin::CONNECTION_EXTERNAL);
        link.externalConnSettings.writer = m_channel->Writer();
        if (!tavorin::ConnectionUpdate(link)) {
            return false;
        }
        m_channel->SetReader(link.externalConnSettings.reader);
        m_opened = true;
        return true;
    }
    // Closes the link and waits until the window heard it; before the window goes.
    void Release()
    {
        if (m_frame != nullptr) {
            ReleaseSimLink(m_port, m_opened, m_frame->GetGuiListener(), *m_device);
            m_frame = nullptr;
            m_opened = false;
        }
    }

    tavorin::sim::SimDevice& Device() { return *m_device; }

    // From now on, what the node receives.
    void Mark()
    {
        m_configMark = m_device->ConfigRecords().size();
        m_commandMark = m_device->CommandRecords().size();
    }
    // Every configuration write (not request) the node received since the
    // mark; AwaitWrite waits for one.
    std::vector<std::vector<std::uint8_t>> Writes() const
    {
        std::vector<std::vector<std::uint8_t>> items;
        for (const tavorin::sim::ConfigRecord& record : ConfigsSinceMark()) {
            if (!record.request) {
                items.push_back(record.item);
            }
        }
        return items;
    }
    // Runs the event loop until the node received a write of the kind (and
    // sensor) since the mark; its bytes, empty when none came.
    std::vector<std::uint8_t> AwaitWrite(tavorin::ConfigType kind, int sensor = -1) const
    {
        return AwaitConfigItem(*m_device, m_configMark, WriteOf(kAddress, kind, sensor));
    }
    // Runs the event loop until the node received the command since the mark.
    bool AwaitCommand(const std::vector<std::uint8_t>& bytes) const
    {
        return AwaitCommandItem(*m_device, m_commandMark, kAddress, bytes);
    }
    // Whether a request the node received since the mark asked for the kind.
    bool Requested(tavorin::ConfigType kind) const
    {
        const std::vector<tavorin::sim::ConfigRecord> records = ConfigsSinceMark();
        return std::any_of(records.begin(), records.end(), [&](const tavorin::sim::ConfigRecord& record) {
            return record.request && tavorin::TavorinConfig(record.item, 5).GetDBF().Get(kind + 2);
        });
    }
    // The command items the node received since the mark, as bytes;
    // AwaitCommand waits for one.
    std::vector<std::vector<std::uint8_t>> Commands() const
    {
        std::vector<std::vector<std::uint8_t>> items;
        const std::vector<tavorin::sim::FlashRecord> records = m_device->CommandRecords();
        for (std::size_t index = std::min(m_commandMark, records.size()); index < records.size(); ++index) {
            items.push_back(records[index].request.GetBytes());
        }
        return items;
    }
    // The configuration items the node sent, answers and echoes alike.
    std::size_t ConfigsSent() const
    {
        const std::vector<tavorin::sim::SimFrame> frames = m_device->Frames();
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const auto& frame) {
            return frame.direction == tavorin::sim::Direction::Send && frame.kind == tavorin::sim::FrameKind::Config;
        }));
    }
    std::vector<tavorin::sim::ConfigRecord> ConfigsSinceMark() const
    {
        std::vector<tavorin::sim::ConfigRecord> records = m_device->ConfigRecords();
        records.erase(records.begin(),
                      records.begin() + static_cast<std::ptrdiff_t>(std::min(m_configMark, records.size())));
        return records;
    }

private:
    wxString m_port;
    // The node's first answers may come before Open hands the reader over.
    std::shared_ptr<tavorin::sim::ExternalTransport> m_channel = std::make_shared<tavorin::sim::ExternalTransport>(true);
    std::unique_ptr<tavorin::sim::SimDevice> m_device;
    TavorinStudio* m_frame = nullptr;
    bool m_opened = false;
    std::size_t m_configMark = 0;
    std::size_t m_commandMark = 0;
};

}  // namespace studio::test
