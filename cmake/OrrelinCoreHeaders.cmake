# The library's public headers, relative to Sources/: what an application includes, and what
# those include. CMakeLists.txt installs exactly these; the tests read the same list to check the
# installed tree and the walls between the modules. A header belongs here only when an
# application needs it; one that names the platform layer's sources, or exists so that tests can
# reach inside (those live in OrrelinCore/internal/), does not.
set(ORRELIN_CORE_PUBLIC_HEADERS
    # The entry point and the one value it hands out per call.
    OrrelinCore/SystemSampler.hpp
    OrrelinCore/SystemSnapshot.hpp
    # The records a snapshot carries.
    OrrelinCore/Date.hpp
    OrrelinCore/SensorAvailability.hpp
    OrrelinCore/Samplers/BatteryStatus.hpp
    OrrelinCore/Samplers/CPUUsage.hpp
    OrrelinCore/Samplers/DiskThroughput.hpp
    OrrelinCore/Samplers/Fans.hpp
    OrrelinCore/Samplers/LoadAverage.hpp
    OrrelinCore/Samplers/MemoryUsage.hpp
    OrrelinCore/Samplers/NetworkThroughput.hpp
    OrrelinCore/Samplers/Pressure.hpp
    OrrelinCore/Samplers/Processes.hpp
    OrrelinCore/Samplers/SensorGroup.hpp
    OrrelinCore/Samplers/Temperatures.hpp
    OrrelinCore/Samplers/VolumeUsage.hpp
    # The machine's description, and the display helpers.
    OrrelinCore/SystemInfo.hpp
    OrrelinCore/Formatting.hpp
    OrrelinCore/Thresholds.hpp
    # The sensor feed between a helper and a sandboxed application.
    OrrelinCore/SensorFeed.hpp
    OrrelinCore/SensorFeedStore.hpp
    # The SMC, for a process that may open it (the sensor helper, an application outside the
    # sandbox).
    OrrelinCore/Samplers/TemperatureSampler.hpp
    OrrelinCore/Samplers/FanSampler.hpp
    OrrelinCore/SMC/SMCClient.hpp
    OrrelinCore/SMC/SMCCodec.hpp
    OrrelinCore/SMC/SMCKeyDescriptor.hpp)
