#pragma once
// The test helpers' commands: each line of standard input, handed over as it
// arrives on the Qt event loop; end of input quits the application.
#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

inline std::unique_ptr<QSocketNotifier> onStdinLines(std::function<void(const std::string&)> handle) {
    auto input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto pending = std::make_shared<std::string>();
    QObject::connect(input.get(), &QSocketNotifier::activated, [handle = std::move(handle), pending] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending->append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending->find('\n')) != std::string::npos; pending->erase(0, end + 1))
            handle(pending->substr(0, end));
    });
    return input;
}
