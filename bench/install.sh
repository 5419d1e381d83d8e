#!/bin/sh
# Installs one build of the package into the library $1, from a clean copy of
# the sources (so that no object file of the other build is reused).
# SKARVEL_PER_CALL_GUARD=1 in the environment selects the per-call guard.
set -eu
library=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/Skarvel" "$library"
cp -r DESCRIPTION NAMESPACE R src "$copy/Skarvel/"
find "$copy/Skarvel/src" \( -name '*.o' -o -name '*.so' \) -delete
R CMD INSTALL --no-test-load --library="$library" "$copy/Skarvel"
