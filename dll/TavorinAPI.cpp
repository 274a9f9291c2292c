// The least form until the library interface exists: the connection lookup.
#include "dll/TavorinAPI.h"

#include "io/ConnectionHandler.h"

namespace tavorin {

bool ConnectionFind(const std::wstring& port)
{
    return ConnectionHandler::FindConnection(port);
}

}  // namespace tavorin
