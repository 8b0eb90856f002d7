#pragma once
// Tells when a file in one folder is added, removed or replaced, by anyone:
// the menu shows an autostart entry added or removed by hand at once. A
// folder that is not there yet is waited for from the nearest one that is.
#include <QFileSystemWatcher>

#include <filesystem>
#include <functional>

namespace pawlane {

class FolderWatch final : public QObject {
public:
    FolderWatch(std::filesystem::path folder, std::function<void()> changed);

private:
    void follow();

    std::filesystem::path folder_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
};

}  // namespace pawlane
