# The orrelin monitor's sources, in one list for the two that need it: CMakeLists.txt, which
# builds the monitor, and cmake/DarwinSources.cmake, which lists what the macOS build compiles.
# Paths are relative to Sources/OrrelinMonitor. main.cpp is the executable's; the rest form the
# library that the tests and benchmarks link. Each system's own files sit in its Linux/ or Darwin/
# folder and are listed under that system.
set(ORRELIN_MONITOR_PORTABLE_SOURCES
    AtomicFile.cpp
    FrameSchedule.cpp
    FrameWriter.cpp
    HelperCommand.cpp
    JSONLine.cpp
    MonitorMain.cpp
    MonitorOptions.cpp
    MonitorThresholds.cpp
    PrometheusExposition.cpp
    SamplingThread.cpp
    SensorSourceChoice.cpp
    SnapshotFigures.cpp
    Terminal.cpp
    TerminalSession.cpp
    TextView.cpp)
set(ORRELIN_MONITOR_LINUX_SOURCES Linux/ExecutablePath.cpp Linux/PipeRoom.cpp)
set(ORRELIN_MONITOR_DARWIN_SOURCES Darwin/ExecutablePath.cpp Darwin/PipeRoom.cpp)
set(ORRELIN_MONITOR_MAIN main.cpp)

# Sets `variable`, in the caller's scope, to the monitor library's sources for `system` ("Linux"
# or "Darwin"), as absolute paths under `root`.
function(orrelin_monitor_sources variable root system)
    string(TOUPPER "${system}" upper)
    set(sources "")
    foreach(source IN LISTS ORRELIN_MONITOR_PORTABLE_SOURCES ORRELIN_MONITOR_${upper}_SOURCES)
        list(APPEND sources ${root}/Sources/OrrelinMonitor/${source})
    endforeach()
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
