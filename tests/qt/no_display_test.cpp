// Started where no X display can be had, the app says so in one line and
// exits 1; it does not abort with a core file. The developer switches need
// no display at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pawlane {
namespace {

struct Outcome {
    bool exited = false;
    int status = -1;
    std::string err;
};

Outcome runApp(const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        if (int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDOUT_FILENO);
        close(pipeFds[0]);
        std::vector<std::string> argStore{PAWLANE_BINARY_DIR "/pawlane"};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = env;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Outcome out;
    std::array<char, 4096> buf;
    for (ssize_t n; (n = read(pipeFds[0], buf.data(), buf.size())) > 0;) out.err.append(buf.data(), std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.exited = WIFEXITED(status);
    out.status = out.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(NoDisplay, OneLineAndExitStatusOne) {
    test::TempDir home;
    const std::vector<std::string> base{"HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + home.path().string(),
                                        "XDG_CONFIG_HOME=" + (home / "config").string(), "PATH=/usr/bin:/bin"};
    struct Case {
        std::string name;
        std::vector<std::string> env;
        std::string says;
    };
    const Case cases[] = {
        {.name = "DISPLAY unset", .env = {}, .says = "pawlane: no X display (DISPLAY is not set)"},
        {.name = "DISPLAY names no server", .env = {"DISPLAY=:4711"},
         .says = "pawlane: cannot open the X display \":4711\""},
        {.name = "a platform plugin that is not there", .env = {"QT_QPA_PLATFORM=nonesuch"},
         .says = "pawlane: the Qt platform \"nonesuch\" cannot start"},
        // With an X display named, the strip runs on it whatever platform is exported.
        {.name = "another platform exported", .env = {"QT_QPA_PLATFORM=wayland", "DISPLAY=:4711"},
         .says = "pawlane: cannot open the X display \":4711\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> env = base;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Outcome out = runApp(env);
        EXPECT_TRUE(out.exited) << c.name << ": ended by signal " << -out.status;
        EXPECT_EQ(out.status, 1) << c.name;
        const auto said = lines(out.err);
        ASSERT_EQ(said.size(), 1u) << c.name << ":\n" << out.err;
        EXPECT_EQ(said[0].rfind(c.says, 0), 0u) << c.name << ": " << said[0];
        EXPECT_NE(said[0].find("needs an X11 or XWayland session"), std::string::npos) << said[0];
    }
}

TEST(NoDisplay, DeveloperSwitchesNeedNone) {
    test::TempDir home;
    const Outcome out = runApp({"HOME=" + home.path().string(), "PATH=/usr/bin:/bin"}, {"--selftest"});
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.status, 0) << out.err;
}

}  // namespace
}  // namespace pawlane
