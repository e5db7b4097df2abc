// The rule that picks the feed's application group from the groups the process is entitled to,
// apart from the platform call that lists them, so that tests give it any list. Not installed:
// an application asks SensorFeedStore::groupIdentifier() instead.
#pragma once

#include <string>
#include <vector>

namespace orrelin::SensorFeedStore::detail {

// The group identifier for a process entitled to `entitledGroups`: the first entry as it is,
// else defaultGroupIdentifier.
[[nodiscard]] std::string chooseGroupIdentifier(const std::vector<std::string>& entitledGroups);

}  // namespace orrelin::SensorFeedStore::detail
