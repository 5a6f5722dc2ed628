// Runs the built program (ZEMBO_BINARY) in a scratch folder with scripted standard input
// and collects what it prints, for the end-to-end tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/fixture_files.h"

struct ProcessRun {
    std::string output;  // standard output
    std::string errors;  // standard error
    int exit_status = -1;
    long peak_resident_kb = 0;  // the program's largest resident set, in KB
};

inline std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Copies build/guests/NAME.com into the folder, so the program is given a plain name.
inline void copy_guest(const ScratchFolder& folder, const std::string& name)
{
    std::filesystem::copy_file(std::filesystem::path(environment("ZEMBO_GUESTS")) / (name + ".com"),
                               folder.path / (name + ".com"),
                               std::filesystem::copy_options::overwrite_existing);
}

// tests/golden/NAME under the source root.
inline std::string golden_text(const std::string& name)
{
    const std::vector<std::uint8_t> bytes = read_whole_file(
        std::filesystem::path(environment("ZEMBO_SOURCE")) / "tests" / "golden" / name);
    return {bytes.begin(), bytes.end()};
}

// One running program. argv[0] is "ZEMBO", so the usage text's path is "zembo".
class ZemboProcess {
public:
    ZemboProcess(const ScratchFolder& folder, const std::vector<std::string>& arguments)
    {
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
            std::abort();
        const std::string binary = environment("ZEMBO_BINARY");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                ::close(fd);
            if (::chdir(folder.path.c_str()) != 0)
                ::_exit(126);
            std::vector<char*> argv;
            std::string program = "ZEMBO";
            argv.push_back(program.data());
            std::vector<std::string> copies = arguments;
            for (std::string& argument : copies)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        out_ = out[0];
        err_ = err[0];
        ::signal(SIGPIPE, SIG_IGN);
    }

    ~ZemboProcess()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {input_, out_, err_})
            if (fd >= 0)
                ::close(fd);
    }

    ZemboProcess(const ZemboProcess&) = delete;
    ZemboProcess& operator=(const ZemboProcess&) = delete;

    void write(const std::string& text)
    {
        std::size_t done = 0;
        while (done < text.size()) {
            collect(0);
            const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    void close_input()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    void interrupt() { ::kill(pid_, SIGINT); }

    // Waits until standard output holds `count` occurrences of text (or the time is up).
    bool wait_for_output(const std::string& text, int count = 1, int timeout_ms = 10000)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < give_up) {
            if (occurrences(session_.output, text) >= count)
                return true;
            if (!collect(20))
                break;
        }
        return occurrences(session_.output, text) >= count;
    }

    // Closes the input (unless told not to), reads everything to the end and waits for
    // the exit.
    ProcessRun finish(bool closing_input = true, int timeout_ms = 20000)
    {
        if (closing_input)
            close_input();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (collect(20) && std::chrono::steady_clock::now() < give_up) {
        }
        int status = 0;
        if (out_ >= 0 || err_ >= 0)
            ::kill(pid_, SIGKILL);  // still writing when the time ran out
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        finished_ = true;
        session_.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        session_.peak_resident_kb = usage.ru_maxrss;
        return session_;
    }

    const std::string& output() const { return session_.output; }

private:
    pid_t pid_ = -1;
    int input_ = -1, out_ = -1, err_ = -1;
    bool finished_ = false;
    ProcessRun session_;

    static int occurrences(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // Reads what is there within timeout_ms; false once both outputs have ended.
    bool collect(int timeout_ms)
    {
        pollfd watched[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0)
            return false;
        if (::poll(watched, 2, timeout_ms) <= 0)
            return true;
        read_from(out_, watched[0].revents, session_.output);
        read_from(err_, watched[1].revents, session_.errors);
        return out_ >= 0 || err_ >= 0;
    }

    static void read_from(int& fd, short events, std::string& into)
    {
        if (fd < 0 || (events & (POLLIN | POLLHUP | POLLERR)) == 0)
            return;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
        } else {
            ::close(fd);
            fd = -1;
        }
    }
};

// The whole session at once: input written, then closed.
inline ProcessRun run_zembo(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                         const std::string& input)
{
    ZemboProcess process(folder, arguments);
    process.write(input);
    return process.finish();
}

// The transcript without the nine lines under the current one in each listing: each
// console step keeps its current instruction, the registers and the prompt.
inline std::string without_listing_tails(const std::string& output)
{
    std::string kept;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(start, end - start);
        if (!(line.size() > 10 && line[0] == ' ' && line[5] == ':' && line[10] == ' '))
            kept += line;
        start = end;
    }
    return kept;
}

inline std::vector<std::string> file_lines(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = read_whole_file(path);
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(b);
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The instructions counted in "debug.txt": the sum of its 256 opcode counts.
inline std::uint64_t counted_instructions(const std::filesystem::path& statistics)
{
    std::uint64_t total = 0;
    for (const std::string& line : file_lines(statistics))
        total += std::stoull(line.substr(line.rfind(' ') + 1));
    return total;
}
