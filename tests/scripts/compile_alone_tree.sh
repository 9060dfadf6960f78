# Sourced by the compile-alone tests: a tree of two sources, a_fast.cpp and b_slow.cpp,
# with scripts/compile-alone copied from SOURCE_DIR and a scripts/setup that does nothing,
# so that a run configures a tiny project instead of the whole build. The compiler is a
# wrapper of c++ that, while the file "$work/block" exists, stops at b_slow.cpp (after
# writing its process id to "$work/b_started") until it is killed. The cache and the
# temporary folder ("$work/tmp") are the test's own.
#
#   work=$(mktemp -d); source compile_alone_tree.sh SOURCE_DIR
#   alone [ARGS...]   runs the copy of compile-alone, printing what it said

tree="$work/树"
mkdir -p "$tree/scripts" "$work/bin" "$work/tmp"
cp "$1/scripts/compile-alone" "$tree/scripts/"
printf '#!/bin/sh\n' >"$tree/scripts/setup"
chmod +x "$tree/scripts/setup"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Alone LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(unused ${ZV_STRICT} ${ZV_LINE_DEBUG_INFO} ${ZV_UNITY_BUILD})
add_library(alone STATIC a_fast.cpp b_slow.cpp)
CMAKE
printf '#include <vector>\nint Fast() { return static_cast<int>(std::vector<int>(2).size()); }\n' >"$tree/a_fast.cpp"
printf 'int Slow() { return 1; }\n' >"$tree/b_slow.cpp"
cat >"$work/bin/c++" <<WRAPPER
#!/usr/bin/env bash
for a; do
  if [[ \$a == *b_slow.cpp && -e "$work/block" ]]; then
    echo \$\$ >"$work/b_started"
    exec sleep infinity
  fi
done
exec /usr/bin/c++ "\$@"
WRAPPER
chmod +x "$work/bin/c++"
export CXX="$work/bin/c++" ZV_ALONE_DIR="$work/alone" XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp"

alone() {
  "$tree/scripts/compile-alone" "$@" 2>&1 || true
}
