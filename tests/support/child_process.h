// One way for tests and benchmarks to run another program: started from an
// argument vector (never through a shell), its standard output and error read
// as they come, its standard input written and closed on demand, and stopped
// politely or hard. The build picks the platform's body behind this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zvtest
{

struct ChildOptions
{
    std::vector<std::string> args;        // args[0] is the program's path
    std::vector<std::string> environment; // "NAME=value", set on top of this process's environment
    std::string input;                    // written to the child's standard input
    bool keepInputOpen = false;           // otherwise standard input is closed after input
    std::string workingDirectory;         // empty: this process's
};

class ChildProcess
{
  public:
    ChildProcess();
    // A child still running is killed and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started.
    bool Start(const ChildOptions& options);

    // Waits until standard output holds a whole line equal to line (a line
    // ends at "\n"; a "\r" before it is ignored). False when the output ends
    // first, or after timeoutMs, which only guards a broken child.
    bool WaitForLine(const std::string& line, int timeoutMs = 60000);
    // Everything read so far from standard output and standard error.
    std::string Output() const;
    std::string Errors() const;

    void CloseInput();
    // Asks the child to end (SIGTERM; on Windows, which has no such request, a
    // hard end whose status reads as 128 + 15 there too).
    void Terminate();
    // Ends the child at once, as a crash would (status 128 + 9 on every platform).
    void Kill();
    // Waits for the child's end and for its output to close. The exit status,
    // or 128 + the signal number when a signal ended it.
    int Wait();
    // Like Wait, but gives up after timeoutMs and returns -1.
    int WaitFor(int timeoutMs);
    bool Running();
    unsigned long Id() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct RunResult
{
    int status = -1; // exit status as Wait() gives it; -1 when it could not start
    std::string output, errors;
};

// Runs a program to its end with the given input on standard input.
RunResult Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& environment = {});

} // namespace zvtest
