// What the C interface says about itself and the machine: its version, the names of its codes,
// the machine's description, the sandbox, the sensor groups and the clock.
#include <memory>
#include <type_traits>

#include "OrrelinC/internal/Boundary.hpp"
#include "OrrelinC/internal/Readings.hpp"
#include "OrrelinC/orrelin.h"
#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/Samplers/SensorGroup.hpp"
#include "OrrelinCore/SensorAvailability.hpp"
#include "OrrelinCore/SystemInfo.hpp"

using namespace orrelin;

// The header's version macros are written by hand; the build passes the project's version, so
// the two cannot drift apart unnoticed.
static_assert(ORRELIN_VERSION_MAJOR == ORRELIN_PROJECT_VERSION_MAJOR &&
                  ORRELIN_VERSION_MINOR == ORRELIN_PROJECT_VERSION_MINOR &&
                  ORRELIN_VERSION_PATCH == ORRELIN_PROJECT_VERSION_PATCH,
              "orrelin.h's version is not the project's");

namespace {

// The C record of SystemInfo::current(), which lives as long as the process, as this does.
struct SystemInfoRecord {
    const SystemInfo& source = SystemInfo::current();
    const orrelin_system_info record{
        sizeof(orrelin_system_info), source.chip ? source.chip->c_str() : nullptr,
        source.modelIdentifier ? source.modelIdentifier->c_str() : nullptr,
        source.osVersion.c_str(), source.coreCount};
};

}  // namespace

extern "C" {

const char* orrelin_version_string(void) {
    return ORRELIN_VERSION_STRING;
}

uint32_t orrelin_version_number(void) {
    return ORRELIN_VERSION_NUMBER;
}

const char* orrelin_error_name(orrelin_error error) {
    switch (c::rawEnumeration(error)) {
        case ORRELIN_OK:
            return "ORRELIN_OK";
        case ORRELIN_ERROR_NULL_ARGUMENT:
            return "ORRELIN_ERROR_NULL_ARGUMENT";
        case ORRELIN_ERROR_INVALID_INTERVAL:
            return "ORRELIN_ERROR_INVALID_INTERVAL";
        case ORRELIN_ERROR_INVALID_SENSOR_SOURCE:
            return "ORRELIN_ERROR_INVALID_SENSOR_SOURCE";
        case ORRELIN_ERROR_INVALID_ARGUMENT:
            return "ORRELIN_ERROR_INVALID_ARGUMENT";
        case ORRELIN_ERROR_BUFFER_TOO_SMALL:
            return "ORRELIN_ERROR_BUFFER_TOO_SMALL";
        case ORRELIN_ERROR_INVALID_UTF8:
            return "ORRELIN_ERROR_INVALID_UTF8";
        case ORRELIN_ERROR_INVALID_JSON:
            return "ORRELIN_ERROR_INVALID_JSON";
        case ORRELIN_ERROR_INVALID_RULE:
            return "ORRELIN_ERROR_INVALID_RULE";
        case ORRELIN_ERROR_OUT_OF_RANGE:
            return "ORRELIN_ERROR_OUT_OF_RANGE";
        case ORRELIN_ERROR_NOT_FOUND:
            return "ORRELIN_ERROR_NOT_FOUND";
        case ORRELIN_ERROR_OUT_OF_MEMORY:
            return "ORRELIN_ERROR_OUT_OF_MEMORY";
        case ORRELIN_ERROR_INTERNAL:
            return "ORRELIN_ERROR_INTERNAL";
    }
    return "ORRELIN_ERROR_UNKNOWN";
}

const char* orrelin_sensor_group_name(orrelin_sensor_group group) {
    // A negative value, should the compiler give the enumeration a signed type, wraps past the
    // end too.
    const auto index =
        static_cast<std::make_unsigned_t<std::underlying_type_t<orrelin_sensor_group>>>(
            c::rawEnumeration(group));
    if (index >= allSensorGroups.size()) {
        return nullptr;
    }
    // The raw texts are string literals of the library, so they end in a NUL.
    return rawValue(allSensorGroups[static_cast<std::size_t>(index)]).data();
}

bool orrelin_sandbox_is_active(void) {
    return Sandbox::isActive();
}

orrelin_error orrelin_system_info_current(const orrelin_system_info** info) {
    if (info == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    return c::guarded([&] {
        // Built once, under the one-time initialisation of a function's static; a first call
        // that ran out of memory leaves it unbuilt for the next call to try again.
        static const SystemInfoRecord current;
        *info = &current.record;
        return ORRELIN_OK;
    });
}

int64_t orrelin_now_microseconds(void) {
    return c::microsecondsSinceEpoch(currentDate());
}

}  // extern "C"
