/*
 * Hands raw event messages to a node map. The adapter keeps a pointer it does not delete, which
 * AttachNodeMap and DetachNodeMap replace. Each message is forwarded to NodeMap::DeliverEvent with
 * a numeric event ID.
 */
#include "GenApi/EventAdapterGeneric.h"

#include <cstdlib>

#include "NodeMap.h"

namespace GenApi {

CEventAdapterGeneric::CEventAdapterGeneric(INodeMap* pNodeMap) : m_pNodeMap(pNodeMap) {}

CEventAdapterGeneric::~CEventAdapterGeneric() = default;

void CEventAdapterGeneric::AttachNodeMap(INodeMap* pNodeMap)
{
    m_pNodeMap = pNodeMap;
}

void CEventAdapterGeneric::DetachNodeMap()
{
    m_pNodeMap = nullptr;
}

void CEventAdapterGeneric::DeliverMessage(const uint8_t msg[], uint32_t numBytes, uint64_t EventID)
{
    // Only this library's NodeMap can take events, so a detached adapter or a foreign map drops
    // the message silently.
    NodeMap* map = dynamic_cast<NodeMap*>(m_pNodeMap);
    // A null buffer is refused only when it claims a non-zero length; a null, empty message still
    // passes.
    if (!map || (!msg && numBytes)) return;
    map->DeliverEvent(EventID, msg, numBytes);
}

void CEventAdapterGeneric::DeliverMessage(const uint8_t msg[], uint32_t numBytes, const gcstring& EventID)
{
    // The ID text is read as hexadecimal: "4F01" gives 20225. Text that is not hexadecimal gives
    // 0.
    DeliverMessage(msg, numBytes, std::strtoull(EventID.c_str(), nullptr, 16));
}

} // namespace GenApi
