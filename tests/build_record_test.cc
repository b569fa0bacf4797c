// The incremental build's rules on plain data: the record's text, the digest, the compilers'
// dependency output and the up-to-date decision.
#include "text/build_record.h"

#include <gtest/gtest.h>

namespace {

// Times are in nanoseconds, so 50 * second + 7 means 50 s and 7 ns.
const long long second = 1000000000LL;

// Only the digest and files are set. The environment and programs stay empty, and linker_lists
// keeps its default.
record_entry entry_of(const std::string& digest, const std::vector<recorded_file>& files) {
  record_entry entry;
  entry.digest = digest;
  entry.files = files;
  return entry;
}

// Every fact follows from size and time, so two calls with equal arguments give equal facts. Size
// 120 gives inode 841, and time 40 s + 3 gives change_time 40 s + 4. The device is the same for
// every file.
recorded_file file_of(const std::string& name, long long size, long long time, bool made) {
  recorded_file file;
  file.name = name;
  file.facts.exists = true;
  file.facts.size = size;
  file.facts.time = time;
  file.facts.change_time = time + 1;
  file.facts.device = 2049;
  file.facts.inode = size * 7 + 1;
  file.made = made;
  return file;
}

// The record holds names with blanks, '$' and '#', a zero size, a negative time, and a file found
// nowhere. It also has an environment value with a tab, an empty value, two programs and
// linker_lists, so the round trip passes through each kind of line.
build_record sample_record() {
  build_record record;
  record["my obj.o"] = entry_of(command_digest("cc -c \"my src.c\" -o \"my obj.o\""),
                                {file_of("my obj.o", 900, 50 * second + 7, true),
                                 file_of("my src.c", 120, 40 * second + 3, false),
                                 file_of("/usr/include/x $#.h", 0, -5, false)});
  // Only a name is set and its facts stay default. The tests treat such a file as one looked for
  // and not found.
  recorded_file never_there;
  never_there.name = "incA/x $#.h";
  record["my obj.o"].files.push_back(never_there);
  record["mod.zrv"] = entry_of(command_digest("ld -o mod.zrv a.o"),
                               {file_of("mod.zrv", 1, 60 * second, true)});
  record["mod.zrv"].environment = {{"CPATH", "a dir:b\tdir"}, {"LIBRARY_PATH", ""}};
  record["mod.zrv"].programs = {file_of("/usr/bin/ccache", 70, 30 * second, false),
                                file_of("/opt/my tools/ld", 80, 20 * second, false)};
  record["mod.zrv"].linker_lists = true;
  return record;
}

}  // namespace

TEST(BuildRecord, TextReadsBackAsWritten) {
  const build_record record = sample_record();
  build_record read;
  // Entries are compared field by field after the text is parsed back, including each program's
  // and file's facts.
  ASSERT_TRUE(parse_build_record(build_record_text(record), read));
  ASSERT_EQ(record.size(), read.size());
  for (const auto& [output, entry] : record) {
    const record_entry& back = read.at(output);
    EXPECT_EQ(entry.digest, back.digest);
    EXPECT_EQ(entry.environment, back.environment);
    EXPECT_EQ(entry.linker_lists, back.linker_lists) << output;
    ASSERT_EQ(entry.programs.size(), back.programs.size());
    for (std::size_t i = 0; i < entry.programs.size(); ++i) {
      EXPECT_EQ(entry.programs[i].name, back.programs[i].name);
      EXPECT_TRUE(same_file_facts(entry.programs[i].facts, back.programs[i].facts)) << output;
    }
    ASSERT_EQ(entry.files.size(), back.files.size());
    for (std::size_t i = 0; i < entry.files.size(); ++i) {
      EXPECT_EQ(entry.files[i].name, back.files[i].name);
      EXPECT_EQ(entry.files[i].made, back.files[i].made);
      EXPECT_EQ(entry.files[i].facts.size, back.files[i].facts.size);
      EXPECT_TRUE(same_file_facts(entry.files[i].facts, back.files[i].facts)) << output;
    }
  }
  // read still holds the sample entries here. An empty result shows that parsing replaces what was
  // there.
  build_record empty;
  ASSERT_TRUE(parse_build_record(build_record_text(empty), read));
  EXPECT_TRUE(read.empty());
}

// Anything but a whole record of this version reads as no record at all.
TEST(BuildRecord, DamagedForeignOrCutRecordsAreRefused) {
  // The damaged texts are edits at words the writer puts in this text. "end 2" counts its two
  // entries, so "end 3" disagrees with it.
  const std::string whole = build_record_text(sample_record());
  std::vector<std::string> damaged = {
      "",
      "zrvbuild build record 1\nend 0\n",
      // Version 2 recorded no programs: its entries cannot tell another compiler.
      "zrvbuild build record 2\nend 0\n",
      // Version 3 recorded no files looked for in vain: its entries cannot tell a header put
      // in a directory searched earlier.
      "zrvbuild build record 3\nend 0\n",
      // Version 4 did not say which links' linkers listed what they read.
      "zrvbuild build record 4\nend 0\n",
      "zrvbuild build record 6\nend 0\n",
      // A file looked for in vain before any entry, or without a name.
      "zrvbuild build record 5\nabsent a.h\nend 0\n",
      // "linker lists" twice, after a file, or with another word.
      std::string(whole).insert(whole.find("linker lists\n"), "linker lists\n"),
      std::string(whole).insert(whole.find('\n', whole.find("made 1 ")) + 1, "linker lists\n"),
      std::string(whole).replace(whole.find("linker lists"), 12, "linker list"),
      // A program after "linker lists".
      std::string(whole).insert(whole.find("linker lists\n") + 13, "program 1 2 3 4 5\tcc\n"),
      std::string(whole).replace(whole.find("absent incA/x $#.h"), 18, "absent "),
      // A program after the entry's files, or with a field missing.
      std::string(whole).insert(whole.find('\n', whole.find("made 1 ")) + 1, "program 1 2 3 4 5\tcc\n"),
      std::string(whole).replace(whole.find("program 70"), 11, "program 70\t"),
      // A field too many, or too few.
      std::string(whole).replace(whole.find("made 900"), 9, "made 900 1 "),
      std::string(whole).replace(whole.find("made 900"), 9, "made "),
      "# a Makefile\nall: x\n",
      whole + "extra\n",
      whole + whole,
      std::string(whole).replace(whole.find("end 2"), 5, "end 3"),
      std::string(whole).replace(whole.find("made 900"), 8, "made x00"),
      std::string(whole).replace(whole.find("made 900"), 8, "made -90"),
      std::string(whole).replace(whole.find("entry "), 6, "entries "),
      std::string(whole).replace(whole.find('\t'), 1, " "),
  };
  // Every cut ends the text early: a last line without its line end, or no end line.
  for (std::size_t length = 0; length < whole.size(); length += 7) damaged.push_back(whole.substr(0, length));
  // This drops only the final newline, which the steps of 7 above may not reach.
  damaged.push_back(whole.substr(0, whole.size() - 1));
  for (const std::string& text : damaged) {
    // read starts full, so the emptiness check shows that a refused text also leaves no entries.
    build_record read = sample_record();
    EXPECT_FALSE(parse_build_record(text, read)) << text;
    EXPECT_TRUE(read.empty());
  }
}

TEST(BuildRecord, NamesThatCannotBeWrittenLeaveTheirEntryOut) {
  build_record record;
  record["ok.o"] = entry_of("1:0", {file_of("ok.o", 1, 1, true)});
  // A newline in the output's name, or a tab in any of an entry's file names, drops that whole
  // entry. The other entries are still written, and the text still parses.
  record["line\nbreak.o"] = entry_of("1:0", {file_of("line\nbreak.o", 1, 1, true)});
  record["tab.o"] = entry_of("1:0", {file_of("tab.o", 1, 1, true), file_of("a\tb.h", 1, 1, false)});
  build_record read;
  ASSERT_TRUE(parse_build_record(build_record_text(record), read));
  ASSERT_EQ(1u, read.size());
  EXPECT_EQ(1u, read.count("ok.o"));
}

TEST(BuildRecord, DigestTellsCommandsApart) {
  EXPECT_EQ(command_digest("gcc -c a.c -o a.o"), command_digest("gcc -c a.c -o a.o"));
  // These commands differ only by a trailing blank, a doubled blank, an option, a launcher, or by
  // being empty. Every ordered pair of distinct strings must get different digests.
  const char* const commands[] = {"gcc -c a.c -o a.o", "gcc -c a.c -o a.o ", "gcc -c a.c  -o a.o",
                                  "gcc -O2 -c a.c -o a.o", "", "ccache gcc -c a.c -o a.o"};
  for (const char* a : commands) {
    for (const char* b : commands) {
      if (std::string(a) != b) {
        EXPECT_NE(command_digest(a), command_digest(b)) << a << "|" << b;
      }
    }
  }
}

// The cases cover escaped blanks, "\#", "$$" for "$", continued lines, and repeated targets kept
// as written. They also cover CRLF ends with a drive colon that is not the rule's colon, a phony
// rule after a blank line, and a rule with no prerequisites.
TEST(BuildRecord, DependencyOutputAsCompilersWriteIt) {
  const struct {
    const char* text;
    std::vector<std::string> targets;
    std::vector<std::string> prerequisites;
  } cases[] = {
      {"a.o: a.c b.h\n", {"a.o"}, {"a.c", "b.h"}},
      {"my\\ obj.o: my\\ src.c \\\n /usr/include/x.h \\\n  dir/has\\#hash$$dollar.h\n",
       {"my obj.o"},
       {"my src.c", "/usr/include/x.h", "dir/has#hash$dollar.h"}},
      {"bar.mod bar.o bar.o: bar.f90 \\\n inc.fi\n", {"bar.mod", "bar.o", "bar.o"},
       {"bar.f90", "inc.fi"}},
      {"C:\\src\\a.o: C:\\src\\a.c \\\r\n C:\\inc\\b.h\r\n", {"C:\\src\\a.o"},
       {"C:\\src\\a.c", "C:\\inc\\b.h"}},
      // Phony targets after the compile's rule are not its files.
      {"a.o: a.c b.h\n\nb.h:\n", {"a.o"}, {"a.c", "b.h"}},
      {"a.o:\n", {"a.o"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> targets;
    std::vector<std::string> prerequisites;
    EXPECT_TRUE(parse_dependency_output(c.text, targets, prerequisites)) << c.text;
    EXPECT_EQ(c.targets, targets) << c.text;
    EXPECT_EQ(c.prerequisites, prerequisites) << c.text;
  }
  // Refused here: empty text, a line with no colon, a rule with no target, and text without a line
  // end.
  for (const char* text : {"", "a.o a.c\n", ": a.c\n", "garbage"}) {
    std::vector<std::string> targets;
    std::vector<std::string> prerequisites;
    EXPECT_FALSE(parse_dependency_output(text, targets, prerequisites)) << text;
  }
}

// As the GNU linker writes its list: one name a line, blanks not escaped.
TEST(BuildRecord, LinkerInputsAsTheLinkerListsThem) {
  // Unlike compiler output, "my dir/a b.o" is one input. The phony rules after the blank line add
  // nothing.
  const struct {
    const char* text;
    std::vector<std::string> inputs;
  } cases[] = {
      {"m.zrv: \\\n  /usr/lib/crti.o \\\n  my dir/a b.o \\\n  /usr/lib/libm.so\n\n"
       "/usr/lib/crti.o:\n\nmy dir/a b.o:\n\n/usr/lib/libm.so:\n",
       {"/usr/lib/crti.o", "my dir/a b.o", "/usr/lib/libm.so"}},
      {"p.o: \\\n  e\n", {"e"}},
      {"C:\\m.zrv: \\\r\n  C:\\lib\\crt2.o \\\r\n  a.o\r\n\r\n", {"C:\\lib\\crt2.o", "a.o"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> inputs;
    EXPECT_TRUE(parse_linker_inputs(c.text, inputs)) << c.text;
    EXPECT_EQ(c.inputs, inputs) << c.text;
  }
  // Not such a list: a compiler's rule, cut short, empty, no inputs.
  for (const char* text : {"a.o: a.c \\\n b.h\n", "m.zrv: \\\n  a.o \\\n  b.o", "",
                           "m.zrv: \\\n", "m.zrv:\n", "m.zrv: \\\n\n"}) {
    std::vector<std::string> inputs;
    EXPECT_FALSE(parse_linker_inputs(text, inputs)) << text;
  }
}

// A relink asks the linker for its list without a trial only as the recorded link ran.
TEST(BuildRecord, ALinkersListIsAskedForAgainOnlyAsRecorded) {
  // The first call passes with the entry's own digest, environment and programs. Each later call
  // changes exactly one of these, or linker_lists, and must refuse.
  const build_record record = sample_record();
  const record_entry& link = record.at("mod.zrv");
  const std::string digest = command_digest("ld -o mod.zrv a.o");
  EXPECT_TRUE(linker_lists_as_recorded(&link, digest, link.environment, link.programs));
  EXPECT_FALSE(linker_lists_as_recorded(nullptr, digest, link.environment, link.programs));
  EXPECT_FALSE(linker_lists_as_recorded(&link, command_digest("ld -fuse-ld=gold -o mod.zrv a.o"),
                                        link.environment, link.programs));
  tool_environment other_prefix = link.environment;
  // A variable the record does not hold counts as a difference.
  other_prefix.emplace_back("GCC_EXEC_PREFIX", "/opt/gcc/");
  EXPECT_FALSE(linker_lists_as_recorded(&link, digest, other_prefix, link.programs));
  std::vector<recorded_file> replaced = link.programs;
  // One byte more in the last program's size is enough to refuse.
  replaced.back().facts.size += 1;
  EXPECT_FALSE(linker_lists_as_recorded(&link, digest, link.environment, replaced));
  record_entry unlisted = link;
  unlisted.linker_lists = false;
  EXPECT_FALSE(linker_lists_as_recorded(&unlisted, digest, link.environment, link.programs));
}

TEST(BuildRecord, TimesAtOrAfterTheStartAreNotTrusted) {
  // start is 100 s + 500 ns. A time equal to start cut to whole seconds (100 s) may itself be cut
  // down from a time after the start, so it is not trusted. 99 s is a whole second, but a full
  // second earlier, so it is. 100 s + 499 ns is trusted, because it carries nanoseconds.
  const long long start = 100 * second + 500;
  const struct {
    long long time;
    bool trusted;
  } cases[] = {
      {start - 1, true},         {start, false},          {start + 1, false},
      {start + 3600 * second, false},
      // A whole second may come from a file system that cuts times to seconds.
      {100 * second, false},     {99 * second, true},     {99 * second + 1, true},
  };
  for (const auto& c : cases) {
    file_facts facts;
    facts.exists = true;
    facts.time = c.time;
    EXPECT_EQ(c.trusted, facts_trusted(facts, start)) << c.time;
  }
  // Default facts, those of a missing file, are never trusted.
  EXPECT_FALSE(facts_trusted(file_facts(), start));
}

TEST(BuildRecord, WhyAnOutputIsNotUpToDate) {
  const long long start = 1000 * second + 1;
  const record_entry entry = entry_of("D", {file_of("a.o", 10, 900 * second + 5, true),
                                            file_of("a.c", 20, 800 * second + 5, false),
                                            file_of("b.h", 30, 700 * second + 5, false)});
  // These facts are derived as in file_of, so facts(10, 900 * second + 5) equals the recorded
  // facts of a.o.
  auto facts = [](long long size, long long time) {
    file_facts f;
    f.exists = true;
    f.size = size;
    f.time = time;
    f.change_time = time + 1;
    f.device = 2049;
    f.inode = size * 7 + 1;
    return f;
  };
  // Size and modification time as recorded, another fact not.
  auto with = [&facts](long long size, long long time, long long file_facts::*field,
                       long long value) {
    // The pointer to member lets one case change a single fact while size and time stay as
    // recorded.
    file_facts f = facts(size, time);
    f.*field = value;
    return f;
  };
  const std::vector<file_facts> same = {facts(10, 900 * second + 5), facts(20, 800 * second + 5),
                                        facts(30, 700 * second + 5)};
  // The programs behind the command's words: another path, changed facts, one more or fewer.
  record_entry with_programs = entry;
  // Programs are compared position by position. The first difference names the program seen now at
  // that place if there is one, and otherwise the recorded one. So {ccache} names the recorded
  // /usr/bin/gcc, and {ccache, gcc, elsewhere} names the extra /opt/bin/gcc.
  const recorded_file gcc = file_of("/usr/bin/gcc", 500, 100 * second + 1, false);
  const recorded_file ccache = file_of("/usr/bin/ccache", 400, 100 * second + 1, false);
  with_programs.programs = {ccache, gcc};
  recorded_file elsewhere = gcc;
  elsewhere.name = "/opt/bin/gcc";
  recorded_file rewritten = gcc;
  rewritten.facts.change_time += 1;
  recorded_file replaced = ccache;
  replaced.facts.inode += 1;
  const struct {
    std::vector<recorded_file> now;
    const char* reason;
  } programs[] = {
      {{ccache, gcc}, ""},
      {{ccache, elsewhere}, "the compiler /opt/bin/gcc changed"},
      {{ccache, rewritten}, "the compiler /usr/bin/gcc changed"},
      {{replaced, gcc}, "the compiler /usr/bin/ccache changed"},
      {{ccache}, "the compiler /usr/bin/gcc changed"},
      {{ccache, gcc, elsewhere}, "the compiler /opt/bin/gcc changed"},
      {{}, "the compiler /usr/bin/ccache changed"},
  };
  for (const auto& c : programs)
    EXPECT_EQ(c.reason, stale_reason(&with_programs, "D", {}, same, start, c.now)) << c.reason;
  // With programs that would also differ, the digest is checked first, so the command is named.
  EXPECT_EQ("the command changed", stale_reason(&with_programs, "E", {}, same, start, {}));
  // An entry with no recorded programs matches when stale_reason is called without the programs
  // argument.
  EXPECT_EQ("", stale_reason(&entry, "D", {}, same, start));
  EXPECT_EQ("not recorded", stale_reason(nullptr, "D", {}, same, start));
  EXPECT_EQ("the command changed", stale_reason(&entry, "E", {}, same, start));
  // Fewer current facts than recorded files reads as no record.
  EXPECT_EQ("not recorded", stale_reason(&entry, "D", {}, {same[0]}, start));
  // The tool environment: a variable set, unset or changed is named.
  record_entry in_environment = entry;
  // The first variable that differs is named, whether changed or gone. An added variable is named
  // too, even with an empty value.
  in_environment.environment = {{"CPATH", "inc1"}, {"SOURCE_DATE_EPOCH", "1"}};
  const struct {
    tool_environment now;
    const char* reason;
  } environments[] = {
      {{{"CPATH", "inc1"}, {"SOURCE_DATE_EPOCH", "1"}}, ""},
      {{{"CPATH", "inc2"}, {"SOURCE_DATE_EPOCH", "1"}}, "CPATH changed"},
      {{{"SOURCE_DATE_EPOCH", "1"}}, "CPATH changed"},
      {{{"CPATH", "inc1"}, {"LIBRARY_PATH", ""}, {"SOURCE_DATE_EPOCH", "1"}},
       "LIBRARY_PATH changed"},
      {{{"CPATH", "inc1"}}, "SOURCE_DATE_EPOCH changed"},
  };
  for (const auto& c : environments)
    EXPECT_EQ(c.reason, stale_reason(&in_environment, "D", c.now, same, start));

  // Default facts read as missing, and this includes the output a.o itself. A change to
  // change_time, inode or device alone, with size and time as recorded, still counts as changed.
  const struct {
    std::size_t index;
    file_facts now;
    const char* reason;
  } cases[] = {
      {0, file_facts(), "a.o is missing"},
      {0, facts(11, 900 * second + 5), "a.o changed"},
      {1, facts(20, 800 * second + 6), "a.c changed"},
      {2, facts(31, 700 * second + 5), "b.h changed"},
      {2, file_facts(), "b.h is missing"},
      // A time set back after an edit, a link pointed elsewhere, a file replaced.
      {1, with(20, 800 * second + 5, &file_facts::change_time, 950 * second), "a.c changed"},
      {2, with(30, 700 * second + 5, &file_facts::inode, 5), "b.h changed"},
      {2, with(30, 700 * second + 5, &file_facts::device, 2050), "b.h changed"},
      {0, with(10, 900 * second + 5, &file_facts::inode, 8), "a.o changed"},
  };
  for (const auto& c : cases) {
    std::vector<file_facts> now = same;
    now[c.index] = c.now;
    EXPECT_EQ(c.reason, stale_reason(&entry, "D", {}, now, start));
  }
  // A recorded input whose time is now at or after the start (a clock set ahead) is no
  // evidence; the command's own output may be as new as it likes.
  const record_entry ahead = entry_of("D", {file_of("a.o", 10, start + 5, true),
                                            file_of("b.h", 30, start + second, false)});
  EXPECT_EQ("b.h has a time not before this run",
            stale_reason(&ahead, "D", {}, {facts(10, start + 5), facts(30, start + second)}, start));
}

// A file looked for in vain keeps the output up to date while it stays absent; once it exists
// (of any size or time), the output is rebuilt.
TEST(BuildRecord, AFileLookedForInVainThatAppearsRebuilds) {
  const long long start = 1000 * second + 1;
  recorded_file earlier;
  earlier.name = "inc1/cfg.h";
  const record_entry entry = entry_of("D", {file_of("a.o", 10, 900 * second + 5, true),
                                            file_of("inc2/cfg.h", 30, 700 * second + 5, false),
                                            earlier});
  // The third file was looked for in vain, so default facts keep the output up to date.
  std::vector<file_facts> now = {entry.files[0].facts, entry.files[1].facts, file_facts()};
  EXPECT_EQ("", stale_reason(&entry, "D", {}, now, start));
  // The file appearing with any facts, here those of another file, reports it as appeared.
  now[2] = entry.files[1].facts;
  EXPECT_EQ("inc1/cfg.h appeared", stale_reason(&entry, "D", {}, now, start));
  now[2] = file_facts();
  now[2].exists = true;
  // A file that exists with zero size and time appears too.
  EXPECT_EQ("inc1/cfg.h appeared", stale_reason(&entry, "D", {}, now, start));
}

// A compile up to date now is surely skipped unless a compile that runs may write what it read.
TEST(BuildRecord, OnlyCompilesNothingCanRemakeInputsForAreSurelySkipped) {
  // Made files come first and read files after them, all at size 1 and time 1 s.
  const auto compile = [](const std::vector<std::string>& made,
                          const std::vector<std::string>& read) {
    std::vector<recorded_file> files;
    for (const std::string& name : made) files.push_back(file_of(name, 1, second, true));
    for (const std::string& name : read) files.push_back(file_of(name, 1, second, false));
    return entry_of("D", files);
  };
  // definer makes shapes.mod, which user reads directly and dotted_user reads as "./shapes.mod".
  // foreign_user reads files no listed compile makes. plain reads only its own sources.
  const record_entry definer = compile({"d.o", "shapes.mod"}, {"d.F90"});
  const record_entry user = compile({"u.o"}, {"u.F90", "shapes.mod"});
  const record_entry dotted_user = compile({"v.o"}, {"v.F90", "./shapes.mod"});
  const record_entry foreign_user = compile({"w.o"}, {"w.F90", "inc/outside.mod", "x.inc"});
  const record_entry plain = compile({"p.o"}, {"p.c", "p.h"});
  const record_entry top_user = compile({"t.o"}, {"t.F90", "users.mod"});
  const record_entry user_defining = compile({"u.o", "users.mod"}, {"u.F90", "shapes.mod"});
  const record_entry header_reader = compile({"h.o"}, {"h.c", "gen.h"});
  const record_entry header_maker = compile({"g.o", "gen.h"}, {"g.c"});
  // The second case shows plain's p.h still trusted while definer runs. The fourth shows
  // foreign_user's inc/outside.mod is not, and a null entry is treated like a running compile.
  const struct {
    std::vector<const record_entry*> entries;
    std::vector<bool> up_to_date;
    std::vector<bool> expected;
    const char* why;
  } cases[] = {
      {{&definer, &user, &dotted_user, &foreign_user, &plain},
       {true, true, true, true, true},
       {true, true, true, true, true},
       "nothing runs: every module file stays as it is"},
      {{&user, &definer, &plain},
       {true, false, true},
       {false, false, true},
       "the definer runs, so its user may have to follow"},
      {{&dotted_user, &definer},
       {true, false},
       {false, false},
       "the same module file under another spelling"},
      {{&foreign_user, &plain, &definer},
       {true, true, false},
       {false, true, false},
       "a module file no compile up to date made may be made by one that runs"},
      {{&foreign_user, &plain, nullptr},
       {true, true, false},
       {false, true, false},
       "a compile without an entry may define any module"},
      {{&user, &definer, &plain},
       {true, true, false},
       {true, true, false},
       "a module file an up-to-date compile made stays as it is"},
      {{&top_user, &user_defining, &definer},
       {true, true, false},
       {false, false, false},
       "a chain: the definer runs, its user may run, and so may the user's user"},
      {{&top_user, &user_defining, &definer},
       {true, false, true},
       {false, false, true},
       "the middle of a chain runs"},
      {{&header_reader, &header_maker},
       {true, false},
       {false, false},
       "any file a compile that runs made, not only module files"},
      {{&header_reader, &header_maker},
       {true, true},
       {true, true},
       "the same, with both up to date"},
      {{nullptr, &plain}, {true, true}, {false, true}, "no entry is never sure"},
  };
  // The result has one flag per entry, in entries' order, compared with expected as a whole.
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, surely_skipped(c.entries, c.up_to_date)) << c.why;
}
