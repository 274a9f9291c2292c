/*
 * Queues one peer's text in blocks and hands it out in pieces for writing. Each piece from
 * TakeForWrite must be ended by Written or PutBack before the next is taken, since inWrite counts
 * a single write.
 */
#include "io/network/PendingText.h"

#include <algorithm>

namespace tavorin {

void PendingText::Add(const std::string& bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (blocks.empty() || blocks.back().size() >= kBlock) {
            blocks.emplace_back();
            blocks.back().reserve(kBlock);
        }
        std::string& last = blocks.back();
        // 100000 bytes added to an empty queue make blocks of 65536 and 34464 bytes; a later Add
        // goes on filling the second.
        const std::size_t count = std::min(kBlock - std::min(kBlock, last.size()), bytes.size() - at);
        last.append(bytes, at, count);
        at += count;
    }
    waiting += bytes.size();
}

std::vector<std::uint8_t> PendingText::TakeForWrite(std::size_t most)
{
    std::vector<std::uint8_t> piece;
    piece.reserve(std::min(most, waiting));
    while (!blocks.empty() && piece.size() < most) {
        std::string& first = blocks.front();
        const std::size_t count = std::min(first.size(), most - piece.size());
        piece.insert(piece.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(count));
        if (count == first.size()) {
            blocks.pop_front();
        } else {
            // With blocks of 65536 and 34464 bytes, `most` = 70000 takes the first whole and 4464
            // bytes of this one, leaving 30000.
            first.erase(0, count);
        }
    }
    waiting -= piece.size();
    inWrite = piece.size();
    return piece;
}

void PendingText::PutBack(const std::vector<std::uint8_t>& piece)
{
    if (!piece.empty()) {
        blocks.emplace_front(piece.begin(), piece.end());
        waiting += piece.size();
    }
    inWrite = 0;
}

std::string PendingText::TakeWaiting()
{
    std::string text;
    text.reserve(waiting);
    for (const auto& block : blocks) {
        text += block;
    }
    DropWaiting();
    return text;
}

void PendingText::DropWaiting()
{
    blocks.clear();
    waiting = 0;
}

}  // namespace tavorin
