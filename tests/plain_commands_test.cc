// Which composed commands start their program directly, and with which words.
#include "text/plain_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each case pairs a command with the words it should split into; an empty list means
// split_plain_command refuses it and the command goes through the interpreter. "1x=2" and "=x" are
// not assignments because neither begins with a valid name, and "ifx" is not a keyword.
TEST(PlainCommands, TableOfCommands) {
  const std::vector<std::string> none;
  const struct {
    std::string command;
    std::vector<std::string> words;  // none: through the interpreter
  } cases[] = {
      {"gcc -c -O2 a.c -o a.o", {"gcc", "-c", "-O2", "a.c", "-o", "a.o"}},
      {"  gcc\t-c   a.c  ", {"gcc", "-c", "a.c"}},
      {"/usr/bin/true", {"/usr/bin/true"}},
      {"./x.sh", {"./x.sh"}},
      {"gfortran -DX=1 -I/a,b -Wl,-rpath,/lib:/usr/lib @:+%",
       {"gfortran", "-DX=1", "-I/a,b", "-Wl,-rpath,/lib:/usr/lib", "@:+%"}},
      {"cc caf\xc3\xa9.c", {"cc", "caf\xc3\xa9.c"}},
      {"", none},
      {"   \t", none},
      {"A=b cc a.c", none},
      {"_x1=2 cc", none},
      {"1x=2 cc", {"1x=2", "cc"}},
      {"=x cc", {"=x", "cc"}},
      {"cc A=b", {"cc", "A=b"}},
      {"exec cc a.c", none},
      {"cd /tmp", none},
      {"true", none},
      {"if", none},
      {". ./x", none},
      {": x", none},
      {"echo hi", none},
      {"test -f x", none},
      {"ifx a", {"ifx", "a"}},
      {"cc \"my file.c\"", none},
      {"cc 'my file.c'", none},
      {"cc my\\ file.c", none},
      {"cc $HOME", none},
      {"cc `x`", none},
      {"cc a.c > log", none},
      {"cc a.c < in", none},
      {"cc a.c | tee", none},
      {"cc a.c & cc b.c", none},
      {"cc a.c; cc b.c", none},
      {"cc *.c", none},
      {"cc a?.c", none},
      {"cc [ab].c", none},
      {"cc ~/a.c", none},
      {"cc a.c # comment", none},
      {"cc (a)", none},
      {"cc {a,b}.c", none},
      {"cc !a", none},
      {"cc a^b", none},
      {"cc a.c\ncc b.c", none},
      {"cc a.c\r", none},
      {"cc\va.c", none},
  };
  for (const auto& c : cases) {
    // The sentinel shows the call replaces the vector. A refusal must leave it empty, matching
    // none, and a split must leave only the command's words.
    std::vector<std::string> words = {"left over"};
    // A blank or whitespace-only command is refused as well, so the return value alone tells a
    // caller whether to use the interpreter.
    EXPECT_EQ(!c.words.empty(), split_plain_command(c.command, words)) << c.command;
    EXPECT_EQ(c.words, words) << c.command;
  }
}

TEST(PlainCommands, EveryBuiltInGoesThroughTheInterpreter) {
  // Each listed built-in with an argument is refused, so none is ever started as a program
  // directly.
  for (const std::string& word : shell_built_in_words()) {
    std::vector<std::string> words;
    EXPECT_FALSE(split_plain_command(word + " x", words)) << word;
  }
}
