#include "support/child_process.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zvtest
{

namespace
{

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// This process's environment with the given "NAME=value" entries put over it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extra)
            replaced = replaced || nameOf(x) == nameOf(entry);
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

struct ChildProcess::Impl
{
    pid_t pid = 0;
    int status = -1;
    int input = -1, output = -1, errors = -1;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::string out, err;
    bool outputClosed = false;
    bool stop = false;
    std::thread reader;

    // One thread drains both pipes, so a child that fills one of them never blocks.
    void Read()
    {
        int fds[2] = {output, errors};
        std::string* sinks[2] = {&out, &err};
        int open = 2;
        char buffer[4096];
        while (open > 0)
        {
            {
                std::lock_guard<std::mutex> g(lock);
                if (stop)
                    break;
            }
            pollfd p[2];
            for (int i = 0; i < 2; ++i)
                p[i] = pollfd{fds[i], POLLIN, 0};
            if (::poll(p, 2, 50) < 0 && errno != EINTR)
                break;
            for (int i = 0; i < 2; ++i)
            {
                if (fds[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
                if (n > 0)
                {
                    std::lock_guard<std::mutex> g(lock);
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                }
                else if (n == 0 || errno != EINTR)
                {
                    fds[i] = -1;
                    --open;
                }
                changed.notify_all();
            }
        }
        std::lock_guard<std::mutex> g(lock);
        outputClosed = true;
        changed.notify_all();
    }

    void StopReader()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        if (reader.joinable())
            reader.join();
        CloseFd(output);
        CloseFd(errors);
    }

    // Records the status once the child has ended; true when it has.
    bool Reap(bool block)
    {
        if (pid <= 0)
            return true;
        int raw = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &raw, block ? 0 : WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r != pid)
            return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        pid = 0;
        return true;
    }

    // After the child ended, what it wrote is still in the pipes: read it to the
    // end, unless a process it left behind keeps them open.
    void FinishOutput()
    {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::seconds(5), [this] { return outputClosed; });
        g.unlock();
        StopReader();
    }
};

ChildProcess::ChildProcess() : m_impl(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess()
{
    if (m_impl->pid > 0)
    {
        ::kill(m_impl->pid, SIGKILL);
        m_impl->Reap(true);
    }
    CloseFd(m_impl->input);
    m_impl->StopReader();
}

bool ChildProcess::Start(const ChildOptions& options)
{
    if (options.args.empty() || m_impl->pid > 0)
        return false;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0)
    {
        ::close(in[0]), ::close(in[1]);
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0)
    {
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    std::vector<std::string> args = options.args;
    std::vector<std::string> env = MergedEnvironment(options.environment);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    const int rc =
        ::posix_spawn(&m_impl->pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (rc != 0)
    {
        m_impl->pid = 0;
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        return false;
    }
    m_impl->input = in[1];
    m_impl->output = out[0];
    m_impl->errors = err[0];
    m_impl->reader = std::thread([impl = m_impl.get()] { impl->Read(); });

    // A child that ends without reading its input must not kill us with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < options.input.size();)
    {
        const ssize_t n =
            ::write(m_impl->input, options.input.data() + done, options.input.size() - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    if (!options.keepInputOpen)
        CloseInput();
    return true;
}

bool ChildProcess::WaitForLine(const std::string& line, int timeoutMs)
{
    auto hasLine = [&]
    {
        std::size_t start = 0;
        for (std::size_t end; (end = m_impl->out.find('\n', start)) != std::string::npos;
             start = end + 1)
        {
            std::string candidate = m_impl->out.substr(start, end - start);
            if (!candidate.empty() && candidate.back() == '\r')
                candidate.pop_back();
            if (candidate == line)
                return true;
        }
        return false;
    };
    std::unique_lock<std::mutex> g(m_impl->lock);
    m_impl->changed.wait_for(g, std::chrono::milliseconds(timeoutMs),
                             [&] { return hasLine() || m_impl->outputClosed; });
    return hasLine();
}

std::string ChildProcess::Output() const
{
    std::lock_guard<std::mutex> g(m_impl->lock);
    return m_impl->out;
}

std::string ChildProcess::Errors() const
{
    std::lock_guard<std::mutex> g(m_impl->lock);
    return m_impl->err;
}

void ChildProcess::CloseInput()
{
    CloseFd(m_impl->input);
}

void ChildProcess::Terminate()
{
    if (m_impl->pid > 0)
        ::kill(m_impl->pid, SIGTERM);
}

void ChildProcess::Kill()
{
    if (m_impl->pid > 0)
        ::kill(m_impl->pid, SIGKILL);
}

int ChildProcess::Wait()
{
    m_impl->Reap(true);
    m_impl->FinishOutput();
    return m_impl->status;
}

int ChildProcess::WaitFor(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_impl->Reap(false))
    {
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_impl->FinishOutput();
    return m_impl->status;
}

bool ChildProcess::Running()
{
    return !m_impl->Reap(false);
}

unsigned long ChildProcess::Id() const
{
    return static_cast<unsigned long>(m_impl->pid);
}

RunResult Run(const std::vector<std::string>& args, const std::string& input,
              const std::vector<std::string>& environment)
{
    RunResult result;
    ChildProcess child;
    ChildOptions options;
    options.args = args;
    options.input = input;
    options.environment = environment;
    if (!child.Start(options))
        return result;
    result.status = child.Wait();
    result.output = child.Output();
    result.errors = child.Errors();
    return result;
}

} // namespace zvtest
