#include "dll/StreamListener.h"

#include <gtest/gtest.h>

#include "data/TavorinConfig.h"

namespace tavorin {
namespace {

// Overrides nothing.
class Silent : public StreamListener {};

// Keeps the samples of the last Received call and counts status updates.
class Keeper : public StreamListener {
public:
    void StatusUpdate(const std::wstring& /*source*/, bool connected, const std::wstring& /*text*/) const override
    {
        updates += connected ? 1 : 0;
    }
    void Received(const std::wstring& /*source*/, unsigned /*node*/,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        kept = samples;
    }

    mutable int updates = 0;
    mutable std::shared_ptr<std::vector<Sample>> kept;
};

// Every event, as a link or job delivers it.
void deliverAll(const std::vector<std::shared_ptr<StreamListener>>& listeners)
{
    auto samples = std::make_shared<std::vector<Sample>>(2);
    (*samples)[1].seqNr = 42;
    for (const auto& listener : listeners) {
        listener->StatusUpdate(L"COM1", true, L"connected");
        listener->Received(L"COM1", 3, std::make_shared<std::vector<TavorinConfig>>(), nullptr, samples);
        listener->Received(L"COM1", std::vector<std::uint8_t>{1, 2, 3});
        listener->SendConfig(L"COM1", 0xFFFF, std::make_shared<TavorinConfig>());
        listener->SendCommand(L"COM1", 3, nullptr);
        listener->ProgressUpdate(L"log:/tmp/a.tvlog", 3, PROGRESS_REPLAY, 50, L"half");
        listener->ReceivedServiceResponse(L"COM1", 3, nullptr);
    }
}

TEST(StreamListener, DefaultsIgnoreEveryEvent)
{
    const auto silent = std::make_shared<Silent>();
    const auto keeper = std::make_shared<Keeper>();
    const std::vector<std::shared_ptr<StreamListener>> registered = {silent, keeper};
    deliverAll(registered);
    EXPECT_EQ(keeper->updates, 1);

    // The samples outlive the call that handed them over.
    ASSERT_NE(keeper->kept, nullptr);
    ASSERT_EQ(keeper->kept->size(), 2u);
    EXPECT_EQ((*keeper->kept)[1].seqNr, 42u);

    // Held by both the registering party and the library.
    EXPECT_EQ(silent.use_count(), 2);
    EXPECT_EQ(silent->shared_from_this(), registered[0]);
}

}  // namespace
}  // namespace tavorin
