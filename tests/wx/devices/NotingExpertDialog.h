// The expert sensor-configuration dialog with its TEDS results noted: each
// call with the thread it ran on, before the dialog's own handling.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace studio::test {

// Records the TEDS results handed to the expert dialog and then lets the dialog handle them as
// usual. The override appends one delivery per call, in the order of arrival, and forwards the
// same arguments to the base class. Equality and the stream operator let gtest compare whole
// deliveries and print those that differ.
struct TEDSDelivery {
    std::string port;
    unsigned node;
    unsigned channel;
    TEDSResultType kind;
    std::string text;
    bool onGuiThread;
    // The thread is part of the comparison: the same result delivered on another thread counts as
    // a different delivery.
    bool operator==(const TEDSDelivery& other) const
    {
        return port == other.port && node == other.node && channel == other.channel && kind == other.kind &&
               text == other.text && onGuiThread == other.onGuiThread;
    }
};

inline std::ostream& operator<<(std::ostream& out, const TEDSDelivery& delivery)
{
    return out << delivery.port << " " << delivery.node << " " << delivery.channel << " " << delivery.kind << " '"
               << delivery.text << "' " << (delivery.onGuiThread ? "gui" : "other thread");
}

class NotingExpertDialog : public SensorConfigExpertDialog {
public:
    explicit NotingExpertDialog(TavorinStudio* mainFrame) : SensorConfigExpertDialog(mainFrame) {}
    void OnTEDSResult(const wxString& port, unsigned nodeID, unsigned channel, TEDSResultType type,
                      const wxString& text) override
    {
        // wxIsMainThread tells about the calling thread only, so it has to be asked here, inside
        // the call.
        deliveries.push_back(
            {port.ToStdString(), nodeID, channel, type, text.ToStdString(), wxIsMainThread() != 0});
        SensorConfigExpertDialog::OnTEDSResult(port, nodeID, channel, type, text);
    }
    std::vector<TEDSDelivery> deliveries;
};

}  // namespace studio::test
