#pragma once
#include "GenApi/INode.h"
#include "GenApi/IPort.h"

namespace GenApi {

// A node map's lock, for callers that need several operations to form one step for other
// threads (a selector and the value it selects). It is recursive and is the first lock of
// the library that uses the map: a thread holding a lock of its own must not wait for it.
// Inside-lock callbacks queued while it is held fire when the outermost hold ends.
class CLock {
public:
    virtual void Lock() = 0;
    // Releases one hold that this thread took through Lock. False, changing nothing, on a
    // thread that took none: the lock held inside a node map call or callback, or another
    // thread's hold, is not its to release.
    virtual bool Unlock() = 0;
    // Whether this thread holds the lock (a hold through Lock, or inside a node map call).
    virtual bool IsHeldByThisThread() const = 0;

protected:
    ~CLock() = default;
};

class AutoLock {
public:
    explicit AutoLock(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~AutoLock() { m_lock.Unlock(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CLock& m_lock;
};

// Whether this thread holds the lock of any node map (in an operation, a callback of the
// default kind, or a hold through GetLock): it must then not wait for a thread that may
// wait for that lock.
bool IsNodeMapLockHeld();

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
    virtual CLock& GetLock() const = 0;
    // The device's registers in [Address, Address + Length) were written past the map (the
    // application's own register access): the register nodes there drop their caches, and
    // they and the nodes computed from them notify their callbacks, as for a write through
    // the map. A register whose address follows other nodes (a selector's index) is found
    // where its cache last held it, and not at all while nothing is cached: no device
    // access is made to find it.
    virtual void RegistersWritten(int64_t Address, int64_t Length) const = 0;
    // The node's value changed past the map where the description links no register to the
    // change (the device keeps the feature in registers of its own as well): the node drops
    // its caches, and it and the nodes computed from it notify their callbacks, once per
    // operation, as for a write through it. Throws for a node of another map.
    virtual void NodeChanged(INode* pNode) const = 0;
};

} // namespace GenApi
