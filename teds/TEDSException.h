// Failures inside the data-sheet parser. Each holds its whole message, so a
// catcher only needs what(); the two parse kinds add the fixed lead-in that
// the user sees in front of the reason.
#pragma once

#include <exception>
#include <string>

class TEDSException : public std::exception {
public:
    explicit TEDSException(std::string message);
    ~TEDSException() override;
    const char* what() const noexcept override;

private:
    std::string message_;
};

// A refusal at the level of the stream or of a template selector.
class TEDSParseException : public TEDSException {
public:
    explicit TEDSParseException(const std::string& text);
};

// A refusal inside template 25; the text usually carries the bit position.
class TEDSParse25Exception : public TEDSException {
public:
    explicit TEDSParse25Exception(const std::string& text);
};
