// The module scan of a parallel compile. A preprocessed source is scanned in the text its own
// compiler and flags make of it, so conditionals, macros and #include cost nothing in precision;
// one whose text the preprocessor cannot change is scanned as it stands, at no process's cost.
// The preprocessor commands are jobs of the job scheduler; their output is scanned here.
#include "phases/module_scan.h"

#include <string>

#include "phases/fortran_preprocessing.h"
#include "platform/files.h"
#include "platform/interpreter.h"

namespace {

// Only a regular file is read: a fifo or a device named by an include would hold the run, or
// never end. One that cannot be read makes the scan opaque; the compile reports it.
bool read_whole_file(const std::string& path, std::string& text) {
  std::string reason;
  return read_file_text(path, read_use::own_file, text, reason);
}

fortran_scan scan_text(const std::string& text, const std::string& source,
                       const fortran_reading& reading, bool preprocessed) {
  fortran_scan scan = scan_fortran_text(text, reading.fixed_form, preprocessed);
  follow_includes(scan, source, reading, read_whole_file);
  return scan;
}

// A source as it stands; opaque when it cannot be read.
fortran_scan scan_source_file(const std::string& source, const fortran_reading& reading) {
  std::string text;
  if (!read_whole_file(source, text)) {
    fortran_scan unreadable;
    unreadable.opaque = true;
    return unreadable;
  }
  return scan_text(text, source, reading, reading.preprocessed);
}

// A source whose preprocessor command failed: what its own text shows, and opaque.
fortran_scan scan_unpreprocessed(const std::string& source, const fortran_reading& reading) {
  fortran_scan scan = scan_source_file(source, reading);
  scan.opaque = true;
  return scan;
}

}  // namespace

std::vector<fortran_scan> scan_fortran_sources_as_they_stand(
    const std::vector<planned_command>& steps) {
  std::vector<fortran_scan> scans(steps.size());
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const planned_command& step = steps[index];
    if (!step.refusal.empty())
      break;
    if (step.fortran)
      scans[index] = scan_source_file(
          step.name, read_fortran_command(step.name, split_interpreter_words(step.preprocess)));
  }
  return scans;
}

void prepare_fortran_scans(const std::vector<planned_command>& steps,
                           const std::vector<bool>& unscanned, std::vector<fortran_scan>& scans,
                           std::vector<bool>& to_preprocess) {
  scans.assign(steps.size(), fortran_scan());
  to_preprocess.assign(steps.size(), false);
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const planned_command& step = steps[index];
    if (!step.refusal.empty())
      break;
    if (!step.fortran || (index < unscanned.size() && unscanned[index]))
      continue;
    const std::vector<std::string> words = split_interpreter_words(step.preprocess);
    const fortran_reading reading = read_fortran_command(step.name, words);
    if (!reading.preprocessed || step.preprocess.empty()) {
      scans[index] = scan_source_file(step.name, reading);
      continue;
    }
    // Text that the preprocessor cannot change is scanned as it stands.
    std::string text;
    if (read_whole_file(step.name, text) &&
        !preprocessing_can_change_scan(text, reading.fixed_form, words)) {
      scans[index] = scan_text(text, step.name, reading, true);
      continue;
    }
    to_preprocess[index] = true;
  }
}

fortran_scan scan_preprocessor_output(const planned_command& step, const std::string* output) {
  const fortran_reading reading =
      read_fortran_command(step.name, split_interpreter_words(step.preprocess));
  // The output holds no preprocessor lines but line markers, and include lines stay for the
  // compiler to follow.
  return output != nullptr ? scan_text(*output, step.name, reading, false)
                           : scan_unpreprocessed(step.name, reading);
}
