#!/usr/bin/env bash
# The dynamic list of one of the program's shared libraries: the objects that
# must stay one for the whole program, whichever library or test holds a copy
# (statics inside inline functions and their guards, template statics and
# inline variables, thread-local ones). Every other reference of the library
# to a symbol of its own (its vtables, type infos, meta-objects and
# functions) is then bound when it is linked, not looked up when it is
# loaded. Type infos and vtables that several libraries emit may each keep
# their own: type infos compare by name, vtables are only called through.
#
#     preemptible.sh NM OUTPUT OBJECT...
set -euo pipefail
nm=$1
out=$2
shift 2
# The objects only (a precompiled header is listed among them too).
objects=()
for f in "$@"; do
  [[ "$f" == *.o ]] && objects+=("$f")
done
{
  echo "{"
  echo "  _ZZ*; _ZGV*; _ZTH*; _ZTW*;"
  "$nm" --defined-only -g "${objects[@]}" |
    awk 'NF == 3 && ($2 == "V" || $2 == "u") && $3 !~ /^_ZT[VIS]/ { print "  \"" $3 "\";" }' | sort -u
  echo "};"
} > "$out.new"
mv "$out.new" "$out"
