// A snapshot of the GL state that the paint operations set and restore:
// enables, blending, depth, texture bindings and enables per unit, bound
// programs, matrix stacks, light model, polygon mode, client arrays (per
// unit and generic attributes 6 and 7) and buffer bindings. Two snapshots compare
// by name, so a test can say which differences it allows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace q5test {

class GlStateSnapshot {
public:
    // Reads the current context's state; the active texture unit and matrix
    // mode are put back as they were.
    static GlStateSnapshot Take();

    const std::map<std::string, std::string>& Values() const { return values_; }
    // The value recorded under `name` ("" when none).
    std::string Get(const std::string& name) const;

private:
    static int GetActive();
    std::map<std::string, std::string> values_;
};

// Passes when every value of `after` equals `before`, except the names in
// `allowed`; the message lists each difference as name: before -> after.
::testing::AssertionResult SameGlState(const GlStateSnapshot& before, const GlStateSnapshot& after,
                                       const std::set<std::string>& allowed = {});

} // namespace q5test
