/*
 * Runs one external tool with posix_spawnp, passing the application's environment and standard
 * streams. It then polls waitpid until the tool ends or the deadline passes. Each trouble becomes
 * one line through the writer given at construction. The result is the tool's status as an int, or
 * kNoStatus when there is none.
 */
#include "ToolRunner.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A normal exit gives its code and a signal gives 128 plus its number, so SIGTERM (15) gives 143;
// anything else gives kNoStatus.
int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return ToolRunner::kNoStatus;
}

// The child was asked to terminate; collect it whenever it ends so that it leaves no zombie,
// without making anyone wait.
void reapLater(pid_t pid)
{
    // A detached thread owns the wait, so run() returns at once; EINTR only restarts the wait.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
} // namespace

ToolRunner::ToolRunner(QString name, QString path, LineWriter output, Timing timing)
    : m_name(std::move(name)), m_path(std::move(path)), m_output(std::move(output)), m_timing(timing)
{}

int ToolRunner::run(const QStringList& arguments, bool allowFailure) const
{
    // The byte arrays live until the spawn so the argv pointers into them stay valid; argv[0] is
    // the path in file-name encoding, the arguments in the local 8-bit encoding.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(m_path));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    // The tool starts with no blocked signals and the usual dispositions, whatever this
    // thread inherited, so that the termination request below is not lost.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The empty mask is copied into the attributes here, so reusing the same set for the default
    // dispositions below does not change it.
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // posix_spawnp searches PATH only when the path has no slash, and it reports failure by its
    // return value, not by errno.
    const int spawnError = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        report(arguments, QStringLiteral(" failed: ") + errorText(spawnError));
        return kNoStatus;
    }

    // The deadline counts from after the start, not from the call.
    const auto deadline = std::chrono::steady_clock::now() + m_timing.deadline;
    int waitStatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid)
            break;
        // EINTR falls through to the deadline check and the next poll.
        if (done < 0 && errno != EINTR) {
            // Someone else collected the child (SIGCHLD ignored): its status is lost.
            report(arguments, QStringLiteral(" failed: ") + errorText(errno));
            return kNoStatus;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGTERM);
            // One SIGTERM and no wait here; a tool that ignores it keeps running, and the reaper
            // thread collects it whenever it ends.
            reapLater(pid);
            report(arguments, QStringLiteral(" timed out"));
            return kNoStatus;
        }
        std::this_thread::sleep_for(m_timing.pollInterval);
    }

    const int status = statusOf(waitStatus);
    // The status is returned whether or not it is reported.
    if (status != 0 && !allowFailure)
        report(arguments, QStringLiteral(" exited with ") + QString::number(status));
    return status;
}

void ToolRunner::report(const QStringList& arguments, const QString& outcome) const
{
    m_output(QStringLiteral("[Tarnwall][agent] ") + m_name + u' ' + arguments.join(u' ') + outcome);
}
