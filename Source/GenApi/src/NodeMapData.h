#pragma once
// A parsed description text, shared by the factory and every node map built from it (nodes
// read their descriptive texts from it on demand).
#include <string>

#include <pugixml.hpp>

namespace GenApi {

class NodeMapData {
public:
    // Throws a GenericException for text that is not a description file.
    NodeMapData(const char* text, size_t length);

    pugi::xml_node Root() const { return m_root; }
    const std::string& ModelName() const { return m_modelName; }

private:
    pugi::xml_document m_doc;
    pugi::xml_node m_root;
    std::string m_modelName;
};

// Element and attribute names without a namespace prefix.
const char* LocalName(const char* qualified);

} // namespace GenApi
