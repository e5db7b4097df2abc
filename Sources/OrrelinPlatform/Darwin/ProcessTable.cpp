// The process table on macOS. The counts and records come from libproc (proc_listallpids,
// proc_pidinfo, proc_pid_rusage) once the simulated Mac models them; until then this platform
// reports every count absent and lists nothing, which the samplers above carry as absence.
#include "OrrelinPlatform/ProcessTable.hpp"

namespace orrelin::platform {
namespace {

class UnreadProcessTable final : public ProcessTable {
public:
    ProcessCountValues counts() override { return {}; }
    bool list(std::vector<ProcessRecord>& records) override {
        records.clear();
        return false;
    }
    std::optional<std::string> userName(std::uint32_t) override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<ProcessTable> machineProcessTable() {
    return std::make_shared<UnreadProcessTable>();
}

}  // namespace orrelin::platform
