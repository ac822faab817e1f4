# Front door: `make play`, `make test`, `make build`.
BUILD ?= build
NODE ?= 1
JOBS ?= $(shell nproc)

.PHONY: build test play deps clean sanitize

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/check-layers
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B $(BUILD)-asan -DTABLEWIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && ctest --output-on-failure -j $(JOBS)

# A demo game folder under demo/, node $(NODE) in local mode.
play: build
	@scripts/make-demo demo $(BUILD)
	@cd demo && ../$(BUILD)/tablewin -L -N $(NODE)

clean:
	rm -rf $(BUILD) $(BUILD)-asan
