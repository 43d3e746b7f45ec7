#pragma once
// Hands event messages from the device to the node map: the Port nodes whose EventID equals
// the message's id take the message bytes as their register space, and every node reading
// from them is invalidated and gets its callbacks fired.
#include "GenApi/INodeMap.h"

namespace GenApi {

class CEventAdapterGeneric {
public:
    explicit CEventAdapterGeneric(INodeMap* pNodeMap = nullptr);
    virtual ~CEventAdapterGeneric();
    CEventAdapterGeneric(const CEventAdapterGeneric&) = delete;
    CEventAdapterGeneric& operator=(const CEventAdapterGeneric&) = delete;

    void AttachNodeMap(INodeMap* pNodeMap);
    void DetachNodeMap();
    // Delivers one message for event EventID (numBytes bytes at msg).
    void DeliverMessage(const uint8_t msg[], uint32_t numBytes, uint64_t EventID);
    void DeliverEventMessage(const uint8_t msg[], uint32_t numBytes, uint64_t EventID)
    { DeliverMessage(msg, numBytes, EventID); }
    // Same, with the id given as hexadecimal text as description files write it.
    void DeliverMessage(const uint8_t msg[], uint32_t numBytes, const gcstring& EventID);

private:
    INodeMap* m_pNodeMap = nullptr;
};

} // namespace GenApi
