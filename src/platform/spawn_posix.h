// Starting a command on POSIX: a plain command's program directly, at the cost of one process,
// any other through /bin/sh -c as system() starts it; and the end of a program started directly
// told as the shell would have told it, so that either way gives the same results.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

// Starts the command with these file actions and attributes: directly when it is plain (see
// split_plain_command), the C library tells a failed start itself and PATH is searched as the
// shell searches it; else, and whenever the direct start fails (the shell then says why in its
// words, or runs a file without a "#!" line as a script), through "/bin/sh -c". Returns the
// process id, or -1 when not even the shell could be started.
pid_t spawn_command(const std::string& command, const posix_spawn_file_actions_t* actions,
                    const posix_spawnattr_t* attributes);

// What system() would have returned for the process that ended with this wait status, and what
// the shell would have written to the command's standard error meanwhile (empty but for a
// program started directly that a signal ended). Forgets the process.
int status_as_through_the_shell(pid_t pid, int status, std::string& report);
