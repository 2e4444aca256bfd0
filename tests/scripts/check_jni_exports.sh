#!/usr/bin/env bash
# Checks a JNI library's export table against its expected exports.
#   check_jni_exports.sh <objdump> <dll> <exports.table> <32|64>
# Table lines: "done|later <name> <Java signature>" for a Java native method, "done|later <name> @N"
# for a plain stdcall export. A 64-bit library exports the plain names; a 32-bit one exports
# "_name@N", with N the argument bytes: 8 for the environment and the class or object, 8 for each
# long or double, 4 for each other argument. "done" exports must be there, "later" ones not yet,
# and nothing else may be exported.
set -u
objdump="$1" dll="$2" table="$3" width="$4"

# Argument bytes of a Java method signature such as "(Ljava/lang/String;[IJ)V".
argument_bytes() {
  local signature="${1#(}" bytes=8
  signature="${signature%%)*}"
  while [ -n "$signature" ]; do
    local kind="${signature:0:1}"
    case "$kind" in
      J | D) bytes=$((bytes + 8)); signature="${signature:1}" ;;
      L) bytes=$((bytes + 4)); signature="${signature#*;}" ;;
      "[")
        bytes=$((bytes + 4))
        signature="${signature#"${signature%%[!\[]*}"}" # the element type follows the brackets
        if [ "${signature:0:1}" = L ]; then signature="${signature#*;}"; else signature="${signature:1}"; fi ;;
      Z | B | C | S | I | F) bytes=$((bytes + 4)); signature="${signature:1}" ;;
      *) echo "unreadable signature $1" >&2; return 1 ;;
    esac
  done
  echo "$bytes"
}

exported=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' | sort)
[ -n "$exported" ] || { echo "$dll: no export table found"; exit 1; }

status=0
expected=""
later=0
while read -r state name signature; do
  [ -n "$state" ] || continue
  if [ "${signature:0:1}" = @ ]; then bytes="${signature:1}"; else bytes=$(argument_bytes "$signature") || exit 1; fi
  if [ "$width" = 32 ]; then symbol="_${name}@${bytes}"; else symbol="$name"; fi
  present=no
  grep -qxF -- "$symbol" <<<"$exported" && present=yes
  if [ "$state" = done ]; then
    expected+="$symbol"$'\n'
    [ $present = yes ] || { echo "missing export: $symbol"; status=1; }
  else
    later=$((later + 1))
    [ $present = no ] || { echo "$symbol is exported but listed as later: mark it done"; status=1; }
  fi
done <"$table"

while read -r symbol; do
  grep -qxF -- "$symbol" <<<"$expected" || { echo "unexpected export: $symbol"; status=1; }
done <<<"$exported"

echo "$dll: $(grep -c . <<<"$expected") exports as expected, $later expected later"
exit $status
