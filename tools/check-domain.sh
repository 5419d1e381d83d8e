#!/bin/sh
# The domain (src/market, src/models, src/pricers) is QuantLib's and knows
# nothing of R: each of its units must preprocess with QuantLib's and Boost's
# include paths alone (no R or Rcpp header reaches it, even through another
# header), and include nothing from the floors above it (interop/, adapters/,
# module/).
set -u
cd "$(dirname "$0")/../src"
R=${R:-R}
cxx=$($R CMD config CXX)
ql=$(quantlib-config --cflags 2>/dev/null || pkg-config --cflags quantlib)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for unit in market/*.cpp models/*.cpp pricers/*.cpp; do
    if ! $cxx -M -I. $ql "$unit" >"$log" 2>&1; then
        echo "$unit reaches beyond QuantLib and Boost:"
        grep -m 3 'error' "$log"
        status=1
    elif tr ' \\' '\n\n' <"$log" | grep -q -E '^(interop|adapters|module)/'; then
        echo "$unit includes the floors above the domain:"
        tr ' \\' '\n\n' <"$log" | grep -E '^(interop|adapters|module)/' | head -3
        status=1
    fi
done
[ $status -eq 0 ] && echo "the domain units include no R header and nothing above them"
exit $status
