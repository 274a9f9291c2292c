#include "teds/LibraryConnection.h"

#include "dll/TavorinAPI.h"

namespace {

// The library's namespace interface: commands take the send road through
// the named link's transformer, replies arrive through the link's listeners.
class RegistryConnection final : public LibraryConnection {
public:
    bool SendCommand(const std::wstring& connection, const tavorin::TavorinCommands& envelope,
                     unsigned node) override
    {
        return tavorin::SendCommand(connection, envelope, node);
    }
    bool AddListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                     const std::wstring& connection) override
    {
        tavorin::ConnectionAddListener(listener, connection);
        return true;
    }
    bool RemoveListener(const std::shared_ptr<tavorin::StreamListener>& listener,
                        const std::wstring& connection) override
    {
        tavorin::ConnectionRemoveListener(listener, connection);
        return true;
    }
};

}  // namespace

std::shared_ptr<LibraryConnection> LibraryConnection::Library()
{
    static const auto library = std::make_shared<RegistryConnection>();
    return library;
}
