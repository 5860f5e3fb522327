# shellcheck shell=bash
# Shared pieces of load-school.sh and make-access-school.sh (sourced, not run).
#
# school_seed PRESET      sets $seed, the fixed seed of small, medium or large;
#                         fails for any other preset
# school_generator NAME   sets $gen: $QVX_SCHOOL_GEN, or build/qvx-school-gen,
#                         built first when missing (NAME heads the message)
# school_args_add_dates   adds --year and --today from QVX_SCHOOL_YEAR and
#                         QVX_SCHOOL_TODAY to the array $args

school_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck disable=SC2034 # seed is for the sourcing script
school_seed() {
  case "$1" in
    small) seed=20271 ;;
    medium) seed=20272 ;;
    large) seed=20273 ;;
    *) return 1 ;;
  esac
}

school_generator() {
  gen=${QVX_SCHOOL_GEN:-$school_root/build/qvx-school-gen}
  if [ ! -x "$gen" ]; then
    echo "$1: building the generator"
    if [ ! -f "$school_root/build/CMakeCache.txt" ]; then
      cmake -S "$school_root" -B "$school_root/build" >/dev/null
    fi
    cmake --build "$school_root/build" --target qvx-school-gen -j"$(nproc)" >/dev/null
    gen=$school_root/build/qvx-school-gen
  fi
}

school_args_add_dates() {
  if [ -n "${QVX_SCHOOL_YEAR:-}" ]; then args+=(--year "$QVX_SCHOOL_YEAR"); fi
  if [ -n "${QVX_SCHOOL_TODAY:-}" ]; then args+=(--today "$QVX_SCHOOL_TODAY"); fi
}
