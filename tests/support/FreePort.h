// A TCP port for a server a test starts on a port it names first (a
// forwarding endpoint, a command line, a console command). Test programs run
// side by side: a port only probed free could be another process's source
// port or another shard's server by the time the test's server binds it.
#pragma once

namespace tavorin::test {

// A port nothing uses on any address, outside the kernel's ephemeral range
// (which outgoing connections and servers on port 0 draw from) where the
// host leaves any, and claimed until this process ends, so that no other
// caller in any process gets it. 0, failing the test, when there is none.
unsigned short FreePort();

}  // namespace tavorin::test
