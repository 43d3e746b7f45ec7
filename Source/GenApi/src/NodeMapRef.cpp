/*
 * Wraps an owned node map together with a device name and forwards the INodeMap calls to it.
 * Loading builds a factory from a file or from text, creates a map under the stored name, and
 * replaces any map held before. Each forwarding call throws an access exception when no map is
 * held.
 */
#include "GenApi/NodeMapRef.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "GenApi/NodeMapFactory.h"

namespace GenApi {

CNodeMapRef::CNodeMapRef(const gcstring& DeviceName) : m_DeviceName(DeviceName) {}

CNodeMapRef::CNodeMapRef(INodeMap* pNodeMap, const gcstring& DeviceName)
    : m_pNodeMap(pNodeMap), m_DeviceName(DeviceName)
{
}

void CNodeMapRef::_Set(INodeMap* pNodeMap)
{
    // Takes ownership of the new map and releases the one held before.
    m_pNodeMap.reset(pNodeMap);
}

void CNodeMapRef::_Destroy()
{
    m_pNodeMap.reset();
}

INodeMap* CNodeMapRef::checked() const
{
    if (!m_pNodeMap) throw ACCESS_EXCEPTION("Feature not present (reference not valid)");
    return m_pNodeMap.get();
}

void CNodeMapRef::_LoadXMLFromFile(const gcstring& FileName)
{
    CNodeMapFactory f(ContentType_Xml, FileName);
    _Set(f.CreateNodeMap(m_DeviceName));
}

void CNodeMapRef::_LoadXMLFromString(const gcstring& XMLData)
{
    // The factory is local, and the new map keeps the parsed data alive after the factory is gone.
    CNodeMapFactory f(ContentType_Xml, XMLData.data(), XMLData.size());
    _Set(f.CreateNodeMap(m_DeviceName));
}

void CNodeMapRef::_LoadXMLFromStringOrFile(const gcstring& XMLData)
{
    // Any '<' marks XML text; otherwise the string is taken as a file name, so "cam.xml" loads
    // from disk. strchr on c_str stops at the first zero, so a '<' after an embedded zero is not
    // seen.
    if (std::strchr(XMLData.c_str(), '<')) _LoadXMLFromString(XMLData);
    else _LoadXMLFromFile(XMLData);
}

gcstring CNodeMapRef::_GetDeviceName() const
{
    // Once a map is held, its own name wins over the name given to the constructor.
    return m_pNodeMap ? m_pNodeMap->GetDeviceName() : m_DeviceName;
}

void CNodeMapRef::_Poll(int64_t ElapsedTime)
{
    checked()->Poll(ElapsedTime);
}

void CNodeMapRef::_GetNodes(NodeList_t& Nodes) const
{
    checked()->GetNodes(Nodes);
}

INode* CNodeMapRef::_GetNode(const gcstring& key) const
{
    return checked()->GetNode(key);
}

void CNodeMapRef::_InvalidateNodes() const
{
    checked()->InvalidateNodes();
}

bool CNodeMapRef::_Connect(IPort* pPort, const gcstring& PortName) const
{
    return checked()->Connect(pPort, PortName);
}

bool CNodeMapRef::_Connect(IPort* pPort) const
{
    return checked()->Connect(pPort);
}

} // namespace GenApi
