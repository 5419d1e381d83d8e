# Quick start: `make demo` and `make test` each do every step they need.
R        ?= R
RSCRIPT  ?= Rscript
LIB      := $(CURDIR)/.lib
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
STAMP_DEPS    := $(LIB)/.deps-installed
STAMP_INSTALL := $(LIB)/Skarvel/DESCRIPTION
PKG_SOURCES   := DESCRIPTION NAMESPACE $(wildcard R/*.R) \
                 $(wildcard src/Makevars src/*/*.cpp src/*/*.hpp)

export R_LIBS := $(LIB)$(if $(R_LIBS),:$(R_LIBS))

.PHONY: deps document install demo test gctorture bench clean

deps: $(STAMP_DEPS)
$(STAMP_DEPS): tools/debian-packages.txt tools/install-deps.sh
	sh tools/install-deps.sh
	mkdir -p $(LIB) && touch $@

document: $(STAMP_DEPS)
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"))'

install: $(STAMP_INSTALL)
$(STAMP_INSTALL): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --library=$(LIB) .

demo: install
	$(RSCRIPT) demo/skarvel.R

test: install
	$(RSCRIPT) tools/run-tests.R

# Guarded callbacks under gctorture(TRUE); takes minutes, so not part of test.
gctorture: install
	$(RSCRIPT) tools/gctorture.R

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
	rm -rf $(LIB) bench/.lib-fast bench/.lib-percall src/*/*.o src/*.o src/*.so
