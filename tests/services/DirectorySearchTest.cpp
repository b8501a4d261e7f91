/*
 * Checks wildcard matching by itself, then directory listings over a real temporary tree. The
 * fixture fills that tree with mixed-case names, folders and a FIFO. Listings pull names one at a
 * time, with start() giving the first and next() the following ones until null. One search object
 * lives through a whole test, so its state carries from one call to the next, and the tests pin
 * what remains after a finished, replaced or closed search.
 */
#include "system/services/res/DirectorySearch.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using svc::DirectorySearch;

TEST(Wildcard, MatchesLikeWindows)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"shot???.bmp", "shot000.bmp", true},
        {"shot???.bmp", "shot0000.bmp", false},
        {"shot???.bmp", "SHOT123.BMP", true},
        {"*.png", "a.PNG", true},
        {"*.png", "a.png.bak", false},
        {"*", "anything.at.all", true},
        {"*.*", "noext", true},
        {"readme.*", "README", true},
        {"readme.*", "readme.txt", true},
        {"readme.*", "readmes", false},
        {"a*b*c", "aXXbYYbZZc", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "acb", false},
        {"[ab].txt", "[ab].txt", true},  // brackets are plain characters
        {"[ab].txt", "a.txt", false},
        {"?", "", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(svc::matchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("Data/b.TXT", "");
        dir.write("Data/a.txt", "");
        dir.write("Data/c.png", "");
        dir.write("Data/Sub2/x.txt", "");
        dir.write("Data/sub1/y.txt", "");
        dir.write("Data/onlyfolders/f1/z", "");
        std::filesystem::create_directories(dir.file("Data/onlyfolders/F0"));
        std::filesystem::create_directories(dir.file("Data/folder.txt"));  // a folder named like a file
        // The name fits *.txt, so a listing that let the FIFO through would break the expected
        // lists.
        ASSERT_EQ(::mkfifo(dir.file("Data/pipe.txt").c_str(), 0600), 0);  // neither a file nor a folder
    }

    std::vector<std::string> drain(const std::string& pattern, bool folders)
    {
        std::vector<std::string> names;
        // next() gets the kind again because it does not keep the one given to start().
        for (const char* n = search.start(pattern, folders); n; n = search.next(folders))
            names.push_back(n);
        return names;
    }

    test::TempDir dir;
    DirectorySearch search;
};

TEST_F(DirectorySearchTest, FilesAndFoldersApartInNameOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(drain(dir.file("Data/*.txt"), false), (V{"a.txt", "b.TXT"}));
    EXPECT_EQ(drain(dir.file("Data/*"), false), (V{"a.txt", "b.TXT", "c.png"}));
    // The order ignores case: sub1 comes before Sub2, while a byte comparison would put the
    // capital S first.
    EXPECT_EQ(drain(dir.file("Data/*"), true), (V{"folder.txt", "onlyfolders", "sub1", "Sub2"}));
    EXPECT_EQ(drain(dir.file("data\\SUB*"), true), (V{"sub1", "Sub2"}));  // the folder path ignores case
    EXPECT_EQ(drain(dir.file("Data/*.txt"), true), (V{"folder.txt"}));
    EXPECT_FALSE(search.isOpen());
}

TEST_F(DirectorySearchTest, EmptyResultsCloseTheSearch)
{
    // Only subfolders: no file at all, at once.
    EXPECT_EQ(search.start(dir.file("Data/onlyfolders/*"), false), nullptr);
    EXPECT_FALSE(search.isOpen());
    EXPECT_EQ(search.next(false), nullptr);

    EXPECT_EQ(search.start(dir.file("Data/*.none"), false), nullptr);
    EXPECT_EQ(search.start(dir.file("Missing/*"), false), nullptr);
    EXPECT_EQ(search.start(dir.file("Data/"), false), nullptr);  // no pattern
    EXPECT_EQ(search.next(true), nullptr);
}

TEST_F(DirectorySearchTest, ANewSearchReplacesTheOpenOne)
{
    ASSERT_STREQ(search.start(dir.file("Data/*"), false), "a.txt");
    // The first search still had b.TXT and c.png to give; they must not appear among these
    // results.
    ASSERT_STREQ(search.start(dir.file("Data/onlyfolders/*"), true), "F0");
    EXPECT_STREQ(search.next(true), "f1");
    EXPECT_EQ(search.next(true), nullptr);

    // A continuation takes the kind of its own call and skips the others.
    ASSERT_STREQ(search.start(dir.file("Data/*"), false), "a.txt");
    EXPECT_STREQ(search.next(true), "folder.txt");  // b.TXT and c.png passed over
    // The position only moves forward. No file sorts after folder.txt, so looking for one runs to
    // the end and closes the search.
    EXPECT_EQ(search.next(false), nullptr);
    EXPECT_FALSE(search.isOpen());

    ASSERT_STREQ(search.start(dir.file("Data/*"), false), "a.txt");
    search.close();
    EXPECT_EQ(search.next(false), nullptr);
}
