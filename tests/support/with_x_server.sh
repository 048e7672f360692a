#!/bin/sh
# Runs a command with DISPLAY set to a headless X server of its own, and
# stops the server when the command ends: with_x_server.sh COMMAND [ARGS...].
# Exits with the command's status. The server picks a free display number
# itself (-displayfd), so no other server started at the same moment
# anywhere on the machine can take the same one, and it does not reset when
# its first client leaves (-noreset), which would drop the connections of
# the clients after it. Plain sh and the server alone, so that a package's
# test can run it in the smallest system.
set -eu

told=$(mktemp)
server=
# The server goes with this script however it ends.
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -f "$told"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$told" >/dev/null 2>&1 &
server=$!

# The server writes its number and a new line once it accepts connections;
# it is given half a minute.
number=
tries=0
while [ "$tries" -lt 300 ]; do
    if [ "$(wc -l <"$told")" -ge 1 ]; then
        number=$(head -n 1 "$told")
        break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
    tries=$((tries + 1))
done
if [ -z "$number" ]; then
    echo "Xvfb did not start within half a minute" >&2
    exit 1
fi

status=0
DISPLAY=":$number" "$@" || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=
exit "$status"
