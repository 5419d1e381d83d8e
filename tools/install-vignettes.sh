#!/bin/sh
# Builds the vignettes against the package just installed in the library
# $1 and installs the package there again with them, so that vignette()
# finds them. The second installation reuses the objects compiled in src/ by
# the first: nothing is compiled twice. inst/doc exists only meanwhile, and
# the built vignettes leave vignettes/ with it.
set -eu
library=$1
trap 'rm -rf inst/doc; rmdir inst 2>/dev/null || true' EXIT
R_LIBS="$library${R_LIBS:+:$R_LIBS}" ${RSCRIPT:-Rscript} -e \
    'tools::buildVignettes(dir = ".", tangle = TRUE, quiet = TRUE)'
mkdir -p inst/doc
for vignette in vignettes/*.Rmd; do
    name=${vignette%.Rmd}
    cp "$vignette" inst/doc/
    mv "$name.html" "$name.R" inst/doc/
done
${R:-R} CMD INSTALL --library="$library" .
