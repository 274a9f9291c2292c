/*
 * Builds each message once, in the constructor, the parse kinds by prefixing the reason; what()
 * returns a pointer into it, valid while the exception lives.
 */
#include "teds/TEDSException.h"

#include <utility>

TEDSException::TEDSException(std::string message) : message_(std::move(message)) {}

TEDSException::~TEDSException() = default;

const char* TEDSException::what() const noexcept
{
    return message_.c_str();
}

TEDSParseException::TEDSParseException(const std::string& text)
    : TEDSException("Failed to parse TEDS template: " + text)
{
}

TEDSParse25Exception::TEDSParse25Exception(const std::string& text)
    : TEDSException("Failed to parse TEDS template 25: " + text)
{
}
