# The library's sources, relative to the source tree: one list per system, read through
# cmake/Sources.cmake. The library is portable: every system compiles all of it, and what differs
# between systems lives in the platform module below it (cmake/PlatformSources.cmake).
set(ORRELIN_CORE_PORTABLE_SOURCES
    Sources/OrrelinCore/Date.cpp
    Sources/OrrelinCore/Formatting.cpp
    Sources/OrrelinCore/SMC/SMCClient.cpp
    Sources/OrrelinCore/SMC/SMCCodec.cpp
    Sources/OrrelinCore/Samplers/BatterySampler.cpp
    Sources/OrrelinCore/Samplers/CPUSampler.cpp
    Sources/OrrelinCore/Samplers/DiskIOSampler.cpp
    Sources/OrrelinCore/Samplers/DiskSampler.cpp
    Sources/OrrelinCore/Samplers/FanSampler.cpp
    Sources/OrrelinCore/Samplers/Fans.cpp
    Sources/OrrelinCore/Samplers/LoadAverageSampler.cpp
    Sources/OrrelinCore/Samplers/MemorySampler.cpp
    Sources/OrrelinCore/Samplers/NetworkSampler.cpp
    Sources/OrrelinCore/Samplers/Pressure.cpp
    Sources/OrrelinCore/Samplers/PressureSampler.cpp
    Sources/OrrelinCore/Samplers/ProcessSampler.cpp
    Sources/OrrelinCore/Samplers/Processes.cpp
    Sources/OrrelinCore/Samplers/SensorGroup.cpp
    Sources/OrrelinCore/Samplers/TemperatureSampler.cpp
    Sources/OrrelinCore/Samplers/Temperatures.cpp
    Sources/OrrelinCore/SensorAvailability.cpp
    Sources/OrrelinCore/SensorFeed.cpp
    Sources/OrrelinCore/SensorFeedStore.cpp
    Sources/OrrelinCore/SystemInfo.cpp
    Sources/OrrelinCore/SystemSampler.cpp
    Sources/OrrelinCore/SystemSnapshot.cpp
    Sources/OrrelinCore/Thresholds.cpp)
