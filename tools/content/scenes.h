// The eight scenes: each paints its background and layer pictures and places them.
#pragma once
#include <vector>

#include "content.h"

// The layer pictures all scenes share, then per scene its plain painting (background, layer
// pictures, placements), its wide one and its wide one at twice the size.
void AddSceneJobs(std::vector<Job>& jobs);
