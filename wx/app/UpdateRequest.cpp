/*
 * Start runs one transfer on a worker thread, where Run reports Active and then one final state to
 * the listener. libcurl calls CollectBody and CheckCancel from inside curl_easy_perform, both with
 * a Transfer that lives on the worker's stack. Only the m_cancel flag passes from the other
 * threads to a running transfer.
 */
#include "wx/app/UpdateRequest.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace {

struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

// The size is checked before the append, so the body never outgrows the limit; exactly 4194304
// bytes still pass.
size_t CollectBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > UpdateRequest::kMaxBodyBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with an error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A result other than 0 makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

UpdateRequest::UpdateRequest(std::string url, std::string caFile, Listener listener)
    : m_url(std::move(url)), m_caFile(std::move(caFile)), m_listener(std::move(listener))
{
}

// The worker uses the members until Run returns, so it is joined before they go. The listener must
// not destroy the request, as the worker would then join itself.
UpdateRequest::~UpdateRequest()
{
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void UpdateRequest::Start()
{
    // A finished thread stays joinable until it is joined, so a second Start does nothing even
    // after the transfer ended.
    if (m_worker.joinable()) {
        return;
    }
    InitCurlOnce();
    m_worker = std::thread([this] { Run(); });
}

void UpdateRequest::Run()
{
    m_listener(State::Active, {});
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        m_listener(State::Failed, {});
        return;
    }
    Transfer transfer;
    transfer.cancel = &m_cancel;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Plain HTTP would let anyone on the way change the versions offered.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, m_caFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // This limit covers the whole transfer, connecting included.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    // Keeps libcurl from using signals for its timeouts, which is unsuited to a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls CheckCancel only with this option at 0; otherwise a cancel would not stop the
    // transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode result = curl_easy_perform(handle);
    // The flag counts too: a cancel after the last progress call still drops a complete body.
    if (result == CURLE_ABORTED_BY_CALLBACK || m_cancel) {
        m_listener(State::Cancelled, {});
        return;
    }
    if (result != CURLE_OK) {
        m_listener(State::Failed, {});
        return;
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // With redirects followed, this is the last response's status.
    if (status >= 200 && status < 300) {
        m_listener(State::Completed, transfer.body);
    } else if (status == 401 || status == 407) {
        m_listener(State::Unauthorized, {});
    } else {
        m_listener(State::Failed, {});
    }
}
