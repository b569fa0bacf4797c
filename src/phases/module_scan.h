// What each Fortran source of a parallel compile defines and uses through module files, read
// from the text its compiler will read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "phases/command_plan.h"
#include "phases/fortran_scan.h"

// The scans that need no command, one per step of the plan up to its first refusal: sources as
// they stand, included files followed (follow_includes). The steps of C and C++ sources, those
// marked in unscanned, and those marked in to_preprocess stay empty: a source that goes through
// the preprocessor (see read_fortran_command) is scanned in the output of its step's
// preprocessor command, unless the preprocessor cannot change its scan (see
// preprocessing_can_change_scan).
void prepare_fortran_scans(const std::vector<planned_command>& steps,
                           const std::vector<bool>& unscanned, std::vector<fortran_scan>& scans,
                           std::vector<bool>& to_preprocess);

// The scan of a step marked in to_preprocess, from its preprocessor command's output; with no
// output (the command failed or could not run), the source as it stands, opaque.
fortran_scan scan_preprocessor_output(const planned_command& step, const std::string* output);

// The same scans with no command run: every Fortran source as it stands, a preprocessed one as
// the preprocessor's input (opaque where its conditionals or macros could change the scan).
std::vector<fortran_scan> scan_fortran_sources_as_they_stand(
    const std::vector<planned_command>& steps);
