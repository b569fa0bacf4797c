// Plain commands started directly, with the results the shell gives them.
#include "platform/spawn_posix.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/interrupts.h"
#include "text/plain_commands.h"

extern char** environ;

namespace {

// Programs started directly: the count of interruptions when each started (see
// interruptions_arrived).
std::map<pid_t, unsigned long> direct_commands;

// The environment the shell hands the programs it starts: entries with a valid name, the last
// of a name winning, and PWD set to the current directory unless it names it already. Made
// once: the run changes neither.
char** shell_environment() {
  static std::vector<std::string> entries;
  static std::vector<char*> pointers;
  if (!pointers.empty())
    return pointers.data();
  std::map<std::string, std::size_t> position;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string::size_type equals = text.find('=');
    if (equals == std::string::npos || equals == 0 ||
        std::isdigit(static_cast<unsigned char>(text[0])))
      continue;
    bool valid = true;
    for (std::string::size_type i = 0; i < equals && valid; ++i)
      valid = std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_';
    if (!valid)
      continue;
    const std::string name = text.substr(0, equals);
    if (position.count(name) != 0) {
      entries[position[name]] = text;
    } else {
      position[name] = entries.size();
      entries.push_back(text);
    }
  }
  const char* pwd = std::getenv("PWD");
  struct stat here = {};
  struct stat named = {};
  const bool names_here = pwd != nullptr && pwd[0] == '/' && stat(".", &here) == 0 &&
                          stat(pwd, &named) == 0 && here.st_dev == named.st_dev &&
                          here.st_ino == named.st_ino;
  if (!names_here) {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE)
      buffer.resize(buffer.size() * 2);
    const std::string entry = std::string("PWD=") + buffer.data();
    if (position.count("PWD") != 0)
      entries[position["PWD"]] = entry;
    else
      entries.push_back(entry);
  }
  for (std::string& entry : entries)
    pointers.push_back(&entry[0]);
  pointers.push_back(nullptr);
  return pointers.data();
}

// Only where a failed start is told by posix_spawnp itself, as the GNU C library does, and where
// the program search is the shell's: PATH set, without the '%' that the shell reads in it.
bool may_start_directly() {
#ifdef __GLIBC__
  static const bool may = [] {
    const char* path = std::getenv("PATH");
    return path != nullptr && std::strchr(path, '%') == nullptr;
  }();
  return may;
#else
  return false;
#endif
}

}  // namespace

pid_t spawn_command(const std::string& command, const posix_spawn_file_actions_t* actions,
                    const posix_spawnattr_t* attributes) {
  pid_t pid = -1;
  std::vector<std::string> words;
  if (may_start_directly() && split_plain_command(command, words)) {
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const unsigned long arrivals = interruptions_arrived();
    if (posix_spawnp(&pid, argv[0], actions, attributes, argv.data(), shell_environment()) == 0) {
      direct_commands[pid] = arrivals;
      return pid;
    }
  }
  char shell_name[] = "sh";
  char command_option[] = "-c";
  std::string text = command;
  char* argv[] = {shell_name, command_option, &text[0], nullptr};
  return posix_spawn(&pid, "/bin/sh", actions, attributes, argv, environ) == 0 ? pid : -1;
}

int status_as_through_the_shell(pid_t pid, int status, std::string& report) {
  report.clear();
  const auto direct = direct_commands.find(pid);
  if (direct == direct_commands.end())
    return status;
  const unsigned long arrivals_at_start = direct->second;
  direct_commands.erase(direct);
  if (status == -1 || !WIFSIGNALED(status))
    return status;
  // The shell dies of a signal that reached the whole group while it waited, and otherwise
  // reports the signal (but SIGINT and SIGPIPE) and exits with 128 + its number.
  const int signal_number = WTERMSIG(status);
  const bool reaches_the_shell = signal_number == SIGINT || signal_number == SIGQUIT ||
                                 signal_number == SIGTERM || signal_number == SIGHUP;
  if (reaches_the_shell && interruptions_arrived() != arrivals_at_start)
    return status;
  if (signal_number != SIGINT && signal_number != SIGPIPE) {
    report = strsignal(signal_number);
    if (WCOREDUMP(status))
      report += " (core dumped)";
    report += "\n";
  }
  return (128 + signal_number) << 8;
}
