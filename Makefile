# The two commands of the README: `make run` and `make test`.
BUILD := build
JOBS := $(shell nproc)

.PHONY: run test build deps-build deps-test node-deps

run: deps-build build
	./$(BUILD)/proteggipdf

test: deps-test node-deps build
	scripts/run-tests.sh $(BUILD)

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps-build:
	scripts/install-deps.sh build

deps-test:
	scripts/install-deps.sh test

# The browser tests' node packages, from the lockfile.
node-deps:
	[ -d tests/browser/node_modules ] || (cd tests/browser && npm ci --no-audit --no-fund)
