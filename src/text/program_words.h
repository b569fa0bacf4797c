// Which words of a command name the programs that run it, and where the command interpreter
// looks for a program word. Pure rules; the platform searches the file system.
#pragma once

#include <string>
#include <vector>

// The leading words of a command's words that name programs: each compiler launcher in front
// (ccache, sccache, distcc, icecc, by the word's last component, ".exe" ignored) and then the
// program it starts. A launcher followed by an option or by nothing is the program itself.
std::vector<std::string> program_words(const std::vector<std::string>& words);

// The words of a link command that choose the linker it runs: its program words, then each
// option that names another linker or where the compiler looks for its programs ("-fuse-ld=",
// "--ld-path=", "-B"). Empty when the command has no program word.
std::vector<std::string> linker_choice_words(const std::vector<std::string>& words);

// The directories of a search path such as PATH, split at separator, in order; an empty one (the
// current directory) stays "".
std::vector<std::string> search_path_entries(const std::string& search_path, char separator);

// The files the interpreter tries for a program word, in its order: a word holding a slash (or,
// with windows_names, a backslash or a drive colon) as it is; else the word in each directory
// of search_path, split at separator, an empty directory being the current one. Each candidate
// is tried as it is and then with each of extensions appended (Windows' PATHEXT; none on POSIX).
std::vector<std::string> program_candidates(const std::string& word,
                                            const std::string& search_path, char separator,
                                            const std::vector<std::string>& extensions,
                                            bool windows_names);
