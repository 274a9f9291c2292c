// Checks shared by the tests of the fixed-length records: golden vectors
// (bytes and text forms that read back to themselves) and refused input.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "data/Strings.h"
#include "DescriptorTestSupport.h"
#include "support/LogCapture.h"

namespace tavorin::test {

template <class Record>
std::string textOf(const Record& record)
{
    return narrow(record.ToString());
}

template <class Record>
Record fromText(const std::string& text)
{
    return Record(utils::str2wstr(text));
}

// The record's length as a reader of a configuration learns it.
template <class Record>
unsigned lengthOf(const Bytes& bytes)
{
    if constexpr (std::is_invocable_v<decltype(&Record::GetLength), const unsigned char*>) {
        return Record::GetLength(bytes.data());
    } else {
        return Record::GetLength();
    }
}

// One golden vector: the bytes read, the text form they give and the bytes
// the record writes back (the bytes read, unless reserved bits differ).
struct RecordCase {
    std::string name;
    Bytes bytes;
    std::string text;
    Bytes written = {};
};

// bytes -> record -> bytes and text, text -> record -> text and bytes.
template <class Record>
void ExpectGolden(const std::vector<RecordCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes& written = c.written.empty() ? c.bytes : c.written;
        ASSERT_EQ(lengthOf<Record>(c.bytes), c.bytes.size());
        // Exactly the record's bytes, so that a read beyond them is caught.
        const Record fromBytes(c.bytes.data());
        Bytes appended{0xA5};
        fromBytes.GetBytes(appended);
        Bytes expected{0xA5};
        expected.insert(expected.end(), written.begin(), written.end());
        EXPECT_EQ(appended, expected);
        EXPECT_EQ(textOf(fromBytes), c.text);

        const auto again = fromText<Record>(c.text);
        EXPECT_EQ(textOf(again), c.text);
        EXPECT_EQ(bytesOf(again), written);
    }
}

// A default record's bytes and text form, and the text read back.
template <class Record>
void ExpectDefault(const Bytes& bytes, const std::string& text)
{
    const Record record;
    EXPECT_EQ(bytesOf(record), bytes);
    EXPECT_EQ(textOf(record), text);
    EXPECT_EQ(textOf(fromText<Record>(text)), text);
}

// What reading an input threw and the log lines it left.
struct Refusal {
    std::string message;
    std::vector<std::string> logged;
};

template <class Record, class Input>
Refusal refusalOf(const Input& input)
{
    LogCapture log(3);
    Refusal refusal;
    try {
        if constexpr (std::is_same_v<Input, Bytes>) {
            const Record record(input.data());
        } else {
            const Record record(utils::str2wstr(input));
        }
        refusal.message = "(accepted)";
    } catch (const std::runtime_error& error) {
        refusal.message = error.what();
    }
    refusal.logged = log.Texts();
    return refusal;
}

struct BoundCase {
    std::string text;
    std::string message;
};

// Values outside their bounds fail with the bound check's own message,
// without the class's prefix and without a log line.
template <class Record>
void ExpectOutOfBounds(const std::vector<BoundCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Refusal refusal = refusalOf<Record>(c.text);
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_TRUE(refusal.logged.empty());
    }
}

// A value the parser cannot read fails with "<className> exception: ",
// logged once at level -1 from the class's source.
template <class Record>
void ExpectParseError(const std::string& text, const std::string& className, const std::string& sourceFile)
{
    SCOPED_TRACE(text);
    LogCapture log(-1);
    const std::string prefix = className + " exception: ";
    try {
        fromText<Record>(text);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    LogLine line;
    ASSERT_TRUE(ParseLogLine(log.Lines()[0], line));
    EXPECT_EQ(line.file, sourceFile);
    EXPECT_EQ(line.text.rfind(prefix, 0), 0u);
}

}  // namespace tavorin::test
