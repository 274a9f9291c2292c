// One GET of one address on a worker thread, for the update check. Its
// states reach the listener on the worker thread; the owner moves them to
// the GUI thread. Certificates and host names are verified, redirects are
// followed only to HTTPS, and no header of our own is sent.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class UpdateRequest {
public:
    enum class State { Active, Completed, Unauthorized, Failed, Cancelled };
    // The body is set for Completed only.
    using Listener = std::function<void(State state, const std::string& body)>;

    // `caFile` (may be empty) is trusted beside the system's certificates.
    UpdateRequest(std::string url, std::string caFile, Listener listener);
    // Cancels a running transfer and waits for its worker.
    ~UpdateRequest();
    UpdateRequest(const UpdateRequest&) = delete;
    UpdateRequest& operator=(const UpdateRequest&) = delete;

    void Start();
    // The transfer ends with Cancelled at its next progress call.
    void Cancel() { m_cancel = true; }

    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kTotalTimeoutSeconds = 60;
    // A document larger than this is no update document.
    static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

private:
    void Run();

    std::string m_url;
    std::string m_caFile;
    Listener m_listener;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};
