// Fuzz target for the Bluetooth LE link's frame walk: the bytes reach
// HandleIncoming in chunks (the first input byte picks their size), as the
// receive worker hands them over; the link has no module wrapper.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/system/error_code.hpp>

#include "io/AsyncThread.h"
#include "io/BLEHandler.h"
#include "io/ManualTimerQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const std::size_t chunk = data[0] % 64 + 1;
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    const auto link = QDPConnection::Make<BLEHandler>(ConnectionSettings(L"00:11:22:33:44:AA", CONNECTION_BLE),
                                                     environment);
    for (std::size_t offset = 1; offset < size; offset += chunk) {
        // Exact copies, so that a read past a chunk is seen.
        const std::vector<std::uint8_t> bytes(data + offset, data + std::min(size, offset + chunk));
        link->HandleIncoming(bytes, boost::system::error_code());
    }
    link->Disconnect(false, false);
    // Waits and listener calls still queued hold the link.
    timers->DropAll();
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    return 0;
}
