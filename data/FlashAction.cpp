#include "data/FlashAction.h"

#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"

namespace tavorin {

void FlashAction::ProgressMessage(const std::wstring& source, unsigned node, ProgressUpdateType kind, int percent,
                                  const std::wstring& remoteName, const std::wstring& stateText,
                                  const std::wstring& localName)
{
    ConnectionHandler::ProgressUpdate(source, node, kind, percent, remoteName + L":" + stateText + L":" + localName);
}

}  // namespace tavorin
