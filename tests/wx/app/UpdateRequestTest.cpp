/*
 * Runs UpdateRequest against local ports and checks the sequence of states it reports. Each test
 * gives a request the listener of a StateLog, starts it and compares what Final returns: Active,
 * then one end state. The listener is called on the request's worker thread while the test thread
 * waits, so the log guards its data with a mutex. The log is declared before the request and so
 * outlives it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "support/FreePort.h"
#include "wx/app/LocalUpdateServer.h"
#include "wx/app/UpdateRequest.h"

namespace {

using State = UpdateRequest::State;
using tavorin::test::FreePort;
using tavorin::test::LocalUpdateServer;

// Collects the states a request reports, from its worker thread.
class StateLog {
public:
    UpdateRequest::Listener Listener()
    {
        // The function holds a bare pointer to this log, so the log must live until the request
        // has made its last report.
        return [this](State state, const std::string& body) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_states.push_back(state);
            // Only the body of the latest report is kept, so Body gives the final one once Final
            // has returned.
            m_body = body;
            m_changed.notify_all();
        };
    }
    // Waits (hang guard only) for the final state.
    std::vector<State> Final()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Two reports are Active and the end state. The predicate also covers reports that came in
        // before the wait began; after a timeout the short list makes the caller's comparison
        // fail.
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_states.size() >= 2; });
        return m_states;
    }
    std::string Body()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_body;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_states;
    std::string m_body;
};

TEST(UpdateRequest, OneVerifiedPlainGetReturnsTheBody)
{
    LocalUpdateServer server(200, R"({"software":[]})");
    ASSERT_NE(server.Port(), 0);
    StateLog log;
    UpdateRequest request(server.Url(), server.CaFile(), log.Listener());
    request.Start();
    EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, State::Completed}));
    EXPECT_EQ(log.Body(), R"({"software":[]})");
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_TRUE(server.NothingMore());
}

TEST(UpdateRequest, ErrorsOfTheServerAndOfTheTransportFail)
{
    struct Case {
        int status;
        bool trustCa;
        State state;
    };
    // The first case answers 200 but gives the request no CA file, so the certificate check alone
    // makes it fail. 401 and 407 have an end state of their own, apart from the other error codes.
    const Case cases[] = {
        {200, false, State::Failed},
        {500, true, State::Failed},
        {404, true, State::Failed},
        {401, true, State::Unauthorized},
        {407, true, State::Unauthorized},
    };
    for (const auto& test : cases) {
        LocalUpdateServer server(test.status, "{}");
        StateLog log;
        UpdateRequest request(server.Url(), test.trustCa ? server.CaFile() : std::string(), log.Listener());
        request.Start();
        EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, test.state})) << test.status << test.trustCa;
    }
}

TEST(UpdateRequest, AClosedPortFails)
{
    const unsigned short port = FreePort();  // nothing listens there
    StateLog log;
    UpdateRequest request("https://127.0.0.1:" + std::to_string(port) + "/checkforupdate2", "", log.Listener());
    request.Start();
    EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, State::Failed}));
}

TEST(UpdateRequest, PlainHttpIsNotUsed)
{
    // A plain server that would answer: the request must not reach it.
    boost::asio::io_context context;
    // Port 0 lets the system pick a free port. The socket listens from here on, so a connection
    // would be queued even though nobody accepts yet.
    boost::asio::ip::tcp::acceptor plain(context, {boost::asio::ip::address_v4::loopback(), 0});
    const unsigned short port = plain.local_endpoint().port();
    StateLog log;
    UpdateRequest request("http://127.0.0.1:" + std::to_string(port) + "/checkforupdate2", "", log.Listener());
    request.Start();
    EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, State::Failed}));
    // With an empty queue a blocking accept would wait forever; non-blocking, it reports
    // would_block, which is the result wanted here.
    plain.non_blocking(true);
    boost::system::error_code error;
    boost::asio::ip::tcp::socket reached(context);
    plain.accept(reached, error);
    EXPECT_EQ(error, boost::asio::error::would_block) << "no connection was made";
}

TEST(UpdateRequest, CancellingAHeldRequestEndsIt)
{
    LocalUpdateServer server(0, "{}");
    StateLog log;
    UpdateRequest request(server.Url(), server.CaFile(), log.Listener());
    request.Start();
    // Once the server has seen the request line the request is under way, so Cancel meets a
    // running transfer and not one still to begin.
    ASSERT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    request.Cancel();
    EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, State::Cancelled}));
}

TEST(UpdateRequest, DestroyingARunningRequestReturns)
{
    LocalUpdateServer server(0, "{}");
    StateLog log;
    {
        // This scope ends the request while it runs. Its destructor must end the transfer and let
        // Cancelled be reported to the log, which stands outside the scope for that reason.
        UpdateRequest request(server.Url(), server.CaFile(), log.Listener());
        request.Start();
        ASSERT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    }
    EXPECT_EQ(log.Final(), (std::vector<State>{State::Active, State::Cancelled}));
}

}  // namespace
