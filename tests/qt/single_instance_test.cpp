// The one-instance handshake over its Unix socket: what a second start sends
// arrives, the socket is its owner's alone, and nothing is left behind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "services/single_instance.h"
#include "qt_app.h"
#include "support/temp_dir.h"

namespace pawlane {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (oldRuntime_) ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    // Runs the event loop until something arrived or `ms` have passed: long
    // enough for a machine busy with other suites when something is due.
    std::optional<QStringList> nextLines(int ms = 5000) {
        QElapsedTimer waited;
        waited.start();
        while (received_.isEmpty() && waited.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (received_.isEmpty()) return std::nullopt;
        return received_.takeFirst();
    }
    auto collector() {
        return [this](const QStringList& lines) { received_.append(lines); };
    }

    test::TempDir runtime_;
    std::optional<std::string> oldRuntime_;
    QList<QStringList> received_;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsLinesToTheFirst) {
    const QByteArray socket = QFile::encodeName(instanceSocketPath());
    ASSERT_EQ(socket.toStdString(), (runtime_.path() / ("com.quillo.pawlane-" + std::to_string(getuid()))).string());
    std::ofstream(socket.constData()) << "left by a crash";  // not a socket: replaced

    SingleInstance first;
    ASSERT_TRUE(first.claim());
    first.listen(collector());
    struct stat st{};
    ASSERT_EQ(::stat(socket.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the links carry sign-in codes";

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(second.forward({QStringLiteral("pawlane://auth-callback?code=x"), REOPEN_MESSAGE}));
    EXPECT_EQ(nextLines(), (QStringList{QStringLiteral("pawlane://auth-callback?code=x"), REOPEN_MESSAGE}));

    // Longer than any list of links: dropped, and the next start is still heard.
    ASSERT_TRUE(second.forward({QString(70 * 1024, QLatin1Char('a'))}));
    EXPECT_EQ(nextLines(1000), std::nullopt);
    ASSERT_TRUE(second.forward({QStringLiteral("pawlane://b")}));
    EXPECT_EQ(nextLines(), QStringList{QStringLiteral("pawlane://b")});
}

TEST_F(SingleInstanceTest, LeavingFreesTheNameForTheNextStart) {
    const QByteArray socket = QFile::encodeName(instanceSocketPath());
    {
        SingleInstance first;
        ASSERT_TRUE(first.claim());
        first.listen(collector());
    }
    EXPECT_NE(::access(socket.constData(), F_OK), 0) << "the socket outlived its instance";
    SingleInstance nobodyThere;
    ASSERT_TRUE(nobodyThere.claim());
    EXPECT_FALSE(SingleInstance().forward({REOPEN_MESSAGE})) << "sent to nobody";
}

}  // namespace
}  // namespace pawlane
