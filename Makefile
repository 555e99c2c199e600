# The front door. `make demo` and `make test` each install what is missing
# (Debian packages), build both libraries and run.
XVFB := xvfb-run -a -s "-screen 0 1024x768x24"
JOBS ?= $(shell nproc)

.PHONY: all release-date deps build demo test bench dist fresh-check clean

# Binaries and archives dated by the last commit, not by the build: the
# linker stamps Windows images with it, the archives date their entries
# (scripts/release-date, which says what stands in outside git). An empty
# SOURCE_DATE_EPOCH is asked too, and a given one is checked before
# anything is built with it.
ifeq ($(strip $(SOURCE_DATE_EPOCH)),)
SOURCE_DATE_EPOCH := $(shell scripts/release-date)
endif
export SOURCE_DATE_EPOCH

all: build

release-date:
	@scripts/release-date >/dev/null

deps: release-date
	@scripts/install-deps

# Every tree, each configured and built by its preset, in two lines side by side
# (scripts/run-suites build).
build: deps
	@scripts/run-suites build

demo: build
	@$(XVFB) scripts/demo

# Every suite, each tree's by its workflow preset, scheduled for the cores
# this process may use (scripts/run-suites, which says how); all run even
# when one fails, and the last line names every part that failed.
test: build
	@JOBS=$(JOBS) scripts/run-suites test

# The release archives and their checksums, in dist/; with SUMS_KEY=FILE
# (a minisign secret key without a password) also dist/SHA256SUMS.minisig.
dist: build
	@scripts/make-dist

# The signed release, in dist/signed/ (docs/releases.md): make sign
# SIGN_CERT=cert.pem SIGN_KEY=key.pem [SIGN_TIMESTAMP_URL=URL]
# [SUMS_KEY=FILE]; or SIGN_PKCS12=FILE, or a PKCS#11 token; a password or
# PIN only in a file, SIGN_PASS_FILE. make passes them on in the
# environment (scripts/sign-release).
.PHONY: sign
sign: dist
	@scripts/sign-release

# Timings, not tests: nothing asserts a speed (docs/performance.md; the
# Python package against numpy: docs/performance.md, run without
# the OpenBLAS settings this machine's environment may carry).
bench: deps
	cmake --preset bench
	cmake --build --preset bench
	@scripts/bench
	@env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 scripts/bench-python build/bench/python/wheel/tavro32-*.whl
	@$(XVFB) scripts/bench-dll
	cmake --preset win32-x87
	cmake --build --preset win32-x87 --target tavro32_x87_bench
	@$(XVFB) scripts/bench-x87

# The two commands above on a fresh minimal Debian 12 root (as root; see
# scripts/fresh-machine): proves that they install everything they use.
fresh-check:
	@scripts/fresh-machine

clean:
	rm -rf build dist
