// A node model for the fetch of loss filling: it watches the read requests
// written to a fake link and answers each at once with one flash record per
// frame of every range (the frames from the range's start, a frame step
// apart, up to its end), or stays silent. It notes how many ranges each
// request carried.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/TavorinCommands.h"
#include "data/command/LoggingCommands.h"
#include "support/FakeLink.h"

namespace tavorin::test {

class FlashResponder {
public:
    // Records of kind QDP whose items are `items`.
    FlashResponder(std::shared_ptr<FakeLink> link, std::wstring port, unsigned addrID, std::uint32_t frameStep,
                   bool silent, std::vector<std::uint8_t> items = {0xAA, 0xBB})
        : link(std::move(link)),
          port(std::move(port)),
          addrID(addrID),
          frameStep(frameStep),
          silent(silent),
          items(std::move(items)),
          thread([this] { Run(); })
    {
    }
    ~FlashResponder()
    {
        done = true;
        thread.join();
    }
    FlashResponder(const FlashResponder&) = delete;
    FlashResponder& operator=(const FlashResponder&) = delete;

    // The number of ranges of each read request, in order.
    std::vector<std::size_t> BatchSizes() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return batches;
    }

    TavorinCommands AnswerTo(const LoggingReadRangeRequest& request) const
    {
        std::vector<std::uint8_t> answer{0};
        const auto length = static_cast<std::uint32_t>(9 + items.size());
        for (const auto& range : request.frameRanges) {
            for (std::uint32_t frame = range.first; frame < range.second; frame += frameStep) {
                for (int shift = 24; shift >= 0; shift -= 8) {
                    answer.push_back(static_cast<std::uint8_t>(length >> shift));
                }
                answer.push_back(0x00);
                for (int shift = 24; shift >= 0; shift -= 8) {
                    answer.push_back(static_cast<std::uint8_t>(frame >> shift));
                }
                answer.insert(answer.end(), items.begin(), items.end());
            }
        }
        return TavorinCommands(std::make_shared<LoggingReadRangeResponse>(
            answer.data(), static_cast<std::uint32_t>(answer.size())));
    }

private:
    void Run()
    {
        std::size_t seen = 0;
        while (!done) {
            const auto writes = link->Writes();
            for (; seen < writes.size(); ++seen) {
                const auto& command = writes[seen].command;
                const auto request =
                    command ? std::dynamic_pointer_cast<LoggingReadRangeRequest>(command->GetCommand()) : nullptr;
                if (!request) {
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    batches.push_back(request->frameRanges.size());
                }
                if (!silent) {
                    BinaryFiller::OnLoggingResponse(port, addrID, AnswerTo(*request));
                }
            }
            std::this_thread::yield();
        }
    }

    const std::shared_ptr<FakeLink> link;
    const std::wstring port;
    const unsigned addrID;
    const std::uint32_t frameStep;
    const bool silent;
    const std::vector<std::uint8_t> items;
    std::atomic<bool> done{false};
    mutable std::mutex mutex;
    std::vector<std::size_t> batches;
    std::thread thread;
};

}  // namespace tavorin::test
