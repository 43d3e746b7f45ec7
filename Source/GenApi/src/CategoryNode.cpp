/*
 * Collects the nodes named by pFeature elements, in document order, and hands them out as a
 * feature list; any other element is declined by returning false.
 */
#include "CategoryNode.h"

#include <cstring>

#include "NodeMapBuilder.h"

namespace GenApi {

bool CategoryNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pFeature")) {
        m_features.push_back(b.Ref(e, *this));
        return true;
    }
    return false;
}

void CategoryNode::GetFeatures(FeatureList_t& Features)
{
    Features.clear();
    for (Node* n : m_features) Features.push_back(n);
}

} // namespace GenApi
