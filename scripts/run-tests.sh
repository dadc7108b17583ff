#!/usr/bin/env bash
# Runs every test through ctest; under a virtual X display when there is no display,
# so that the OpenGL and window tests have one.
set -u
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$build" || exit 1
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  # -noreset: the server must not restart when one test closes its last connection.
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs"
fi
exec ctest --output-on-failure -j "$jobs"
