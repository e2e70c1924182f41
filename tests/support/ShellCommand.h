#pragma once

// Runs a command line through the shell, as a user types it, for the tests of the command-line tools.

#include <juce_core/juce_core.h>

namespace testing_support
{
struct ShellRun
{
    int exitCode = -1;
    juce::String output;
};

// The command's standard output and exit code; an exit code of -1 if it could not start.
inline ShellRun runShell(const juce::String& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    ShellRun run;
    if (!process.start(juce::StringArray{"/bin/sh", "-c", command}))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(timeoutMilliseconds);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace testing_support
