#pragma once
#include "GenApi/INode.h"
#include "GenApi/IPort.h"

namespace GenApi {

class INodeMap {
public:
    virtual ~INodeMap() = default;
    virtual void GetNodes(NodeList_t& Nodes) const = 0;
    virtual INode* GetNode(const gcstring& Name) const = 0;
    virtual void InvalidateNodes() const = 0;
    // Connects a register port to the Port node of that name (the device name connects the
    // map's main port); false when no such port node exists.
    virtual bool Connect(IPort* pPort, const gcstring& PortName) const = 0;
    virtual bool Connect(IPort* pPort) const = 0;
    virtual gcstring GetDeviceName() = 0;
    // Advances the polling clocks by ElapsedTime milliseconds and invalidates the nodes due.
    virtual void Poll(int64_t ElapsedTime) = 0;
    virtual uint64_t GetNumNodes() const = 0;
};

} // namespace GenApi
