// Links on a manual clock with a scripted variant, listeners that record
// what reaches them on the Listen thread, and a registry left empty.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "IOContextFixture.h"
#include "ManualTimerQueue.h"
#include "data/ServiceMessage.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"
#include "support/ScriptedVariant.h"

namespace tavorin::test {

using Bytes = std::vector<std::uint8_t>;

class RecordingListener : public StreamListener {
public:
    struct Status {
        bool open = false;
        std::wstring text;
        bool operator==(const Status& other) const { return open == other.open && text == other.text; }
    };

    using StreamListener::Received;

    void StatusUpdate(const std::wstring& /*source*/, bool open, const std::wstring& text) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back({open, text});
        opened = opened || open;
    }
    void Received(const std::wstring& /*source*/, unsigned /*node*/,
                  const std::shared_ptr<std::vector<TavorinConfig>>& /*configurations*/,
                  const std::shared_ptr<std::vector<TavorinCommands>>& /*commands*/,
                  const std::shared_ptr<std::vector<Sample>>& /*samples*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++received;
    }
    void SendConfig(const std::wstring& /*source*/, unsigned /*node*/,
                    const std::shared_ptr<TavorinConfig>& /*configuration*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++configsSent;
        sentBeforeOpened += opened ? 0 : 1;
    }
    void SendCommand(const std::wstring& /*source*/, unsigned /*node*/,
                     const std::shared_ptr<TavorinCommands>& /*commands*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++commandsSent;
    }
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType /*type*/,
                        int /*percentage*/, const std::wstring& /*text*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++progress;
    }
    void ReceivedServiceResponse(const std::wstring& source, unsigned /*node*/,
                                 const std::shared_ptr<ServiceResponse>& /*response*/) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        responses.push_back(source);
    }

    std::vector<Status> Statuses() const { return copy(statuses); }
    std::vector<std::wstring> Responses() const { return copy(responses); }
    int ReceivedCount() const { return copy(received); }
    int ConfigsSent() const { return copy(configsSent); }
    // Configurations told as sent before the link was told open: a node's
    // answer to them could then reach a listener that does not know the link.
    int SentBeforeOpened() const { return copy(sentBeforeOpened); }
    int CommandsSent() const { return copy(commandsSent); }
    int Progress() const { return copy(progress); }

private:
    template <class T>
    T copy(const T& value) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return value;
    }

    mutable std::mutex mutex;
    mutable std::vector<Status> statuses;
    mutable std::vector<std::wstring> responses;
    mutable int received = 0;
    mutable int configsSent = 0;
    mutable int sentBeforeOpened = 0;
    mutable bool opened = false;
    mutable int commandsSent = 0;
    mutable int progress = 0;
};

// Registered with the registry while it lives.
class RegisteredListener {
public:
    RegisteredListener(std::wstring port, std::shared_ptr<StreamListener> listener)
        : port(std::move(port)), listener(std::move(listener))
    {
        ConnectionHandler::AddListener(this->port, this->listener);
    }
    ~RegisteredListener() { ConnectionHandler::RemoveListener(port, listener); }
    RegisteredListener(const RegisteredListener&) = delete;
    RegisteredListener& operator=(const RegisteredListener&) = delete;

private:
    const std::wstring port;
    const std::shared_ptr<StreamListener> listener;
};

// A link of kind Link on which the user's stop lands while a connect
// attempt runs: the attempt's timer had already fired, so the stop could not
// cancel it.
template <class Link>
class StoppedAsItConnects : public Link {
public:
    using Link::Link;

    void Connect(bool first) override
    {
        QDPConnection::Disconnect(false, false);
        Link::Connect(first);
    }
};

class LinkTest : public IOContextTest {
protected:
    void TearDown() override
    {
        // Waits never run hold their links; drop them, then the links.
        timers->DropAll();
        EXPECT_TRUE(ConnectionHandler::RemoveAll(kHangGuard));
        IOContextTest::TearDown();
    }

    LinkEnvironment Environment(TransportHandlerOptions transport = {}) const { return {timers, std::move(transport)}; }

    // Made with `heard` listening and taken through its first connect
    // attempt, which the user's stop meets; the link as this leaves it.
    template <class Link>
    std::weak_ptr<QDPConnection> StoppedWhileConnecting(const ConnectionSettings& settings,
                                                        const std::shared_ptr<StreamListener>& heard)
    {
        const auto link = QDPConnection::Make<StoppedAsItConnects<Link>>(settings, Environment());
        link->AddListener(heard);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        return link;
    }

    // Unrouted messages go straight out unless a case asks otherwise.
    static ConnectionSettings Settings(const std::wstring& name = L"COM3")
    {
        ConnectionSettings settings(name, CONNECTION_SERIAL);
        settings.reliableUnrouted = false;
        return settings;
    }

    std::shared_ptr<ScriptedVariant> MakeLink(const ConnectionSettings& settings)
    {
        return QDPConnection::Make<ScriptedVariant>(settings, Environment());
    }

    // Every listener call queued so far has run once this returns.
    static void FlushListeners() { RunOn(AsyncThread::GetIOContext(ContextType::Listen)); }

    // Runs the manual clock on the Serial thread, where the link's waits
    // run in production.
    void AdvanceOnSerial(std::chrono::milliseconds by)
    {
        std::promise<void> done;
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
            timers->Advance(by);
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(kHangGuard), std::future_status::ready);
    }

    const std::shared_ptr<ManualTimerQueue> timers = std::make_shared<ManualTimerQueue>();
};

}  // namespace tavorin::test
