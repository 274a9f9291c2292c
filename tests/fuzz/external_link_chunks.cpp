// Fuzz target for the external link's receive side: the bytes reach the
// reader the link hands out, in chunks whose size the first input byte
// picks. The link must never keep more than the unconsumed tail plus one
// chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/AsyncThread.h"
#include "io/ExternalConnHandler.h"
#include "io/ManualTimerQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavorin;
    if (size < 1) {
        return 0;
    }
    const std::size_t chunk = data[0] % 64 + 1;
    ConnectionSettings settings(L"fuzzed-external", CONNECTION_EXTERNAL);
    const auto timers = std::make_shared<test::ManualTimerQueue>();
    LinkEnvironment environment;
    environment.timers = timers;
    auto link = QDPConnection::Make<ExternalConnHandler>(settings, environment);
    const auto reader = link->GetSettings().externalConnSettings.reader;
    for (std::size_t offset = 1; offset < size; offset += chunk) {
        // An exact copy, so that a read past the chunk is seen.
        const std::vector<std::uint8_t> bytes(data + offset, data + std::min(size, offset + chunk));
        const std::size_t before = link->PendingReceived();
        reader->Receive(bytes);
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
    // The link is gone: the reader it left behind does nothing.
    reader->Receive(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
