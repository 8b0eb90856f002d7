// The autostart entry's watch: whatever a user does to the file by hand, the
// last call sees the file as it ends up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "qt_app.h"
#include "services/folder_watch.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FolderWatch, TheLastCallSeesTheFileAsItEndsUp) {
    testApp();
    test::TempDir tmp;
    const auto file = tmp.path() / "autostart" / "pawlane.desktop";
    std::string seen = "(no call)";
    FolderWatch watch(file, [&] { seen = std::filesystem::exists(file) ? readAll(file) : "(gone)"; });
    const auto settle = [&](const std::string& want) {
        QElapsedTimer t;
        t.start();
        while (seen != want && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return seen;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string want;
    };
    const Step steps[] = {
        {"the folder made, the file created empty, then written",
         [&] {
             std::filesystem::create_directories(file.parent_path());
             std::ofstream out(file);
             out.flush();
             settle("");  // the creation is seen while the file is still empty
             out << "[Desktop Entry]\n";
         },
         "[Desktop Entry]\n"},
        {"written again in place", [&] { std::ofstream(file, std::ios::app) << "Hidden=true\n"; },
         "[Desktop Entry]\nHidden=true\n"},
        {"replaced by a rename", [&] {
             std::ofstream(file.string() + ".new") << "x\n";
             std::filesystem::rename(file.string() + ".new", file);
         },
         "x\n"},
        {"written after the replacement", [&] { std::ofstream(file, std::ios::app) << "y\n"; }, "x\ny\n"},
        {"removed", [&] { std::filesystem::remove(file); }, "(gone)"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(settle(s.want), s.want) << s.what;
    }
}

}  // namespace
}  // namespace pawlane
