#!/usr/bin/env bash
# Builds each probe (one header included from inside one module) and checks that the module
# graph decides: a header the module may use compiles, any other is not found.
#   probe_test.sh BUILD_DIR [NAME HEADER YES|NO]...
set -uo pipefail
build="$1"
shift
failed=0
while [ $# -ge 3 ]; do
  name="$1" header="$2" expect="$3"
  shift 3
  out="$(cmake --build "$build" --target "module_probe_$name" 2>&1)"
  rc=$?
  if [ "$expect" = YES ] && [ $rc -ne 0 ]; then
    echo "probe $name: \"$header\" should compile:"; echo "$out" | grep -m5 -i error
    failed=1
  elif [ "$expect" = NO ] && [ $rc -eq 0 ]; then
    echo "probe $name: \"$header\" compiled, the module may not use it"
    failed=1
  elif [ "$expect" = NO ] && ! grep -q "$header: No such file" <<<"$out"; then
    echo "probe $name: failed, but not because \"$header\" was not found:"; echo "$out" | grep -m5 -i error
    failed=1
  else
    echo "probe $name: \"$header\" $([ "$expect" = YES ] && echo compiles || echo is not found)"
  fi
done
exit $failed
