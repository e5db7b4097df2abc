# How many jobs a script's build, test run or compile loop may run at once. Sourced by the
# scripts beside it.
#
# ORRELIN_JOBS first, then CMake's own CMAKE_BUILD_PARALLEL_LEVEL (which `cmake --build` reads
# when no -j is given), else one per processor: a machine shared with other builds asks for fewer
# with either variable. A value that is not a whole number above 0 stops the script with one line.
build_jobs() {
    local jobs=${ORRELIN_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-}}
    if [ -z "$jobs" ]; then
        nproc
        return
    fi
    if [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "jobs: ORRELIN_JOBS or CMAKE_BUILD_PARALLEL_LEVEL must be a whole number above 0," \
            "not '$jobs'" >&2
        exit 2
    fi
    echo "$jobs"
}
