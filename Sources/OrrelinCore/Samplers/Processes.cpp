/*
 * Maps each process state to a constant one-letter string that the caller need not free.
 */
#include "OrrelinCore/Samplers/Processes.hpp"

namespace orrelin {

const char* rawValue(ProcessState state) {
    switch (state) {
        case ProcessState::running:
            return "R";
        case ProcessState::sleeping:
            return "S";
        case ProcessState::waiting:
            return "D";
        case ProcessState::stopped:
            return "T";
        case ProcessState::zombie:
            return "Z";
        case ProcessState::idle:
            return "I";
        // Leaves the switch for the shared "?" below, which also answers a value outside the
        // enumeration.
        case ProcessState::unknown:
            break;
    }
    return "?";
}

}  // namespace orrelin
