/*
 * Carries cancel, continue and stop signals between host and driver through a reference-counted
 * record. SetContinue places a plain function and the object's address in the record, and the
 * driver's call comes back through ContinueTrampoline to the stored function. In the other
 * direction the driver installs a stop handler through the function table, and Stop calls it with
 * the same record.
 */
#include "host/context.h"

#include "host/slot_table.h"

namespace host {
namespace {
struct ContextTag {
    static constexpr const char kName[] = "context";
};

Context* Self(const void* record) { return Context::From(record); }

// Releases until the count reaches 0, so the context goes even when others still hold references.
void DestroyThunk(const void* self) {
    while (Self(self)->Release() > 0) {
    }
}
int32_t AddRefThunk(const void* self) { return Self(self)->AddRef(); }
int32_t ReleaseThunk(const void* self) { return Self(self)->Release(); }
void InstallThunk(const void* self, q5_StopProc procedure, uintptr_t argument) {
    Self(self)->InstallStopHandler(procedure, argument);
}

using ContextTable = SlotTable<ContextTag, 16>;

const ContextTable& Table() {
    static const ContextTable table = [] {
        ContextTable t;
        t.Set(0, &DestroyThunk)
            .Set(1, &AddRefThunk)
            .Set(2, &ReleaseThunk)
            .Set(q5_CONTEXT::kInstallStopHandler, &InstallThunk);
        return t;
    }();
    return table;
}

int gLiveContexts = 0;
} // namespace

Context::Context() : record_{} {
    record_.vtable = Table().Table();
    ++gLiveContexts;
}

Context::~Context() { --gLiveContexts; }

int Context::LiveCount() { return gLiveContexts; }

int32_t Context::Release() {
    if (--refs_ == 0) {
        delete this;
        return 0;
    }
    return refs_;
}

Ref<Context> Context::Create() { return Ref<Context>::Adopt(new Context()); }

int32_t Context::ContinueTrampoline(q5_CONTEXT*, void* argument, int32_t) {
    Context* self = static_cast<Context*>(argument);
    // Counted before the call, so proceed_ already sees this call in ContinueCalls.
    ++self->continueCalls_;
    return self->proceed_() ? 1 : 0;
}

void Context::SetContinue(std::function<bool()> proceed) {
    // Stored first, since the next two lines test it. The raw this stays valid because a context
    // cannot be copied and clears no pointer until it is destroyed.
    proceed_ = std::move(proceed);
    record_.continueProc = proceed_ ? &ContinueTrampoline : nullptr;
    record_.continueArgument = proceed_ ? this : nullptr;
}

void Context::InstallStopHandler(q5_StopProc procedure, uintptr_t argument) {
    stopProc_ = procedure;
    // Removal also clears the argument and leaves the install count alone.
    stopArgument_ = procedure != nullptr ? argument : 0;
    if (procedure != nullptr)
        ++installs_;
}

int32_t Context::Stop() { return stopProc_ != nullptr ? stopProc_(&record_, stopArgument_) : 0; }

} // namespace host
