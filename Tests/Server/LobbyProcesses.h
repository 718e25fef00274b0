#pragma once
// Real processes for the lobby tests and benchmarks (no test framework needed here).
#include <netinet/in.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

/// A loopback port that was free a moment ago (of the given socket type).
inline std::uint16_t FreePort(int type = SOCK_STREAM) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

/// A real child process with its standard output read through a pipe; ended (SIGTERM, then SIGKILL)
/// when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Built before the fork: the child may only make plain system calls until exec.
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            execv(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Reads output until a line matches; the first capture group, or nothing after the time-out.
    std::optional<std::string> WaitFor(const std::string& pattern, double seconds = 5.0) {
        const std::regex re(pattern);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (std::chrono::steady_clock::now() < until && out >= 0) {
            for (auto nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n')) {
                const std::string line = text.substr(0, nl);
                text.erase(0, nl + 1);
                seen += line + "\n";
                std::smatch m;
                if (std::regex_search(line, m, re)) return m.size() > 1 ? m[1].str() : line;
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(out, &set);
            timeval tv{0, 20000};
            if (select(out + 1, &set, nullptr, nullptr, &tv) > 0) {
                char buf[4096];
                const ssize_t n = read(out, buf, sizeof buf);
                if (n <= 0) break;
                text.append(buf, static_cast<std::size_t>(n));
            }
        }
        return std::nullopt;
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        if (out >= 0) close(out);
        out = -1;
    }
    /// What the process printed so far (for failure messages).
    const std::string& Seen() const { return seen; }

private:
    pid_t pid = -1;
    int out = -1;
    std::string text;
    std::string seen;
};

/// A redis-server of the test's own: a free loopback port, a temporary folder, nothing saved.
class RedisProcess {
public:
    RedisProcess() {
        for (const char* path : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
            if (std::filesystem::exists(path)) binary = path;
        if (binary.empty()) return;
        dir = std::filesystem::temp_directory_path() / ("vorbund-redis-" + std::to_string(getpid()) + "-" +
                                                        std::to_string(FreePort()));
        std::filesystem::create_directories(dir);
        port = FreePort();
        process = std::make_unique<ChildProcess>(std::vector<std::string>{
            binary, "--port", std::to_string(port), "--bind", "127.0.0.1", "--dir", dir.string(), "--save", "",
            "--appendonly", "no", "--daemonize", "no"});
        if (!process->WaitFor("Ready to accept connections")) port = 0;
    }
    ~RedisProcess() {
        process.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    /// redis-server is installed (scripts/install-deps.sh installs it).
    bool Installed() const { return !binary.empty(); }
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(port); }

    std::string binary;
    std::filesystem::path dir;
    std::uint16_t port = 0;
    std::unique_ptr<ChildProcess> process;
};

