/*
 * Reads, writes, prints and describes the one-byte acknowledge, and supplies the caption and
 * size-check helpers for message classes. The acknowledge's text, printing and option help go
 * through one form, while its payload byte is handled directly. A size rule pairs a test with the
 * wording that completes a size error.
 */
#include "data/command/TavorinCommand.h"

#include <cstring>
#include <stdexcept>

#include "data/TextForm.h"
#include "data/command/CommandForm.h"

namespace tavorin {
namespace {

// Built on the first call and then shared, so parsing, printing and option help use the same key.
const text::Form<BoolValue>& boolForm()
{
    static const text::Form<BoolValue> form{"BoolValue", {
        text::Flag("result", &BoolValue::result, false, "result 0=false or 1=true"),
    }};
    return form;
}

}  // namespace

std::wstring TavorinCommand::SizeSubject(std::uint8_t /*type*/, bool /*response*/, const std::string& className)
{
    return utils::str2wstr(className);
}

BoolValue::BoolValue(const std::uint8_t* payload, std::uint32_t size)
{
    // Only an empty payload is refused; bytes after the first are ignored.
    if (size == 0) {
        throw std::runtime_error("BoolValue unexpected size=" + std::to_string(size) + ", required size=1");
    }
    // A byte of 5 reads as true, and GetBytes writes it back as 1.
    result = payload[0] != 0;
}

BoolValue::BoolValue(const std::wstring& text) { boolForm().Read(text, *this, TAVORIN_HERE); }

void BoolValue::GetBytes(std::vector<std::uint8_t>& out) const { out.push_back(result ? 1 : 0); }

std::wstring BoolValue::ToString() const { return boolForm().Items(*this); }

boost::program_options::options_description BoolValue::GetOptionDescription()
{
    return text::Recaption("Allowed BoolValue options", boolForm().Describe());
}

namespace command {

// Widens char by char without decoding, hence ASCII only.
std::wstring Word(const char* name) { return std::wstring(name, name + std::strlen(name)); }

boost::program_options::options_description DescribeAcknowledge(
    const char* className, void (*describeSubHeader)(boost::program_options::options_description&))
{
    auto description = DescribeNothing(className);
    describeSubHeader(description);
    description.add(BoolValue::GetOptionDescription());
    return description;
}

boost::program_options::options_description DescribeNothing(const char* className)
{
    return text::Recaption(std::string("Allowed ") + className + " options", {});
}

void ThrowSizeError(const std::wstring& subject, std::uint32_t size, const std::wstring& rule)
{
    // The rule brings its own leading comma: ", unexpected size=3, required size=4".
    throw std::runtime_error(utils::wstr2str(subject + L", unexpected size=" + std::to_wstring(size) + rule));
}

SizeRule Exactly(std::uint32_t size)
{
    // Captured by value, because the test outlives this call.
    return {[size](std::uint32_t given) { return given == size; }, L", required size=" + std::to_wstring(size)};
}

SizeRule AtLeast(std::uint32_t size)
{
    // Same wording as Exactly, though larger sizes pass: AtLeast(4) accepts 6.
    return {[size](std::uint32_t given) { return given >= size; }, L", required size=" + std::to_wstring(size)};
}

SizeRule SizeWhere(std::function<bool(std::uint32_t)> fits, std::wstring rule)
{
    return {std::move(fits), std::move(rule)};
}

}  // namespace command
}  // namespace tavorin
