# Qantel POS. The two commands a person needs:
#   make run    install what is missing, build, start the application
#   make test   install what is missing, build, run every suite
.PHONY: run test deps build web host bench clean

BUILD := build
HOST_BUILD := $(BUILD)/host
JOBS ?= $(shell nproc)

run: deps build
	$(HOST_BUILD)/app/qantel

test: deps build
	scripts/test-all.sh

deps:
	scripts/install-deps.sh

build: web host

web:
	cd web && node node_modules/typescript/bin/tsc --noEmit -p . && node node_modules/vite/bin/vite.js build --logLevel warn

host: web
	cmake -S host -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(HOST_BUILD) -j $(JOBS)

bench: deps build
	scripts/bench-all.sh

clean:
	rm -rf $(BUILD) web/dist
