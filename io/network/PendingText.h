// What a forwarding endpoint holds for one peer: the text that waits for it,
// in blocks that are freed as they are written, and the piece its write
// under way took. Both count against the peer's bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavorin {

class PendingText {
public:
    // Waiting and in the write under way.
    std::size_t Held() const { return waiting + inWrite; }
    std::size_t Waiting() const { return waiting; }

    void Add(const std::string& bytes);
    // Takes at most `most` waiting bytes from the front for a write; they
    // stay held until Written.
    std::vector<std::uint8_t> TakeForWrite(std::size_t most);
    // The write under way ended.
    void Written() { inWrite = 0; }
    // The piece of a write that could not start waits again, in front.
    void PutBack(const std::vector<std::uint8_t>& piece);
    // Moves out what waits, leaving the write under way.
    std::string TakeWaiting();
    // Frees what waits, leaving the write under way.
    void DropWaiting();

private:
    static constexpr std::size_t kBlock = 65536;

    std::deque<std::string> blocks;  // only the last one takes more
    std::size_t waiting = 0;
    std::size_t inWrite = 0;
};

}  // namespace tavorin
