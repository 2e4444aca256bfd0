#!/usr/bin/env bash
# The main job's last step: builds a sample offline bundle with the project's tools, runs it under
# Wine twice (install and launch, then launch only) and shows what a user would see; then an online
# bundle (no runtime inside) that downloads its runtime from a local update server.
#
# The bundle carries an application (its launch file and the kxutils libraries), a Java runtime made
# of the test stand-ins (a jvm.dll that records how it was started, java.exe and javaw.exe), an app,
# signed nested archives and the test key. It installs into the Wine user's AppData.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
cd "$ROOT"

step "demo"
if "$ROOT/scripts/can-run-32bit.sh"; then
  width=win32
  launcher="$ROOT/dist/launcher.exe"
  runner=(wine)
else
  # The shipped launcher is 32-bit; on machines without 32-bit support the 64-bit build of the same
  # program shows the run instead.
  width=win64
  launcher="$ROOT/build/win64/launcher/launcher.exe"
  runner=("$WINE64")
  echo "    (this machine cannot run 32-bit x86 code: showing the 64-bit build of the launcher)"
fi
stubs="$ROOT/build/$width/tests/stubs"
tools="$ROOT/build/native/tools"
keys="$ROOT/tests/fixtures/keys"
for needed in "$launcher" "$stubs/stub_jvm/jvm.dll" "$stubs/stub_java/bin/java.exe" "$stubs/stub_java/bin/javaw.exe" \
  "$ROOT/dist/kxutils_win32.dll" "$ROOT/dist/kxutils_win64.dll" "$tools/kxarchive" "$tools/kxbundle"; do
  [ -f "$needed" ] || die "$needed is missing; run scripts/setup.sh"
done

work="$ROOT/build/demo"
rm -rf "$work"
mkdir -p "$work/gu/lib" "$work/jre/bin/server" "$work/jre/lib/security" "$work/app/data" "$work/entries"

# The application the launcher starts: its launch file (format 5: main class, executable name, heap
# sizes, class path, extra arguments, compatibility class, two unused texts, additional options).
printf '5\0com.example.demo.Main\0-\0DemoApp\0-\0000\000256\00064\0001\0lib/demo.jar\0001\0--from-demo\0com.example.demo.Compat\0-\0-\0001\0-Ddemo.mode=offline\0' \
  >"$work/gu/OmmelLaunch"
cp "$ROOT/dist/kxutils_win32.dll" "$ROOT/dist/kxutils_win64.dll" "$work/gu/"
echo "demo classes would live here" >"$work/gu/lib/demo.jar"
echo "700" >"$work/Ommel-version.txt"
echo "A demo of the offline install." >"$work/README.txt"
splash="$work/nativesplash.png"
convert -size 420x240 gradient:'#14407d'-'#3b8ad8' -fill white -draw "circle 210,110 210,60" \
  -fill '#14407d' -draw "circle 210,110 210,85" "png:$splash" 2>/dev/null || : >"$splash"

# The Java runtime: the stand-in jvm.dll knows the demo's main class.
cp "$stubs/stub_jvm/jvm.dll" "$work/jre/bin/server/"
cp "$stubs/stub_java/bin/java.exe" "$stubs/stub_java/bin/javaw.exe" "$work/jre/bin/"
printf 'classes=com/example/demo/Main\n' >"$work/jre/bin/server/stub-jvm.ini"
echo "demo runtime classes" >"$work/jre/lib/rt.jar" # the archive format keeps no empty files
echo "demo certificates" >"$work/jre/lib/security/cacerts"

echo "12" >"$work/app/app-version.txt"
echo "sample data" >"$work/app/data/sample.txt"
echo "demo" >"$work/app-notes.txt"

entry() { "$tools/kxarchive" entry "$1" "$work/entries/$2" "${@:3}" || die "writing entry $2"; }
entry "$work/gu" 1-gu --key "$keys/test_signing_key.der"
entry "$splash" 2-splash
entry "$work/Ommel-version.txt" 3-version
entry "$work/README.txt" 4-readme
entry "$work/jre" 5-jre --key "$keys/test_signing_key.der"
entry "$work/app" 6-app --key "$keys/test_signing_key.der"
entry "$work/app-notes.txt" 7-notes

bundle="$work/DemoSetup.exe"
entries=()
for file in "$work"/entries/*; do entries+=(--entry "$file"); done
"$tools/kxbundle" "$launcher" "$bundle" \
  --field app_name=Demo --field wrapper_gu_version=700 --field jre_version=17 --field wrapper_app_version=12 \
  --field min_splash_ms=700 --field kxsig_public_key="$(cat "$keys/test_public_key.hex")" \
  --field can_override_splash=0 --field install_type=perm_user --field silent_parameter=/S --field java_version=17 \
  --field update_url=http://192.0.2.1/u --field skip_system_jre=1 \
  --param jre_name=DemoJRE --param splash_buffer=3 --param windows_app_id=Example.Demo \
  "${entries[@]}" || die "building the bundle"
echo "    bundle: build/demo/DemoSetup.exe ($(($(stat -c %s "$bundle") / 1024)) KB): application 700, runtime 17, app 12,"
echo "            signed nested archives, the test key in its tail"

started_xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  display_number=$((500 + RANDOM % 300))
  Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  started_xvfb=$!
  export DISPLAY=":$display_number"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
fi
wine_session_start
finish() {
  wine_session_stop
  [ -z "$started_xvfb" ] || kill "$started_xvfb" 2>/dev/null
}
server_pid=""
trap 'finish; [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null' EXIT

master_unix="$PREFIX_DIR/drive_c/users/$(whoami)/AppData/Roaming/Ommel-Demo"
rm -rf "$master_unix"
run_bundle() {
  local output
  output=$(cd "$work" && timeout 120 "${runner[@]}" "$bundle" </dev/null 2>&1 | tr -d '\r')
  local rc=${PIPESTATUS[0]}
  echo "$output" >"$work/run-$1.txt"
  echo "$output" | grep -E "\] (No latest|Our GU|Our App|Latest App|Latest GUversion|Running without|Will now run)" |
    sed 's/^+[0-9]* */      /'
  echo "      exit code $rc"
  return 0
}

# Catches the splash while the first run installs: a screenshot of the window when it appears.
watch_splash() {
  local line geometry
  for _ in $(seq 400); do
    line=$(xwininfo -root -tree 2>/dev/null | grep -i '"demosetup.exe"' | grep -E ' [0-9]{3,}x[0-9]{3,}\+' | head -1)
    if [ -n "$line" ]; then
      geometry=$(echo "$line" | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | head -1)
      sleep 0.3 # the progress strip is added once the install sets its first value
      import -window root "$work/screen.png" 2>/dev/null &&
        convert "$work/screen.png" -crop "$(echo "$geometry" | awk -Fx '{split($2, r, "+"); print $1 "x" r[1] + 18 "+" r[2] "+" r[3]}')" \
          +repage "$work/splash.png" 2>/dev/null
      return 0
    fi
    sleep 0.03
  done
  return 1
}

echo "    first run (installs, then starts the application):"
watch_splash &
watcher=$!
run_bundle first
if wait "$watcher"; then
  echo "      the splash showed while it installed: build/demo/splash.png"
else
  echo "      no splash window was seen"
fi
[ -d "$master_unix" ] || die "the first run installed nothing (see build/demo/run-first.txt)"
echo "    installed under the master folder $master_unix:"
(cd "$master_unix" && find . -maxdepth 3 ! -name '*.log' | sort | sed 's|^\./||; /^\.$/d; s/^/      /')
log=$(find "$master_unix/logs" -name 'Wrapper-*.log' | sort | tail -1)
echo "    run log: ${log:-none}"
record=$(find "$master_unix" -name stub-jvm-record.txt | head -1)
echo "    the Java runtime was started in the launcher's process with:"
[ -n "$record" ] && sed 's/^/      /' "$record" || echo "      (no record: the runtime was not started)"

echo "    second run (everything installed):"
run_bundle second
grep -q "Running without extraction now" "$work/run-second.txt" || die "the second run did not run without extraction"
echo "    full output of both runs: build/demo/run-first.txt, build/demo/run-second.txt"

# The online install: a bundle with the application and the key but no runtime and no app. A local
# update server (the download tests' server) holds the runtime's version file and its signed,
# compressed archive, which the launcher downloads, verifies and unpacks.
echo "    online install:"
online="$work/online"
mkdir -p "$online/server"
echo "17" >"$online/server/Ommel-DemoJRE-version.txt"
"$tools/kxarchive" pack "$work/jre" "$online/server/Ommel-DemoJRE-17-archive.p2.l2" --key "$keys/test_signing_key.der" \
  --xz || die "packing the runtime archive"
python3 "$ROOT/tests/servers/fault_http_server.py" --root "$online/server" --log "$online/requests.log" \
  --port-file "$online/port" --lifetime 600 </dev/null >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do [ -s "$online/port" ] && break; sleep 0.1; done
[ -s "$online/port" ] || die "the demo's update server did not start"
port=$(cat "$online/port")
online_bundle="$online/OnlineSetup.exe"
"$tools/kxbundle" "$launcher" "$online_bundle" \
  --field app_name=DemoOnline --field wrapper_gu_version=700 --field jre_version= --field wrapper_app_version= \
  --field min_splash_ms=0 --field kxsig_public_key="$(cat "$keys/test_public_key.hex")" \
  --field can_override_splash=0 --field install_type=perm_user --field silent_parameter=/S --field java_version=17 \
  --field update_url="http://127.0.0.1:$port/" --field skip_system_jre=1 \
  --param jre_name=DemoJRE \
  --entry "$work/entries/1-gu" --entry "$work/entries/2-splash" --entry "$work/entries/3-version" \
  --entry "$work/entries/4-readme" || die "building the online bundle"
echo "      bundle: build/demo/online/OnlineSetup.exe, no runtime inside; update server http://127.0.0.1:$port/"
online_master="$PREFIX_DIR/drive_c/users/$(whoami)/AppData/Roaming/Ommel-DemoOnline"
rm -rf "$online_master"
output=$(cd "$online" && timeout 180 "${runner[@]}" "$online_bundle" /S </dev/null 2>&1 | tr -d '\r')
rc=${PIPESTATUS[0]}
echo "$output" >"$online/run.txt"
echo "$output" | grep -E "\] (JRE Version is|Downloaded JRE is now ready|Finalising setup|Will now run)" |
  sed 's/^+[0-9]* */      /'
echo "      exit code $rc"
echo "      requests the update server saw:"
sed 's/^/        /' "$online/requests.log" 2>/dev/null || echo "        (none)"
[ -d "$online_master" ] || die "the online run installed nothing (see build/demo/online/run.txt)"
echo "      installed under $online_master:"
(cd "$online_master" && find . -maxdepth 3 ! -name '*.log' | sort | sed 's|^\./||; /^\.$/d; s/^/        /')
record=$(find "$online_master" -name stub-jvm-record.txt | head -1)
echo "      the downloaded runtime was started with:"
[ -n "$record" ] && sed 's/^/        /' "$record" || echo "        (no record: the runtime was not started)"
echo "      full output: build/demo/online/run.txt"
