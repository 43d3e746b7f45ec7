/*
 * Holds one parsed description and builds node maps from it. Both loading constructors accept only
 * uncompressed XML, either from memory or from a file read whole in binary mode, and parse it at
 * once into NodeMapData; the cache-usage and trailing bool arguments are ignored. CreateNodeMap
 * makes a NodeMap that shares that data and runs NodeMapBuilder over its root.
 */
#include "GenApi/NodeMapFactory.h"

#include <fstream>
#include <sstream>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"
#include "NodeMapData.h"

namespace GenApi {

CNodeMapFactory::CNodeMapFactory() = default;
// A copy shares the same parsed description instead of parsing the text again.
CNodeMapFactory::CNodeMapFactory(const CNodeMapFactory&) = default;
CNodeMapFactory& CNodeMapFactory::operator=(const CNodeMapFactory&) = default;
CNodeMapFactory::~CNodeMapFactory() = default;

CNodeMapFactory::CNodeMapFactory(ContentType_t ContentType, const void* pData, size_t DataSize, CacheUsage_t, bool)
{
    if (ContentType != ContentType_Xml)
        throw INVALID_ARGUMENT_EXCEPTION("Only uncompressed description text is accepted; unpack zipped files first");
    if (!pData) throw INVALID_ARGUMENT_EXCEPTION("Description text pointer is null");
    m_data = std::make_shared<NodeMapData>(static_cast<const char*>(pData), DataSize);
}

CNodeMapFactory::CNodeMapFactory(ContentType_t ContentType, const gcstring& FileName, CacheUsage_t, bool)
{
    if (ContentType != ContentType_Xml)
        throw INVALID_ARGUMENT_EXCEPTION("Only uncompressed description files are accepted; unpack zipped files first");
    std::ifstream in(FileName.c_str(), std::ios::binary);
    if (!in) throw RUNTIME_EXCEPTION("Cannot open description file '%s'", FileName.c_str());
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    m_data = std::make_shared<NodeMapData>(text.data(), text.size());
}

bool CNodeMapFactory::IsEmpty() const
{
    return !m_data;
}

INodeMap* CNodeMapFactory::CreateNodeMap(const gcstring& DeviceName, bool)
{
    if (!m_data) throw LOGICAL_ERROR_EXCEPTION("The node map factory holds no description");
    // An unnamed device gets the name "Device". The map keeps its own reference to m_data, so it
    // outlives a later release by the factory.
    auto map = std::make_unique<NodeMap>(m_data, DeviceName.empty() ? std::string("Device") : std::string(DeviceName));
    // If Build throws, the unique_ptr destroys the half-built map. Only a complete map is released
    // to the caller, who then owns it.
    NodeMapBuilder(*map).Build(m_data->Root());
    return map.release();
}

void CNodeMapFactory::ReleaseCameraDescriptionFileData()
{
    // Node maps keep the parsed description they need; the factory's own copy goes.
    m_data.reset();
}

} // namespace GenApi
