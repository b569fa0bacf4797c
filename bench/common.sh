# Shared by the benchmark scripts, which source it.

# The tables go to descriptor 3: the file named (when one is), or standard output as it is
# (reopening /dev/stdout would truncate a log file that standard output appends to).
tables_to() {
  if [ -n "${1:-}" ]; then
    exec 3>"$1"
  else
    exec 3>&1
  fi
}

# A Markdown table of a hyperfine JSON export: each command's median, mean ± σ and CPU time in
# seconds, rounded to one part in SCALE (100 or 1000).
results_table() {
  local json=$1 scale=$2
  echo "| Build | Median [s] | Mean ± σ [s] | CPU [s] |"
  echo "|:---|---:|---:|---:|"
  jq -r --argjson scale "$scale" 'def s: . * $scale | round / $scale; .results[] |
    "| \(.command) | \(.median | s) | \(.mean | s) ± \(.stddev | s) | \(.user + .system | s) |"' \
    "$json"
}
