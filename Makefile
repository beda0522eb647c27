# The two commands of the README. Both do the whole set-up first.
BUILD   ?= build
ASAN    ?= build-asan
JOBS    ?= $(shell nproc)
ARGS    ?=
HEADLESS := $(if $(DISPLAY)$(WAYLAND_DISPLAY),,SDL_VIDEO_DRIVER=offscreen)
TEST_ENV := $(HEADLESS) SDL_AUDIO_DRIVER=dummy

# Runs a phase and prints how long it took, also when it fails, so that a slow
# phase shows in the log: "[ci] compilar Release: 1260 s".
timed = start=$$(date +%s); rc=0; $(2) || rc=$$?; \
	echo "[ci] $(1): $$(( $$(date +%s) - start )) s"; exit $$rc

.PHONY: deps configure build run test test-unit test-asan fuzz clean

deps:
	@$(call timed,preparar dependencias,bash scripts/install-deps.sh)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@$(call timed,compilar Release,cmake --build $(BUILD) -j $(JOBS))

run: build
	@if [ -z "$(DISPLAY)$(WAYLAND_DISPLAY)$(SDL_VIDEO_DRIVER)" ]; then \
	  echo "No hay pantalla (DISPLAY vacío): el juego abre una ventana."; \
	  echo "  Sin ventana:            SDL_VIDEO_DRIVER=offscreen make run ARGS=\"--screenshot captura.png\""; \
	  echo "  En una pantalla virtual: xvfb-run -a make run"; \
	  exit 1; \
	fi
	./$(BUILD)/bin/zelvora $(ARGS)

test: build
	@$(call timed,pruebas Release,cd $(BUILD) && env $(TEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600)
	@$(MAKE) --no-print-directory test-asan

# Unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer. Line
# tables (-g1) are all a sanitizer report needs and keep objects and links small.
# -O0 stays: -O1 makes the units take a quarter to two thirds longer to compile,
# more than the whole test run could win back.
test-asan: deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZLVR_SANITIZE=ON -DZLVR_UNIT_ONLY=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
	@$(call timed,compilar sanitizadores,cmake --build $(ASAN) -j $(JOBS))
	@$(call timed,pruebas sanitizadores,cd $(ASAN) && env $(TEST_ENV) ASAN_OPTIONS=detect_leaks=0 \
	  ctest --output-on-failure -j $(JOBS) -L unit --timeout 600)

test-unit: build
	cd $(BUILD) && env $(TEST_ENV) ctest --output-on-failure -j $(JOBS) -L unit

# The file readers' fuzzers under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each runs FUZZ_SECONDS in its own folder of $(FUZZ)/runs; a crash leaves its
# input there and fails the target.
FUZZ         ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZERS      := fuzz_park fuzz_models fuzz_update
fuzz: deps
	@cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1 \
	  -DZLVR_SANITIZE=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target $(FUZZERS)
	@for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ)/runs/$$f && (cd $(FUZZ)/runs/$$f && \
	    ASAN_OPTIONS=detect_leaks=0 ../../bin/$$f --seconds $(FUZZ_SECONDS)) || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
