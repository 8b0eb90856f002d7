#include "services/folder_watch.h"

namespace pawlane {

FolderWatch::FolderWatch(std::filesystem::path folder, std::function<void()> changed)
    : folder_(std::move(folder)), changed_(std::move(changed)) {
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        follow();
        changed_();
    });
    follow();
}

void FolderWatch::follow() {
    // The folder itself once it exists, else the nearest folder above it.
    std::filesystem::path at = folder_;
    std::error_code ec;
    while (!std::filesystem::is_directory(at, ec) && at.has_relative_path()) at = at.parent_path();
    const QString path = QString::fromStdString(at.string());
    if (watcher_.directories() == QStringList{path}) return;
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watcher_.addPath(path);
}

}  // namespace pawlane
