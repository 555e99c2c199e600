# The front door. `make demo` and `make test` each install what is missing
# (Debian packages), build both libraries and run.
XVFB := xvfb-run -a -s "-screen 0 1024x768x24"
JOBS ?= $(shell nproc)

.PHONY: all deps build demo test bench dist fresh-check clean

# Binaries and archives dated by the last commit, not by the build: the
# linker stamps Windows images with it, the archives date their entries.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
ifneq ($(SOURCE_DATE_EPOCH),)
export SOURCE_DATE_EPOCH
endif

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset native
	cmake --build --preset native
	cmake --preset win32-x87
	cmake --build --preset win32-x87
	cmake --preset win32
	cmake --build --preset win32
	cmake --preset win64
	cmake --build --preset win64
	cmake --preset linux-aarch64
	cmake --build --preset linux-aarch64
	cmake --preset linux-armhf
	cmake --build --preset linux-armhf
	cmake --preset winarm64
	cmake --build --preset winarm64

demo: build
	@$(XVFB) scripts/demo

# All suites run even when one fails. The native one first; then the
# Windows ones (the 32-bit SSE2 DLL, the x87 DLL for processors without
# SSE2 and the 64-bit DLL, side by side in one Wine prefix) under Wine on a
# virtual display, with real message boxes, while the sanitizer, compiler
# and fuzzing variants of the native one build and run beside them
# (scripts/test-variants): the Windows suites mostly wait on Wine, the
# variants mostly compile. Their report follows the variants'. The ARM
# suites (Linux on aarch64 and armhf under qemu-user, scripts/test-arm,
# and the ARM64 DLL's under Debian's arm64 Wine through qemu-aarch64) run
# beside them too, and report last. On a machine with many cores the ARM
# suites run at the lowest priority (they mostly keep a core busy with
# qemu, the Windows suites mostly wait on Wine); on one with few (fewer
# than 8 available to this process, as nproc counts them under taskset)
# the variants do instead: there a compiler at normal priority would
# starve the emulated programs, and the suites under emulators, the
# slowest part, would then in effect start last.
# Beside all these, the README's examples are run and their output
# compared (scripts/check-readme); their report comes last.
test: build
	@failed=""; \
	if [ "$$(nproc)" -ge 8 ]; then arm_nice=19 variants_nice=0; else arm_nice=0 variants_nice=19; fi; \
	ctest --preset native -j $(JOBS) || failed="$$failed native"; \
	windows_log=$$(mktemp); arm_log=$$(mktemp); readme_log=$$(mktemp); \
	$(XVFB) scripts/test-windows >"$$windows_log" 2>&1 & windows=$$!; \
	JOBS=$(JOBS) nice -n $$arm_nice $(XVFB) scripts/test-arm >"$$arm_log" 2>&1 & arm=$$!; \
	/usr/bin/python3 scripts/check-readme >"$$readme_log" 2>&1 & readme=$$!; \
	JOBS=$(JOBS) nice -n $$variants_nice scripts/test-variants || failed="$$failed variants"; \
	wait $$windows || failed="$$failed windows"; \
	cat "$$windows_log"; rm -f "$$windows_log"; \
	wait $$arm || failed="$$failed arm"; \
	cat "$$arm_log"; rm -f "$$arm_log"; \
	wait $$readme || failed="$$failed readme"; \
	cat "$$readme_log"; rm -f "$$readme_log"; \
	if [ -n "$$failed" ]; then \
		echo "make test: FAILED:$$failed (each part's failures are marked above)" >&2; \
		exit 1; \
	fi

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
