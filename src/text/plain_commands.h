// Commands that need no command interpreter: a program's name and its arguments, separated by
// blanks and holding nothing the interpreter would read otherwise, started directly at the cost
// of one process instead of two, with the same results.
#pragma once

#include <string>
#include <vector>

// The words of a plain command: true, with the words, when the command holds only letters,
// digits, blanks and tabs and the characters - _ . / , : + = @ % (or any byte above 127), has a
// word at all, and its first word is neither an assignment (NAME=...) nor a word that the POSIX
// shells take as a reserved word or run as a built-in ("exec", "cd", "true", "if", ...), whose
// messages would differ from a program's. False, with no words, otherwise.
bool split_plain_command(const std::string& command, std::vector<std::string>& words);

// The words a POSIX shell reserves or runs as built-ins, sorted.
const std::vector<std::string>& shell_built_in_words();
