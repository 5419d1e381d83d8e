# Quick start: `make demo` and `make test` each do every step they need.
R        ?= R
RSCRIPT  ?= Rscript
LIB      := $(CURDIR)/.lib
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
STAMP_DEPS    := $(LIB)/.deps-installed
STAMP_INSTALL := $(LIB)/Skarvel/DESCRIPTION
PKG_SOURCES   := DESCRIPTION NAMESPACE $(wildcard R/*.R) \
                 $(wildcard src/Makevars src/*.cpp src/*/*.cpp src/*/*.hpp) \
                 $(wildcard vignettes/*.Rmd)

export R_LIBS := $(LIB)$(if $(R_LIBS),:$(R_LIBS))

.PHONY: deps document install demo test check gctorture bench fuzz memory valgrind clean

deps: $(STAMP_DEPS)
$(STAMP_DEPS): tools/debian-packages.txt tools/install-deps.sh
	sh tools/install-deps.sh
	mkdir -p $(LIB) && touch $@

document: $(STAMP_DEPS)
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_source)'

# Installs, then builds the vignettes against the installed package and
# installs again with them (reusing the compiled objects).
install: $(STAMP_INSTALL)
$(STAMP_INSTALL): $(STAMP_DEPS) $(PKG_SOURCES) tools/install-vignettes.sh
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --library=$(LIB) .
	R="$(R)" RSCRIPT="$(RSCRIPT)" sh tools/install-vignettes.sh $(LIB) || { rm -f $@; exit 1; }

demo: install
	$(RSCRIPT) demo/skarvel.R

test: install
	$(RSCRIPT) tools/run-tests.R

# R CMD check --as-cran of the built tarball (R CMD build builds the vignettes,
# which the check runs again), in .check/. The machines have no
# network: the check's look-ups of CRAN and of the clock are off. The check
# passes only without an error or a warning; its notes are listed at the end.
CHECK_DIR := $(CURDIR)/.check
check: $(STAMP_DEPS)
	rm -rf $(CHECK_DIR) && mkdir -p $(CHECK_DIR)
	cd $(CHECK_DIR) && MAKEFLAGS=-j$(JOBS) $(R) CMD build $(CURDIR)
	cd $(CHECK_DIR) && MAKEFLAGS=-j$(JOBS) _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	    _R_CHECK_SYSTEM_CLOCK_=false $(R) CMD check --as-cran --no-manual Skarvel_*.tar.gz
	@! grep -E '^Status: .*(ERROR|WARNING)' $(CHECK_DIR)/Skarvel.Rcheck/00check.log


# Guarded callbacks under gctorture(TRUE); takes minutes, so not part of test.
gctorture: install
	$(RSCRIPT) tools/gctorture.R

# Every fuzz case (wrong inputs to every entry point, huge counts), each in a
# child R process with a time limit; minutes, so not part of test.
fuzz: install
	$(RSCRIPT) tools/fuzz.R

# Resident memory across 10,000 pricings and 1,000 models of each class made
# and collected; and the release of the R functions they held.
memory: install
	OMP_NUM_THREADS=1 $(RSCRIPT) -e 'source("bench/memory.R")'


# The fast part of the test suite under valgrind's memcheck (tens of minutes).
valgrind: install
	sh tools/valgrind.sh

# Fast guard against per-call guard: two builds in two libraries (bench/README.md).
BENCH_FAST    := bench/.lib-fast/Skarvel/DESCRIPTION
BENCH_PERCALL := bench/.lib-percall/Skarvel/DESCRIPTION
$(BENCH_FAST): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) sh bench/install.sh bench/.lib-fast
$(BENCH_PERCALL): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) SKARVEL_PER_CALL_GUARD=1 sh bench/install.sh bench/.lib-percall
bench: $(BENCH_FAST) $(BENCH_PERCALL)
	$(RSCRIPT) bench/bench.R

clean:
	rm -rf $(LIB) $(CHECK_DIR) valgrind.log bench/.lib-fast bench/.lib-percall src/*/*.o src/*.o src/*.so
