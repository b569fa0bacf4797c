// Commands started directly or through /bin/sh -c (see spawn_command), with the results system()
// gives; the ones started without waiting have their output read from pipes with poll() while
// they run.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/interrupts.h"
#include "platform/processes.h"
#include "platform/spawn_posix.h"

extern char** environ;

namespace {

// A command that has closed both its pipes but has not yet ended gives no event that poll() sees:
// its end does give SIGCHLD, whose handler writes to this pipe, which a wait watches. Where the
// signal never comes (blocked since the run started), a wait looks again this often.
const int exit_poll_milliseconds = 5;
int child_ended_pipe[2] = {-1, -1};

struct running_command {
  pid_t pid = -1;
  int pipes[2] = {-1, -1};  // read ends: standard output, standard error; -1 once at its end
  std::string text[2];
};

std::vector<running_command> running;

void close_pipe(int& fd) {
  if (fd >= 0)
    close(fd);
  fd = -1;
}

extern "C" void on_child_ended(int) {
  const int saved = errno;
  const char byte = 0;
  if (child_ended_pipe[1] >= 0 && write(child_ended_pipe[1], &byte, 1) < 0) {
    // Full: a wake is pending already.
  }
  errno = saved;
}

// Once a run, before the first command starts without waiting. Without a pipe (no descriptor
// left) waits look again every exit_poll_milliseconds.
void watch_child_ends() {
  static bool tried = false;
  if (tried)
    return;
  tried = true;
  if (pipe2(child_ended_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    child_ended_pipe[0] = child_ended_pipe[1] = -1;
    return;
  }
  struct sigaction action = {};
  action.sa_handler = on_child_ended;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
}

// Empties the pipe once a wait has woken by it; the next look at the commands follows, and an
// end after that look writes to it anew.
void drain_child_ended_pipe() {
  char buffer[256];
  while (child_ended_pipe[0] >= 0 && read(child_ended_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

// A pipe whose read end stays here and whose write end becomes the command's stream; both are
// close-on-exec, so no other command holds the write end open past this one's end.
bool open_pipe(int ends[2]) {
  return pipe2(ends, O_CLOEXEC) == 0;
}

// Reads what the pipe holds now; closes it at its end (or on an error, which ends it as well).
void read_pipe(running_command& command, int which) {
  char buffer[1 << 16];
  const ssize_t count = read(command.pipes[which], buffer, sizeof buffer);
  if (count > 0) {
    command.text[which].append(buffer, static_cast<std::size_t>(count));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    close_pipe(command.pipes[which]);
  }
}

void write_to_standard_error(const std::string& text) {
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return;
    written += static_cast<std::size_t>(count);
  }
}

// The first command that has closed its pipes and ended, or running.size().
std::size_t find_ended(int& raw_status, bool& any_closed) {
  any_closed = false;
  for (std::size_t index = 0; index < running.size(); ++index) {
    running_command& command = running[index];
    if (command.pipes[0] >= 0 || command.pipes[1] >= 0)
      continue;
    int status = 0;
    const pid_t pid = waitpid(command.pid, &status, WNOHANG);
    if (pid == command.pid || (pid < 0 && errno == ECHILD)) {
      raw_status = pid == command.pid ? status : -1;
      return index;
    }
    any_closed = true;
  }
  return running.size();
}

// Starts the command with these file actions: SIGINT and SIGQUIT, held here while commands run,
// are given back to the command as the run started with them, as system() gives them back.
pid_t start_with_signals_as_at_start(const std::string& command,
                                     const posix_spawn_file_actions_t* actions) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGINT, SIGQUIT}) {
    if (!ignored_at_start(signal_number))
      sigaddset(&defaults, signal_number);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const pid_t pid = spawn_command(command, actions, &attributes);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

}  // namespace

long long start_command(const std::string& command) {
  watch_child_ends();
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  if (!open_pipe(output) || !open_pipe(errors)) {
    for (int fd : {output[0], output[1], errors[0], errors[1]}) {
      if (fd >= 0)
        close(fd);
    }
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  const pid_t pid = start_with_signals_as_at_start(command, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(errors[1]);
  if (pid < 0) {
    close(output[0]);
    close(errors[0]);
    return -1;
  }
  running_command started;
  started.pid = pid;
  started.pipes[0] = output[0];
  started.pipes[1] = errors[0];
  running.push_back(std::move(started));
  return pid;
}

int wait_for_command(bool block, ended_command& ended) {
  if (running.empty())
    return -1;
  std::vector<pollfd> watched;
  std::vector<std::pair<std::size_t, int>> owners;
  for (;;) {
    int raw_status = 0;
    bool any_closed = false;
    const std::size_t index = find_ended(raw_status, any_closed);
    if (index < running.size()) {
      // What the shell would have written at the command's end follows all the command wrote.
      std::string report;
      ended.id = running[index].pid;
      ended.raw_status = status_as_through_the_shell(running[index].pid, raw_status, report);
      ended.output = std::move(running[index].text[0]);
      ended.errors = std::move(running[index].text[1]);
      ended.errors += report;
      running[index] = std::move(running.back());
      running.pop_back();
      return 1;
    }
    watched.clear();
    owners.clear();
    for (std::size_t command = 0; command < running.size(); ++command) {
      for (int which = 0; which < 2; ++which) {
        if (running[command].pipes[which] < 0)
          continue;
        watched.push_back({running[command].pipes[which], POLLIN, 0});
        owners.push_back({command, which});
      }
    }
    const std::size_t commands_watched = watched.size();
    if (any_closed && child_ended_pipe[0] >= 0)
      watched.push_back({child_ended_pipe[0], POLLIN, 0});
    const int timeout = !block ? 0 : any_closed ? exit_poll_milliseconds : -1;
    const int ready = poll(watched.data(), watched.size(), timeout);
    if (ready < 0 && errno != EINTR)
      return -1;
    for (std::size_t fd = 0; ready > 0 && fd < commands_watched; ++fd) {
      if (watched[fd].revents != 0)
        read_pipe(running[owners[fd].first], owners[fd].second);
    }
    if (ready > 0 && watched.size() > commands_watched && watched.back().revents != 0)
      drain_child_ended_pipe();
    if (ready == 0 && !block)
      return 0;
    // A signal that interrupts a blocking wait is seen by the caller once a command ends: the
    // commands had it from the terminal too.
  }
}

int run_command(const std::string& command) {
  hold_interactive_signals(true);
  const pid_t pid = start_with_signals_as_at_start(command, nullptr);
  // As system() when its child cannot be started.
  int raw_status = 127 << 8;
  if (pid > 0) {
    int status = 0;
    pid_t ended = -1;
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    std::string report;
    raw_status = status_as_through_the_shell(pid, ended == pid ? status : -1, report);
    write_to_standard_error(report);
  }
  hold_interactive_signals(false);
  return raw_status;
}

int most_running_commands() {
  // Two descriptors for every running command, and a few for the run itself.
  rlimit limit = {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return 1 << 16;
  const long long usable = (static_cast<long long>(limit.rlim_cur) - 32) / 2;
  return static_cast<int>(std::max<long long>(1, std::min<long long>(usable, 1 << 16)));
}
