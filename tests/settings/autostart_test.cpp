// "Start at Login": the session's autostart entry, read and switched the way
// a session reads it; the user's own entry is never removed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "settings/autostart.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::string kUsers =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=My pets\n"
    "Exec=env PETS=1 pawlane\n";

struct AutostartFixture : ::testing::Test {
    TempDir tmp;
    fs::path user = tmp / "config/autostart";
    fs::path system = tmp / "xdg/autostart";
    Autostart autostart{{user, {system}, "\"/opt/my pets/pawlane\""}};

    fs::path file() const { return user / "pawlane.desktop"; }
    void put(const fs::path& folder, const std::string& text) {
        fs::create_directories(folder);
        writeFile(folder / "pawlane.desktop", text);
    }
};

TEST_F(AutostartFixture, SwitchingFollowsWhoseEntryItIs) {
    const std::string ours = autostart.entryText(false);
    const std::string oursHidden = autostart.entryText(true);
    struct Case {
        const char* what;
        std::optional<std::string> before;  // the user's entry; nothing: none
        bool systemEntry;
        bool enabledBefore;
        bool on;
        std::optional<std::string> after;  // nothing: no file left
    } cases[] = {
        {"none, on: ours is written", std::nullopt, false, false, true, ours},
        {"none, off: nothing to do", std::nullopt, false, false, false, std::nullopt},
        {"ours, off: removed", ours, false, true, false, std::nullopt},
        {"ours hidden by hand, on: ours again", oursHidden, false, false, true, ours},
        {"the user's own, off: hidden in place", kUsers, false, true, false,
         "[Desktop Entry]\nHidden=true\nType=Application\nName=My pets\nExec=env PETS=1 pawlane\n"},
        {"the user's own with Hidden=false, off", kUsers + "Hidden=false\n", false, true, false,
         kUsers + "Hidden=true\n"},
        {"the user's own hidden, on: only the switch goes",
         "# mine\n[Desktop Entry]\nHidden = true\nName=My pets\n[Desktop Action x]\nHidden=true\n", false, false, true,
         "# mine\n[Desktop Entry]\nName=My pets\n[Desktop Action x]\nHidden=true\n"},
        {"the user's own switched off the GNOME way, on", kUsers + "X-GNOME-Autostart-enabled=false\n", false, false,
         true, kUsers},
        {"a system entry only, off: ours hides it", std::nullopt, true, true, false, oursHidden},
        {"a system entry and ours, off: ours hides it", ours, true, true, false, oursHidden},
        {"a system entry hidden by ours, on", oursHidden, true, false, true, ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(tmp.path() / "config");
        fs::remove_all(tmp.path() / "xdg");
        if (c.before) put(user, *c.before);
        if (c.systemEntry) put(system, "[Desktop Entry]\nType=Application\nName=Pawlane\nExec=pawlane\n");
        EXPECT_EQ(autostart.enabled(), c.enabledBefore);
        EXPECT_FALSE(autostart.setEnabled(c.on).has_value());
        EXPECT_EQ(autostart.enabled(), c.on);
        if (c.after) {
            EXPECT_EQ(readFile(file()), *c.after);
        } else {
            EXPECT_FALSE(fs::exists(file()));
        }
        if (c.systemEntry) {
            EXPECT_TRUE(fs::exists(system / "pawlane.desktop")) << "never ours to touch";
        }
    }
}

TEST_F(AutostartFixture, OurEntryStartsThisBinaryAndCarriesOurMark) {
    const std::string text = autostart.entryText(false);
    EXPECT_NE(text.find("\n[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/my pets/pawlane\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nX-Pawlane-Autostart=true\n"), std::string::npos);
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    ASSERT_FALSE(autostart.setEnabled(true));
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0) << "written whole through a private temporary file";
}

TEST_F(AutostartFixture, AFolderThatCannotBeWrittenSaysSoAndChangesNothing) {
    // A file where the folder should be: no one, root included, can write into it.
    fs::create_directories(user.parent_path());
    writeFile(user, "not a folder");
    const auto trouble = autostart.setEnabled(true);
    ASSERT_TRUE(trouble.has_value());
    EXPECT_EQ(trouble->message, "Start at Login can't be changed");
    EXPECT_NE(trouble->info.find(user.string()), std::string::npos) << trouble->info;
    EXPECT_FALSE(autostart.enabled());
    EXPECT_EQ(readFile(user), "not a folder");

    // A user's file that is no desktop entry is not replaced by ours.
    fs::remove(user);
    put(user, "just notes\n");
    ASSERT_TRUE(autostart.setEnabled(true).has_value());
    EXPECT_EQ(readFile(file()), "just notes\n");
    EXPECT_FALSE(autostart.setEnabled(false).has_value());
    EXPECT_EQ(readFile(file()), "just notes\n");
}

TEST(AutostartExec, QuotedAsTheDesktopEntryRulesSay) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/lib/pawlane/pawlane", "/usr/lib/pawlane/pawlane"},
        {"/home/me/my pets/pawlane", "\"/home/me/my pets/pawlane\""},
        {"/home/me/100%/pawlane", "/home/me/100%%/pawlane"},
        // Quoting escapes ", `, $ and \ with a backslash; the file then doubles every backslash.
        {"/a/$b\"c`d\\e/pawlane", "\"/a/\\\\$b\\\\\"c\\\\`d\\\\\\\\e/pawlane\""},
        {"/a/line\nbreak", "\"/a/line\\nbreak\""},
    };
    for (const auto& c : cases) EXPECT_EQ(execArgument(c.path), c.exec) << c.path;
}

TEST(AutostartExec, TheInstalledNameOnlyForThisVeryBinaryInAStandardFolder) {
    TempDir tmp;
    const fs::path standard = tmp / "usr-bin", other = tmp / "opt bin";
    fs::create_directories(standard);
    fs::create_directories(other);
    writeFile(standard / "pawlane", "#!/bin/sh\n");
    fs::permissions(standard / "pawlane", fs::perms::owner_all);
    fs::create_hard_link(standard / "pawlane", other / "pawlane");
    writeFile(tmp / "elsewhere", "#!/bin/sh\n");
    const std::vector<std::string> standards = {standard.string()};
    const std::string quotedOther = execArgument((other / "pawlane").string());

    EXPECT_EQ(autostartExec(standard / "pawlane", standard.string() + "/", standards), "pawlane");
    EXPECT_EQ(autostartExec(other / "pawlane", ":" + standard.string(), standards), "pawlane") << "the same file";
    EXPECT_EQ(autostartExec(other / "pawlane", other.string() + ":" + standard.string(), standards), quotedOther)
        << "the first on PATH is not in a standard folder";
    EXPECT_EQ(autostartExec(tmp / "elsewhere", standard.string(), standards),
              execArgument((tmp / "elsewhere").string()))
        << "another binary on PATH";
    EXPECT_EQ(autostartExec(other / "pawlane", "", standards), quotedOther);
}

}  // namespace
}  // namespace pawlane
