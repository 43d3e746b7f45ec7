// The feature lists of the categories, fetched from the node map once per map. A walk by
// index asks for one feature per call; fetching the whole list each time made a walk cost
// the square of the category's width. A map's lists are forgotten when the map is freed,
// before a later map can take the same node addresses.
#pragma once

#include <cstddef>

#include "GenApi/GenApi.h"

// The number of features of the category.
size_t CategoryFeatures_Count(GenApi::ICategory* category);
// The feature at the 0-based index, or null for an index beyond the list (or a null entry).
GenApi::IValue* CategoryFeatures_At(GenApi::ICategory* category, size_t index);
// Drops every list of the node map; called before the map is freed.
void CategoryFeatures_Forget(GenApi::INodeMap* nodeMap);
