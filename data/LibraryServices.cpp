/*
 * Forwards the four seam calls to the library's free functions and keeps the process's one source,
 * which Current copies out and Set exchanges, both under servicesMutex. A copy handed out keeps
 * its source alive after Set has replaced it.
 */
#include "data/LibraryServices.h"

#include <mutex>
#include <utility>

#include "dll/TavorinAPI.h"

namespace tavorin {
namespace {

std::mutex servicesMutex;
// Built at first use; callers hold servicesMutex while they use the reference.
std::shared_ptr<const LibraryServices>& currentServices()
{
    static std::shared_ptr<const LibraryServices> services = std::make_shared<LibraryServices>();
    return services;
}

}  // namespace

bool LibraryServices::SendCommand(const std::wstring& port, const TavorinCommands& command, unsigned node) const
{
    // Qualified, since the plain name would find this member and call itself.
    return tavorin::SendCommand(port, command, node);
}

bool LibraryServices::ConnectionFind(const std::wstring& port) const { return tavorin::ConnectionFind(port); }

std::map<std::wstring, std::wstring> LibraryServices::GetSerialPortList() const
{
    return tavorin::GetSerialPortList();
}

DeviceInfo LibraryServices::GetDeviceInfo(const std::wstring& source, unsigned node) const
{
    return tavorin::GetDeviceInfo(source, node);
}

std::shared_ptr<const LibraryServices> LibraryServices::Current()
{
    const std::lock_guard<std::mutex> lock(servicesMutex);
    return currentServices();
}

std::shared_ptr<const LibraryServices> LibraryServices::Set(std::shared_ptr<const LibraryServices> services)
{
    const std::lock_guard<std::mutex> lock(servicesMutex);
    return std::exchange(currentServices(),
                         services ? std::move(services) : std::make_shared<const LibraryServices>());
}

}  // namespace tavorin
