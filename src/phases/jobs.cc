// Running the jobs of one phase several at a time. A job starts once the jobs it waits for have
// ended (job_order.h) and a place is free: at most job_count run, and each one beyond the first
// holds a token of make's jobserver when there is one. The preprocessor commands of the module
// scan are jobs as well and start first; a compile's waits are known once the scans it depends
// on are: its own for a source that defines and uses no module, every scan for the others.
// Ready jobs that others wait for start first, then in sequential order. An interrupted run
// starts nothing more, waits for the commands that run (they had the signal from the terminal
// too) and ends by the signal.
#include "phases/jobs.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "phases/compile.h"
#include "phases/depend.h"
#include "phases/incremental.h"
#include "phases/job_order.h"
#include "phases/module_scan.h"
#include "platform/command_pipe.h"
#include "platform/interpreter.h"
#include "platform/interrupts.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/wrappers.h"
#include "run/command_log.h"
#include "run/long_commands.h"
#include "run/messages.h"
#include "run/runner.h"
#include "text/text_rules.h"

namespace {

// How often a run that wants a token looks for one while its commands run.
const int token_poll_milliseconds = 10;
// Above any count the machine could use; larger values mean the same.
const int largest_job_count = 1 << 16;

enum class job_state { waiting, running, ended };

struct job {
  const planned_command* step = nullptr;
  // The command's standard output and error come back whole once it has ended. A dependency
  // job's output is rewritten into the dependency file (step->output); every other output is
  // written whole to zrvbuild's own stream then, so that no two commands' messages interleave.
  bool depend = false;
  int id = -1;    // in the command log, once started
  int lane = 0;   // the job slot it runs in, from 1
  std::vector<std::size_t> waits;
  std::vector<std::size_t> waiters;  // the jobs that wait for this one
  std::size_t unfinished_waits = 0;  // waits not yet ended as they must
  std::size_t place = 0;             // in the order in which ready jobs are considered
  job_state state = job_state::waiting;
  long long process = 0;
  int status = 0;
  incremental_compile incremental;  // a compile's command as it runs, or its skip
  // A preprocessor command whose output the module scan of the same step reads; the compile or
  // dependency job of that step is scanned_job.
  bool scan = false;
  std::size_t scanned_job = 0;
  bool placed = false;       // its waits are known, and it is counted in waiters
  long long started_at = 0;  // a scan's, for its span of the trace
};

struct schedule {
  std::vector<job> jobs;
  // The jobs whose waits have all ended as they must, by their place; each start and each end
  // costs a few steps of these, whatever the number of jobs.
  std::set<std::pair<std::size_t, std::size_t>> ready;
  std::unordered_map<long long, std::size_t> by_process;  // the running jobs
  std::size_t running = 0;
  std::size_t limit = 1;
  jobserver* server = nullptr;
  // Tokens taken from the jobserver: one for every running job beyond the first, which runs on
  // the token make gave this process when it started it.
  std::vector<char> tokens;
  bool stop_at_failure = true;  // compiles stop; dependency files are all written, as in sequence
  // The first failed job in sequential order: the jobs listed before it may still start (in
  // sequence they would have run), none listed after it does.
  std::size_t first_failure = static_cast<std::size_t>(-1);
  bool stopped = false;
  int signal_number = 0;  // the signal that interrupted the run
  std::priority_queue<int, std::vector<int>, std::greater<int>> free_lanes;  // lowest first
  long long started_at = 0;  // on the command log's clock
  // What the waiting rules read of each compile or dependency job (the first jobs), the last
  // earlier job that writes the same file, and the scans still to come.
  std::vector<job_facts> facts;
  std::vector<std::vector<std::size_t>> same_output_waits;
  std::size_t scans_left = 0;
  std::size_t scans_known_place = 0;  // the first place after the scans'
};

void end_job(schedule& plan, job& ended, int status) {
  ended.state = job_state::ended;
  ended.status = status;
  if (ended.lane > 0)
    plan.free_lanes.push(ended.lane);
  end_command(ended.id, status, ended.step->command, ended.lane);
  if (!ended.depend)
    end_incremental_compile(*ended.step, ended.incremental, status);
  const std::size_t index = static_cast<std::size_t>(&ended - plan.jobs.data());
  if (status != 0 && plan.stop_at_failure) {
    plan.first_failure = std::min(plan.first_failure, index);
    return;  // what waits for a failed job never starts
  }
  for (std::size_t waiter : ended.waiters) {
    job& next = plan.jobs[waiter];
    if (--next.unfinished_waits == 0)
      plan.ready.insert({next.place, waiter});
  }
}

// Gives back the tokens that the running jobs no longer need.
void settle_tokens(schedule& plan) {
  const std::size_t needed = plan.running > 0 ? plan.running - 1 : 0;
  while (plan.tokens.size() > needed) {
    give_jobserver_token(*plan.server, plan.tokens.back());
    plan.tokens.pop_back();
  }
}

// Writes what a command wrote whole to one of zrvbuild's streams.
void pass_on_output(const std::string& text, bool to_standard_output) {
  if (text.empty())
    return;
  if (to_standard_output)
    write_out_text(text);
  else
    write_error_text(text);
}

int free_lane(schedule& plan) {
  if (plan.free_lanes.empty())
    return 0;
  const int lane = plan.free_lanes.top();
  plan.free_lanes.pop();
  return lane;
}

void scan_known(schedule& plan, std::size_t index, fortran_scan scan);

void end_scan_job(schedule& plan, job& scan, const std::string* output) {
  scan.state = job_state::ended;
  if (scan.lane > 0) {
    plan.free_lanes.push(scan.lane);
    log_span(scan.step->name, "scan", scan.started_at, log_clock(), scan.lane);
  }
  if (plan.signal_number == 0)
    scan_known(plan, scan.scanned_job, scan_preprocessor_output(*scan.step, output));
}

// A scan whose command cannot run leaves its source opaque; the compile reports the reason.
void start_scan_job(schedule& plan, job& scan) {
  const std::string& command = scan.step->preprocess;
  scan.lane = free_lane(plan);
  scan.started_at = log_clock();
  if (command.size() > command_interpreter_limit(command)) {
    end_scan_job(plan, scan, nullptr);
    return;
  }
  if (verbose) {
    print_out_line(command);
    if (standard_output_failed()) {
      end_scan_job(plan, scan, nullptr);
      return;
    }
  }
  scan.process = start_command(command);
  if (scan.process < 0) {
    end_scan_job(plan, scan, nullptr);
    return;
  }
  scan.state = job_state::running;
  plan.by_process[scan.process] = static_cast<std::size_t>(&scan - plan.jobs.data());
  ++plan.running;
}

void start_job(schedule& plan, job& next) {
  if (next.scan) {
    start_scan_job(plan, next);
    return;
  }
  const planned_command& step = *next.step;
  // As in sequence: the old dependency file goes before the command starts.
  if (next.depend)
    remove_old_file(step.output);
  // A compile that is up to date ends at once, as a success that ran nothing.
  if (!next.depend) {
    next.incremental = begin_incremental_compile(step);
    if (next.incremental.skip) {
      skip_command(step.kind, step.name);
      end_job(plan, next, 0);
      return;
    }
    if (next.incremental.refused) {
      end_job(plan, next, 1);
      return;
    }
  }
  const std::string& command = next.depend ? step.command : next.incremental.command;
  if (!next.waits.empty())
    log_span("waits before " + step.name, "wait", plan.started_at, log_clock(),
             static_cast<int>(&next - plan.jobs.data()) + 1);
  next.id = begin_command(step.kind, step.name, step.program_variable);
  next.lane = free_lane(plan);
  if (refuse_too_long_command(command)) {
    end_job(plan, next, 1);
    return;
  }
  if (!next.depend && verbose) {
    print_out_line(command);
    // As in the sequential runner: a command that could not be shown is not run.
    if (standard_output_failed()) {
      end_job(plan, next, 1);
      return;
    }
  }
  next.process = start_command(command);
  if (next.process < 0) {
    if (next.depend) {
      print_error("unable to start dependency command for " + step.name);
      end_job(plan, next, 1);
      return;
    }
    end_job(plan, next, decode_command_status(-1));
    return;
  }
  next.state = job_state::running;
  plan.by_process[next.process] = static_cast<std::size_t>(&next - plan.jobs.data());
  ++plan.running;
}

// Rewrites a dependency command's output into its dependency file, put in place whole; the
// output of an interrupted command never is. Returns the job's status.
int finish_dependency_job(const job& ended, const std::string& output, int raw_status,
                          bool interrupted) {
  if (interrupted)
    return 1;
  pending_file file = open_pending_file(ended.step->output);
  // The same lines as the sequential run reads from its pipe.
  bool written = copy_dependency_text(as_read_from_pipe(output), file);
  written = close_pending_file(file) && written;
  written = commit_pending_file(file) && written;
  const int status = decode_command_status(raw_status);
  if (!written)
    print_error(dependency_file_failure(file));
  if (status != 0)
    return status;
  return written ? 0 : 1;
}

// Starts what may start now, the ready job of the first place first; true when a ready job waits
// only for a jobserver token. A job that ends as it starts (skipped as up to date) makes the
// jobs that wait for it ready at once, and they are considered in their place.
bool start_ready_jobs(schedule& plan, int token_wait_milliseconds) {
  while (!plan.ready.empty()) {
    if (interrupted_by() != 0 && plan.signal_number == 0) {
      plan.signal_number = interrupted_by();
      plan.stopped = true;
    }
    if (plan.stopped || plan.running >= plan.limit)
      return false;
    const std::size_t index = plan.ready.begin()->second;
    // None listed after the first failure starts; the ready jobs are all passed over then. The
    // scans still run: the jobs listed before the failure may need them.
    if (index > plan.first_failure && !plan.jobs[index].scan) {
      plan.ready.erase(plan.ready.begin());
      continue;
    }
    if (plan.running > plan.tokens.size() && plan.server->usable) {
      char token = 0;
      if (!take_jobserver_token(*plan.server, token, token_wait_milliseconds))
        return true;
      plan.tokens.push_back(token);
    }
    plan.ready.erase(plan.ready.begin());
    start_job(plan, plan.jobs[index]);
    settle_tokens(plan);
  }
  return false;
}

void collect_ended(schedule& plan, const ended_command& command) {
  const int raw_status = command.raw_status;
  const auto found = plan.by_process.find(command.id);
  if (found != plan.by_process.end()) {
    job& running = plan.jobs[found->second];
    plan.by_process.erase(found);
    --plan.running;
    settle_tokens(plan);
    // A command ended by SIGINT or SIGQUIT ends the run as well.
    if (plan.signal_number == 0)
      plan.signal_number = interrupting_signal(raw_status);
    if (plan.signal_number == 0)
      plan.signal_number = interrupted_by();
    if (plan.signal_number != 0)
      plan.stopped = true;
    if (running.scan) {
      // The preprocessor's standard error is dropped: the compile reports whatever it found
      // wrong.
      const bool preprocessed = decode_command_status(raw_status) == 0;
      end_scan_job(plan, running, preprocessed ? &command.output : nullptr);
      return;
    }
    int status = decode_command_status(raw_status);
    if (running.depend)
      status = finish_dependency_job(running, command.output, raw_status, plan.signal_number != 0);
    else
      pass_on_output(command.output, true);
    pass_on_output(command.errors, false);
    end_job(plan, running, status);
  }
}

void give_up_running_jobs(schedule& plan) {
  for (job& running : plan.jobs) {
    if (running.state != job_state::running)
      continue;
    --plan.running;
    if (running.scan)
      end_scan_job(plan, running, nullptr);
    else
      end_job(plan, running, decode_command_status(-1));
  }
  plan.by_process.clear();
  settle_tokens(plan);
  plan.stopped = true;
}

// Runs every job that may run and returns the status of the first failed job in sequential
// order, or 0. An interrupted run does not return.
int run_schedule(schedule& plan) {
  // Signals are recorded while commands run; the run ends by them once every command has ended.
  // SIGINT and SIGQUIT sent to this process alone are ignored meanwhile, as system() does.
  defer_interrupts(true);
  hold_interactive_signals(true);
  plan.started_at = log_clock();
  for (std::size_t lane = 1; lane <= plan.limit; ++lane)
    plan.free_lanes.push(static_cast<int>(lane));
  for (;;) {
    bool wants_token = start_ready_jobs(plan, 0);
    if (plan.running == 0)
      break;
    ended_command command;
    int waited = 0;
    // While a job waits for a token, tokens and ended commands are watched by turns.
    while (wants_token && (waited = wait_for_command(false, command)) == 0) {
      wants_token = start_ready_jobs(plan, token_poll_milliseconds);
    }
    if (waited == 0)
      waited = wait_for_command(true, command);
    if (waited > 0) {
      collect_ended(plan, command);
    } else if (waited < 0) {
      // Nothing left to wait for: the commands cannot be followed any further.
      give_up_running_jobs(plan);
    }
  }
  hold_interactive_signals(false);
  defer_interrupts(false);
  if (plan.signal_number == 0)
    plan.signal_number = interrupted_by();
  if (plan.signal_number != 0) {
    close_jobserver(*plan.server);
    write_trace_before_interrupt();
    remove_temporaries_and_raise(plan.signal_number);
  }
  for (const job& done : plan.jobs) {
    if (done.state == job_state::ended && done.status != 0)
      return done.status;
  }
  return 0;
}

// A job whose waits are known joins the schedule: it waits for those that have not ended, and
// never starts after one that failed where failures stop the run.
void place_job(schedule& plan, std::size_t index, const std::vector<std::size_t>& waits) {
  job& next = plan.jobs[index];
  next.placed = true;
  next.waits = waits;
  next.unfinished_waits = 0;
  for (std::size_t other : waits) {
    job& earlier = plan.jobs[other];
    if (earlier.state != job_state::ended) {
      earlier.waiters.push_back(index);
      ++next.unfinished_waits;
    } else if (earlier.status != 0 && plan.stop_at_failure) {
      ++next.unfinished_waits;  // for good
    }
  }
  if (next.unfinished_waits == 0)
    plan.ready.insert({next.place, index});
}

// Once every scan is known: the waits of every job not yet placed, and the place of every job
// not yet started, those that others wait for first, then in sequential order.
void place_remaining_jobs(schedule& plan) {
  const std::vector<std::vector<std::size_t>> waits = order_jobs(plan.facts);
  std::vector<std::size_t> waited_by(waits.size(), 0);
  for (const std::vector<std::size_t>& one : waits) {
    for (std::size_t other : one)
      ++waited_by[other];
  }
  std::vector<std::size_t> order;
  for (std::size_t index = 0; index < waits.size(); ++index) {
    if (plan.jobs[index].state == job_state::waiting)
      order.push_back(index);
  }
  std::stable_sort(order.begin(), order.end(), [&waited_by](std::size_t a, std::size_t b) {
    return waited_by[a] > waited_by[b];
  });
  for (std::size_t place = 0; place < order.size(); ++place) {
    job& next = plan.jobs[order[place]];
    if (plan.ready.erase({next.place, order[place]}) != 0)
      plan.ready.insert({plan.scans_known_place + place, order[place]});
    next.place = plan.scans_known_place + place;
  }
  for (std::size_t index = 0; index < waits.size(); ++index) {
    if (!plan.jobs[index].placed)
      place_job(plan, index, waits[index]);
  }
}

// A source that defines and uses no module, and whose text tells all, waits only for the
// earlier writer of its file, whatever the other scans find.
bool waits_known_alone(const job_facts& facts) {
  return !facts.fortran ||
         (!facts.scan.opaque && facts.scan.defines.empty() && facts.scan.uses.empty());
}

void scan_known(schedule& plan, std::size_t index, fortran_scan scan) {
  plan.facts[index].scan = std::move(scan);
  --plan.scans_left;
  if (plan.scans_left == 0) {
    place_remaining_jobs(plan);
    return;
  }
  if (waits_known_alone(plan.facts[index]))
    place_job(plan, index, plan.same_output_waits[index]);
}

// The jobs of a plan up to its first refusal, each with what the waiting rules need to know of
// it, and a scan job for each source whose scan reads its preprocessor's output. Every job is
// placed that may be now; the rest are once the scans are known.
void add_jobs(const std::vector<planned_command>& steps, bool depend, schedule& plan) {
  // An incremental run orders only the compiles that may run: the others are skipped at once.
  const std::vector<bool> unscanned =
      depend ? std::vector<bool>() : compiles_surely_skipped(steps);
  std::vector<fortran_scan> scans;
  std::vector<bool> to_preprocess;
  prepare_fortran_scans(steps, unscanned, scans, to_preprocess);
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const planned_command& step = steps[index];
    if (!step.refusal.empty())
      break;
    job next;
    next.step = &step;
    next.depend = depend;
    plan.jobs.push_back(next);
    job_facts fact;
    fact.output = step.output;
    fact.fortran = step.fortran;
    fact.scan = std::move(scans[index]);
    plan.facts.push_back(std::move(fact));
  }
  plan.same_output_waits = earlier_writers(plan.facts);
  const std::size_t listed = plan.jobs.size();
  for (std::size_t index = 0; index < listed; ++index) {
    if (!to_preprocess[index])
      continue;
    job scan;
    scan.step = &steps[index];
    scan.scan = true;
    scan.scanned_job = index;
    scan.place = plan.scans_left++;
    plan.ready.insert({scan.place, plan.jobs.size()});
    plan.jobs.push_back(scan);
  }
  plan.scans_known_place = plan.scans_left;
  if (plan.scans_left == 0) {
    place_remaining_jobs(plan);
    return;
  }
  for (std::size_t index = 0; index < listed; ++index) {
    plan.jobs[index].place = plan.scans_known_place + index;
    if (!to_preprocess[index] && waits_known_alone(plan.facts[index]))
      place_job(plan, index, plan.same_output_waits[index]);
  }
}

}  // namespace

bool parse_job_count(const char* value, int& count) {
  count = 1;
  if (value == nullptr || *value == '\0')
    return true;
  long long parsed = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c)))
      return false;
    parsed = std::min<long long>(parsed * 10 + (*c - '0'), largest_job_count);
  }
  if (parsed == 0)
    return false;
  count = static_cast<int>(parsed);
  return true;
}

int parallel_compile_phase(run_state& run, const std::vector<planned_command>& steps,
                           int job_count, jobserver& server) {
  schedule plan;
  plan.limit = static_cast<std::size_t>(std::min(job_count, most_running_commands()));
  plan.server = &server;
  add_jobs(steps, false, plan);
  // The objects go into the list as the sequential run puts them there, up to a refusal.
  for (const job& compile : plan.jobs) {
    if (!compile.scan)
      run.obj_files += compile.step->object_entry;
  }
  const int status = run_schedule(plan);
  if (status != 0)
    return status;
  // A source without a compiler ends the sequential run after the sources before it; here, too,
  // only those ran.
  for (const planned_command& step : steps) {
    if (!step.refusal.empty()) {
      print_error(step.refusal);
      return 1;
    }
  }
  return 0;
}

int parallel_depend_phase(const std::vector<planned_command>& steps, int job_count,
                          jobserver& server) {
  schedule plan;
  plan.limit = static_cast<std::size_t>(std::min(job_count, most_running_commands()));
  plan.server = &server;
  plan.stop_at_failure = false;
  add_jobs(steps, true, plan);
  return run_schedule(plan);
}
