#!/usr/bin/env bash
# The package step of the scripts (qx_require_packages in scripts/lib.sh)
# against a package manager that answers as Debian's does: apt-get and
# dpkg-query stand-ins on PATH, each case with its own project folder, so
# that nothing on the machine is touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
failures=0

# A copy of the scripts in a folder of its own, with stand-ins first on PATH:
# dpkg-query answers as dpkg does, from status/NAME, one line an instance of
# the package ("ARCHITECTURE<tab>STATUS"; no file: unknown), printing -f's
# format once for each instance with nothing between them; dpkg names amd64
# the machine's own architecture; apt-get logs its calls and fails as a locked package manager
# does while the file "locked-for" counts down; sudo logs what it is asked
# to run and runs it. The rest of PATH is a folder of links to the few
# system commands the scripts use, sudo not among them, so that a case can
# take the stand-in sudo away as on a machine that has none.
setUp() {
    case_dir=$(mktemp -d)
    chmod 0755 "$case_dir"
    mkdir -p "$case_dir/project/scripts" "$case_dir/project/cmake" "$case_dir/bin" "$case_dir/system" \
        "$case_dir/status"
    cp "$root/scripts/lib.sh" "$case_dir/project/scripts/"
    cp "$root/cmake/project.env" "$case_dir/project/cmake/"
    local command
    for command in cat dirname env grep id mkdir mktemp rm sleep tail; do
        ln -s "$(command -v "$command")" "$case_dir/system/$command"
    done
    cat >"$case_dir/bin/dpkg-query" <<'STUB'
#!/bin/bash
format='${Package}\t${Version}\n'
names=()
for argument; do
    case $argument in
    -W | --show) ;;
    -f=* | --showformat=*) format=${argument#*=} ;;
    *) names+=("$argument") ;;
    esac
done
found=0
for name in "${names[@]}"; do
    wanted=${name#*:}
    [ "$wanted" != "$name" ] || wanted=any
    file="STATUS_DIR/${name%%:*}"
    [ -f "$file" ] || continue
    while IFS=$'\t' read -r architecture status; do
        [ "$wanted" = any ] || [ "$wanted" = "$architecture" ] || continue
        found=1
        line=${format//'${Architecture}'/$architecture}
        line=${line//'${Status}'/$status}
        line=${line//'${Package}'/${name%%:*}}
        printf '%b' "$line"
    done <"$file"
done
[ "$found" -eq 1 ] || { echo "dpkg-query: no packages found matching ${names[*]}" >&2; exit 1; }
STUB
    sed -i "s|STATUS_DIR|$case_dir/status|" "$case_dir/bin/dpkg-query"
    # shellcheck disable=SC2016 # the stand-in expands $1
    printf '#!/bin/sh\n[ "$1" = --print-architecture ] && echo amd64\n' >"$case_dir/bin/dpkg"
    cat >"$case_dir/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$case_dir/apt-calls"
left=\$(cat "$case_dir/locked-for" 2>/dev/null || echo 0)
if [ "\$left" -gt 0 ]; then
    echo \$((left - 1)) >"$case_dir/locked-for"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    exit 100
fi
exit 0
STUB
    cat >"$case_dir/bin/sudo" <<STUB
#!/bin/sh
echo "\$*" >>"$case_dir/sudo-calls"
exec "\$@"
STUB
    chmod +x "$case_dir/bin/"*
    as_user=()
}

tearDown() {
    rm -rf "$case_dir"
}

# Makes the case run as the unprivileged user nobody, in a folder it owns.
run_as_nobody() {
    chown -R nobody:nogroup "$case_dir"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
}

# Runs qx_require_packages PACKAGE... in the case's project, its standard
# error in $case_dir/stderr, ended if it runs a minute; prints the exit code.
require() {
    local code=0
    # shellcheck disable=SC2016 # the inner shell expands its arguments
    "${as_user[@]}" env PATH="$case_dir/bin:$case_dir/system" \
        QX_PACKAGE_LOCK_POLL_SECONDS="${QX_PACKAGE_LOCK_POLL_SECONDS:-0}" \
        ${QX_PACKAGE_LOCK_WAIT_SECONDS:+QX_PACKAGE_LOCK_WAIT_SECONDS="$QX_PACKAGE_LOCK_WAIT_SECONDS"} \
        "$timeout" 60 "$bash" -c 'source "$0/scripts/lib.sh" && qx_require_packages "$@"' "$case_dir/project" "$@" \
        2>"$case_dir/stderr" || code=$?
    echo "$code"
}
bash=$(command -v bash)
timeout=$(command -v timeout)

fail() {
    echo "FAIL: $1" >&2
    sed 's/^/  | /' "$case_dir/stderr" >&2
    failures=$((failures + 1))
}

# A package on the system for the machine's own architecture (or for all),
# whatever is still to run for it and whatever another architecture's
# instance says, is not missing; one there for another architecture only, not
# there, or with only its configuration left, is installed. Each case: what
# to do, then the instances, "ARCHITECTURE:STATUS" each.
while IFS='|' read -r expected instances; do
    setUp
    for instance in $instances; do
        printf '%s\t%s\n' "${instance%%:*}" "${instance#*:}" | tr _ ' ' >>"$case_dir/status/somepackage"
    done
    code=$(require somepackage)
    case $expected in
    present) { [ "$code" -eq 0 ] && [ ! -e "$case_dir/apt-calls" ]; } || fail "'$instances' was taken for missing" ;;
    missing) { [ "$code" -eq 0 ] && grep -q "install somepackage" "$case_dir/apt-calls"; } ||
        fail "'${instances:-no instance}' was not installed" ;;
    esac
    tearDown
done <<'CASES'
present|amd64:install_ok_installed
present|amd64:install_ok_triggers-pending
present|amd64:install_ok_triggers-awaited
present|amd64:install_ok_half-configured
present|all:install_ok_installed
present|amd64:install_ok_installed i386:install_ok_installed
present|i386:install_ok_installed amd64:install_ok_installed
present|amd64:install_ok_installed i386:deinstall_ok_config-files
missing|
missing|amd64:deinstall_ok_config-files
missing|amd64:unknown_ok_not-installed
missing|i386:install_ok_installed
missing|amd64:deinstall_ok_config-files i386:install_ok_installed
missing|arm64:install_ok_installed i386:install_ok_installed
CASES

# One field of a package installed for two architectures is the native
# instance's alone, whichever dpkg lists first.
for order in "amd64 i386" "i386 amd64"; do
    setUp
    for architecture in $order; do
        printf '%s\tinstall ok installed\n' "$architecture" >>"$case_dir/status/libglut-dev"
    done
    # shellcheck disable=SC2016 # the inner shell expands its arguments
    field=$(env PATH="$case_dir/bin:$case_dir/system" "$bash" -c \
        'source "$0/scripts/lib.sh" && qx_native_package_field libglut-dev "\${Architecture} \${Status}"' \
        "$case_dir/project" 2>"$case_dir/stderr")
    [ "$field" = "amd64 install ok installed" ] || fail "with instances for $order, the native field was '$field'"
    tearDown
done

# Who installs: root itself, with sudo on the machine or without it; anyone
# else through sudo, or, where there is none, nobody: the one command to run
# as root is printed and nothing is installed. The unprivileged cases run as
# nobody when the test runs as root, and as the user running it otherwise.
while read -r who sudo expected; do
    setUp
    if [ "$who" = root ]; then
        [ "$(id -u)" -eq 0 ] || { echo "skipped: installing as root with sudo $sudo (the test is not run as root)"; tearDown; continue; }
    elif [ "$(id -u)" -eq 0 ]; then
        run_as_nobody
    fi
    [ "$sudo" = present ] || rm "$case_dir/bin/sudo"
    code=$(require somepackage)
    case $expected in
    directly)
        { [ "$code" -eq 0 ] && grep -q "install somepackage" "$case_dir/apt-calls" && [ ! -e "$case_dir/sudo-calls" ]; } ||
            fail "$who with sudo $sudo did not install directly (exit $code)" ;;
    through-sudo)
        { [ "$code" -eq 0 ] && grep -q "apt-get .*install somepackage" "$case_dir/sudo-calls"; } ||
            fail "$who with sudo $sudo did not install through sudo (exit $code)" ;;
    refused)
        { [ "$code" -ne 0 ] && [ ! -e "$case_dir/apt-calls" ] &&
            grep -q "apt-get install -y somepackage" "$case_dir/stderr"; } ||
            fail "$who with sudo $sudo did not stop with the command to run (exit $code)" ;;
    esac
    tearDown
done <<'CASES'
root present directly
root absent directly
user present through-sudo
user absent refused
CASES

# Another package manager holding the lock: one line says so, then the
# install goes on once the lock is free.
setUp
echo 3 >"$case_dir/locked-for"
code=$(require somepackage)
waits=$(grep -c 'Waiting for another package manager to finish' "$case_dir/stderr" || true)
{ [ "$code" -eq 0 ] && [ "$waits" -eq 1 ] && grep -q "install somepackage" "$case_dir/apt-calls"; } ||
    fail "a held lock was not waited for once and then passed (exit $code, $waits waiting lines)"
tearDown

# A lock that is never let go ends the wait at its bound, a number of
# seconds, as a failure: after 2 seconds, well within 30, and the waiting
# line names the bound.
setUp
echo 1000000 >"$case_dir/locked-for"
started=$(date +%s)
code=$(QX_PACKAGE_LOCK_WAIT_SECONDS=2 QX_PACKAGE_LOCK_POLL_SECONDS=0.1 require somepackage)
waited=$(($(date +%s) - started))
{ [ "$code" -ne 0 ] && [ "$code" -ne 124 ] && grep -q "Installing the packages failed" "$case_dir/stderr"; } ||
    fail "a lock held for good did not end the wait with a failure (exit $code)"
{ [ "$waited" -ge 1 ] && [ "$waited" -le 30 ]; } || fail "a wait bounded at 2 seconds ended after $waited"
grep -q "Waiting for another package manager to finish (up to 2 seconds)" "$case_dir/stderr" ||
    fail "the waiting line does not name the bound of 2 seconds"
tearDown

# Any other failure of the package manager is not waited on.
setUp
printf '#!/bin/sh\necho "E: Unable to locate package somepackage" >&2\nexit 100\n' >"$case_dir/bin/apt-get"
code=$(require somepackage)
{ [ "$code" -ne 0 ] && ! grep -q Waiting "$case_dir/stderr"; } || fail "a plain failure was waited on (exit $code)"
tearDown

[ "$failures" -eq 0 ] && echo "package installs: all cases passed"
exit "$failures"
