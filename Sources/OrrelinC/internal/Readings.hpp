// The C records of the sensor readings, shared by the snapshot and the feed, which both carry
// temperatures and fans. Each record points into the C++ reading it was made from, so the
// readings must stay where they are for as long as the records are used.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "OrrelinC/orrelin.h"
#include "OrrelinCore/Date.hpp"
#include "OrrelinCore/Samplers/Fans.hpp"
#include "OrrelinCore/Samplers/Temperatures.hpp"

namespace orrelin::c {

[[nodiscard]] std::int64_t microsecondsSinceEpoch(Date date);

[[nodiscard]] std::vector<orrelin_temperature_reading> temperatureRecords(
    const std::optional<Temperatures>& temperatures);
[[nodiscard]] std::vector<orrelin_fan_reading> fanRecords(const std::optional<Fans>& fans);

// The element at `index` of `records` into `*record`: OUT_OF_RANGE past the end.
template <typename Record>
orrelin_error element(const std::vector<Record>& records, std::size_t index,
                      const Record** record) noexcept {
    if (record == nullptr) {
        return ORRELIN_ERROR_NULL_ARGUMENT;
    }
    if (index >= records.size()) {
        return ORRELIN_ERROR_OUT_OF_RANGE;
    }
    *record = &records[index];
    return ORRELIN_OK;
}

}  // namespace orrelin::c
