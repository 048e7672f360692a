#!/bin/sh
# Runs a command with HOME a folder of the tests' own, so that nothing wine
# or the tests' tools write reaches the user's home: in_own_home.sh HOME
# COMMAND [ARGS...]. The XDG folders stay the ones ctest gives every test,
# in the build tree, or, outside ctest (the build listing the tests), folders
# beside HOME: without them Mesa would keep its shader cache in the home the
# password database names, whatever HOME says.
set -eu
home=$1
shift
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$home-xdg/cache}" XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$home-xdg/config}" \
    XDG_DATA_HOME="${XDG_DATA_HOME:-$home-xdg/data}" XDG_STATE_HOME="${XDG_STATE_HOME:-$home-xdg/state}"
HOME=$home exec "$@"
