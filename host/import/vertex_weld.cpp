#include "host/import/vertex_weld.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace host {
namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;
constexpr unsigned kMaxThreads = 8;

unsigned CoresAllowed() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(std::max(1, CPU_COUNT(&set)));
}

// Runs part(0) .. part(n - 1), all but the first on threads of their own.
template <typename Part> void RunParts(unsigned n, const Part& part) {
    std::vector<std::thread> threads;
    for (unsigned p = 1; p < n; ++p)
        threads.emplace_back(part, p);
    part(0u);
    for (std::thread& t : threads)
        t.join();
}

// The items of one share of the hash values, in item order, each pointed
// at the first item equal to it (itself when it comes first).
void WeldShare(const std::vector<uint32_t>& hashes, const WeldKeys& keys, unsigned share,
               unsigned shares, std::vector<uint32_t>* first) {
    const uint32_t count = uint32_t(hashes.size());
    auto mine = [&](uint32_t h) { return shares == 1 || (h >> 24) * shares >> 8 == share; };
    std::size_t items = 0;
    for (uint32_t i = 0; i < count; ++i)
        items += mine(hashes[i]) ? 1 : 0;
    std::size_t size = 64;
    while (size < 2 * items)
        size *= 2;
    const std::size_t mask = size - 1;
    std::vector<uint32_t> table(size, kEmpty);
    // The table is far larger than the caches: each item's slot is fetched
    // while the items before it are placed.
    constexpr uint32_t kAhead = 16;
    for (uint32_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(&table[hashes[i + kAhead] & mask]);
        const uint32_t h = hashes[i];
        if (!mine(h))
            continue;
        std::size_t slot = h & mask;
        for (;; slot = (slot + 1) & mask) {
            const uint32_t seen = table[slot];
            if (seen == kEmpty) {
                table[slot] = i;
                (*first)[i] = i;
                break;
            }
            if (hashes[seen] == h && keys.Equal(seen, i)) {
                (*first)[i] = seen;
                break;
            }
        }
    }
}

} // namespace

Welded Weld(uint32_t count, const WeldKeys& keys, unsigned threads) {
    if (threads == 0)
        threads = count < kWeldOnOneCore ? 1 : std::min({CoresAllowed(), kMaxThreads, 4u});
    // The hashes once, each folded to 32 bits: its top byte picks the share
    // and its low bits the slot, so the shares' tables stay apart.
    std::vector<uint32_t> hashes(count);
    RunParts(threads, [&](unsigned part) {
        const uint32_t from = uint32_t(uint64_t(count) * part / threads);
        const uint32_t to = uint32_t(uint64_t(count) * (part + 1) / threads);
        for (uint32_t i = from; i < to; ++i) {
            const uint64_t h = keys.Hash(i);
            hashes[i] = uint32_t(h ^ (h >> 32));
        }
    });
    Welded welded;
    welded.index.resize(count);
    RunParts(threads,
             [&](unsigned share) { WeldShare(hashes, keys, share, threads, &welded.index); });
    hashes = {};
    uint32_t firsts = 0;
    for (uint32_t i = 0; i < count; ++i)
        firsts += welded.index[i] == i ? 1 : 0;
    welded.first.reserve(firsts);
    // First items in item order, each later equal one after its first: the
    // first's new index is known when the later one is met.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t first = welded.index[i];
        if (first == i) {
            welded.index[i] = uint32_t(welded.first.size());
            welded.first.push_back(i);
        } else {
            welded.index[i] = welded.index[first];
        }
    }
    return welded;
}

} // namespace host
