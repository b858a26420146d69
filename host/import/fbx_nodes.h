// An FBX file's node tree, binary or ASCII, as far as reading a few
// properties back needs: each node's name, its first plain values (numbers
// and strings; arrays are skipped) and its children.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct FbxValue {
    bool isString = false;
    std::string text; // a string's bytes
    double number = 0;
    int64_t integer = 0; // exact, for object ids
};

struct FbxNode {
    std::string name;
    std::vector<FbxValue> values;
    std::vector<FbxNode> children;

    // The first child named `name`; null without one.
    const FbxNode* Child(const char* name) const;
};

// The top-level nodes of `bytes` as the children of `root`; false when they
// are neither form of FBX, or are cut short or nested beyond reason.
bool ParseFbx(std::string_view bytes, FbxNode* root);

} // namespace host
