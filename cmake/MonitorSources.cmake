# The orrelin monitor's sources, relative to the source tree: one list per system, read through
# cmake/Sources.cmake. main.cpp is the executable's; the rest form the library that the tests and
# benchmarks link. Each system adds the executable's own path from its folder.
set(ORRELIN_MONITOR_PORTABLE_SOURCES
    Sources/OrrelinMonitor/AtomicFile.cpp
    Sources/OrrelinMonitor/FrameSchedule.cpp
    Sources/OrrelinMonitor/FrameWriter.cpp
    Sources/OrrelinMonitor/HelperCommand.cpp
    Sources/OrrelinMonitor/JSONLine.cpp
    Sources/OrrelinMonitor/MonitorMain.cpp
    Sources/OrrelinMonitor/MonitorOptions.cpp
    Sources/OrrelinMonitor/MonitorThresholds.cpp
    Sources/OrrelinMonitor/PrometheusExposition.cpp
    Sources/OrrelinMonitor/SamplingThread.cpp
    Sources/OrrelinMonitor/SensorSourceChoice.cpp
    Sources/OrrelinMonitor/SnapshotFigures.cpp
    Sources/OrrelinMonitor/Terminal.cpp
    Sources/OrrelinMonitor/TerminalSession.cpp
    Sources/OrrelinMonitor/TextView.cpp)
set(ORRELIN_MONITOR_LINUX_SOURCES Sources/OrrelinMonitor/Linux/ExecutablePath.cpp)
set(ORRELIN_MONITOR_DARWIN_SOURCES Sources/OrrelinMonitor/Darwin/ExecutablePath.cpp)
set(ORRELIN_MONITOR_MAIN Sources/OrrelinMonitor/main.cpp)
