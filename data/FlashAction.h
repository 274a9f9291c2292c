// The transfer queue of one link and node. Least form until the queue
// exists: the progress report every transfer layer sends.
#pragma once

#include <cstdint>
#include <string>

namespace tavorin {

enum ProgressUpdateType : std::uint32_t;

class FlashAction {
public:
    // To the listeners for all links, as "<remote>:<state>:<local>"; the
    // local name may be empty.
    static void ProgressMessage(const std::wstring& source, unsigned node, ProgressUpdateType kind, int percent,
                                const std::wstring& remoteName, const std::wstring& stateText,
                                const std::wstring& localName);
};

}  // namespace tavorin
