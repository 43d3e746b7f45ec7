#include "NodeMap.h"

#include <algorithm>
#include <cstdlib>

#include "CallbackRegistry.h"
#include "GenApi/GCException.h"
#include "Node.h"
#include "NodeMapData.h"
#include "PortNode.h"

namespace GenApi {

namespace {
// Deeper than any chain of a real description; only a cycle gets there.
constexpr int kMaxEvalDepth = 200;
// Hundreds of times what one value of the real description files needs (under 128 each),
// and a few milliseconds of work.
constexpr uint64_t kMaxEvaluations = 1u << 16;
// Formula levels in progress at once: twice the deepest single formula, and a few hundred
// kilobytes of stack even in sanitizer builds.
constexpr int kMaxFormulaLevels = 4000;
// Callbacks (of any node map) that this thread is inside.
thread_local int t_callbacksUnderWay = 0;
// Holds of node map locks (of any map) by this thread.
thread_local int t_mapLocksHeld = 0;
} // namespace

bool IsNodeMapLockHeld()
{
    return t_mapLocksHeld > 0;
}

NodeMap::NodeMap(std::shared_ptr<const NodeMapData> data, const std::string& deviceName)
    : m_data(std::move(data)), m_deviceName(deviceName)
{
}

NodeMap::~NodeMap()
{
    CallbackRegistry::Forget(*this);
}

Node* NodeMap::Add(std::unique_ptr<Node> node)
{
    Node* raw = node.get();
    auto inserted = m_byName.emplace(std::string_view(raw->Name()), raw);
    if (!inserted.second) throw RUNTIME_EXCEPTION("Node '%s' is defined twice", raw->Name().c_str());
    m_nodes.push_back(std::move(node));
    return raw;
}

Node* NodeMap::Find(std::string_view name) const
{
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void NodeMap::GetNodes(NodeList_t& Nodes) const
{
    Access a(*this);
    Nodes.clear();
    Nodes.reserve(m_nodes.size());
    for (const auto& n : m_nodes) Nodes.push_back(n.get());
}

INode* NodeMap::GetNode(const gcstring& Name) const
{
    std::string_view name(Name.data(), Name.size());
    // Fully qualified names carry the name space in front.
    if (name.rfind("Std::", 0) == 0) name.remove_prefix(5);
    else if (name.rfind("Cust::", 0) == 0) name.remove_prefix(6);
    return Find(name);
}

void NodeMap::InvalidateNodes() const
{
    Access a(*this);
    for (const auto& n : m_nodes) n->DropCache();
}

void NodeMap::RegistersWritten(int64_t Address, int64_t Length) const
{
    Access a(*this);
    for (PortNode* p : m_ports)
        if (p->IsDevicePort()) p->NoteWritten(Address, Length);
}

void NodeMap::NodeChanged(INode* pNode) const
{
    Access a(*this);
    Node* node = dynamic_cast<Node*>(pNode);
    if (node == nullptr || &node->Map() != this)
        throw INVALID_ARGUMENT_EXCEPTION("NodeChanged: the node does not belong to this node map");
    node->Map().NoteChangedBelow(node);
}

bool NodeMap::Connect(IPort* pPort, const gcstring& PortName) const
{
    Access a(*this);
    Node* n = Find(std::string_view(PortName.data(), PortName.size()));
    PortNode* port = dynamic_cast<PortNode*>(n);
    if (!port) return false;
    port->Connect(pPort);
    for (const auto& node : m_nodes) node->DropCache();
    return true;
}

bool NodeMap::Connect(IPort* pPort) const
{
    if (Connect(pPort, m_deviceName)) return true;
    if (Connect(pPort, "Device")) return true;
    for (PortNode* p : m_ports) {
        if (p->GetEventID().empty() && !p->IsChunkPort()) return Connect(pPort, p->Name());
    }
    return false;
}

void NodeMap::Poll(int64_t ElapsedTime)
{
    Access a(*this);
    for (Node* n : m_polled) {
        if (n->m_blockPolling) {
            try {
                if (n->m_blockPolling->ReadInt() != 0) continue;
            } catch (const GenICam::GenericException&) {
                continue;
            }
        }
        n->m_pollingElapsed += ElapsedTime;
        if (n->m_pollingElapsed >= n->GetPollingTime()) {
            n->m_pollingElapsed = 0;
            NoteChangedBelow(n);
        }
    }
}

void NodeMap::DeliverEvent(uint64_t id, const uint8_t* data, size_t size)
{
    Access a(*this);
    if (!m_eventNodesKnown) {
        for (const auto& n : m_nodes) {
            const std::string id_text = n->GetEventID();
            if (!id_text.empty()) m_eventNodes.emplace_back(std::strtoull(id_text.c_str(), nullptr, 16), n.get());
        }
        m_eventNodesKnown = true;
    }
    for (auto& e : m_eventNodes) {
        if (e.first != id) continue;
        if (PortNode* p = dynamic_cast<PortNode*>(e.second)) p->AttachData(data, size);
        else NoteChanged(e.second);
    }
}

NodeMap::Access::Access(const NodeMap& map, bool ignoreCache)
    : m_map(const_cast<NodeMap&>(map)), m_ignoreCache(ignoreCache)
{
    m_map.enter(m_ignoreCache);
}

NodeMap::Access::~Access()
{
    m_map.leave(m_ignoreCache);
}

void NodeMap::enter(bool ignoreCache)
{
    m_mutex.lock();
    ++t_mapLocksHeld;
    if (m_locks++ == 0) m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (++m_depth == 1) m_evalCount = 0;
    if (ignoreCache) ++m_ignoreCache;
}

void NodeMap::leave(bool ignoreCache)
{
    if (ignoreCache) --m_ignoreCache;
    if (--m_depth == 0) {
        m_evalDepth = 0;
        m_formulaLevels = 0;
        if (!m_pendingCallbacks.empty()) fireCollected();
    }
    // An operation of an inside-lock callback ends with the lock still held: only the final
    // release calls the outside-lock callbacks. Being listed keeps them alive until their turn
    // also when they are taken off in between; then they do not run.
    CallList outside;
    if (--m_locks == 0) {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        outside.swap(m_outsidePending);
    }
    --t_mapLocksHeld;
    m_mutex.unlock();
    for (CNodeCallback* cb : outside) invoke(cb, cbPostOutsideLock);
}

bool NodeMap::IsHeldByThisThread() const
{
    // Only the owner stores its own id, so another thread never reads its own id here.
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void NodeMap::fireCollected()
{
    std::vector<Node*> nodes;
    nodes.swap(m_pendingCallbacks);
    ++m_callbackEpoch;
    // All callbacks of the change are listed before the first call, so that one registered by
    // a callback hears the next change on, wherever its node stands. A callback may take
    // itself or another one off: that one is not called from then on.
    CallList inside;
    for (Node* n : nodes) CallbackRegistry::List(n, inside, m_outsidePending);
    for (CNodeCallback* cb : inside) invoke(cb, cbPostInsideLock);
}

void NodeMap::invoke(CNodeCallback* cb, ECallbackType type)
{
    if (!CallbackRegistry::Begin(cb)) return;
    ++t_callbacksUnderWay;
    try {
        (*cb)(type);
    } catch (...) {
        // A failing callback must not stop the others nor undo the change that caused it.
    }
    --t_callbacksUnderWay;
    CallbackRegistry::End(cb);
}

bool NodeMap::MayWaitForCallbacks()
{
    return t_callbacksUnderWay == 0 && !IsNodeMapLockHeld();
}

NodeMap::EvalGuard::EvalGuard(const NodeMap& map, const Node* node, int formulaLevels, bool nodeLevel)
    : m_map(const_cast<NodeMap&>(map)), m_formulaLevels(0), m_nodeLevel(0)
{
    if (nodeLevel && m_map.m_evalDepth >= kMaxEvalDepth)
        throw LOGICAL_ERROR_EXCEPTION("Node '%s': the links between nodes form a cycle", node->Name().c_str());
    if (m_map.m_formulaLevels + formulaLevels > kMaxFormulaLevels)
        throw LOGICAL_ERROR_EXCEPTION("Node '%s': its formulas and those it reads nest more than %d levels deep",
                                      node->Name().c_str(), kMaxFormulaLevels);
    if (++m_map.m_evalCount > kMaxEvaluations)
        throw LOGICAL_ERROR_EXCEPTION("Node '%s': evaluating it takes more than %llu steps; the links between nodes "
                                      "fan out too much",
                                      node->Name().c_str(), static_cast<unsigned long long>(kMaxEvaluations));
    m_nodeLevel = nodeLevel ? 1 : 0;
    m_formulaLevels = formulaLevels;
    m_map.m_evalDepth += m_nodeLevel;
    m_map.m_formulaLevels += formulaLevels;
}

void NodeMap::NoteChanged(Node* node)
{
    uint32_t epoch = NextEpoch();
    std::vector<Node*> work{node};
    std::vector<Node*> invalidated;  // reached through a pInvalidator link
    node->m_visitEpoch = epoch;
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        if (n != node) n->DropCache();
        // Only a node queued here is sure to be fired, which moves the epoch on: a mark on a
        // node without callbacks would outlive this operation and hide its later changes.
        if (n->HasCallbacks() && n->m_callbackEpoch != m_callbackEpoch + 1) {
            n->m_callbackEpoch = m_callbackEpoch + 1;
            m_pendingCallbacks.push_back(n);
        }
        for (Node* d : n->m_dependents) {
            if (d->m_visitEpoch == epoch) continue;
            d->m_visitEpoch = epoch;
            work.push_back(d);
            if (std::find(d->m_invalidators.begin(), d->m_invalidators.end(), n) != d->m_invalidators.end())
                invalidated.push_back(d);
        }
    }
    // A node invalidated by another one may read registers that cache the old value: the
    // next read of it goes to the device.
    for (Node* n : invalidated) DropCachesBelow(n);
}

void NodeMap::NoteChangedBelow(Node* node)
{
    DropCachesBelow(node);
    NoteChanged(node);
}

void NodeMap::DropCachesBelow(Node* node)
{
    uint32_t epoch = NextEpoch();
    std::vector<Node*> work{node};
    node->m_visitEpoch = epoch;
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        n->DropCache();
        for (Node* c : n->m_children) {
            if (c->m_visitEpoch != epoch) {
                c->m_visitEpoch = epoch;
                work.push_back(c);
            }
        }
    }
}

} // namespace GenApi
