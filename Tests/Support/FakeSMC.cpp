/*
 * Puts an in-memory SMC behind the process-wide transport opener. The FakeSMC constructor installs
 * the opener, and each successful lookup hands out a transport that shares one State with the
 * fake, so settings changed by the test also reach connections already open. A call is recorded
 * first, then checked against the injected failures, then answered from the key store, and last
 * passed to the reply hook. The destructor resets the opener, so fakes should live one after
 * another and not overlap.
 */
#include "Support/FakeSMC.hpp"

#include <algorithm>
#include <cstring>

#include "SMCShim/Transport/KeyStore.hpp"
#include "SMCShim/Transport/MemoryKeyStore.hpp"
#include "SMCShim/Transport/Transport.hpp"

namespace orrelin::testing {

// Owned jointly by the fake and its transports, so a connection that outlives the FakeSMC still
// has valid state to use and to count itself out of.
struct FakeSMC::State {
    smc::MemoryKeyStore store;
    bool serviceMissing = false;
    kern_return_t openStatus = 0;
    std::vector<Failure> failures;
    std::function<void(const smc_param_block&, smc_param_block&)> replyHook;
    int serviceLookups = 0;
    int openConnections = 0;
    std::vector<smc_param_block> requests;
};

namespace {

// Lets the transport answer from the fake's store while the test keeps adding keys to it.
class SharedStore final : public smc::KeyStore {
public:
    explicit SharedStore(std::shared_ptr<FakeSMC::State> state) : state_(std::move(state)) {}
    std::uint32_t keyCount() override { return state_->store.keyCount(); }
    std::optional<std::uint32_t> keyAt(std::uint32_t index) override {
        return state_->store.keyAt(index);
    }
    std::optional<smc::KeyInfo> keyInfo(std::uint32_t code) override {
        return state_->store.keyInfo(code);
    }
    smc::ReadResult readKey(std::uint32_t code, std::span<std::uint8_t, 32> out) override {
        return state_->store.readKey(code, out);
    }

private:
    std::shared_ptr<FakeSMC::State> state_;
};

class FakeTransport final : public smc::Transport {
public:
    explicit FakeTransport(std::shared_ptr<FakeSMC::State> state)
        : state_(state), keys_(std::make_unique<SharedStore>(state)) {}
    ~FakeTransport() override {
        // A transport whose open() failed or was never called was not counted, so it must not
        // lower the count.
        if (opened_) {
            --state_->openConnections;
        }
    }

    kern_return_t open() override {
        if (state_->openStatus != 0) {
            return state_->openStatus;
        }
        opened_ = true;
        ++state_->openConnections;
        return 0;
    }

    kern_return_t call(const smc_param_block& request, smc_param_block& reply) override {
        // Recorded before any outcome is decided, so calls() includes the requests that fail.
        state_->requests.push_back(request);
        // The first match in injection order decides. With `times` 2, two matching calls take it
        // to 1 and then 0; the third skips it and goes on to later failures or the store. A
        // negative count is never lowered.
        for (FakeSMC::Failure& failure : state_->failures) {
            if (failure.times == 0 || !matches(failure, request)) {
                continue;
            }
            if (failure.times > 0) {
                --failure.times;
            }
            if (failure.status != 0) {
                return failure.status;
            }
            // Only the result byte is set; the store and the reply hook are both skipped.
            reply.result_byte = failure.resultByte;
            return 0;
        }
        kern_return_t status = keys_.call(request, reply);
        if (status == 0 && state_->replyHook) {
            state_->replyHook(request, reply);
        }
        return status;
    }

private:
    // All selectors that are set must agree. The index is compared with data32 whatever the
    // command is, so set the command as well when only index lookups should fail.
    static bool matches(const FakeSMC::Failure& failure, const smc_param_block& request) {
        return (!failure.command || *failure.command == request.command_byte) &&
               (!failure.key || code(*failure.key) == request.key_code) &&
               (!failure.index || *failure.index == request.data32);
    }

    std::shared_ptr<FakeSMC::State> state_;
    smc::KeyStoreTransport keys_;
    bool opened_ = false;
};

}  // namespace

std::uint32_t code(std::string_view name) {
    return smc::fourCharCode(name);
}

FakeSMC::FakeSMC() : state_(std::make_shared<State>()) {
    // The opener holds the state weakly, so it does not keep it alive once the fake and its
    // transports are gone; a lookup then finds no service.
    std::weak_ptr<State> weak = state_;
    smc::setTransportOpener([weak]() -> std::unique_ptr<smc::Transport> {
        std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return nullptr;
        }
        // Counted before the missing check, so lookups that find nothing count too.
        ++state->serviceLookups;
        if (state->serviceMissing) {
            return nullptr;
        }
        return std::make_unique<FakeTransport>(state);
    });
}

FakeSMC::~FakeSMC() {
    smc::setTransportOpener(nullptr);
}

void FakeSMC::addKey(std::string_view name, std::string_view type, std::vector<std::uint8_t> bytes,
                     std::optional<std::uint32_t> size) {
    smc::MemoryKey key;
    key.code = code(name);
    key.type = code(type);
    // The reported size is independent of the stored data: 40 bytes without an explicit size
    // report 40, while only the first 32 are kept.
    key.size = size.value_or(static_cast<std::uint32_t>(bytes.size()));
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 32), key.bytes.begin());
    state_->store.add(key);
}

void FakeSMC::setServiceMissing(bool missing) {
    state_->serviceMissing = missing;
}
void FakeSMC::setOpenStatus(kern_return_t status) {
    state_->openStatus = status;
}
void FakeSMC::inject(Failure failure) {
    state_->failures.push_back(std::move(failure));
}
void FakeSMC::clearFailures() {
    state_->failures.clear();
}
void FakeSMC::setReplyHook(std::function<void(const smc_param_block&, smc_param_block&)> hook) {
    state_->replyHook = std::move(hook);
}

// `count` is the total capacity, not an addition: with 10 requests recorded and 50 to come, pass
// 60.
void FakeSMC::reserveRequests(std::size_t count) {
    state_->requests.reserve(count);
}

int FakeSMC::serviceLookups() const {
    return state_->serviceLookups;
}
int FakeSMC::openConnections() const {
    return state_->openConnections;
}
int FakeSMC::calls() const {
    return static_cast<int>(state_->requests.size());
}

int FakeSMC::calls(std::uint8_t command) const {
    return static_cast<int>(std::ranges::count_if(
        state_->requests, [&](const smc_param_block& r) { return r.command_byte == command; }));
}

int FakeSMC::calls(std::uint8_t command, std::string_view key) const {
    std::uint32_t wanted = code(key);
    return static_cast<int>(std::ranges::count_if(state_->requests, [&](const smc_param_block& r) {
        return r.command_byte == command && r.key_code == wanted;
    }));
}

// Returns a copy, which allocates, so call it outside a stretch whose allocations are being
// counted.
std::vector<smc_param_block> FakeSMC::requests() const {
    return state_->requests;
}

}  // namespace orrelin::testing
