// A plain command starts its program directly, with the results it has through the command
// interpreter: each command of the table runs through the real program twice, once plain and once
// with a quoted flag that the interpreter turns into the same word (FFLAGS=-O2 against -O'2'),
// sequentially and with two jobs, and standard output, standard error, status and signal agree
// byte for byte. The programs print, fail, are not found, not executable, directories, scripts
// without a "#!" line, and end by signals of their own or from the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace {

struct DirectStart : ::testing::Test {
  scratch_dir scratch;
  std::string tools = scratch.path("tools");
  std::string work = scratch.path("work");

  void SetUp() override {
    mkdir(tools.c_str(), 0755);
    mkdir(work.c_str(), 0755);
    mkdir(scratch.path("unexecutable").c_str(), 0755);
    mkdir(scratch.path("tools/a_directory").c_str(), 0755);
    write_script(tools + "/say", "echo \"out $*\"\necho \"err $#\" >&2\n");
    write_script(tools + "/fail", "echo \"failing $1\" >&2\nexit $1\n");
    write_script(tools + "/die", "echo \"dying by $1\"\nkill -$1 $$\nsleep 5\n");
    write_script(tools + "/parent", "cat /proc/$PPID/comm\n");
    write_script(tools + "/wait_for_signal", "echo started > \"$1\"\nexec sleep 30\n");
    write_file(tools + "/no_hash_bang", "echo \"a script without a first line: $*\"\n");
    chmod((tools + "/no_hash_bang").c_str(), 0755);
    write_file(tools + "/not_executable", "echo never\n");
    chmod((tools + "/not_executable").c_str(), 0644);
    // Earlier on PATH: a file of the same name that may not run, and a directory.
    write_file(scratch.path("unexecutable/say"), "echo never\n");
    chmod(scratch.path("unexecutable/say").c_str(), 0644);
    mkdir(scratch.path("unexecutable/fail").c_str(), 0755);
    write_script(work + "/here", "echo \"here $1\"\n");
    write_file(work + "/y.f", "      END\n");
  }

  std::vector<std::string> environment(const std::string& compiler, const std::string& path,
                                       bool plain, const std::string& jobs) const {
    std::vector<std::string> env = {"F77=" + compiler, plain ? "FFLAGS=-O2" : "FFLAGS=-O'2'"};
    if (path != "unset")
      env.push_back("PATH=" + path);
    if (!jobs.empty())
      env.push_back("ZRVBUILD_JOBS=" + jobs);
    for (const std::string& entry : sanitizer_environment())
      env.push_back(entry);
    return env;
  }

  process_result run(const std::string& compiler, const std::string& path, bool plain,
                     const std::string& jobs) const {
    return run_program({ZRVBUILD_EXE, "-c", "y.f"}, environment(compiler, path, plain, jobs),
                       work);
  }
};

}  // namespace

TEST_F(DirectStart, ResultsAsThroughTheInterpreter) {
  const std::string path = tools + ":/usr/bin:/bin";
  const struct {
    std::string compiler;
    std::string path;
  } cases[] = {
      {"say", path},
      {tools + "/say", path},
      {"say a b", scratch.path("unexecutable") + ":" + path},
      {"fail 3", path},
      {"fail 255", scratch.path("unexecutable") + ":" + path},
      {"no_such_compiler", path},
      {"./no_such_compiler", path},
      {tools + "/not_executable", path},
      {"not_executable", path},
      {tools + "/a_directory", path},
      {"a_directory", path},
      {"no_hash_bang x", path},
      {tools + "/no_hash_bang", path},
      {"die SEGV", path},
      {"die INT", path},
      {"die QUIT", path},
      {"die TERM", path},
      {"die PIPE", path},
      {"die KILL", path},
      {"die ABRT", path},
      {"die USR1", path},
      {"here x", ""},
      {"here x", ":/usr/bin"},
      {"say", "unset"},
      {tools + "/say", "unset"},
      {"say", tools + "%x:" + path},
      {"echo", path},
      {"exec say", path},
      {"true", path},
      {"say -DX=1,2 @:+%", path},
  };
  for (const auto& c : cases) {
    for (const char* jobs : {"", "2"}) {
      const process_result through_shell = run(c.compiler, c.path, false, jobs);
      const process_result direct = run(c.compiler, c.path, true, jobs);
      const std::string name = c.compiler + " with PATH " + c.path + ", jobs " + jobs;
      EXPECT_EQ(through_shell.out, direct.out) << name;
      EXPECT_EQ(through_shell.err, direct.err) << name;
      EXPECT_EQ(through_shell.status, direct.status) << name;
      EXPECT_EQ(through_shell.signal, direct.signal) << name;
    }
  }
}

TEST_F(DirectStart, APlainCommandHasNoInterpreterBetween) {
  const std::string path = tools + ":/usr/bin:/bin";
  for (const char* jobs : {"", "2"}) {
    const process_result direct = run("parent", path, true, jobs);
    EXPECT_EQ("zrvbuild\n", direct.out) << jobs << direct.err;
    const process_result through_shell = run("parent", path, false, jobs);
    EXPECT_EQ("sh\n", through_shell.out) << jobs << through_shell.err;
  }
}

// The program gets PWD as the shell would pass it: kept where it names the current directory
// (also through a link), else the current directory. A compiled program shows it as it came:
// a script's own shell would mend it first.
TEST_F(DirectStart, PwdAsTheInterpreterPassesIt) {
  write_file(scratch.path("show_pwd.c"),
             "#include <stdio.h>\n#include <stdlib.h>\n"
             "int main(void) { const char* p = getenv(\"PWD\"); printf(\"%s\\n\", p ? p : \"-\"); "
             "return 0; }\n");
  const process_result built = run_program(
      {"/usr/bin/gcc", "-o", tools + "/show_pwd", scratch.path("show_pwd.c")},
      {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(0, built.status) << built.err;
  ASSERT_EQ(0, symlink(work.c_str(), scratch.path("link_to_work").c_str()));
  const std::string path = tools + ":/usr/bin:/bin";
  for (const std::string& pwd :
       {std::string(), std::string("PWD=/"), std::string("PWD=work"), "PWD=" + work,
        "PWD=" + scratch.path("link_to_work"), "PWD=" + scratch.path("no_such_directory")}) {
    for (const char* jobs : {"", "2"}) {
      std::vector<process_result> results;
      for (bool plain : {false, true}) {
        std::vector<std::string> env = environment("show_pwd", path, plain, jobs);
        if (!pwd.empty()) env.push_back(pwd);
        results.push_back(run_program({ZRVBUILD_EXE, "-c", "y.f"}, env, work));
      }
      EXPECT_EQ(results[0].out, results[1].out) << pwd << " " << jobs << results[1].err;
      EXPECT_EQ(results[0].status, results[1].status) << pwd << " " << jobs;
    }
  }
}

// Ctrl-C reaches the run's whole process group: the run ends by SIGINT either way, and SIGQUIT
// and SIGTERM likewise.
TEST_F(DirectStart, InterruptedFromTheTerminal) {
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM}) {
    for (const char* jobs : {"", "2"}) {
      std::vector<process_result> results;
      for (bool plain : {false, true}) {
        const std::string flag = scratch.path("started");
        std::remove(flag.c_str());
        started_program program =
            start_program({ZRVBUILD_EXE, "-c", "y.f"},
                          environment("wait_for_signal " + flag, tools + ":/usr/bin:/bin", plain,
                                      jobs),
                          work);
        for (int i = 0; i < 3000 && !file_exists(flag); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(-program.pid, signal_number);
        results.push_back(wait_program(program));
      }
      EXPECT_EQ(signal_number, results[1].signal) << jobs;
      EXPECT_EQ(results[0].signal, results[1].signal) << signal_number << " " << jobs;
      EXPECT_EQ(results[0].out, results[1].out) << signal_number << " " << jobs;
      EXPECT_EQ(results[0].err, results[1].err) << signal_number << " " << jobs;
    }
  }
}
