// Standalone pictures the scenes place over their backgrounds: reeds, trees, rocks, the moon,
// birds; and the pictures that are loaded but not placed (the models' rock, "podsvet.jpg").
#pragma once
#include "image.h"
struct Content;
// A birch trunk, 64 x 512 units, lit from the left (also painted into wide backgrounds).
Image PaintBirch(int scale);
void AddPropPictures(Content& content);
