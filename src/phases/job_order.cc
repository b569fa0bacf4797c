// The waiting rules of parallel jobs, on plain data.
#include "phases/job_order.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace {

// Modules the compiler brings along; a use of one waits for nothing.
bool is_intrinsic_module(const std::string& name) {
  static const char* const names[] = {"iso_c_binding",   "iso_fortran_env", "ieee_arithmetic",
                                      "ieee_exceptions", "ieee_features",   "omp_lib",
                                      "omp_lib_kinds",   "openacc"};
  // The name is compared exactly as given, so a use counts as intrinsic only when spelled as in
  // this list.
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Outputs are compared after this, so names that differ only in letter case count as one file in
// earlier_writers; the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower_case(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Skips a job already waited for, so each wait appears once in a job's list, however many modules
// lead to it.
void add_wait(std::vector<std::size_t>& waits, std::size_t job) {
  if (std::find(waits.begin(), waits.end(), job) == waits.end())
    waits.push_back(job);
}

// The jobs in an order that every wait points back along, preferring at each step the ready job
// of the lowest rank, then the one listed first; empty when the waits form a circle.
std::vector<std::size_t> order_along_waits(const std::vector<std::vector<std::size_t>>& waits,
                                           const std::vector<int>& rank) {
  // pending counts the waits of each job not yet placed, and waited_by holds the reverse links, so
  // placing a job releases exactly the jobs that wait on it.
  std::vector<std::size_t> pending(waits.size());
  std::vector<std::vector<std::size_t>> waited_by(waits.size());
  for (std::size_t job = 0; job < waits.size(); ++job) {
    pending[job] = waits[job].size();
    for (std::size_t other : waits[job])
      waited_by[other].push_back(job);
  }
  // Ordered by (rank, index), so begin() is the ready job of lowest rank, then the one listed
  // first: with ranks {2, 0, 1} all ready, the order is 1, 2, 0.
  std::set<std::pair<int, std::size_t>> ready;
  for (std::size_t job = 0; job < waits.size(); ++job) {
    if (pending[job] == 0)
      ready.insert({rank[job], job});
  }
  std::vector<std::size_t> order;
  while (!ready.empty()) {
    const std::size_t job = ready.begin()->second;
    ready.erase(ready.begin());
    order.push_back(job);
    for (std::size_t next : waited_by[job]) {
      if (--pending[next] == 0)
        ready.insert({rank[next], next});
    }
  }
  // Jobs on a circle never reach zero pending waits and stay out of order, so a short order means
  // a circle.
  if (order.size() != waits.size())
    order.clear();
  return order;
}

using module_definers = std::map<std::string, std::vector<std::size_t>>;

// The waits that the scanned text tells: users after every definer, definers of one module in
// listed order.
void add_known_module_waits(const std::vector<job_facts>& jobs, const module_definers& definers,
                            std::vector<std::vector<std::size_t>>& waits) {
  // Definers of one module wait on each other in listed order: definers {3, 5, 8} give 5 waiting
  // on 3 and 8 waiting on 5.
  for (const auto& module : definers) {
    for (std::size_t i = 1; i < module.second.size(); ++i)
      add_wait(waits[module.second[i]], module.second[i - 1]);
  }
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (!jobs[job].fortran)
      continue;
    for (const std::string& name : jobs[job].scan.uses) {
      const auto found = definers.find(name);
      if (found == definers.end())
        continue;
      for (std::size_t definer : found->second) {
        // A job that both defines and uses a module would otherwise wait on itself, which is a
        // circle.
        if (definer != job)
          add_wait(waits[job], definer);
      }
    }
  }
}

// The guessed waits, each one to a job placed earlier in `order`.
void add_guessed_module_waits(const std::vector<job_facts>& jobs, const module_definers& definers,
                              const std::vector<std::size_t>& order,
                              std::vector<std::vector<std::size_t>>& waits) {
  // Every added wait points to a job placed earlier, and the order already agrees with all known
  // waits, so the waits added here can form no circle.
  std::vector<std::size_t> place(jobs.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    place[order[i]] = i;
  std::vector<std::size_t> opaque;
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (jobs[job].fortran && jobs[job].scan.opaque)
      opaque.push_back(job);
  }
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (!jobs[job].fortran)
      continue;
    const fortran_scan& scan = jobs[job].scan;
    bool may_need_opaque = scan.opaque;
    // An opaque job's uses cannot be told, so it waits on every definer placed before it.
    if (scan.opaque) {
      for (const auto& module : definers) {
        for (std::size_t definer : module.second) {
          if (place[definer] < place[job])
            add_wait(waits[job], definer);
        }
      }
    }
    // A use that no scanned job defines and that is not intrinsic may come from an opaque job, so
    // the job waits on the opaque jobs placed before it.
    for (const std::string& name : scan.uses) {
      if (definers.find(name) == definers.end() && !is_intrinsic_module(name))
        may_need_opaque = true;
    }
    if (!may_need_opaque)
      continue;
    for (std::size_t other : opaque) {
      if (place[other] < place[job])
        add_wait(waits[job], other);
    }
  }
}

// Used only when the module waits form a circle: the Fortran jobs then run one after another in
// listed order.
void wait_for_earlier_fortran(const std::vector<job_facts>& jobs, std::size_t job,
                              std::vector<std::size_t>& waits) {
  for (std::size_t earlier = 0; earlier < job; ++earlier) {
    if (jobs[earlier].fortran)
      add_wait(waits, earlier);
  }
}

}  // namespace

std::vector<std::vector<std::size_t>> earlier_writers(const std::vector<job_facts>& jobs) {
  std::vector<std::vector<std::size_t>> waits(jobs.size());
  std::map<std::string, std::size_t> last_writer;
  // Each job waits only on the last earlier job with the same output, so the writers of one file
  // form a chain in listed order.
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    const std::string output = lower_case(jobs[job].output);
    const auto found = last_writer.find(output);
    if (found != last_writer.end())
      waits[job].push_back(found->second);
    last_writer[output] = job;
  }
  return waits;
}

std::vector<std::vector<std::size_t>> order_jobs(const std::vector<job_facts>& jobs) {
  std::vector<std::vector<std::size_t>> waits = earlier_writers(jobs);
  module_definers definers;
  // Non-opaque definers rank 0 and opaque Fortran jobs 1, so both come ahead of other jobs in the
  // trial order; the rest keep 2.
  std::vector<int> rank(jobs.size(), 2);
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (!jobs[job].fortran)
      continue;
    for (const std::string& name : jobs[job].scan.defines)
      definers[name].push_back(job);
    if (jobs[job].scan.opaque)
      rank[job] = 1;
    else if (!jobs[job].scan.defines.empty())
      rank[job] = 0;
  }
  // The write-order waits stay untouched in waits, so the fallback below starts from them without
  // the module waits that made a circle.
  std::vector<std::vector<std::size_t>> with_modules = waits;
  add_known_module_waits(jobs, definers, with_modules);
  const std::vector<std::size_t> order = order_along_waits(with_modules, rank);
  if (!order.empty()) {
    add_guessed_module_waits(jobs, definers, order, with_modules);
    return with_modules;
  }
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    if (jobs[job].fortran)
      wait_for_earlier_fortran(jobs, job, waits[job]);
  }
  return waits;
}
