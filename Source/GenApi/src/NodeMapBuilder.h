#pragma once
// Turns a parsed description into the nodes of a node map: creates one node per named
// element (through Group elements, StructReg entries, address formulas inside registers and
// enumeration entries), then lets
// every node read its elements with names resolved to nodes, then links the map.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "GenApi/Types.h"

namespace GenApi {

class Node;
class NodeMap;

class NodeMapBuilder {
public:
    explicit NodeMapBuilder(NodeMap& map) : m_map(map) {}
    void Build(pugi::xml_node root);

    // The node named by the element's text; throws naming the referring node when missing.
    Node* Ref(pugi::xml_node e, const Node& owner);
    Node* RefName(const char* name, const Node& owner, const char* what);

    static int64_t Int(pugi::xml_node e, const Node& owner);
    static int64_t IntText(const char* text, const Node& owner, const char* what);
    static double Float(pugi::xml_node e, const Node& owner);
    static EAccessMode AccessMode(pugi::xml_node e, const Node& owner);
    static ERepresentation Representation(pugi::xml_node e);

private:
    void create(pugi::xml_node e, int groupDepth);
    void createNamedAddressFormulas(pugi::xml_node e);
    void link();
    void checkValueCycles();
    void markFeatures();

    NodeMap& m_map;
};

} // namespace GenApi
