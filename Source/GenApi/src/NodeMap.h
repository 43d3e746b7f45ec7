#pragma once
// The node map: owns the nodes, finds them by name, serialises access with one recursive
// lock, and turns writes and invalidations into cache drops and callbacks on the nodes that
// depend on what changed.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GenApi/INodeMap.h"

namespace GenApi {

class Node;
class NodeMapData;
class PortNode;

class NodeMap : public INodeMap {
public:
    NodeMap(std::shared_ptr<const NodeMapData> data, const std::string& deviceName);
    ~NodeMap() override;

    // ---- INodeMap ----
    void GetNodes(NodeList_t& Nodes) const override;
    INode* GetNode(const gcstring& Name) const override;
    void InvalidateNodes() const override;
    bool Connect(IPort* pPort, const gcstring& PortName) const override;
    bool Connect(IPort* pPort) const override;
    gcstring GetDeviceName() override { return m_deviceName; }
    void Poll(int64_t ElapsedTime) override;
    uint64_t GetNumNodes() const override { return m_nodes.size(); }
    CLock& GetLock() const override { return m_lock; }
    void RegistersWritten(int64_t Address, int64_t Length) const override;
    void NodeChanged(INode* pNode) const override;

    // ---- used by the builder ----
    Node* Add(std::unique_ptr<Node> node);
    Node* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<Node>>& Nodes() const { return m_nodes; }
    std::vector<PortNode*>& Ports() { return m_ports; }
    std::vector<Node*>& Polled() { return m_polled; }

    // Scope of one public operation: takes the lock, optionally bypasses register caches, and
    // fires the callbacks collected during the operation when the outermost scope ends: those
    // of type cbPostInsideLock still under the lock, those of type cbPostOutsideLock once the
    // thread has released it, so that they may wait for other threads that use the map.
    class Access {
    public:
        explicit Access(const NodeMap& map, bool ignoreCache = false);
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

    private:
        NodeMap& m_map;
        bool m_ignoreCache;
    };

    // Guards one level of node-to-node evaluation; a chain deeper than any real description
    // needs means the links form a cycle, and more evaluations in one operation than any
    // real description needs mean links that fan out without end (each level reading the
    // next one several times grows the work exponentially).
    // A formula evaluated at this level adds its tree depth as `formulaLevels` (a formula
    // of the node itself with `nodeLevel` false, so the node is not counted twice): recursion
    // through long formulas of many nodes must stay well inside a thread's stack.
    class EvalGuard {
    public:
        EvalGuard(const NodeMap& map, const Node* node, int formulaLevels = 0, bool nodeLevel = true);
        ~EvalGuard()
        {
            m_map.m_evalDepth -= m_nodeLevel;
            m_map.m_formulaLevels -= m_formulaLevels;
        }

    private:
        NodeMap& m_map;
        int m_formulaLevels;
        int m_nodeLevel;
    };

    bool IgnoreCache() const { return m_ignoreCache > 0; }
    // The value of `node` changed (written, or new event data): invalidate everything that
    // depends on it and queue callbacks for it and for them.
    void NoteChanged(Node* node);
    // Drops the caches of `node` and of everything it reads from.
    void DropCachesBelow(Node* node);
    // The device changed `node` on its own (polling, a change past the map): its next read
    // and those of the nodes computed from it go to the device, and their callbacks are queued.
    void NoteChangedBelow(Node* node);
    uint32_t NextEpoch() { return ++m_epoch; }

    // Event data for `id`: Port nodes with that EventID take the bytes as their register
    // space; they, the nodes reading them and the other nodes with that EventID change.
    void DeliverEvent(uint64_t id, const uint8_t* data, size_t size);

    // Whether a thread that takes a callback off may wait for the calls of it that other
    // threads are making: not inside a callback nor while it holds a node map's lock, where
    // it may hold what such a call needs, or the other call may be waiting for it in turn.
    static bool MayWaitForCallbacks();

private:
    // Entering and leaving one level of Access (or of a hold through GetLock).
    void enter(bool ignoreCache);
    void leave(bool ignoreCache);

    // Whether this thread holds the map's lock (through an operation, a callback of the
    // default kind or a hold through GetLock).
    bool IsHeldByThisThread() const;

    class MapLock : public CLock {
    public:
        explicit MapLock(NodeMap& map) : m_map(map) {}
        void Lock() override
        {
            m_map.enter(false);
            ++m_map.m_lockHolds;
        }
        // Any other release would drop a hold that its owner still counts on: another
        // thread's, or that of the operation running a callback of this thread.
        bool Unlock() override
        {
            if (!m_map.IsHeldByThisThread() || m_map.m_lockHolds == 0) return false;
            // Counted off first: the callbacks that the last release fires hold none of it.
            --m_map.m_lockHolds;
            m_map.leave(false);
            return true;
        }
        bool IsHeldByThisThread() const override { return m_map.IsHeldByThisThread(); }

    private:
        NodeMap& m_map;
    };

    using CallList = std::vector<CNodeCallback*>;
    void fireCollected();
    // Calls a listed callback unless it was taken off since it was listed.
    static void invoke(CNodeCallback* cb, ECallbackType type);

    std::shared_ptr<const NodeMapData> m_data;
    std::string m_deviceName;
    std::vector<std::unique_ptr<Node>> m_nodes;
    std::unordered_map<std::string_view, Node*> m_byName;
    std::vector<PortNode*> m_ports;
    std::vector<Node*> m_polled;
    std::vector<std::pair<uint64_t, Node*>> m_eventNodes;
    bool m_eventNodesKnown = false;

    mutable std::recursive_mutex m_mutex;
    mutable MapLock m_lock{*this};
    int m_locks = 0;      // times the owner holds m_mutex through Access
    int m_lockHolds = 0;  // of them, the holds the owner took through GetLock().Lock()
    std::atomic<std::thread::id> m_owner{};  // the thread that holds m_mutex, none while free
    int m_depth = 0;
    int m_ignoreCache = 0;
    int m_evalDepth = 0;
    int m_formulaLevels = 0;   // formula tree levels of the evaluations in progress
    uint64_t m_evalCount = 0;  // evaluations in the current outermost operation
    uint32_t m_epoch = 0;
    uint32_t m_callbackEpoch = 0;
    std::vector<Node*> m_pendingCallbacks;
    CallList m_outsidePending;  // for the final release
};

} // namespace GenApi
