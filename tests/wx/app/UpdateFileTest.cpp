/*
 * Pins down how the JSON text of an update document is read into an UpdateFile and written back.
 * The tests hand ReadUpdateFile a raw string and a document to fill, then check the return value,
 * the error text and the contents. They go from refused texts, through lenient reading, to a round
 * trip through WriteUpdateFile.
 */
#include <gtest/gtest.h>

#include "wx/app/UpdateFile.h"

namespace {

UpdateFile OldDocument()
{
    UpdateFile file;
    file.software.push_back({"TavorinStudio", "1.0", ""});
    return file;
}

TEST(UpdateFile, AValueOfTheWrongTypeRefusesTheWholeDocument)
{
    for (const char* text : {R"({"software":"x"})", R"({"firmware":[{"hwID":"1"}]})",
                             R"({"software":[{"name":7}]})", "{", "not json"}) {
        // Starting from a filled document shows that a refused read leaves the old contents as
        // they were.
        UpdateFile file = OldDocument();
        std::string error;
        EXPECT_FALSE(ReadUpdateFile(text, file, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(file, OldDocument()) << text;
    }
}

TEST(UpdateFile, ARootThatIsNoObjectReadsAsAnEmptyDocument)
{
    for (const char* text : {"[]", "null", "3"}) {
        // The old entry must be gone after a successful read: reading replaces and does not
        // append.
        UpdateFile file = OldDocument();
        std::string error;
        EXPECT_TRUE(ReadUpdateFile(text, file, error)) << text;
        EXPECT_TRUE(file.software.empty() && file.firmware.empty()) << text;
    }
}

TEST(UpdateFile, NumbersTakeTheirLow32BitsAndOddElementsGiveEmptyEntries)
{
    UpdateFile file;
    std::string error;
    // 4294967301 is 2^32 + 5, so 5 remains; -1 wraps to 4294967295, and 2.9 is cut to 2. The
    // elements 5 and [1] still take up an entry each.
    ASSERT_TRUE(ReadUpdateFile(R"({"firmware":[{"hwID":4294967301,"hwRev":true,"fwID":2.9},5,{"hwID":-1}],)"
                               R"("software":[[1]],"other":{}})",
                               file, error))
        << error;
    ASSERT_EQ(file.firmware.size(), 3U);
    EXPECT_EQ(file.firmware[0].hwID, 5U);
    EXPECT_EQ(file.firmware[0].hwRev, 1U);
    EXPECT_EQ(file.firmware[0].fwID, 2U);
    EXPECT_EQ(file.firmware[1].hwID, 0U);
    EXPECT_TRUE(file.firmware[1].fwVersion.empty());
    EXPECT_EQ(file.firmware[2].hwID, 4294967295U);
    ASSERT_EQ(file.software.size(), 1U);
    EXPECT_TRUE(file.software[0].name.empty());
}

TEST(UpdateFile, StoredFormIsCompactWithSortedKeysAndReadsBackEqual)
{
    const std::string stored =
        R"({"firmware":[{"fwID":1,"fwVersion":"v2.0.0","hwID":10,"hwRev":6,"name":"n","url":""}],)"
        R"("software":[{"name":"TavorinStudio","url":"u","version":"9.9.9"}]})";
    UpdateFile file;
    std::string error;
    ASSERT_TRUE(ReadUpdateFile(stored, file, error)) << error;
    EXPECT_EQ(WriteUpdateFile(file), stored);
    UpdateFile again;
    ASSERT_TRUE(ReadUpdateFile(WriteUpdateFile(file), again, error));
    EXPECT_EQ(again, file);
    EXPECT_EQ(WriteUpdateFile(UpdateFile{}), R"({"firmware":[],"software":[]})");
}

}  // namespace
