# Front door: `make play`, `make test`, `make build`.
BUILD ?= build
NODE ?= 1
JOBS ?= $(shell nproc)
# WERROR=ON makes every compiler warning an error (the CI builds, .ci/run).
WERROR ?= OFF
# The libFuzzer harnesses: seconds per harness for `make fuzz`, and for the
# short run of `make fuzz-short`; FUZZ names one harness (or several).
FUZZ_SECONDS ?= 60
FUZZ_SHORT_SECONDS ?= 3
FUZZ ?=
# When set, `make fuzz` stops each harness after this many executions too.
FUZZ_RUNS ?=
# `make soak`: bot callers on SOAK_NODES nodes (4..8) at one table for
# SOAK_SECONDS, with lines dropped and doors signalled; SOAK_SEED repeats a run.
SOAK_SECONDS ?= 180
SOAK_NODES ?= 6
SOAK_SEED ?=

.PHONY: build test play deps build-deps install uninstall clean sanitize fuzz fuzz-short fuzz-build soak

# What building needs (build-deps), and what testing needs besides (deps).
build-deps:
	@scripts/install-deps build

deps:
	@scripts/install-deps

configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLEWIN_WERROR=$(WERROR) >/dev/null

# The programs a sysop installs and the art, nothing else.
build: build-deps
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target programs

# Everything (the tests, benchmarks and soak too), the tests, then a short
# run of every fuzzing harness.
test: deps
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS)
	@scripts/check-layers
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-short

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DTABLEWIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DTABLEWIN_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# The libFuzzer harnesses under fuzz/, built by clang with AddressSanitizer
# and UndefinedBehaviorSanitizer in a build folder of their own.
fuzz-build: deps
	@cmake -S . -B $(BUILD)-fuzz -DTABLEWIN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLEWIN_WERROR=$(WERROR) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers

# Each harness for FUZZ_SECONDS seconds, one after another, from its seeds
# in fuzz/corpus/; findings land in $(BUILD)-fuzz/fuzz-findings/.
fuzz: fuzz-build
	@FUZZ_RUNS=$(FUZZ_RUNS) fuzz/run $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ)

fuzz-short: fuzz-build
	@fuzz/run $(BUILD)-fuzz $(FUZZ_SHORT_SECONDS) $(FUZZ)

# The soak and chaos test of the shared table; builds only what it needs.
soak: deps
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target soak
	@$(BUILD)/soak $(SOAK_SECONDS) $(SOAK_NODES) $(SOAK_SEED)

# make install [PREFIX=/usr/local] [DESTDIR=...]: the stripped programs in
# $(PREFIX)/lib/tablewin/ (and $(PREFIX)/games/tablewin), the art in
# $(PREFIX)/share/tablewin/, the examples and the manual page.
# make install GAME=/srv/bbs/tablewin: the stripped programs and the art
# straight into that game folder, nothing else.
# make uninstall: removes what the last make install of this build put in.
PREFIX ?= /usr/local
GAME ?=
install: build
ifneq ($(GAME),)
	@mkdir -p "$(GAME)"
	@install -s -m 755 $(BUILD)/tablewin $(BUILD)/pkzip $(BUILD)/pkunzip $(BUILD)/nettrack "$(GAME)/"
	@install -m 644 $(BUILD)/ZEP_ANS.ART $(BUILD)/ZEP_ASC.ART "$(GAME)/"
	@echo "Installed the programs and the art into $(GAME)"
else
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
endif

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@while read -r f || [ -n "$$f" ]; do rm -f "$(DESTDIR)$$f"; done < $(BUILD)/install_manifest.txt
	@for d in "$(DESTDIR)$(PREFIX)/lib/tablewin" "$(DESTDIR)$(PREFIX)/share/tablewin" \
	  "$(DESTDIR)$(PREFIX)/share/doc/tablewin/examples" "$(DESTDIR)$(PREFIX)/share/doc/tablewin" \
	  "$(DESTDIR)$(PREFIX)/games"; do \
	  rmdir "$$d" 2>/dev/null || true; done
	@rm -f $(BUILD)/install_manifest.txt
	@echo "Removed what $(BUILD)/install_manifest.txt listed"

# A demo game folder under demo/, node $(NODE) in local mode.
play: build
	@scripts/make-demo demo $(BUILD)
	@cd demo && ../$(BUILD)/tablewin -L -N $(NODE)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
