#pragma once
// Tells when one file is added, removed, replaced or written, by anyone: the
// menu shows an autostart entry added or removed by hand at once. The file's
// folder is watched for the first three, the file itself for writes (a file
// created and then written would otherwise be read while still empty). A
// folder that is not there yet is waited for from the nearest one that is.
#include <QFileSystemWatcher>

#include <filesystem>
#include <functional>

namespace pawlane {

class FolderWatch final : public QObject {
public:
    FolderWatch(std::filesystem::path file, std::function<void()> changed);

private:
    void follow();

    std::filesystem::path file_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
};

}  // namespace pawlane
