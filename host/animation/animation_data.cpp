#include "host/animation/animation_data.h"

namespace host {

uint32_t AnimationData::AddName(const std::string& name) {
    const uint32_t offset = uint32_t(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back('\0');
    return offset;
}

const char* AnimationData::Name(uint32_t offset) const {
    // A run that does not end in NUL is read as no names at all.
    if (offset >= names.size() || names.back() != '\0')
        return "";
    return names.data() + offset;
}

} // namespace host
