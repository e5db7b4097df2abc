/*
 * Stores a description as a flat list searched from the front, in which only the first `size_`
 * entries count. Entries beyond that are leftovers of an earlier fill, hidden from lookups until
 * `slot` hands them out again.
 */
#include "OrrelinPlatform/PowerSources.hpp"

#include <algorithm>

namespace orrelin::platform {

const PowerSourceValue* PowerSourceDescription::find(std::string_view key) const {
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(size_);
    const auto entry =
        std::find_if(entries_.begin(), end, [key](const auto& pair) { return pair.first == key; });
    return entry == end ? nullptr : &entry->second;
}

PowerSourceValue& PowerSourceDescription::slot(std::string_view key) {
    const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(size_);
    auto entry =
        std::find_if(entries_.begin(), end, [key](const auto& pair) { return pair.first == key; });
    if (entry == end) {
        if (size_ == entries_.size()) {
            entries_.emplace_back();
        }
        // Computed afresh, since emplace_back may have moved the entries. A reused slot still
        // holds its old value here, which both setters overwrite.
        entry = entries_.begin() + static_cast<std::ptrdiff_t>(size_++);
        entry->first.assign(key);
    }
    return entry->second;
}

void PowerSourceDescription::set(std::string_view key, PowerSourceValue value) {
    slot(key) = std::move(value);
}

void PowerSourceDescription::setText(std::string_view key, std::string_view text) {
    PowerSourceValue& value = slot(key);
    // The text found may be another key's from before a clear; only its storage matters.
    if (auto* existing = std::get_if<std::string>(&value)) {
        existing->assign(text);
    } else {
        value.emplace<std::string>(text);
    }
}

}  // namespace orrelin::platform
