#include "system/glue/ApplicationWin32.h"

#include "platform/desktop/Desktop.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isDir(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p)
{
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Points HOME and the XDG variables at a temporary home for one test and puts
// them back afterwards; the application folder is another temporary folder.
class GlueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVars) {
            const char* v = std::getenv(name);
            saved.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
        }
        ::setenv("HOME", home.path().c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        app.SetAppFolder(appDir.path());
        app.SetName("Veylmoor");
    }
    void TearDown() override
    {
        for (size_t i = 0; i < saved.size(); ++i) {
            if (saved[i].first)
                ::setenv(kVars[i], saved[i].second.c_str(), 1);
            else
                ::unsetenv(kVars[i]);
        }
    }
    std::string homeDir() const { return home.path().substr(0, home.path().size() - 1); }
    void makeDir(const std::string& path) { ASSERT_TRUE(desktop::MakeDirectory(path)) << path; }

    static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::vector<std::pair<bool, std::string>> saved;
    test::TempDir home;
    test::TempDir appDir;
    wf::ApplicationWin32 app;
};

TEST_F(GlueTest, SaveFolderUnderTheDataHome)
{
    test::TempDir data;
    struct Case {
        const char* dataHome;  // XDG_DATA_HOME, or null for unset
        const char* product;
        std::string expectedBase;  // with "~" for the temporary home
        const char* folder;
    };
    const Case cases[] = {
        {"data", "A:B", "", "A B"},
        {"data", "Veylmoor", "", "Veylmoor"},
        {"data", "", "", "Veylmoor"},  // an empty product takes the application's name
        {nullptr, "Veylmoor", "~/.local/share", "Veylmoor"},
        {"relative/path", "Veylmoor", "~/.local/share", "Veylmoor"},  // ignored, as XDG says
        {"data/not/yet/there", "Veylmoor", "", "Veylmoor"},           // made, every part of it
    };
    const std::string dataRoot = data.path().substr(0, data.path().size() - 1);
    for (const Case& c : cases) {
        // "data" stands for the temporary folder; an empty base is the data home itself.
        const std::string dataHome = !c.dataHome                               ? std::string()
                                     : std::string(c.dataHome).rfind("data", 0) == 0 ? dataRoot + (c.dataHome + 4)
                                                                                       : std::string(c.dataHome);
        const std::string base = c.expectedBase.empty() ? dataHome : homeDir() + c.expectedBase.substr(1);
        if (c.dataHome)
            ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        app.SetSaveFolder("Brenvask", c.product);
        const std::string expected = base + "/Brenvask/" + c.folder + "/";
        EXPECT_EQ(app.GetSaveFolder(), expected) << c.product;
        EXPECT_TRUE(isDir(expected)) << expected;
    }
}

// A data home that cannot be made (a file stands in its way) is logged with the
// reason, and the save folder stays where it was.
TEST_F(GlueTest, SaveFolderThatCannotBeMadeIsLoggedWithItsReason)
{
    test::TempDir data;
    data.write("file", "not a folder");
    ::setenv("XDG_DATA_HOME", (data.path() + "file/home").c_str(), 1);
    test::LogCapture cap(0);
    app.SetSaveFolder("Brenvask", "Veylmoor");
    EXPECT_EQ(app.GetSaveFolder(), "");
    EXPECT_TRUE(cap.contains("cannot create the save folder " + data.path() + "file/home/Brenvask/Veylmoor/"))
        << cap.joined();
    EXPECT_TRUE(cap.contains("Not a directory")) << cap.joined();
}

// Without HOME and XDG_DATA_HOME there is no data folder: the saves stay in the
// application folder, said at error level (the level written by default).
TEST_F(GlueTest, SaveFolderWithoutADataHomeIsAnErrorNamingWhereSavesStay)
{
    ::unsetenv("HOME");
    test::LogCapture cap(4);
    app.SetSaveFolder("Brenvask", "Veylmoor");
    EXPECT_EQ(app.GetSaveFolder(), "");
    ASSERT_EQ(cap.lines().size(), 1u) << cap.joined();
    EXPECT_EQ(cap.lines()[0].level, 0);
    EXPECT_EQ(cap.lines()[0].text, "SetSaveFolder: no data folder (HOME and XDG_DATA_HOME are unset); saves stay in " +
                                       appDir.path());
}

TEST_F(GlueTest, UserDirsFileIsParsed)
{
    const std::string text =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "  XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
        "XDG_MUSIC_DIR=$HOME/Music\n"
        "XDG_VIDEOS_DIR=\"relative\"\n"
        "XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/open\n";
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR", "/home/u/Schreibtisch"},
        {"XDG_DOCUMENTS_DIR", "/srv/docs"},
        {"XDG_MUSIC_DIR", ""},      // unquoted
        {"XDG_VIDEOS_DIR", ""},     // not absolute
        {"XDG_PICTURES_DIR", ""},   // not $HOME
        {"XDG_TEMPLATES_DIR", ""},  // unterminated
        {"XDG_DOWNLOAD_DIR", ""},   // missing
        {"XDG_DESKTOP", ""},        // a prefix of a key is not the key
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::ParseUserDirs(text, c.key, "/home/u"), c.expected) << c.key;
}

TEST_F(GlueTest, CopiesToDesktopAndDocuments)
{
    makeDir(appDir.file("data"));
    makeDir(appDir.file("data/img"));
    appDir.write("data/img/shot.png", "PNGDATA");
    // The desktop comes from the user-dirs file, documents from the fallback.
    makeDir(homeDir() + "/.config");
    home.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    makeDir(homeDir() + "/Bureau");
    makeDir(homeDir() + "/Documents");

    EXPECT_TRUE(app.saveToDesktop("data/img/shot.png", true));
    EXPECT_EQ(home.read("Bureau/shot.png"), "PNGDATA");
    EXPECT_TRUE(app.saveToDocuments("data\\img\\shot.png", false));
    EXPECT_EQ(home.read("Documents/shot.png"), "PNGDATA");

    // Fail-if-exists keeps the target; otherwise it is replaced.
    home.write("Bureau/shot.png", "OLD");
    EXPECT_FALSE(app.saveToDesktop("data/img/shot.png", true));
    EXPECT_EQ(home.read("Bureau/shot.png"), "OLD");
    EXPECT_TRUE(app.saveToDesktop("data/img/shot.png", false));
    EXPECT_EQ(home.read("Bureau/shot.png"), "PNGDATA");

    // Names from data files match without regard to case; the copy keeps the asked name.
    EXPECT_TRUE(app.saveToDocuments("DATA/Img/SHOT.PNG", true));
    EXPECT_EQ(home.read("Documents/SHOT.PNG"), "PNGDATA");

    EXPECT_FALSE(app.saveToDesktop("data/img/", false)) << "empty base name";
    EXPECT_FALSE(app.saveToDesktop("", false));
    EXPECT_FALSE(app.saveToDesktop("data/img/missing.png", false));
    EXPECT_FALSE(app.saveToDesktop("data/img", false)) << "a folder is not a file";
    EXPECT_FALSE(isFile(homeDir() + "/Bureau/img"));

    // Only files of the game's folder, as runProcess's programs: a path that
    // leaves it is refused with an error line, whichever way it is written.
    home.write("secret.txt", "SECRET");
    const std::string outside[] = {"../../../../../../../../" + homeDir() + "/secret.txt", "data/../../secret.txt",
                                   "data\\..\\..\\secret.txt", homeDir() + "/secret.txt", "../secret.txt"};
    for (const std::string& path : outside) {
        test::LogCapture cap(0);
        EXPECT_FALSE(app.saveToDesktop(path, false)) << path;
        EXPECT_FALSE(app.saveToDocuments(path, false)) << path;
        EXPECT_TRUE(cap.contains("saveToDesktop: refused path " + path + ": outside the game's folder")) << cap.joined();
        EXPECT_TRUE(cap.contains("saveToDocuments: refused path " + path + ": outside the game's folder"))
            << cap.joined();
        EXPECT_FALSE(isFile(homeDir() + "/Bureau/secret.txt"));
        EXPECT_FALSE(isFile(homeDir() + "/Documents/secret.txt"));
    }

    EXPECT_EQ(app.getSavePathToDocuments("a/b.txt"), homeDir() + "/Documents/b.txt");
    EXPECT_EQ(app.getSavePathToDocuments("a\\b.txt"), homeDir() + "/Documents/b.txt");
    EXPECT_EQ(app.getSavePathToDocuments("a/"), "");
    EXPECT_EQ(app.getContentSavePath(), homeDir() + "/Documents");
}

TEST_F(GlueTest, MissingUserFoldersGiveFalseAndEmptyPaths)
{
    appDir.write("f.txt", "x");
    // No Desktop or Documents folder in the temporary home.
    EXPECT_FALSE(app.saveToDesktop("f.txt", false));
    EXPECT_FALSE(app.saveToDocuments("f.txt", false));
    EXPECT_EQ(app.getSavePathToDocuments("f.txt"), "");
    EXPECT_EQ(app.getContentSavePath(), "");
}

TEST_F(GlueTest, DesktopValuesLiveInTheGamesOwnStore)
{
    ::setenv("XDG_DATA_HOME", (homeDir() + "/data").c_str(), 1);
    app.SetSaveFolder("Brenvask", "Veylmoor");
    wf::DesktopSettings store = app.GetDesktopSettings();
    EXPECT_EQ(store.GetPath(), app.GetSaveFolder() + "desktop.ini");

    app.setAsScreensaver(true);
    const std::string saver = store.Get("SCRNSAVE.EXE");
    EXPECT_EQ(saver.substr(saver.size() - 4), ".scr");
    EXPECT_EQ(saver[0], '/');
    EXPECT_EQ(store.Get("ScreenSaveActive"), "1");

    app.setWallpaper("data\\wall.jpg");
    EXPECT_EQ(store.Get("WallpaperStyle"), "2");
    EXPECT_EQ(store.Get("TileWallpaper"), "0");
    EXPECT_EQ(store.Get("Wallpaper"), appDir.path() + "data/wall.jpg");

    // Switching the screensaver off removes only its program.
    app.setAsScreensaver(false);
    EXPECT_FALSE(store.Has("SCRNSAVE.EXE"));
    EXPECT_EQ(store.Get("ScreenSaveActive"), "1");
    EXPECT_EQ(store.Get("WallpaperStyle"), "2");

    // Values that would break the file's lines are refused.
    EXPECT_FALSE(store.Set("Bad", "two\nlines"));
    EXPECT_FALSE(store.Set("a=b", "1"));
    EXPECT_EQ(store.Get("TileWallpaper"), "0");

    // Nothing of ours is written outside the save folder.
    EXPECT_FALSE(isFile(appDir.file("desktop.ini")));
}

// A FIFO where the desktop layer reads a file would hold the game until
// something writes to it; the alarm turns such a wait into a failure.
TEST_F(GlueTest, FifosAreNotWaitedFor)
{
    ::setenv("XDG_DATA_HOME", (homeDir() + "/data").c_str(), 1);
    app.SetSaveFolder("Brenvask", "Veylmoor");
    makeDir(homeDir() + "/.config");
    makeDir(homeDir() + "/Desktop");
    ASSERT_EQ(::mkfifo((homeDir() + "/.config/user-dirs.dirs").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((app.GetSaveFolder() + "desktop.ini").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(appDir.file("pipe.png").c_str(), 0600), 0);
    ::alarm(10);
    test::LogCapture cap(0);
    EXPECT_EQ(app.GetDesktopSettings().Get("Wallpaper"), "");
    EXPECT_TRUE(cap.contains("desktop.ini not read: not a regular file")) << cap.joined();
    EXPECT_FALSE(app.saveToDesktop("pipe.png", false));
    appDir.write("shot.png", "PNGDATA");
    EXPECT_TRUE(app.saveToDesktop("shot.png", false)) << "the user-dirs FIFO leaves the fallback folder";
    EXPECT_EQ(home.read("Desktop/shot.png"), "PNGDATA");
    ::alarm(0);
}

TEST_F(GlueTest, RunProcessWaitsForTheProgram)
{
    // The program runs from the application folder with the split arguments and
    // the game waits: its output is complete when runProcess returns.
    appDir.write("tool.sh", "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/out.txt\"\n");
    ASSERT_EQ(::chmod(appDir.file("tool.sh").c_str(), 0755), 0);
    app.runProcess("tool.sh", "one 'two three' \"four\"");
    EXPECT_EQ(appDir.read("out.txt"), "one|two three|four|");

    test::LogCapture cap(4);
    app.runProcess("missing-tool", "");
    EXPECT_TRUE(cap.contains("runProcess: cannot start " + appDir.path() + "missing-tool")) << cap.joined();
    app.runProcess("../tool.sh", "");
    app.runProcess("/bin/true", "");
    EXPECT_EQ(cap.count("runProcess: refused program path"), 2) << cap.joined();
}

TEST_F(GlueTest, BaseDefaultsAndLifetimeLine)
{
    test::LogCapture cap(2);
    {
        wf::ApplicationWin32 other;
        EXPECT_EQ(wf::ApplicationWin32::GetInstance(), &other);
        EXPECT_EQ(other.GetName(), "Application");
        EXPECT_EQ(other.GetDesignWidth(), 800);
        EXPECT_EQ(other.GetDesignHeight(), 600);
        EXPECT_FLOAT_EQ(other.GetScaleX(), 1.0f);
        EXPECT_FALSE(other.IsScaleSet());
        EXPECT_TRUE(other.CanClose());
        EXPECT_EQ(other.GetWindowHandle(), nullptr);
        EXPECT_TRUE(other.GetSaveFolder().empty());
    }
    EXPECT_EQ(wf::ApplicationWin32::GetInstance(), nullptr);
    EXPECT_TRUE(cap.contains("Application: Application exiting."));
}

}  // namespace
