#pragma once
// The path meshes and the walk surface of one path network, built once and
// shared by everything that needs them (terrain stamping, path drawing,
// vegetation, guests). A big park's meshes take a good part of a second to
// build, so each consumer rebuilding its own copy on every path edit was felt.
//
// sharedPathGeometry keeps the last build together with a copy of the nodes
// and segments it was made from, and hands it out again while the network
// holds exactly those (bit for bit); any other network gets a fresh build,
// which then replaces the kept one. The result equals buildPathMeshes and
// buildWalkSurface on the same network. Never fails; any thread (the kept
// build is behind a lock). The pointers stay valid however long they are held.

#include "paths/PathMeshes.h"
#include "paths/PathNetwork.h"
#include "paths/WalkSurface.h"

#include <memory>

namespace zlvr::paths {

struct PathGeometry {
    std::shared_ptr<const PathMeshes> meshes;       // never null
    std::shared_ptr<const WalkSurface> walkSurface; // never null
};

// A fresh build, not kept.
PathGeometry buildPathGeometry(const PathNetwork& network);

// The kept build when it was made from the same nodes and segments, else a
// fresh one that is kept from now on.
PathGeometry sharedPathGeometry(const PathNetwork& network);

} // namespace zlvr::paths
