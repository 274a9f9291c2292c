// Fuzz target for the serial link's frame walk: the bytes reach
// HandleIncoming of a link that never opened a port, in chunks whose size
// the first input byte picks. The link must never keep more than the
// unconsumed tail plus one chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/system/error_code.hpp>

#include "io/AsyncThread.h"
#include "io/ManualTimerQueue.h"
#include "io/SerialHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const std::size_t chunk = data[0] % 64 + 1;
    ConnectionSettings settings(L"/dev/fuzzed-serial", CONNECTION_SERIAL);
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    auto link = QDPConnection::Make<SerialHandler>(settings, environment);
    for (std::size_t offset = 1; offset < size; offset += chunk) {
        // An exact copy, so that a read past the chunk is seen.
        const std::vector<std::uint8_t> bytes(data + offset, data + std::min(size, offset + chunk));
        const std::size_t before = link->PendingReceived();
        link->HandleIncoming(bytes, boost::system::error_code());
        if (link->PendingReceived() > before + bytes.size()) {
            __builtin_trap();
        }
    }
    link->Disconnect(false, false);
    link.reset();
    // Waits and listener calls still queued hold the link.
    timers->DropAll();
    AsyncThread::StopIOContexts();
    AsyncThread::KillIOContexts();
    return 0;
}
