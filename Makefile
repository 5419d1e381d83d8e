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

.PHONY: deps document install demo test check gctorture bench fuzz memory valgrind asan clean

deps: $(STAMP_DEPS)
$(STAMP_DEPS): tools/debian-packages.txt tools/install-deps.sh
	sh tools/install-deps.sh
	mkdir -p $(LIB) && touch $@

document: $(STAMP_DEPS)
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_source)'

# Installs, then builds the vignettes against the installed package and
# installs again with them (reusing the compiled objects). R's build of src/
# knows no header dependencies: a header newer than the last installation
# makes every object stale.
install: $(STAMP_INSTALL)
$(STAMP_INSTALL): $(STAMP_DEPS) $(PKG_SOURCES) tools/install-vignettes.sh
	@if [ -f $@ ] && [ -n "$$(find src -name '*.hpp' -newer $@)" ]; then \
	    rm -f src/*.o src/*/*.o; fi
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --library=$(LIB) .
	R="$(R)" RSCRIPT="$(RSCRIPT)" sh tools/install-vignettes.sh $(LIB) || { rm -f $@; exit 1; }

demo: install
	$(RSCRIPT) demo/skarvel.R

# One OpenMP thread for QuantLib's parallel loops unless asked otherwise, in
# the tests here and in the check: the tests run small grids, where threads
# only contend (on a loaded machine a test of three-year calibrations took
# ten times as long with them, and the check's tests 2,197 s of CPU for 328 s).
test: install
	R="$(R)" sh tools/check-domain.sh
	OMP_NUM_THREADS=$${OMP_NUM_THREADS:-1} $(RSCRIPT) tools/run-tests.R

# R CMD check --as-cran of the built tarball (R CMD build builds the vignettes,
# which the check runs again), in .check/. The machines have no
# network: the check's look-ups of CRAN and of the clock are off. The check
# passes only without an error or a warning; its notes are listed at the end.
CHECK_DIR := $(CURDIR)/.check
check: $(STAMP_DEPS)
	rm -rf $(CHECK_DIR) && mkdir -p $(CHECK_DIR)
	cd $(CHECK_DIR) && MAKEFLAGS=-j$(JOBS) $(R) CMD build $(CURDIR)
	cd $(CHECK_DIR) && MAKEFLAGS=-j$(JOBS) _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	    _R_CHECK_SYSTEM_CLOCK_=false OMP_NUM_THREADS=$${OMP_NUM_THREADS:-1} \
	    $(R) CMD check --as-cran --no-manual Skarvel_*.tar.gz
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
	sh tools/install-deps.sh valgrind
	sh tools/valgrind.sh

# The whole test suite against a build with AddressSanitizer, in its own
# library (minutes).
asan: $(STAMP_DEPS)
	MAKEFLAGS=-j$(JOBS) sh tools/asan.sh

# Fast guard against per-call guard: two builds in two libraries (bench/README.md).
BENCH_FAST    := bench/.lib-fast/Skarvel/DESCRIPTION
BENCH_PERCALL := bench/.lib-percall/Skarvel/DESCRIPTION
$(BENCH_FAST): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) sh bench/install.sh bench/.lib-fast
$(BENCH_PERCALL): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) SKARVEL_PER_CALL_GUARD=1 sh bench/install.sh bench/.lib-percall

# The native baseline (bench/native/): the benchmark's cases on the same
# QuantLib with native curves and surfaces, compiled by R's compiler with R's
# flags and the package's sources it shares (bench/README.md), which take
# QuantLib's shared pointers from a forced include as in the package.
NATIVE_DIR      := bench/.native
NATIVE_PROGRAM  := $(NATIVE_DIR)/skarvel-native
NATIVE_SOURCES  := $(wildcard bench/native/*.cpp) src/market/fdm_scheme.cpp \
                   src/market/interruption.cpp \
                   src/market/data_term_structures.cpp src/market/finite_value.cpp \
                   src/market/full_range_local_vol.cpp \
                   src/market/edge_value_local_vol_surface.cpp \
                   src/market/parallel_blocks.cpp \
                   src/models/heston_slv_fdm_model.cpp src/models/calibration_density.cpp \
                   src/models/pricer_density.cpp \
                   src/pricers/fd_heston_slv_barrier_engine.cpp \
                   src/pricers/implied_vol.cpp src/pricers/option_terms.cpp
NATIVE_OBJECTS  := $(patsubst %.cpp,$(NATIVE_DIR)/%.o,$(NATIVE_SOURCES))
NATIVE_HEADERS  := $(wildcard bench/native/*.hpp src/*/*.hpp)
NATIVE_CXX       = $(shell $(R) CMD config CXX)
NATIVE_CXXFLAGS  = $(shell $(R) CMD config CXXFLAGS)
NATIVE_QL_CFLAGS = $(shell quantlib-config --cflags 2>/dev/null || pkg-config --cflags quantlib)
NATIVE_QL_LIBS   = $(shell quantlib-config --libs 2>/dev/null || pkg-config --libs quantlib)
$(NATIVE_DIR)/%.o: %.cpp $(NATIVE_HEADERS)
	@mkdir -p $(dir $@)
	$(NATIVE_CXX) $(NATIVE_CXXFLAGS) -I src -include market/shared_ptr.hpp \
	    -DBOOST_ENABLE_ASSERT_HANDLER $(NATIVE_QL_CFLAGS) -c $< -o $@
$(NATIVE_PROGRAM): $(NATIVE_OBJECTS)
	$(NATIVE_CXX) $(NATIVE_CXXFLAGS) -o $@ $^ $(NATIVE_QL_LIBS)

bench: $(BENCH_FAST) $(BENCH_PERCALL) $(NATIVE_PROGRAM)
	$(RSCRIPT) bench/bench.R
	$(RSCRIPT) bench/native-baseline.R bench/.lib-fast $(NATIVE_PROGRAM)

clean:
	rm -rf $(LIB) $(CHECK_DIR) valgrind.log .lib-asan bench/.lib-fast bench/.lib-percall $(NATIVE_DIR) \
	    src/*/*.o src/*.o src/*.so
