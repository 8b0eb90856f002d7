#include "services/folder_watch.h"

namespace pawlane {

FolderWatch::FolderWatch(std::filesystem::path file, std::function<void()> changed)
    : file_(std::move(file)), changed_(std::move(changed)) {
    const auto seen = [this] {
        follow();
        changed_();
    };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, seen);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, seen);
    follow();
}

void FolderWatch::follow() {
    // The folder itself once it exists, else the nearest folder above it.
    std::filesystem::path at = file_.parent_path();
    std::error_code ec;
    while (!std::filesystem::is_directory(at, ec) && at.has_relative_path()) at = at.parent_path();
    const QString folder = QString::fromStdString(at.string());
    if (watcher_.directories() != QStringList{folder}) {
        if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
        watcher_.addPath(folder);
    }
    // The file while it is there, anew each time: a watch on a replaced file
    // follows the old one.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (std::filesystem::is_regular_file(file_, ec)) watcher_.addPath(QString::fromStdString(file_.string()));
}

}  // namespace pawlane
