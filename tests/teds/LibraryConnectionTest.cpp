// The relay master's carriage through the library interface.
#include "teds/LibraryConnection.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/TavorinCommands.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "support/LogCapture.h"

namespace {

// An empty name registers the listener as a default one instead of tying it to one connection. The
// registration is kept outside the test, so removing it also keeps it from reaching later tests.
TEST(LibraryConnection, ListenersJoinTheLibrarysConnections)
{
    const auto library = LibraryConnection::Library();
    const auto listener = std::make_shared<tavorin::StreamListener>();
    EXPECT_TRUE(library->AddListener(listener, L""));
    EXPECT_TRUE(tavorin::ConnectionHandler::HasDefaultListener(listener));
    EXPECT_TRUE(library->RemoveListener(listener, L""));
    EXPECT_FALSE(tavorin::ConnectionHandler::HasDefaultListener(listener));
}

TEST(LibraryConnection, CommandToAnUnknownConnectionIsRefused)
{
    // Must exist before the call to catch its messages. The failed lookup and the failed write
    // each log a line, in that order, and the caller gets false.
    tavorin::test::LogCapture log(0);
    EXPECT_FALSE(LibraryConnection::Library()->SendCommand(
        L"teds-nope", tavorin::TavorinCommands(), 3));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"getTransformer: unavailable port=teds-nope",
                                                     "WriteCommand: unavailable port=teds-nope"}));
}

}  // namespace
