/*
 * Implements addressing, byte access and caching for register-backed nodes. ConfigureElement
 * collects the address parts, length, access mode, port and byte order from the description.
 * Finish checks them, falls back to a main port when none is named, decides whether the register
 * is fixed and adds it to its port. Read is served from the cache when the address and length
 * match and the map does not ignore caches; otherwise it reads through the port. Write always goes
 * to the port, which drops the overlapping caches of the other registers.
 */
#include "RegisterAccess.h"

#include <algorithm>
#include <cstring>

#include "GenApi/GCException.h"
#include "IntSwissKnifeNode.h"
#include "Node.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"
#include "PortNode.h"

namespace GenApi {

// Builds an unsigned value from length bytes: the bytes {0x12, 0x34} give 0x1234 when big-endian
// and 0x3412 when little-endian.
uint64_t LoadUnsigned(const uint8_t* p, int64_t length, EEndianess e)
{
    uint64_t v = 0;
    if (e == BigEndian)
        for (int64_t i = 0; i < length; ++i) v = (v << 8) | p[i];
    else
        for (int64_t i = length - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Stores the low length bytes of v and drops the higher bits, so 0x1234 stored in one byte writes
// 0x34.
void StoreUnsigned(uint8_t* p, int64_t length, EEndianess e, uint64_t v)
{
    if (e == BigEndian)
        for (int64_t i = length - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
    else
        for (int64_t i = 0; i < length; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

bool RegisterAccess::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "Address")) {
        Part p;
        // Each Address element adds one constant part; Address() sums all parts.
        p.value = NodeMapBuilder::Int(e, m_owner);
        m_parts.push_back(p);
        return true;
    }
    if (!std::strcmp(tag, "pAddress")) {
        Part p;
        p.node = b.Ref(e, m_owner);
        m_owner.AddChild(p.node);
        m_parts.push_back(p);
        return true;
    }
    if (!std::strcmp(tag, "IntSwissKnife")) {
        Part p;
        // An inline formula becomes its own node, and its value is one address part.
        p.node = IntSwissKnifeNode::CreateInline(b, m_owner, e);
        m_owner.AddChild(p.node);
        m_parts.push_back(p);
        return true;
    }
    if (!std::strcmp(tag, "pIndex")) {
        Part p;
        p.isIndex = true;
        p.node = b.Ref(e, m_owner);
        m_owner.AddChild(p.node);
        // The index's multiplier is Offset, else the pOffset node, else 1. For example, index 3
        // with Offset 4 adds 12 to the address.
        if (pugi::xml_attribute off = e.attribute("Offset")) {
            p.value = NodeMapBuilder::IntText(off.value(), m_owner, "Offset");
        } else if (pugi::xml_attribute poff = e.attribute("pOffset")) {
            p.offsetNode = b.RefName(poff.value(), m_owner, "pOffset");
            m_owner.AddChild(p.offsetNode);
        } else {
            p.value = 1;
        }
        m_parts.push_back(p);
        return true;
    }
    if (!std::strcmp(tag, "Length")) { m_length = NodeMapBuilder::Int(e, m_owner); return true; }
    if (!std::strcmp(tag, "pLength")) { m_lengthNode = b.Ref(e, m_owner); m_owner.AddChild(m_lengthNode); return true; }
    if (!std::strcmp(tag, "AccessMode")) { m_mode = NodeMapBuilder::AccessMode(e, m_owner); return true; }
    if (!std::strcmp(tag, "pPort")) {
        Node* n = b.Ref(e, m_owner);
        m_port = dynamic_cast<PortNode*>(n);
        if (!m_port)
            throw RUNTIME_EXCEPTION("Node '%s': pPort '%s' is not a Port node", m_owner.Name().c_str(), n->Name().c_str());
        m_owner.AddChild(m_port);
        return true;
    }
    if (!std::strcmp(tag, "Endianess")) {
        // Any text other than BigEndian, including none, means little-endian.
        m_endianess = !std::strcmp(e.child_value(), "BigEndian") ? BigEndian : LittleEndian;
        return true;
    }
    return false;
}

void RegisterAccess::Finish()
{
    if (!m_port) {
        // Lenient with hand-made files: a register without pPort uses the device's main port.
        m_port = dynamic_cast<PortNode*>(m_owner.Map().Find("Device"));
        if (!m_port)
            for (PortNode* p : m_owner.Map().Ports())
                if (p->GetEventID().empty() && !p->IsChunkPort()) { m_port = p; break; }
        if (!m_port) throw RUNTIME_EXCEPTION("Node '%s': register without pPort", m_owner.Name().c_str());
        m_owner.AddChild(m_port);
    }
    if (m_parts.empty()) throw RUNTIME_EXCEPTION("Node '%s': register without address", m_owner.Name().c_str());
    // A constant length must be positive; a length node is checked at each call by Length.
    if (!m_lengthNode && m_length <= 0)
        throw RUNTIME_EXCEPTION("Node '%s': register without a positive length", m_owner.Name().c_str());
    // Fixed means no address node, no index and no length node. Fixed registers go into the port's
    // sorted range index; the others are found there only through their caches.
    m_fixed = !m_lengthNode && std::none_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return p.node; });
    m_port->AddRegister(this);
}

int64_t RegisterAccess::Address() const
{
    // Parts are summed unsigned, so overflow wraps instead of being undefined. For example,
    // Address 0x1000 plus index 2 times Offset 0x10 gives 0x1020.
    uint64_t a = 0;
    for (const Part& p : m_parts) {
        if (p.isIndex) {
            int64_t offset = p.offsetNode ? p.offsetNode->ReadInt() : p.value;
            a += static_cast<uint64_t>(p.node->ReadInt()) * static_cast<uint64_t>(offset);
        } else if (p.node) {
            a += static_cast<uint64_t>(p.node->ReadInt());
        } else {
            a += static_cast<uint64_t>(p.value);
        }
    }
    return static_cast<int64_t>(a);
}

int64_t RegisterAccess::Length() const
{
    int64_t len = m_lengthNode ? m_lengthNode->ReadInt() : m_length;
    // A negative length, or one above 64 MiB, as a length node may give, throws.
    if (len < 0 || len > (64 << 20))
        throw OUT_OF_RANGE_EXCEPTION("Node '%s': register length %lld is out of range", m_owner.Name().c_str(),
                                     static_cast<long long>(len));
    return len;
}

EAccessMode RegisterAccess::AccessMode() const
{
    // An unconnected port makes the register not available, whatever AccessMode states.
    if (!m_port->IsConnected()) return NA;
    return m_mode;
}

void RegisterAccess::Read(uint8_t* buffer, int64_t length)
{
    NodeMap& map = m_owner.Map();
    if (length == 0) return;
    int64_t address = Address();
    // The cache serves only a read at the same address with the same length; a moved register or a
    // different length goes to the port.
    if (m_valid && !map.IgnoreCache() && m_cachedAddress == address &&
        static_cast<int64_t>(m_cache.size()) == length) {
        std::memcpy(buffer, m_cache.data(), static_cast<size_t>(length));
        return;
    }
    // Marked invalid before the port read, so that a read that throws under IgnoreCache does not
    // leave the old bytes marked valid.
    m_valid = false;
    m_port->ReadRegister(buffer, address, length);
    // Under NoCache nothing is kept, so the next read goes to the port again.
    if (m_owner.GetCachingMode() != NoCache) Cached(buffer, length, address);
}

void RegisterAccess::Write(const uint8_t* buffer, int64_t length)
{
    if (length == 0) return;
    int64_t address = Address();
    // The cache is dropped before writing. Only WriteThrough refills it from the written bytes;
    // under any other mode the next read goes to the port.
    m_valid = false;
    // Passing this keeps the port from dropping this register's cache; the register's own node is
    // reported by the NoteChanged below.
    m_port->WriteRegister(buffer, address, length, this);
    if (m_owner.GetCachingMode() == WriteThrough) Cached(buffer, length, address);
    m_owner.Map().NoteChanged(&m_owner);
}

void RegisterAccess::Cached(const uint8_t* buffer, int64_t length, int64_t address)
{
    m_cache.assign(buffer, buffer + length);
    m_cachedAddress = address;
    m_valid = true;
    // A movable register is listed with its port, so that a later write over the cached range
    // still finds it. Fixed ones are found through the port's range index instead.
    if (!m_fixed) m_port->NoteCached(this);
}

namespace {

bool RangesOverlap(int64_t a, uint64_t aLength, int64_t b, uint64_t bLength)
{
    // An empty range meets nothing.
    if (aLength == 0 || bLength == 0) return false;
    // Compared through the distance of the starts, which cannot overflow even where the
    // ends would lie beyond the int64 range.
    if (b >= a) return static_cast<uint64_t>(b) - static_cast<uint64_t>(a) < aLength;
    // For example, a at 0x104 with b at 0x100 and bLength 8 gives 4 < 8, so they overlap; with
    // bLength 4 they do not.
    return static_cast<uint64_t>(a) - static_cast<uint64_t>(b) < bLength;
}

} // namespace

bool RegisterAccess::CachedOverlaps(int64_t address, int64_t length) const
{
    // An invalid cache, or an empty or negative range, never overlaps.
    if (!m_valid || length <= 0) return false;
    return RangesOverlap(m_cachedAddress, m_cache.size(), address, static_cast<uint64_t>(length));
}

} // namespace GenApi
