#!/bin/sh
# The whole test suite against a build of the package with the compiler's
# AddressSanitizer: reads and writes out of bounds and uses after free, in
# the test process and in the tests' child processes, threads included. The
# build goes from a clean copy of the sources into its own library. R is not
# instrumented: the sanitizer's runtime is preloaded, and its leak report is
# off (R holds memory until it exits). The sanitizer refuses an allocation
# above 8 GB, as the fuzz run's address-space limit does elsewhere (its
# shadow memory cannot live under such a limit: SKARVEL_UNDER_ASAN lifts it).
# `make asan`: about 6 minutes on 15 cores, the build included.
set -eu
library=${ASAN_LIBRARY:-.lib-asan}
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address"
makevars=$(mktemp)
trap 'rm -f "$makevars"' EXIT
printf 'CXXFLAGS = %s\nLDFLAGS = -fsanitize=address\n' "$flags" >"$makevars"
R_MAKEVARS_USER=$makevars sh bench/install.sh "$library"
compiler=$(R CMD config CXX | cut -d' ' -f1)
LD_PRELOAD=$($compiler -print-file-name=libasan.so) \
    ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=8000 \
    SKARVEL_UNDER_ASAN=1 OMP_NUM_THREADS=1 R_LIBS="$library${R_LIBS:+:$R_LIBS}" \
    Rscript tools/run-tests.R
