// A link whose bytes the embedding program carries over a channel of its
// own: the program's writer, the link's reader and the settings naming it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TextFormFwd.h"

namespace tavorin {

// Implemented by the embedding program: sends one framed message. The link
// calls it one frame at a time, in order, holding none of its locks: Write
// may push the device's answer into the link's reader before it returns,
// on its own thread or from another one while it waits.
class ExternalConnWriter : public std::enable_shared_from_this<ExternalConnWriter> {
public:
    virtual ~ExternalConnWriter() = default;
    virtual void Write(const std::vector<std::uint8_t>& bytes) = 0;
};

// Implemented by the external link: takes a block of bytes received from
// the device, from any thread, also from inside the writer.
class ExternalConnReader : public std::enable_shared_from_this<ExternalConnReader> {
public:
    virtual ~ExternalConnReader() = default;
    virtual void Receive(const std::vector<std::uint8_t>& bytes) = 0;
};

class ExternalConnSettings {
public:
    // The link's name when the link is external.
    std::wstring name;
    // Shared by every copy; neither travels in the text form, so a record
    // read from text needs the program's writer again.
    std::shared_ptr<ExternalConnWriter> writer;
    // Filled in by the link once it exists.
    std::shared_ptr<ExternalConnReader> reader;

    ExternalConnSettings() = default;
    ExternalConnSettings(const std::wstring& name, const std::shared_ptr<ExternalConnWriter>& writer);
    // The name only. Throws std::runtime_error.
    explicit ExternalConnSettings(const std::wstring& text);

    std::wstring ToString() const;
    static boost::program_options::options_description GetOptionDescription();
};

}  // namespace tavorin
