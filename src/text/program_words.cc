// The program words of a command and the interpreter's candidates for each.
#include "text/program_words.h"

#include "text/text_rules.h"

namespace {

// These names are matched against a word's last path component with ".exe" removed, so
// "/usr/bin/ccache" and "C:\t\sccache.exe" both match.
const char* const launchers[] = {"ccache", "sccache", "distcc", "icecc"};

bool is_launcher(const std::string& word) {
  std::string name = word.substr(word.find_last_of("/\\") == std::string::npos
                                     ? 0
                                     : word.find_last_of("/\\") + 1);
  // Only the all-lower and all-upper suffixes are removed: "ccache.Exe" stays as it is and does
  // not match.
  if (ends_with(name, ".exe") || ends_with(name, ".EXE")) name.resize(name.size() - 4);
  for (const char* launcher : launchers) {
    if (name == launcher) return true;
  }
  return false;
}

}  // namespace

// Each word is taken, and the loop goes on only while the word just taken is a launcher. "ccache
// gcc -c" gives {ccache, gcc}, "ccache -s" gives {ccache}, and "gcc -c" gives {gcc}.
std::vector<std::string> program_words(const std::vector<std::string>& words) {
  std::vector<std::string> programs;
  for (const std::string& word : words) {
    // After a launcher an option belongs to the launcher: there is no further program.
    if (!programs.empty() && starts_with(word, "-")) break;
    programs.push_back(word);
    if (!is_launcher(word)) break;
  }
  return programs;
}

std::vector<std::string> linker_choice_words(const std::vector<std::string>& words) {
  std::vector<std::string> choice = program_words(words);
  if (choice.empty()) return choice;
  // Scanning starts right after the program words, and the choosing options are kept in command
  // order.
  for (std::size_t i = choice.size(); i < words.size(); ++i) {
    if (starts_with(words[i], "-fuse-ld=") || starts_with(words[i], "--ld-path=") ||
        starts_with(words[i], "-B"))
      choice.push_back(words[i]);
    // "-B DIR" as two words.
    if (words[i] == "-B" && i + 1 < words.size()) choice.push_back(words[++i]);
  }
  return choice;
}

std::vector<std::string> search_path_entries(const std::string& search_path, char separator) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // Each separator closes an entry, so a leading, trailing or doubled separator yields "": "a::b"
  // gives {"a","","b"}, and an empty path gives {""}.
  for (;;) {
    const std::size_t end = search_path.find(separator, start);
    entries.push_back(
        search_path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return entries;
    start = end + 1;
  }
}

std::vector<std::string> program_candidates(const std::string& word,
                                            const std::string& search_path, char separator,
                                            const std::vector<std::string>& extensions,
                                            bool windows_names) {
  std::vector<std::string> candidates;
  // An empty word has no candidates, so nothing is searched.
  if (word.empty()) return candidates;
  std::vector<std::string> names;
  const char* const placed = windows_names ? "/\\:" : "/";
  // With windows_names, "C:gcc" and "bin\gcc" are also used as given and are not looked up in
  // search_path.
  if (word.find_first_of(placed) != std::string::npos) {
    names.push_back(word);
  } else {
    for (const std::string& directory : search_path_entries(search_path, separator))
      names.push_back(directory.empty() ? word : directory + "/" + word);
  }
  for (const std::string& name : names) {
    candidates.push_back(name);
    // The extensions keep their order after each name. Directory "d" with extensions {".EXE",
    // ".BAT"} gives d/gcc, d/gcc.EXE, d/gcc.BAT.
    for (const std::string& extension : extensions) candidates.push_back(name + extension);
  }
  return candidates;
}
