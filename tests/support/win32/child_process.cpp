#include "support/child_process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <windows.h>

namespace zvtest
{

namespace
{

// What the POSIX body reports for a child ended by SIGTERM or SIGKILL, so a
// test reads the same status on both.
constexpr DWORD kTerminatedStatus = 128 + 15;
constexpr DWORD kKilledStatus = 128 + 9;

std::wstring Wide(const std::string& s)
{
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// One argument as the child's runtime (CommandLineToArgvW rules) will split it
// back: quoted when it holds a blank or a quote or is empty; backslashes are
// doubled only where they come before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// This process's environment with the given "NAME=value" entries put over it,
// as the block CreateProcessW takes (names compared without regard to case).
std::wstring EnvironmentBlock(const std::vector<std::string>& extra)
{
    auto nameOf = [](const std::wstring& entry)
    {
        // A leading "=" belongs to the name ("=C:=C:\\..." entries).
        std::wstring name = entry.substr(0, entry.find(L'=', 1));
        CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
        return name;
    };
    std::vector<std::wstring> overrides;
    for (const auto& x : extra)
        overrides.push_back(Wide(x));
    std::wstring block;
    if (wchar_t* env = GetEnvironmentStringsW())
    {
        for (const wchar_t* e = env; *e; e += wcslen(e) + 1)
        {
            const std::wstring entry = e;
            bool replaced = false;
            for (const auto& x : overrides)
                replaced = replaced || nameOf(x) == nameOf(entry);
            if (!replaced)
                block += entry + L'\0';
        }
        FreeEnvironmentStringsW(env);
    }
    for (const auto& x : overrides)
        block += x + L'\0';
    block += L'\0';
    return block;
}

void CloseHandleOf(HANDLE& h)
{
    if (h)
        CloseHandle(h);
    h = nullptr;
}

// Inheritable handles are handed to every child started while they exist;
// starting one child at a time keeps each child's pipe ends its own.
std::mutex g_startLock;

} // namespace

struct ChildProcess::Impl
{
    HANDLE process = nullptr;
    DWORD pid = 0;
    int status = -1;
    HANDLE input = nullptr, output = nullptr, errors = nullptr;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::string out, err;
    bool outputClosed = false;
    bool stop = false;
    std::thread reader;

    // One thread drains both pipes; anonymous pipes have no wait-for-readable,
    // so it looks at them every few milliseconds.
    void Read()
    {
        HANDLE pipes[2] = {output, errors};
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
            bool readSome = false;
            for (int i = 0; i < 2; ++i)
            {
                if (!pipes[i])
                    continue;
                DWORD available = 0;
                if (!PeekNamedPipe(pipes[i], nullptr, 0, nullptr, &available, nullptr))
                {
                    pipes[i] = nullptr; // broken pipe: the writing end is closed
                    --open;
                    changed.notify_all();
                    continue;
                }
                if (available == 0)
                    continue;
                DWORD n = 0;
                if (ReadFile(pipes[i], buffer, sizeof buffer, &n, nullptr) && n > 0)
                {
                    std::lock_guard<std::mutex> g(lock);
                    sinks[i]->append(buffer, n);
                    readSome = true;
                }
                changed.notify_all();
            }
            if (!readSome)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
        CloseHandleOf(output);
        CloseHandleOf(errors);
    }

    // Records the status once the child has ended; true when it has.
    bool Reap(DWORD timeoutMs)
    {
        if (!process)
            return true;
        if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        status = static_cast<int>(code);
        CloseHandleOf(process);
        return true;
    }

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
    if (m_impl->process)
    {
        TerminateProcess(m_impl->process, kKilledStatus);
        m_impl->Reap(INFINITE);
    }
    CloseHandleOf(m_impl->input);
    m_impl->StopReader();
}

bool ChildProcess::Start(const ChildOptions& options)
{
    if (options.args.empty() || m_impl->process)
        return false;

    std::wstring commandLine;
    for (const auto& a : options.args)
    {
        if (!commandLine.empty())
            commandLine += L' ';
        AppendQuoted(commandLine, Wide(a));
    }
    std::wstring environment = EnvironmentBlock(options.environment);
    std::wstring program = Wide(options.args[0]);
    std::wstring directory = Wide(options.workingDirectory);

    PROCESS_INFORMATION info{};
    bool started = false;
    HANDLE inWrite = nullptr, outRead = nullptr, errRead = nullptr;
    {
        std::lock_guard<std::mutex> starting(g_startLock);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE inRead = nullptr, outWrite = nullptr, errWrite = nullptr;
        const bool piped = CreatePipe(&inRead, &inWrite, &inherit, 1 << 16) &&
                           CreatePipe(&outRead, &outWrite, &inherit, 1 << 16) &&
                           CreatePipe(&errRead, &errWrite, &inherit, 1 << 16);
        // Only the child's ends are inherited.
        for (HANDLE h : {inWrite, outRead, errRead})
            if (h)
                SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = errWrite;
        started = piped &&
                  CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                 directory.empty() ? nullptr : directory.c_str(), &startup, &info);
        CloseHandleOf(inRead);
        CloseHandleOf(outWrite);
        CloseHandleOf(errWrite);
    }
    if (!started)
    {
        CloseHandleOf(inWrite);
        CloseHandleOf(outRead);
        CloseHandleOf(errRead);
        return false;
    }
    CloseHandle(info.hThread);
    m_impl->process = info.hProcess;
    m_impl->pid = info.dwProcessId;
    m_impl->input = inWrite;
    m_impl->output = outRead;
    m_impl->errors = errRead;
    m_impl->reader = std::thread([impl = m_impl.get()] { impl->Read(); });

    for (std::size_t done = 0; done < options.input.size();)
    {
        DWORD n = 0;
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(options.input.size() - done, 1 << 16));
        if (!WriteFile(m_impl->input, options.input.data() + done, chunk, &n, nullptr) || n == 0)
            break;
        done += n;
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
    CloseHandleOf(m_impl->input);
}

void ChildProcess::Terminate()
{
    if (m_impl->process)
        TerminateProcess(m_impl->process, kTerminatedStatus);
}

void ChildProcess::Kill()
{
    if (m_impl->process)
        TerminateProcess(m_impl->process, kKilledStatus);
}

int ChildProcess::Wait()
{
    m_impl->Reap(INFINITE);
    m_impl->FinishOutput();
    return m_impl->status;
}

int ChildProcess::WaitFor(int timeoutMs)
{
    if (!m_impl->Reap(static_cast<DWORD>(timeoutMs)))
        return -1;
    m_impl->FinishOutput();
    return m_impl->status;
}

bool ChildProcess::Running()
{
    return !m_impl->Reap(0);
}

unsigned long ChildProcess::Id() const
{
    return m_impl->pid;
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
