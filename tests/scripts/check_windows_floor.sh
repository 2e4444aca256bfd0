#!/usr/bin/env bash
# Checks that Windows binaries import nothing newer than Windows 7 SP1, the oldest Windows they
# support: whatever is newer has to be looked up at run time, so the binary still loads there.
#   check_windows_floor.sh <C compiler> <objdump> <exceptions file> <binary>...
#
# The dates come from the MinGW-w64 headers: a function that they declare when compiling for the
# newest Windows but not for Windows 7 (_WIN32_WINNT, WINVER, NTDDI_VERSION guards) is newer than
# Windows 7. The exceptions file covers what the headers cannot tell: functions newer than Windows 7
# that they declare without a guard ("newer"), and imports that no public header declares ("present",
# such as the C runtime's start-up internals). An import that neither the headers nor the file can
# date fails the check, so that someone looks it up before it ships.
set -u
cc="$1"
objdump="$2"
exceptions="$3"
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

WINDOWS7=(-D_WIN32_WINNT=0x0601 -DWINVER=0x0601 -DNTDDI_VERSION=0x06010000 -D_WIN32_IE=0x0800)
NEWEST=(-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DNTDDI_VERSION=0x0A00000C -D_WIN32_IE=0x0A00)

# Everything the deliverables may import from; WinHTTP and WinINet cannot share a unit.
GENERAL_HEADERS=(winsock2.h ws2tcpip.h windows.h tlhelp32.h psapi.h shlobj.h shellapi.h shlwapi.h commctrl.h
  mmsystem.h wtsapi32.h iphlpapi.h userenv.h lm.h sddl.h wincrypt.h objbase.h oleauto.h dwmapi.h uxtheme.h
  shellscalingapi.h wininet.h gdiplus.h stdio.h stdlib.h string.h time.h io.h process.h locale.h signal.h
  setjmp.h ctype.h wchar.h direct.h sys/stat.h errno.h math.h)
WINHTTP_HEADERS=(windows.h winhttp.h)

# "<dll in lower case> <function> <binary>" for every import by name; ordinal imports cannot be dated.
status=0
for binary in "$@"; do
  listing=$("$objdump" -p "$binary") || { echo "$binary: objdump failed"; status=1; continue; }
  grep -q 'DLL Name:' <<<"$listing" || { echo "$binary: no import table found"; status=1; continue; }
  awk -v binary="$binary" '
    /DLL Name:/ { dll = tolower($3); next }
    /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_]*$/ { print dll, $3, binary; next }
    /^\t[0-9a-f]+\t/ && dll != "" { print dll, "<ordinal>", binary }
  ' <<<"$listing" >>"$work/imports"
done
[ -s "$work/imports" ] || { echo "no imports found in $*"; exit 1; }

exception_names() { sed -n "s/^$1[[:space:]]\{1,\}\([A-Za-z0-9_]*\).*/\1/p" "$exceptions" | sort -u; }
exception_names newer >"$work/newer"
exception_names present >"$work/present"

# A C unit that takes the address of every name, macros aside (the C runtime's are macros at times).
write_unit() {
  local unit="$1" names="$2" header n=0 name
  shift 2
  {
    for header in "$@"; do echo "#include <$header>"; done
    while read -r name; do
      n=$((n + 1))
      printf '#ifndef %s\nvoid *const kx_import_%d = (void *)&%s;\n#endif\n' "$name" "$n" "$name"
    done <"$names"
  } >"$unit"
}

# The names the unit leaves undeclared for a target; any other compile error is a broken check.
undeclared() {
  local unit="$1" out
  shift
  out=$(LC_ALL=C "$cc" -fsyntax-only -w -fmax-errors=0 "$@" -x c "$unit" 2>&1)
  if grep 'error:' <<<"$out" | grep -qv "undeclared here"; then
    echo "the headers could not be compiled for the check:" >&2
    grep 'error:' <<<"$out" | grep -v "undeclared here" | head -5 >&2
    return 1
  fi
  sed -n "s/.*error: '\([A-Za-z0-9_]*\)' undeclared here.*/\1/p" <<<"$out" | sort -u
}

date_names() {
  local group="$1"
  shift
  [ -s "$work/$group.names" ] || return 0
  write_unit "$work/$group.c" "$work/$group.names" "$@"
  undeclared "$work/$group.c" "${WINDOWS7[@]}" >"$work/$group.windows7" || exit 1
  undeclared "$work/$group.c" "${NEWEST[@]}" >"$work/$group.newest" || exit 1
}

awk '$2 != "<ordinal>" && $1 != "winhttp.dll" { print $2 }' "$work/imports" | sort -u >"$work/general.names"
awk '$2 != "<ordinal>" && $1 == "winhttp.dll" { print $2 }' "$work/imports" | sort -u >"$work/winhttp.names"
date_names general "${GENERAL_HEADERS[@]}"
date_names winhttp "${WINHTTP_HEADERS[@]}"
cat "$work"/*.windows7 2>/dev/null | sort -u >"$work/undeclared7"
cat "$work"/*.newest 2>/dev/null | sort -u >"$work/undeclared-newest"

# Newer: declared for the newest Windows only, or listed as newer. Undated: declared for neither
# and not listed as present.
comm -23 "$work/undeclared7" "$work/undeclared-newest" | sort -u - "$work/newer" >"$work/too-new"
comm -23 "$work/undeclared-newest" "$work/present" >"$work/undated"

awk -v exceptions="$exceptions" '
  FILENAME == ARGV[1] { tooNew[$1] = 1; next }
  FILENAME == ARGV[2] { undated[$1] = 1; next }
  $2 == "<ordinal>" { print $3 " imports an ordinal of " $1 ", which cannot be dated"; bad = 1 }
  $2 in tooNew { print $3 " imports " $1 "!" $2 ", which is newer than Windows 7: look it up at run time"; bad = 1 }
  $2 in undated {
    print $3 " imports " $1 "!" $2 ", which no header dates: if Windows 7 SP1 has it, list it as present in " exceptions
    bad = 1
  }
  { count[$3]++ }
  END {
    for (binary in count) print binary ": " count[binary] " imports checked"
    exit bad
  }
' "$work/too-new" "$work/undated" "$work/imports" || status=1
exit $status
