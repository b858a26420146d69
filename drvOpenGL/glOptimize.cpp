/*
 * Add takes one map at a time and settles which UV channel it reads, whether it needs a texture
 * matrix and which coordinate output it samples. A map joins an earlier entry's output when both
 * read the same channel with the same placement; otherwise it claims the next output. Entries are
 * compared only with those already added, so the order of the calls decides which map owns an
 * output.
 */
#include "drvOpenGL/glOptimize.h"

#include <cstring>

#include "drvOpenGL/glPass.h"
#include "plugin/records/material.h"

TOPTIMIZE::TOPTIMIZE() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

int TOPTIMIZE::AddUV(int channel) {
    for (int i = 0; i < uvCount; ++i)
        if (uvChannels[i] == channel)
            return i;
    if (uvCount == kMaxChannels)
        return -1;
    uvChannels[uvCount] = channel;
    return uvCount++;
}

namespace {

bool SamePlacement(const MAP3D& a, const MAP3D& b) {
    return a.angle == b.angle && a.uscale == b.uscale && a.vscale == b.vscale &&
           a.uoffset == b.uoffset && a.voffset == b.voffset &&
           (a.flags & MAP3D::kSharedPlacement) == (b.flags & MAP3D::kSharedPlacement);
}

} // namespace

void TOPTIMIZE::Add(MATERIAL3D* material, int map) {
    if (count == kMaxEntries)
        return;
    MAP3D& added = material->maps[map];
    ENTRY& entry = entries[count];
    entry.map = map;
    entry.uv = AddUV(added.channel);
    const bool identity = IsMatrixIdentity(&added);

    for (int j = 0; j < count; ++j) {
        const ENTRY& earlier = entries[j];
        if (earlier.uv != entry.uv)
            continue;
        // Two maps on one channel with equal non-identity placements, added first to an empty
        // table, both get output 0 and matrix 0; only the first is owner, and matrixCount and
        // outputCount stay at 1.
        const bool shares =
            earlier.matrix == -1 ? identity : SamePlacement(added, material->maps[earlier.map]);
        if (shares) {
            // The sharer names its owner's matrix too, so that the record
            // reads the same whichever entry a later map compares with.
            entry.output = earlier.output;
            entry.matrix = earlier.matrix;
            entry.owner = 0;
            ++count;
            return;
        }
    }

    entry.owner = 1;
    entry.output = outputCount++;
    if (identity) {
        entry.matrix = -1;
    } else {
        entry.matrix = matrixCount;
        matrixMaps[matrixCount++] = map;
    }
    ++count;
}
