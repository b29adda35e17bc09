#!/usr/bin/env bash
# Builds Quorb and either starts the emulator or runs the whole test suite.
#
#   ./quorb.sh run    install what is missing, build, start the window on the bundled demo
#   ./quorb.sh test   install what is missing, build, run every test: the formatting of every
#                     tracked C++ file, the suite as built, the suite again under
#                     AddressSanitizer and UndefinedBehaviorSanitizer, the core's tests on the
#                     plain-switch dispatch, and a short run of each fuzzer over its seed corpus
#
# Debian packages are installed with apt-get when run as root, through sudo otherwise: `run`
# installs only what building and running the window need, `test` adds the test tools.
# BUILD_DIR (default: build) and JOBS (default: all cores) may be set in the environment;
# FUZZ_SECONDS (default: 30) is the length of each fuzzer's run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

# Building and running: the compiler and build tools, Qt, zlib, pasmo for the demo, help2man
# for the manual pages; the fonts the window is laid out for and Qt's SVG plugin for its icon.
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev zlib1g-dev pasmo help2man
  fonts-dejavu-core fonts-liberation2 libqt6svg6
)
# The tests, benchmarks and fuzzers, the toolchains whose line tables the tests read (SDCC and
# z80asm), the X server they play the window on, and the tools that check the installation
# and the package; Python, pybind11, pytest and lcov for the quorb module.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libz80ex-dev valgrind
  sdcc z80asm
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick
  desktop-file-utils appstream lintian dpkg-dev file shared-mime-info xdg-utils
  libfile-mimeinfo-perl
  python3-dev pybind11-dev python3-pytest python3-pytest-xdist lcov
)

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "quorb.sh: these packages are missing and there is no sudo: install them as root:" >&2
      echo "  apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" -j "$jobs"
}

passed=0
failed=0

# Runs one build's suite (or those of its tests that further ctest arguments select) and adds
# its counts to the totals.
run_suite() {
  local dir="$1" log status=0
  shift
  log="$(mktemp)"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 |
    tee "$log" || status=1
  local line total bad
  line="$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)"
  rm -f "$log"
  if [ -z "$line" ]; then
    failed=$((failed + 1))
    return 1
  fi
  bad="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")"
  total="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  return $status
}

# Every tracked .cpp and .h file as clang-format leaves it with the repository's .clang-format;
# counted as one test. (Outside a git checkout: every such file of the source folders.)
check_format() {
  local files=()
  if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git -C "$here" ls-files '*.cpp' '*.h')
  else
    mapfile -t files < <(cd "$here" && find core machine host panel app tests bench fuzz \
      -name '*.cpp' -o -name '*.h')
  fi
  echo "-- clang-format: ${#files[@]} files"
  if (cd "$here" && clang-format --dry-run --Werror "${files[@]}"); then
    passed=$((passed + 1))
  else
    echo "Not formatted (clang-format -i FILE... mends them)"
    failed=$((failed + 1))
    return 1
  fi
}

# Each fuzzer runs on a scratch copy of its committed seeds; anything it finds is kept in
# the build folder's artifacts/ and fails the run.
# Each entry: the fuzzer's name (build-fuzz/fuzz/NAME_fuzzer) and its seed folder.
fuzzers=(
  "execute fuzz/corpus/execute"
  "image fuzz/corpus/images"
  "snapshot fuzz/corpus/snapshots"
  "disassembler fuzz/corpus/disassembler"
  "expression fuzz/corpus/expression"
  "gdb fuzz/corpus/gdb"
  "movie fuzz/corpus/movies"
  "symbol fuzz/corpus/symbols"
  "cdb fuzz/corpus/cdb"
  "listing fuzz/corpus/listing"
)

run_fuzzers() {
  local dir="$1" seconds="${FUZZ_SECONDS:-30}" entry name seeds corpus log ok status=0
  mkdir -p "$dir/artifacts"
  for entry in "${fuzzers[@]}"; do
    ok=1
    name="${entry%% *}"
    seeds="$here/${entry#* }"
    corpus="$dir/corpus-$name"
    log="$dir/fuzz-$name.log"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/
    # Inputs that once failed are replayed first.
    if [ -d "$here/fuzz/regressions/$name" ]; then
      "$dir/fuzz/${name}_fuzzer" -runs=0 "$here/fuzz/regressions/$name" >"$log" 2>&1 || ok=0
    fi
    "$dir/fuzz/${name}_fuzzer" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$name-" >>"$log" 2>&1 || ok=0
    echo "-- ${name}_fuzzer"
    grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|SUMMARY|==[0-9]+==ERROR)' "$log" || true
    if [ $ok -eq 1 ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      status=1
      tail -n 40 "$log"
    fi
  done
  return $status
}

case "${1:-}" in
  run)
    install_missing "${run_packages[@]}"
    configure_and_build "$build" -DQUORB_TESTS=OFF -DQUORB_BENCHMARKS=OFF
    # The window looks for .\rom.bin and .\code.bin in the current folder: start it where the
    # demo's images were assembled.
    cd "$build/demo"
    exec "$build/app/quorb"
    ;;
  test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    status=0
    echo "== Formatting"
    check_format || status=1
    echo "== The suite as built"
    configure_and_build "$build" -DQUORB_TESTS=ON -DQUORB_BENCHMARKS=ON
    run_suite "$build" || status=1
    echo "== The suite under AddressSanitizer and UndefinedBehaviorSanitizer"
    configure_and_build "$build-sanitize" -DQUORB_SANITIZE=ON -DQUORB_BENCHMARKS=OFF
    UBSAN_OPTIONS=print_stacktrace=1 run_suite "$build-sanitize" || status=1
    echo "== The core's tests on the plain-switch dispatch"
    cmake -S "$here" -B "$build-plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORB_PLAIN_DISPATCH=ON \
      -DQUORB_WINDOW=OFF -DQUORB_BENCHMARKS=OFF
    cmake --build "$build-plain" -j "$jobs" --target quorb_core_tests
    run_suite "$build-plain" -L core || status=1
    echo "== The fuzzers, ${FUZZ_SECONDS:-30} s each"
    configure_and_build "$build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DQUORB_FUZZ=ON \
      -DQUORB_WINDOW=OFF -DQUORB_TESTS=OFF -DQUORB_BENCHMARKS=OFF
    run_fuzzers "$build-fuzz" || status=1
    echo "quorb: $passed passed, $failed failed"
    exit $status
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
