#!/usr/bin/env bash
# The crash test's long run: a writer killed N times (default 1000) at random moments, the book
# checked after each kill. Needs a build (tools/test.sh). ORVALO_CRASH_SEED repeats a run.
set -euo pipefail
cd "$(dirname "$0")/.."
export ORVALO_CRASH_KILLS="${1:-1000}"
exec build/tests/logic_tests --gtest_filter='Crash.*'
