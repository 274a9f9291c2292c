// The library's namespace interface: the door through which the GUI and
// other programs drive the core library.
#pragma once

#include <memory>
#include <string>

namespace tavorin {

class StreamListener;
class TavorinCommands;
class TavorinConfig;

// True when a link of that name exists.
bool ConnectionFind(const std::wstring& port);

// An empty name makes the listener a default listener of every connection
// (or replay), present and future. Least form: only the default sets are
// kept, until the connection layer and the replay registry keep them.
void ConnectionAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
void ConnectionRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
void ReplayAddListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
void ReplayRemoveListener(const std::shared_ptr<StreamListener>& listener, const std::wstring& name);
// Whether the listener is a default listener of every connection, or of
// every replay.
bool ConnectionHasDefaultListener(const std::shared_ptr<StreamListener>& listener);
bool ReplayHasDefaultListener(const std::shared_ptr<StreamListener>& listener);

// Drops the orientation estimators of (name, node); node 0: every node of
// the name; ("", 0): all of them.
void OrientationRemove(const std::wstring& name, unsigned int node);
// The node's last configuration; an empty container when no transformer
// serves the name.
TavorinConfig GetConfiguration(const std::wstring& name, unsigned int node);

// Sends a command envelope to a node of the named link through the link's
// transformer when it has one, else straight to the link; true when it was
// written. No response is awaited.
bool SendCommand(const std::wstring& port, const TavorinCommands& envelope, unsigned int node);

}  // namespace tavorin
