#!/bin/sh
# Runs a command with HOME a folder of the tests' own and none of the user's
# XDG folders, so that nothing wine or the tests' tools write reaches the
# user's home: in_own_home.sh HOME COMMAND [ARGS...].
set -eu
home=$1
shift
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
HOME=$home exec "$@"
