// The listeners for all ports and the progress reports they receive.
#include <mutex>
#include <set>

#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {

namespace {

// Created at the first call, so it can be used while other files' statics are still being
// initialised.
std::mutex& defaultListenersMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold defaultListenersMutex() for as long as they use the returned reference.
std::set<std::shared_ptr<StreamListener>>& defaultListeners()
{
    static std::set<std::shared_ptr<StreamListener>> listeners;
    return listeners;
}

}  // namespace

void ConnectionHandler::ProgressUpdate(const std::wstring& port, unsigned node, ProgressUpdateType type,
                                       int percentage, const std::wstring& text)
{
    // Held during the calls, so RemoveListener returns only after a running round has ended. The
    // mutex is not recursive: a listener must not add or remove listeners, or report progress,
    // from inside its call.
    const std::lock_guard<std::mutex> lock(defaultListenersMutex());
    for (const auto& listener : defaultListeners()) {
        try {
            listener->ProgressUpdate(port, node, type, percentage, text);
        } catch (const std::exception& error) {
            TAVORIN_LOG(0, L"ConnectionHandler:ProgressUpdate error=" << error.what());
        }
    }
}

void ConnectionHandler::AddListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener)
{
    // Refusing an empty pointer here lets ProgressUpdate dereference each entry unchecked.
    if (!port.empty() || !listener) {
        TAVORIN_LOG(0, L"AddListener: only listeners for all ports are kept, port=" << port);
        return;
    }
    const std::lock_guard<std::mutex> lock(defaultListenersMutex());
    defaultListeners().insert(listener);
}

void ConnectionHandler::RemoveListener(const std::wstring& port, const std::shared_ptr<StreamListener>& listener)
{
    // AddListener keeps nothing for named ports, so there is nothing to erase.
    if (!port.empty()) {
        return;
    }
    const std::lock_guard<std::mutex> lock(defaultListenersMutex());
    defaultListeners().erase(listener);
}

}  // namespace tavorin
