// Which composed commands may start their program directly, and the words they start it with.
#include "text/plain_commands.h"

#include <algorithm>
#include <cctype>

namespace {

// Bytes above 127 pass, so UTF-8 names are plain. Quotes, '$', ';', '|', '&', '*', '<', '>',
// parentheses, backslash and every other punctuation not listed fail, because a shell would read
// them.
bool is_plain_character(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte > 127 || std::isalnum(byte) || c == ' ' || c == '\t' ||
         std::string("-_./,:+=@%").find(c) != std::string::npos;
}

// NAME=... at the start of a command sets a variable for it.
bool is_assignment(const std::string& word) {
  // "=x" is no assignment, because the name before the first '=' is empty.
  const std::string::size_type equals = word.find('=');
  if (equals == std::string::npos || equals == 0)
    return false;
  // A name may not start with a digit, so "1A=b" is taken as a program word.
  if (std::isdigit(static_cast<unsigned char>(word[0])))
    return false;
  // Every character before the first '=' must be a letter, digit or underscore: "CC=gcc" is an
  // assignment, while "a-b=c" is not.
  for (std::string::size_type i = 0; i < equals; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(word[i])) && word[i] != '_')
      return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& shell_built_in_words() {
  // The reserved words and built-ins of the POSIX shells in use as /bin/sh.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> all = {
        "!",        ".",       ":",        "[",       "[[",      "]]",
        "alias",    "bg",       "bind",    "break",    "builtin", "caller",  "case",
        "cd",       "chdir",    "command", "compgen",  "complete", "compopt", "continue",
        "coproc",   "declare",  "dirs",    "disown",   "do",      "done",    "echo",
        "elif",     "else",     "enable",  "esac",     "eval",    "exec",    "exit",
        "export",   "false",    "fc",      "fg",       "fi",      "for",     "function",
        "getopts",  "hash",     "help",    "history",  "if",      "in",      "jobs",
        "kill",     "let",      "local",   "logout",   "mapfile", "newgrp",  "popd",
        "printf",   "pushd",    "pwd",     "read",     "readarray", "readonly", "return",
        "select",   "set",      "shift",   "shopt",    "source",  "suspend", "test",
        "then",     "time",     "times",   "trap",     "true",    "type",    "typeset",
        "ulimit",   "umask",    "unalias", "unset",    "until",   "wait",    "while",
        "{",        "}"};
    // Sorting once, on the first call, keeps the list valid for std::binary_search however entries
    // are added above.
    std::sort(all.begin(), all.end());
    return all;
  }();
  return words;
}

bool split_plain_command(const std::string& command, std::vector<std::string>& words) {
  words.clear();
  // The whole command is checked before any splitting. One character that is not plain refuses it,
  // and words stays empty.
  if (!std::all_of(command.begin(), command.end(), is_plain_character))
    return false;
  // Splitting happens on runs of blanks and tabs, so "a \t b" gives two words, and leading or
  // trailing blanks give no empty words.
  std::string::size_type start = command.find_first_not_of(" \t");
  while (start != std::string::npos) {
    const std::string::size_type end = command.find_first_of(" \t", start);
    // On the last word end is npos, and end - start wraps to a huge count, so substr takes the
    // rest of the string.
    words.push_back(command.substr(start, end - start));
    start = command.find_first_not_of(" \t", end);
  }
  const std::vector<std::string>& built_ins = shell_built_in_words();
  // An empty or all-blank command has no words and is refused like an assignment or a built-in.
  if (words.empty() || is_assignment(words[0]) ||
      std::binary_search(built_ins.begin(), built_ins.end(), words[0])) {
    words.clear();
    return false;
  }
  return true;
}
