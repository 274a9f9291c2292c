// Fuzz target for the raw Ethernet link's receive filter: each input is one
// captured frame, header included, handed to HandleIncoming of a link open
// on the scripted capture library. The first byte picks the named gateway
// (0: the first sender wins).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/system/error_code.hpp>

#include "io/AsyncThread.h"
#include "io/EthernetHandler.h"
#include "io/ManualTimerQueue.h"
#include "support/FakePcap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    static const test::FakePcap pcap({{"tveth0", {{2, 0, 0, 0, 0, 1}}}});
    ConnectionSettings settings(L"tveth0", CONNECTION_ETHERNET);
    settings.ethernetSettings.gatewayID = data[0] % 2 == 0 ? 0 : 0x0102;
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    const auto link = QDPConnection::Make<EthernetHandler>(settings, environment);
    link->Connect(true);
    // An exact copy, so that a read past the frame is seen.
    const std::vector<std::uint8_t> frame(data + 1, data + size);
    link->HandleIncoming(frame, boost::system::error_code());
    link->Disconnect(false, false);
    // Waits and listener calls still queued hold the link.
    timers->DropAll();
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    return 0;
}
