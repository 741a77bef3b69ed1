/*
 * Keeps the command line, starts other programs and ends this one. keepCommandLine stores every
 * argument after the program name, and readCommandLine joins them again. runCommand spawns a
 * program, waits for it and appends a ProgramRun to a log that programRunLog copies out and
 * clearProgramRunLog empties. The argument list and the log share one mutex, so these calls may
 * come from any thread.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/inspect.h"

// Passed to posix_spawnp so that the child inherits this process's environment.
extern char** environ;

namespace mapedit {

namespace {

std::mutex stateLock;
std::vector<std::string> arguments;
std::vector<ProgramRun> runLog;

}  // namespace

void keepCommandLine(int argc, char** argv) {
    std::lock_guard guard(stateLock);
    arguments.clear();
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
}

void startPlatform(int argc, char** argv) {
    keepCommandLine(argc, argv);
    // Side files and a relative image name are looked for beside the program.
    std::string folder(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", folder.data(), folder.size());
    // A result that fills the whole buffer may have been cut short, so the working folder is then
    // left as it is.
    if (n <= 0 || static_cast<std::size_t>(n) >= folder.size()) return;
    folder.resize(static_cast<std::size_t>(n));
    auto slash = folder.rfind('/');
    if (slash == std::string::npos) return;
    // For a program in the root folder the slash sits at 0 and is kept, so the folder becomes "/"
    // rather than empty.
    folder.resize(slash == 0 ? 1 : slash);
    if (::chdir(folder.c_str()) != 0) {
        // Staying where we are still lets an absolute image name work.
    }
}

std::string readCommandLine() {
    std::lock_guard guard(stateLock);
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        line += argument;
    }
    return line;
}

int runCommand(std::string_view program, const std::vector<std::string>& args) {
    ProgramRun run{std::string(program), args, -1};
    std::vector<char*> argv;
    argv.push_back(run.program.data());
    for (std::string& argument : run.arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // An empty name, or one holding a zero byte that c_str() would cut short, fails as ENOENT
    // without a spawn. posix_spawnp returns its error number rather than setting errno, so
    // `started` feeds strerror directly.
    int started = run.program.empty() || run.program.find('\0') != std::string::npos
                      ? ENOENT
                      : ::posix_spawnp(&child, run.program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (started == 0) {
        int status = 0;
        pid_t waited;
        // waitpid is retried when a signal interrupts it; any other failure leaves the status at
        // -1.
        do {
            waited = ::waitpid(child, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == child) {
            if (WIFEXITED(status))
                run.status = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                run.status = 128 + WTERMSIG(status);  // as a shell reports a killed program
        }
    }
    {
        std::lock_guard guard(stateLock);
        // Every run is logged, including one that never started, whose status stays -1.
        runLog.push_back(run);
    }
    if (started != 0)
        reportRuntimeError(RuntimeError::FileNotFound,
                           "Could not start " + run.program + ": " + std::strerror(started) + ".");
    return run.status;
}

void quitProgram() { quitProgramWithStatus(0); }

void quitProgramWithStatus(int status) {
    closeAllFiles();
    backend().shutdown();
    std::fflush(nullptr);
    // _Exit runs no atexit handlers and no static destructors, so open streams are flushed just
    // before it.
    std::_Exit(status);
}

std::vector<ProgramRun> programRunLog() {
    std::lock_guard guard(stateLock);
    return runLog;
}

void clearProgramRunLog() {
    std::lock_guard guard(stateLock);
    runLog.clear();
}

}  // namespace mapedit
