// The animation check and playing on arbitrary records: the input is a byte
// of counts for each array of AnimationData, then the arrays' bytes as they
// are, then times to play at. Whatever the records hold, the check mends
// them, the scene plays without a crash or a hang, writes only within the
// objects' arrays, and a pose written again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/animation/scene_animation.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    uint8_t Byte() { return at_ < end_ ? *at_++ : 0; }
    // `count` records, from the bytes left (zeros past the end).
    template <typename T> void Fill(std::vector<T>* items, std::size_t count) {
        items->resize(count);
        for (T& item : *items) {
            unsigned char raw[sizeof(T)] = {};
            const std::size_t take = std::min<std::size_t>(sizeof(T), std::size_t(end_ - at_));
            std::memcpy(raw, at_, take);
            at_ += take;
            std::memcpy(static_cast<void*>(&item), raw, sizeof(T));
        }
    }
    double Time() {
        double t = 0.0;
        const std::size_t take = std::min<std::size_t>(sizeof t, std::size_t(end_ - at_));
        std::memcpy(&t, at_, take);
        at_ += take;
        return t;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace host;
    Bytes in(data, size);
    uint8_t counts[17];
    for (uint8_t& c : counts)
        c = in.Byte();
    AnimationData d;
    in.Fill(&d.names, counts[0]);
    in.Fill(&d.nodes, counts[1]);
    in.Fill(&d.meshes, counts[2]);
    in.Fill(&d.restPositions, counts[3]);
    in.Fill(&d.restNormals, counts[4]);
    in.Fill(&d.bones, counts[5]);
    in.Fill(&d.weights, counts[6]);
    in.Fill(&d.targets, counts[7]);
    in.Fill(&d.targetPositions, counts[8]);
    in.Fill(&d.targetNormals, counts[9]);
    in.Fill(&d.animations, counts[10]);
    in.Fill(&d.channels, counts[11]);
    in.Fill(&d.vectorKeys, counts[12]);
    in.Fill(&d.rotationKeys, counts[13]);
    in.Fill(&d.morphChannels, counts[14]);
    in.Fill(&d.weightKeys, counts[15]);
    in.Fill(&d.weightValues, counts[16]);
    std::vector<std::string> warnings;
    SceneAnimation scene(std::move(d), &warnings);
    // Two objects of sizes the input chooses.
    std::vector<POINT3D> p0(in.Byte()), n0(p0.size()), p1(in.Byte()), n1(p1.size());
    const std::vector<ObjectVertices> objects = {{p0.data(), n0.data(), uint32_t(p0.size())},
                                                 {p1.data(), nullptr, uint32_t(p1.size())}};
    DeformOptions options;
    options.cores = 1 + in.Byte() % 3;
    options.splitAbove = 1;
    for (int frame = 0; frame < 3; ++frame) {
        const uint32_t animation = in.Byte();
        const double seconds = in.Time();
        const Pose& pose = scene.Evaluate(animation, seconds);
        FUZZ_CHECK(pose.world.size() == scene.Data().nodes.size());
        for (const ChangedVertices& c : scene.Deform(objects, options)) {
            FUZZ_CHECK(c.object < objects.size());
            FUZZ_CHECK(c.first < c.end && c.end <= objects[c.object].vertices);
        }
        scene.Evaluate(animation, seconds);
        FUZZ_CHECK(scene.Deform(objects, options).empty());
    }
    return 0;
}
