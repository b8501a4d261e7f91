// What a look-up without regard to case costs, counted in directory entries
// read: a game folder holding every case variant of its folder names (links
// to the real folders) and of a picture's name (as folders) once cost one
// missing picture 84 s. A look-up must read no more than the folders on its
// path, whatever the names.
#include "foundation/PathResolve.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> gEntriesRead{0};
// Past this many entries a listing ends early, so that a look-up that reads
// without bound fails the test quickly instead of running for minutes.
std::atomic<uint64_t> gEntryBudget{UINT64_MAX};

}  // namespace

// Every directory listing of the process passes through here and is counted.
extern "C" struct dirent* readdir(DIR* dir)
{
    using Readdir = struct dirent* (*)(DIR*);
    static const Readdir next = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    if (gEntriesRead >= gEntryBudget)
        return nullptr;
    struct dirent* entry = next(dir);
    if (entry)
        ++gEntriesRead;
    return entry;
}

namespace {

// Every spelling of `name` in upper and lower case letters.
std::vector<std::string> caseVariants(const std::string& name)
{
    std::vector<std::string> all = {""};
    for (char c : name) {
        std::vector<std::string> longer;
        for (const std::string& prefix : all) {
            longer.push_back(prefix + char(std::tolower(static_cast<unsigned char>(c))));
            if (std::isalpha(static_cast<unsigned char>(c)))
                longer.push_back(prefix + char(std::toupper(static_cast<unsigned char>(c))));
        }
        all = std::move(longer);
    }
    return all;
}

size_t entriesOf(const std::string& folder)
{
    size_t count = 0;
    DIR* d = ::opendir(folder.c_str());
    while (d && ::readdir(d))
        ++count;
    if (d)
        ::closedir(d);
    return count;
}

TEST(PathLookupCost, EveryCaseVariantOfEveryNameOnThePath)
{
    test::TempDir dir;
    const std::string root = dir.path();
    const std::vector<std::string> folders = {"data", "textures", "items"};
    std::string real = root;
    for (const std::string& folder : folders) {
        ASSERT_EQ(::mkdir((real + folder).c_str(), 0700), 0);
        for (const std::string& variant : caseVariants(folder)) {
            if (variant != folder) {
                ASSERT_EQ(::symlink(folder.c_str(), (real + variant).c_str()), 0);
            }
        }
        real += folder + "/";
    }
    // The picture's name, in every case, as a folder; and one real picture.
    for (const std::string& variant : caseVariants("sword.png"))
        ASSERT_EQ(::mkdir((real + variant).c_str(), 0700), 0);
    ASSERT_EQ(::close(::creat((real + "shield.png").c_str(), 0600)), 0);

    // Everything a look-up may read: the folders on its path, each once.
    size_t onPath = entriesOf(root);
    std::string at = root;
    for (const std::string& folder : folders)
        onPath += entriesOf(at += folder + "/");
    const uint64_t bound = 2 * onPath;
    const struct {
        std::string path;
        std::string found;   // empty: none
        std::string reason;  // why none
    } cases[] = {
        {"DATA\\Textures\\ITEMS\\Sword.PNG", "", "not a regular file"},
        {"dAtA/tExTuReS/iTeMs/sHiElD.pNg", root + "dAtA/tExTuReS/iTeMs/shield.png", ""},
        {"Data/Textures/Items/missing.png", "", "file not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        gEntriesRead = 0;
        gEntryBudget = 100 * bound;
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        const std::string found = ph::resolveRegularFile(root + c.path, reason);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const uint64_t read = gEntriesRead;
        std::printf("%s: %llu entries read of %zu on the path, %.2f ms\n", c.path.c_str(),
                    static_cast<unsigned long long>(read), onPath, ms);
        gEntryBudget = UINT64_MAX;
        EXPECT_LE(read, bound) << "the folders on the path hold " << onPath << " entries";
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(reason, c.reason);
    }
}

}  // namespace
