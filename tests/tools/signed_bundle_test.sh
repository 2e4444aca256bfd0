#!/usr/bin/env bash
# A launcher signed with Authenticode keeps its signature when the bundle builder places the Params
# area inside it: signed once with a throw-away certificate, given different Params in two copies
# (and new Params in a copy that had some), verified with osslsigncode and run under Wine.
#   signed_bundle_test.sh KXBUNDLE_EXE LAUNCHER_EXE WINE_RUN
# Exit 125 (skipped) when osslsigncode or openssl is missing or Wine cannot run the programs.
set -uo pipefail
kxbundle="$1"
launcher="$2"
wine_run="$3"
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 125; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
windows_path() { echo "Z:${1//\//\\}"; }

# Runs a Windows program under Wine in this folder; exit 125 stops the whole test as skipped.
wine_program() {
  "$wine_run" "$@"
  local rc=$?
  [ "$rc" -ne 125 ] || { echo "SKIP: Wine cannot run $1"; exit 125; }
  return "$rc"
}

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Throw-away bundle test signer" >/dev/null 2>&1 || { echo "openssl could not make a certificate"; exit 1; }

wine_program "$kxbundle" "$(windows_path "$launcher")" tail.exe --tail-only --field app_name=Signed \
  --field install_type=temp_user --field update_url=D --field skip_system_jre=1 ||
  { echo "kxbundle --tail-only failed"; exit 1; }
osslsigncode sign -certs cert.pem -key key.pem -n "Signed bundle test" -in tail.exe -out signed.exe >/dev/null ||
  { echo "osslsigncode could not sign the launcher"; exit 1; }

long_value=$(printf 'v%.0s' $(seq 150))
wine_program "$kxbundle" signed.exe a.exe --params-in-signature --param jre_name=CopyA --param "long=$long_value" \
  --param empty= || fail "placing Params into copy a"
wine_program "$kxbundle" signed.exe b.exe --params-in-signature --param jre_name=CopyB || fail "placing Params into copy b"
wine_program "$kxbundle" a.exe c.exe --params-in-signature --param jre_name=CopyC --param force_spawn=true ||
  fail "replacing the Params of copy a"
# Refused: the unsigned tail copy has no certificate table.
if wine_program "$kxbundle" tail.exe refused.exe --params-in-signature --param a=b >/dev/null 2>&1; then
  fail "Params placed into an unsigned launcher"
fi

signature_value() {
  osslsigncode extract-signature -in "$1" -out "$1.p7" >/dev/null 2>&1 &&
    openssl pkcs7 -inform DER -in "$1.p7" -print 2>/dev/null | sed -n '/enc_digest:/,/unauth_attr:/p' | md5sum
}
reference=$(signature_value signed.exe)
[ -n "$reference" ] || fail "no signature value in the signed launcher"
for copy in a b c; do
  verify=$(osslsigncode verify -CAfile cert.pem -in "$copy.exe" 2>&1)
  echo "$verify" | grep -q "^Signature verification: ok" || fail "osslsigncode rejects copy $copy:
$verify"
  [ "$(signature_value "$copy.exe")" = "$reference" ] || fail "copy $copy carries another signature value"
done

# A byte changed in the signed part must be caught, or the checks above prove nothing.
cp a.exe tampered.exe
size=$(stat -c %s tail.exe)
printf 'X' | dd of=tampered.exe bs=1 seek=$((size - 3)) conv=notrunc 2>/dev/null
osslsigncode verify -CAfile cert.pem -in tampered.exe >/dev/null 2>&1 && fail "a changed tail byte still verifies"

# Wine sets APPDATA from the prefix, so it is set inside the Windows side, by its cmd.
prefix="${KX_WINEPREFIX:-${KX_CACHE_DIR:-$(dirname "$wine_run")/../.cache}/wineprefix}"
run_copy() {
  mkdir -p "appdata-$1"
  wine_program "$prefix/drive_c/windows/system32/cmd.exe" /c \
    "set APPDATA=$(windows_path "$work/appdata-$1")&& $(windows_path "$work/$1.exe")" 2>&1 | tr -d '\r'
}
expect_lines() {
  local copy="$1"
  shift
  local out
  out=$(run_copy "$copy")
  local line
  for line in "$@"; do
    grep -qF -- "$line" <<<"$out" || fail "copy $copy did not log '$line':
$out"
  done
  ! grep -qF "CopyA" <<<"$out" || [ "$copy" = a ] || fail "copy $copy read the Params of copy a"
}
expect_lines a "+++ Processing 3 dynamic properties" \
  "[DynProps] JRE name from dynamic launch properties is CopyA" \
  "[DynProps] Dynamic Param 1: long=[$(printf 'v%.0s' $(seq 99))...]" \
  "[DynProps] Dynamic Param 2: empty=[]" "[Extractor] Found tail marker" "[Extractor] Master folder is "
expect_lines b "+++ Processing 1 dynamic properties" "[DynProps] JRE name from dynamic launch properties is CopyB" \
  "[Extractor] Found tail marker"
expect_lines c "+++ Processing 2 dynamic properties" "[DynProps] JRE name from dynamic launch properties is CopyC" \
  "[DynProps] Dynamic Param 1: force_spawn=[true]"

[ "$failures" -eq 0 ] && echo "signed bundles: all checks passed"
[ "$failures" -eq 0 ]
