/*
 * Declares category nodes, whose GetFeatures fills a list with their features.
 */
#pragma once
#include "GenApi/IValue.h"

namespace GenApi {

class ICategory : virtual public IValue {
public:
    virtual void GetFeatures(FeatureList_t& Features) = 0;
};

} // namespace GenApi
