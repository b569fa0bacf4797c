// Runs a program with a controlled argument vector, environment and working directory.
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "build_constants.h"

namespace {

std::string slurp_and_remove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// mkstemp replaces the XXXXXX in place with a unique suffix and opens the file, so the name is
// copied out only after the call; the caller gets the descriptor for the child and the path for
// reading back later.
int open_capture(std::string& path) {
  char name[] = "/tmp/zrvbuild-capture-XXXXXX";
  int fd = mkstemp(name);
  path = name;
  return fd;
}

// The pointers point into the strings' own buffers, so the strings must outlive the returned
// vector and must not be resized; the trailing null ends the list, as execve expects.
std::vector<char*> c_vector(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec.
void apply_setup(const child_setup& setup) {
  // SIGPIPE is set either way because an ignored disposition would survive exec and reach the
  // program.
  signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  // Zero keeps the inherited limit; otherwise soft and hard limits are set equal, so the program
  // cannot raise it again.
  if (setup.stack_limit != 0) {
    struct rlimit limit = {setup.stack_limit, setup.stack_limit};
    setrlimit(RLIMIT_STACK, &limit);
  }
#ifdef __linux__
  // Out of the bounding set, the capability is gone for the program and everything it starts.
  if (setup.without_dac_override) prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
#endif
  // With the default action, SIGALRM ends the program, which the caller then reports as status 128
  // plus SIGALRM.
  if (setup.time_limit != 0) alarm(setup.time_limit);  // kept across exec
}

// Any one marker counts, so a report is flagged even when the program exits with status 0.
bool has_sanitizer_report(const std::string& err) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                           "ERROR: UndefinedBehaviorSanitizer"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Only variables set in the test's own environment are passed on, each as NAME=value; an empty
// vector means none were set.
std::vector<std::string> sanitizer_environment() {
  std::vector<std::string> entries;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr) entries.push_back(std::string(name) + "=" + value);
  }
  return entries;
}

process_result run_program(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& cwd) {
  // argv[0] doubles as the path to execute; at() throws std::out_of_range on an empty argv, before
  // any fork.
  return run_program_at(argv.at(0), argv, env, cwd, child_setup());
}

process_result run_program(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& cwd,
                           const child_setup& setup) {
  return run_program_at(argv.at(0), argv, env, cwd, setup);
}

// In a child that could not become the program: says why on its standard error, which the test
// shows, so that a start that failed is not taken for the program's own silent status.
[[noreturn]] static void child_failed(const char* what, const std::string& name, int status) {
  const std::string text =
      std::string("test support: ") + what + " " + name + ": " + std::strerror(errno) + "\n";
  const ssize_t written = write(2, text.data(), text.size());
  (void)written;
  // _exit rather than exit, so the forked copy runs none of the parent's atexit handlers and
  // flushes none of its stdio buffers.
  _exit(status);
}

process_result run_program_at(const std::string& path, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const std::string& cwd) {
  return run_program_at(path, argv, env, cwd, child_setup());
}

// Output goes to temporary files rather than pipes, so the parent can wait first and read
// afterwards without a full pipe stalling the child; a non-negative setup.stdout_fd replaces the
// standard output capture, and out then comes back empty.
process_result run_program_at(const std::string& path, const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const std::string& cwd,
                              const child_setup& setup) {
  std::string out_path, err_path;
  int out_fd = open_capture(out_path);
  int err_fd = open_capture(err_path);
  // Copies are taken because c_vector needs non-const strings whose buffers stay valid until
  // execve.
  std::vector<std::string> arg_copy = argv;
  std::vector<std::string> env_copy = env;
  std::vector<char*> c_argv = c_vector(arg_copy);
  std::vector<char*> c_env = c_vector(env_copy);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A program that reads standard input sees end of file at once instead of waiting on the
    // test's terminal.
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(setup.stdout_fd >= 0 ? setup.stdout_fd : out_fd, 1);
    dup2(err_fd, 2);
    // Descriptors are redirected first, so child_failed's message lands in the captured standard
    // error; chdir comes before execve, so a relative path is resolved from cwd.
    if (chdir(cwd.c_str()) != 0) child_failed("cannot enter", cwd, 126);
    apply_setup(setup);
    execve(path.c_str(), c_argv.data(), c_env.data());
    child_failed("cannot start", path, 127);
  }
  close(out_fd);
  close(err_fd);
  int raw = 0;
  waitpid(pid, &raw, 0);
  process_result result;
  result.out = slurp_and_remove(out_path);
  result.err = slurp_and_remove(err_path);
  // A death by signal is mapped the way a shell does it, e.g. SIGKILL (9) gives 137, while signal
  // keeps the raw number.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
  return result;
}

process_result run_zrvbuild(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& cwd) {
  return run_zrvbuild(args, env, cwd, child_setup());
}

process_result run_zrvbuild(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& cwd,
                            const child_setup& setup) {
  std::vector<std::string> argv = {ZRVBUILD_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> full_env;
  bool has_path = false;
  // rfind at position 0 tests for a PATH= prefix; the default search path is added only when no
  // entry has one, so a caller's PATH is the only one present.
  for (const std::string& entry : env) has_path = has_path || entry.rfind("PATH=", 0) == 0;
  if (!has_path) full_env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  // The sanitizers' options of the test run reach the program under test as well.
  for (const std::string& entry : sanitizer_environment()) full_env.push_back(entry);
  full_env.insert(full_env.end(), env.begin(), env.end());
  process_result result = run_program(argv, full_env, cwd, setup);
  // ADD_FAILURE is non-fatal: the result is still returned and the test's own checks still run.
  if (has_sanitizer_report(result.err)) ADD_FAILURE() << "sanitizer report:\n" << result.err;
  return result;
}

// Returns without waiting; wait_program must be called later to reap the child and read its
// output. The child leads its own process group, so the caller can signal it and whatever it
// starts together.
started_program start_program(const std::vector<std::string>& argv,
                              const std::vector<std::string>& env, const std::string& cwd) {
  started_program program;
  int out_fd = open_capture(program.out_path);
  int err_fd = open_capture(program.err_path);
  std::vector<std::string> arg_copy = argv;
  std::vector<std::string> env_copy = env;
  std::vector<char*> c_argv = c_vector(arg_copy);
  std::vector<char*> c_env = c_vector(env_copy);
  std::fflush(nullptr);
  program.pid = fork();
  if (program.pid == 0) {
    setpgid(0, 0);
    // SIGQUIT and the like end it without leaving a core file in the test's directories.
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (chdir(cwd.c_str()) != 0)
      child_failed("cannot enter", cwd, 126);
    // A default child_setup restores SIGPIPE's default action and sets no limits.
    apply_setup(child_setup());
    execve(c_argv[0], c_argv.data(), c_env.data());
    child_failed("cannot start", c_argv[0], 127);
  }
  // Set from both sides, so the group exists before the caller signals it.
  setpgid(program.pid, program.pid);
  close(out_fd);
  close(err_fd);
  return program;
}

process_result wait_program(started_program& program) {
  int raw = 0;
  waitpid(program.pid, &raw, 0);
  process_result result;
  result.out = slurp_and_remove(program.out_path);
  result.err = slurp_and_remove(program.err_path);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (WIFSIGNALED(raw))
    result.signal = WTERMSIG(raw);
  // A pid of -1 marks the program as reaped, so it is not waited on again.
  program.pid = -1;
  return result;
}

std::string built_prefix() { return build_constants::prefix; }
std::string built_version() { return build_constants::version; }
