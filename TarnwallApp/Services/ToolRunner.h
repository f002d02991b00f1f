#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// How long a tool may run, and how often the runner looks whether it ended.
struct ToolRunTiming
{
    std::chrono::milliseconds deadline{3000};
    std::chrono::milliseconds pollInterval{50};
};

// Runs a command-line tool with the application's standard streams and a time limit, and
// reports trouble as "[Tarnwall][agent] " lines. Runs on the calling thread; meant for a
// background one.
class ToolRunner
{
public:
    // Receives each report line, without its line feed.
    using LineWriter = std::function<void(const QString& line)>;

    using Timing = ToolRunTiming;

    static constexpr int kNoStatus = -1;

    // `name` is how the reports call the tool; `path` is what is started (a bare name is
    // looked up in PATH).
    ToolRunner(QString name, QString path, LineWriter output, Timing timing = {});

    // The tool's exit status (128 + the signal when a signal ended it), or kNoStatus when it
    // could not start or ran past the deadline. A non-zero status is reported unless
    // `allowFailure`; a failed start and a timeout always are.
    int run(const QStringList& arguments, bool allowFailure) const;

    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }

private:
    void report(const QStringList& arguments, const QString& outcome) const;

    QString m_name;
    QString m_path;
    LineWriter m_output;
    Timing m_timing;
};
