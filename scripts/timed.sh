#!/usr/bin/env bash
# Runs a command and prints its wall time: timed.sh <label> <command...>
label=$1; shift
start=$(date +%s%N)
"$@"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
printf '[%s] %d.%03d s wall\n' "$label" $((ms / 1000)) $((ms % 1000))
exit $rc
