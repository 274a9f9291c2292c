// TCP forwarding of what the links report. This build has no forwarding
// registry yet: nothing is made, nothing is found, and a start says so in
// the diagnostic log.
#include "dll/TavorinAPI.h"

#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"

namespace tavorin {

std::shared_ptr<StreamListener> NetworkUpdateConnection(const SocketSettings& settings, const StreamFilter& /*filter*/)
{
    TAVORIN_LOG(0, L"TCP forwarding is not available in this build (host=\"" << settings.hostname
                                                                              << L"\", port=" << settings.port << L")");
    return {};
}

bool NetworkFindConnection(const std::wstring& /*host*/, std::uint32_t /*port*/) { return false; }

bool NetworkRemoveConnection(const std::wstring& /*host*/, std::uint32_t /*port*/) { return true; }

}  // namespace tavorin
