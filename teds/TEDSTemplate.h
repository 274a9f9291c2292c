// A parsed TEDS template. Every template in the stream opens with selector
// bits; only the standard template 25 is understood, every other kind is
// refused by name.
#pragma once

#include <memory>
#include <string>

class TEDSParser;

class TEDSTemplate : public std::enable_shared_from_this<TEDSTemplate> {
public:
    virtual ~TEDSTemplate() = default;
    TEDSTemplate(const TEDSTemplate&) = delete;
    TEDSTemplate& operator=(const TEDSTemplate&) = delete;

    virtual std::string GetName() const = 0;
    virtual std::string Print() const = 0;

    // Reads the next template; never empty. Throws TEDSParseException for a
    // refused selector and TEDSParse25Exception from inside template 25.
    static std::shared_ptr<TEDSTemplate> Parse(TEDSParser& parser);
    // Selector refusals name no bit position.
    [[noreturn]] static void ParseFail(const TEDSParser& parser, const std::string& message, unsigned count);

protected:
    TEDSTemplate() = default;
};
