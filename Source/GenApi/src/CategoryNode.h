/*
 * Declares a category node that is always read-only, has an empty text value and holds the feature
 * nodes gathered while the XML is configured. Features() gives the list itself, and GetFeatures
 * copies it into the interface's list type.
 */
#pragma once
// Category: a named list of features for browsing.
#include "GenApi/ICategory.h"
#include "Node.h"

namespace GenApi {

class CategoryNode : public Node, public virtual ICategory {
public:
    using Node::Node;

    EAccessMode OwnAccessMode() override { return RO; }
    const std::vector<Node*>& Features() const { return m_features; }
    void GetFeatures(FeatureList_t& Features) override;
    gcstring ToString(bool, bool) override { return gcstring(); }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    EAccessMode GetAccessMode() const override { return Node::GetAccessMode(); }

protected:
    bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag) override;

private:
    std::vector<Node*> m_features;
};

} // namespace GenApi
