# The orrelin monitor's sources, relative to the source tree: one list per system, read through
# cmake/Sources.cmake. main.cpp is the executable's; the rest form the library that the tests and
# benchmarks link.
set(ORRELIN_MONITOR_PORTABLE_SOURCES
    Sources/OrrelinMonitor/AtomicFile.cpp
    Sources/OrrelinMonitor/FrameSchedule.cpp
    Sources/OrrelinMonitor/FrameWriter.cpp
    Sources/OrrelinMonitor/HelperCommand.cpp
    Sources/OrrelinMonitor/JSONLine.cpp
    Sources/OrrelinMonitor/JSONWriter.cpp
    Sources/OrrelinMonitor/KeyBindings.cpp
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
# None of them today: what differs between the systems lives in the platform module.
set(ORRELIN_MONITOR_LINUX_SOURCES "")
set(ORRELIN_MONITOR_DARWIN_SOURCES "")
set(ORRELIN_MONITOR_MAIN Sources/OrrelinMonitor/main.cpp)
