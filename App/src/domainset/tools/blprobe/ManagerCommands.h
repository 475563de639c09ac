// The verbs of zura debug document over "DocManager": open, new, filters and formats, and
// the one way the other commands reach a document.
#pragma once
#include <service-common/BasicServiceObjectPtr.h>

#include <cli/Cli.h>

#include <string>
#include <vector>

namespace blprobe {

// Makes the process's one "TaskExecuter" shared by every requester, as the
// program does, so that the manager's tasks report to blprobe's subscribers;
// with BLPROBE_CONSOLE_LOG in the environment the log goes to stderr.
void ShareTaskExecuter();

// Plays the host's "UIAppIsCleaningUp": the task executer asks its running
// tasks to cancel, runs every queued one to its end and stops its workers.
// Asynchronous requests after it are dropped.
void StopTaskExecuter();

// The global locale from the environment, C.UTF-8 when it names none, so
// that lower-casing folds letters beyond ASCII.
void SetLocaleFromEnvironment();

// The document of a file, opened at once through "DocManager"; raises the
// manager's error.
SODetails::BasicServiceObjectPtr OpenThroughManager(const std::string& file);

// Runs open, new, filters, formats or recent with zura's parse of its
// words; its exit code.
int RunManagerCommand(const std::string& command, const zura::Invocation& invocation);

} // namespace blprobe
