# Quick start: `make demo` and `make test` each do every step they need.
R        ?= R
RSCRIPT  ?= Rscript
LIB      := $(CURDIR)/.lib
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
STAMP_DEPS    := $(LIB)/.deps-installed
STAMP_INSTALL := $(LIB)/Skarvel/DESCRIPTION
PKG_SOURCES   := DESCRIPTION NAMESPACE $(wildcard R/*.R) \
                 $(wildcard src/Makevars src/*.cpp src/*/*.cpp src/*/*.hpp)

export R_LIBS := $(LIB)$(if $(R_LIBS),:$(R_LIBS))

.PHONY: deps document install demo test gctorture clean

deps: $(STAMP_DEPS)
$(STAMP_DEPS): tools/debian-packages.txt tools/install-deps.sh
	sh tools/install-deps.sh
	mkdir -p $(LIB) && touch $@

document: $(STAMP_DEPS)
	$(RSCRIPT) -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = roxygen2::load_source)'

install: $(STAMP_INSTALL)
$(STAMP_INSTALL): $(STAMP_DEPS) $(PKG_SOURCES)
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --library=$(LIB) .

demo: install
	$(RSCRIPT) demo/skarvel.R

test: install
	$(RSCRIPT) tools/run-tests.R

clean:
	rm -rf $(LIB) src/*/*.o src/*.o src/*.so
