#!/usr/bin/env bash
# A Fortran library of the classic kind and plain commands, against make running the very same
# commands (taken from zrvbuild -n), all in one hyperfine run:
#   (a) 160 generated fixed-form routines in the style of a reference linear algebra library
#       (long comment headers, loops, no modules, no directives; one routine names __func__ in a
#       comment), as .f and renamed .F, with ZRVBUILD_JOBS=2 and make -j2. A .F source that the
#       preprocessor cannot change is not preprocessed for the module scan, so both should run
#       at make's speed;
#   (b) 1,000 commands running /usr/bin/true, sequentially against make -r -j1, which starts a
#       plain command without a shell; and with two jobs against make -r -j2.
# Every run starts without objects. Writes a Markdown table (medians, CPU time) and the ratios
# that have a goal next to that goal, with the machine's load at the start and the end.
#
# Usage: bench/fortran_library.sh [ZRVBUILD] [OUTPUT.md]
#   ZRVBUILD   the program to measure (default: build/bench/zrvbuild)
#   OUTPUT.md  where the table goes (default: standard output)
# ZRVBUILD_LIBRARY_BENCH_RUNS sets the runs per command (default 5).
set -euo pipefail

zrvbuild=$(realpath "${1:-build/bench/zrvbuild}")
source "$(dirname "$0")/common.sh"
tables_to "${2:-}"
runs=${ZRVBUILD_LIBRARY_BENCH_RUNS:-5}

for tool in hyperfine jq make gfortran; do
  command -v "$tool" >/dev/null || {
    echo "fortran_library.sh: please install $tool" >&2
    exit 1
  }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir plain preprocessed trivial

# One routine: a documentation header of comment lines, then a level-1 or level-2 style loop.
routine() {
  local name=$1 kind=$2
  cat <<F77
*> \\brief \\b ${name^^} computes a scaled update of a vector or matrix.
*
*  =========== DOCUMENTATION ===========
*
*  Definition:
*  ===========
*
*       SUBROUTINE ${name^^}(N,ALPHA,X,INCX,Y,INCY,A,LDA)
*
*> \\param[in] N
*>          N is INTEGER
*>           On entry, N specifies the number of elements.
*> \\param[in] ALPHA
*>          ALPHA is DOUBLE PRECISION
*
*  -- Generated routine $kind --
*
      SUBROUTINE ${name^^}(N,ALPHA,X,INCX,Y,INCY,A,LDA)
      INTEGER N,INCX,INCY,LDA
      DOUBLE PRECISION ALPHA
      DOUBLE PRECISION X(*),Y(*),A(LDA,*)
      INTEGER I,J,IX,IY
      DOUBLE PRECISION TEMP
      IF (N.LE.0) RETURN
      IF (ALPHA.EQ.0.0D0) RETURN
      IX = 1
      IY = 1
      IF (INCX.LT.0) IX = (-N+1)*INCX + 1
      IF (INCY.LT.0) IY = (-N+1)*INCY + 1
      DO 20 J = 1,N
          TEMP = ALPHA*X(IX)
          DO 10 I = 1,N
              A(I,J) = A(I,J) + Y(IY)*TEMP
     +                 + DBLE(I+J)/DBLE(N+$kind)
   10     CONTINUE
          Y(IY) = Y(IY) + TEMP*A(J,J)
          IX = IX + INCX
          IY = IY + INCY
   20 CONTINUE
      RETURN
      END
F77
}

plain_list=()
for n in $(seq 1 159); do
  routine "dupd$n" "$n" >"plain/dupd$n.f"
  plain_list+=("dupd$n.f")
done
# The error handler's documentation names the C identifier a caller may pass.
{
  routine "xerbla_array" 0 | sed '2i *>  e.g. from C: CALL XERBLA_ARRAY(__func__, ...)'
} >plain/xerbla_array.f
plain_list+=(xerbla_array.f)
preprocessed_list=()
for source in "${plain_list[@]}"; do
  cp "plain/$source" "preprocessed/${source%.f}.F"
  preprocessed_list+=("${source%.f}.F")
done
trivial_list=()
for n in $(seq 1 1000); do
  : >"trivial/t$n.f"
  trivial_list+=("t$n.f")
done

export_env=(env -i "PATH=$PATH" "FPICFLAG=-fPIC" "FFLAGS=-O2")
trivial_env=("${export_env[@]}" "F77=/usr/bin/true")

# make runs the commands zrvbuild would run, one rule per object.
write_makefile() {
  local directory=$1
  shift
  {
    printf 'all:'
    for source in "$@"; do printf ' %s' "${source%.*}.o"; done
    printf '\n'
    (cd "$directory" && "${environment[@]}" "$zrvbuild" -n -c "$@") |
      while IFS= read -r command; do
        object=${command##* -o }
        printf '%s:\n\t%s\n' "$object" "${command//\$/\$\$}"
      done
  } >"$directory/Makefile"
}
environment=("${export_env[@]}")
write_makefile plain "${plain_list[@]}"
write_makefile preprocessed "${preprocessed_list[@]}"
environment=("${trivial_env[@]}")
write_makefile trivial "${trivial_list[@]}"

names=(
  "library, 160 .f, ZRVBUILD_JOBS=2"
  "library, 160 .f, make -j2"
  "library, 160 .F, ZRVBUILD_JOBS=2"
  "library, 160 .F, make -j2"
  "1,000 trivial commands, sequential"
  "1,000 trivial commands, make -r -j1"
  "1,000 trivial commands, ZRVBUILD_JOBS=2"
  "1,000 trivial commands, make -r -j2"
)
commands=(
  "cd plain && ZRVBUILD_JOBS=2 $zrvbuild -c ${plain_list[*]}"
  "make -r -s -j2 -C plain"
  "cd preprocessed && ZRVBUILD_JOBS=2 $zrvbuild -c ${preprocessed_list[*]}"
  "make -r -s -j2 -C preprocessed"
  "cd trivial && F77=/usr/bin/true $zrvbuild -c ${trivial_list[*]}"
  "make -r -s -j1 -C trivial"
  "cd trivial && F77=/usr/bin/true ZRVBUILD_JOBS=2 $zrvbuild -c ${trivial_list[*]}"
  "make -r -s -j2 -C trivial"
)
load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)
hyperfine_args=(--runs "$runs" --warmup 1 --export-json results.json
  --prepare "rm -f plain/*.o preprocessed/*.o")
for i in "${!commands[@]}"; do
  hyperfine_args+=(--command-name "${names[$i]}" "${commands[$i]}")
done
"${export_env[@]}" hyperfine "${hyperfine_args[@]}" >&2
load_after=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)

{
  echo "Load average (1, 5, 15 minutes) at the start: $load_before; at the end: $load_after;"
  echo "$(nproc) processors."
  echo
  results_table results.json 1000
  echo
  echo "Median ratios against the targets:"
  echo
  jq -r '(.results | map({(.command): .median}) | add) as $m |
    (.results | map({(.command): (.user + .system)}) | add) as $c |
    def r(a; b): (a / b * 1000 | round / 1000 | tostring);
    "- library as .f, ZRVBUILD_JOBS=2 / make -j2: " +
      r($m["library, 160 .f, ZRVBUILD_JOBS=2"]; $m["library, 160 .f, make -j2"]) +
      " (at most 1.02)",
    "- library as .f, ZRVBUILD_JOBS=2 / the limit (make -j2 CPU time over two cores): " +
      r($m["library, 160 .f, ZRVBUILD_JOBS=2"]; $c["library, 160 .f, make -j2"] / 2) +
      " (at most 1.05)",
    "- library as .F, ZRVBUILD_JOBS=2 / make -j2: " +
      r($m["library, 160 .F, ZRVBUILD_JOBS=2"]; $m["library, 160 .F, make -j2"]) +
      " (at most 1.02)",
    "- 1,000 trivial commands, sequential / make -r -j1: " +
      r($m["1,000 trivial commands, sequential"]; $m["1,000 trivial commands, make -r -j1"]) +
      " (at most 1.1)",
    "- 1,000 trivial commands, ZRVBUILD_JOBS=2 / make -r -j2: " +
      r($m["1,000 trivial commands, ZRVBUILD_JOBS=2"]; $m["1,000 trivial commands, make -r -j2"])' \
    results.json
} >&3
