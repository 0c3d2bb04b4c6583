# Shortcuts for the usual commands.
.PHONY: all test run asan bench clean
all:
	cmake --preset default && cmake --build --preset default
test: all
	ctest --preset default
run:
	bash scripts/run.sh
asan:
	cmake --preset asan && cmake --build --preset asan && ctest --preset asan
bench:
	cmake --preset bench && cmake --build --preset bench
clean:
	rm -rf build
