// Serial links on pseudo-terminals with the manual clock: a link that also
// records the payloads its frame walk hands to the receive path and the
// errors it is told, and a fixture that opens it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "LinkTestSupport.h"
#include "PtyPeer.h"
#include "data/Strings.h"
#include "io/SerialHandler.h"

namespace tavorin::test {

class RecordingSerial : public SerialHandler {
public:
    using SerialHandler::SerialHandler;

    bool ParseFastMAC4(const std::vector<std::uint8_t>& bytes, unsigned start, unsigned end) override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            payloads.emplace_back(bytes.begin() + start, bytes.begin() + end);
        }
        changed.notify_all();
        return SerialHandler::ParseFastMAC4(bytes, start, end);
    }

    bool HandleIncoming(const std::vector<std::uint8_t>& bytes, const boost::system::error_code& error) override
    {
        const bool taken = SerialHandler::HandleIncoming(bytes, error);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (error) {
                errors.push_back(error);
            }
        }
        changed.notify_all();
        return taken;
    }

    // Waits (as a hang guard only) until the condition on the recorded
    // payloads and errors holds.
    bool WaitUntil(const std::function<bool(const std::vector<Bytes>& payloads,
                                            const std::vector<boost::system::error_code>& errors)>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return done(payloads, errors); });
    }
    bool WaitForPayloads(std::size_t count)
    {
        return WaitUntil([count](const auto& seen, const auto&) { return seen.size() >= count; });
    }
    bool WaitForError()
    {
        return WaitUntil([](const auto&, const auto& seen) { return !seen.empty(); });
    }
    std::vector<Bytes> Payloads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return payloads;
    }
    std::vector<boost::system::error_code> Errors() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> payloads;
    std::vector<boost::system::error_code> errors;
};

class SerialLinkTest : public LinkTest {
protected:
    void TearDown() override
    {
        for (const auto& link : links) {
            link->Disconnect(false, false);
        }
        links.clear();
        // The completions the stops cancelled hold their links: let them
        // run before the contexts stop.
        RunOn(AsyncThread::GetIOContext(ContextType::Serial));
        FlushListeners();
        LinkTest::TearDown();
    }

    ConnectionSettings SerialFor(const std::string& device) const
    {
        ConnectionSettings settings = Settings(utils::str2wstr(device));
        settings.serialSettings.flowControl = FLOW_CONTROL_NONE;
        return settings;
    }

    // Made on the manual clock and taken through its first connect attempt;
    // `heard` listens from before it: a device may answer the connect at once.
    std::shared_ptr<RecordingSerial> Open(const ConnectionSettings& settings,
                                          const std::shared_ptr<StreamListener>& heard = nullptr)
    {
        auto link = QDPConnection::Make<RecordingSerial>(settings, Environment());
        link->AddListener(listener);
        if (heard) {
            link->AddListener(heard);
        }
        links.push_back(link);
        AdvanceOnSerial(QDPConnection::kConnectDelay);
        return link;
    }

    std::vector<RecordingListener::Status> Statuses()
    {
        FlushListeners();
        return listener->Statuses();
    }

    const std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::vector<std::shared_ptr<RecordingSerial>> links;
};

}  // namespace tavorin::test
