#include "teds/LibraryConnection.h"

#include "data/TransformSample.h"
#include "io/ConnectionHandler.h"

namespace {

// Commands go the library's send road: the named link's transformer hands
// them to its node validator. The registry offers no way yet to reach a
// link's listener set, so registration is refused; a master then only
// sends, and its reply time-out reports the silence.
class RegistryConnection final : public LibraryConnection {
public:
    bool SendCommand(const std::wstring& connection, const tavorin::TavorinCommands& envelope,
                     unsigned node) override
    {
        const auto transformer = tavorin::ConnectionHandler::getTransformer(connection);
        return transformer && transformer->sendCommand(node, envelope);
    }
    bool AddListener(const std::shared_ptr<tavorin::StreamListener>& /*listener*/,
                     const std::wstring& /*connection*/) override
    {
        return false;
    }
    bool RemoveListener(const std::shared_ptr<tavorin::StreamListener>& /*listener*/,
                        const std::wstring& /*connection*/) override
    {
        return false;
    }
};

}  // namespace

std::shared_ptr<LibraryConnection> LibraryConnection::Library()
{
    static const auto library = std::make_shared<RegistryConnection>();
    return library;
}
