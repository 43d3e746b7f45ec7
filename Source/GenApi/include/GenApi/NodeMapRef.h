#pragma once
// Owning handle of one node map, as applications and the camera library hold it.
// Copies share the node map; it is destroyed with the last reference (or _Destroy).
#include <memory>
#include "GenApi/INodeMap.h"

namespace GenApi {

class CNodeMapRef {
public:
    explicit CNodeMapRef(const gcstring& DeviceName = "Device");
    // Takes ownership of a node map from CNodeMapFactory::CreateNodeMap.
    explicit CNodeMapRef(INodeMap* pNodeMap, const gcstring& DeviceName = "Device");
    CNodeMapRef(const CNodeMapRef&) = default;
    CNodeMapRef& operator=(const CNodeMapRef&) = default;
    virtual ~CNodeMapRef() = default;

    // Replaces the held node map by one from CNodeMapFactory::CreateNodeMap (owned from now on).
    void _Set(INodeMap* pNodeMap);
    void _Destroy();
    bool _IsEmpty() const { return !m_pNodeMap; }
    operator INodeMap*() const { return m_pNodeMap.get(); }
    INodeMap* _Ptr() const { return m_pNodeMap.get(); }

    void _LoadXMLFromFile(const gcstring& FileName);
    void _LoadXMLFromString(const gcstring& XMLData);
    void _LoadXMLFromStringOrFile(const gcstring& XMLData);

    gcstring _GetDeviceName() const;
    void _Poll(int64_t ElapsedTime);
    void _GetNodes(NodeList_t& Nodes) const;
    INode* _GetNode(const gcstring& key) const;
    void _InvalidateNodes() const;
    bool _Connect(IPort* pPort, const gcstring& PortName) const;
    bool _Connect(IPort* pPort) const;

private:
    INodeMap* checked() const;
    std::shared_ptr<INodeMap> m_pNodeMap;
    gcstring m_DeviceName;
};

} // namespace GenApi
