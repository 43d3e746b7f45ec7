#pragma once
#include "GenApi/IBase.h"

namespace GenApi {

class INodeMap;
class CNodeCallback;

// One node of a node map: its attributes, its links and its callbacks.
class INode : virtual public IBase {
public:
    virtual gcstring GetName(bool FullQualified = false) const = 0;
    virtual ENameSpace GetNameSpace() const = 0;
    virtual EVisibility GetVisibility() const = 0;
    virtual void InvalidateNode() = 0;
    virtual bool IsCachable() const = 0;
    virtual bool IsAccessModeCacheable() const = 0;
    virtual ECachingMode GetCachingMode() const = 0;
    virtual int64_t GetPollingTime() const = 0;
    virtual gcstring GetToolTip() const = 0;
    virtual gcstring GetDescription() const = 0;
    virtual gcstring GetDisplayName() const = 0;
    virtual gcstring GetDeviceName() const = 0;
    virtual gcstring GetDocuURL() const = 0;
    virtual bool IsDeprecated() const = 0;
    virtual bool IsFeature() const = 0;
    virtual bool IsStreamable() const = 0;
    virtual gcstring GetEventID() const = 0;
    virtual EInterfaceType GetPrincipalInterfaceType() const = 0;
    virtual void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const = 0;
    virtual void GetParents(NodeList_t& Parents) const = 0;
    // The node takes ownership of the callback; the handle stays valid until deregistered.
    virtual CallbackHandleType RegisterCallback(CNodeCallback* pCallback) = 0;
    virtual bool DeregisterCallback(CallbackHandleType hCallback) = 0;
    virtual INodeMap* GetNodeMap() const = 0;
    virtual INode* GetAlias() const = 0;
    virtual INode* GetCastAlias() const = 0;
    virtual void ImposeAccessMode(EAccessMode AccessMode) = 0;
    virtual void ImposeVisibility(EVisibility Visibility) = 0;
    // Selector links: the features this node selects and the nodes selecting this one.
    virtual bool IsSelector() const = 0;
    virtual void GetSelectedFeatures(FeatureList_t& list) const = 0;
    virtual void GetSelectingFeatures(FeatureList_t& list) const = 0;
    // Names of the description elements the node was built from, and their text.
    virtual void GetPropertyNames(gcstring_vector& PropertyNames) const = 0;
    virtual bool GetProperty(const gcstring& PropertyName, gcstring& ValueStr,
                             gcstring& AttributeStr) const = 0;
};

// Access-mode helpers as callers usually write them.
inline bool IsReadable(EAccessMode m) { return m == RO || m == RW; }
inline bool IsWritable(EAccessMode m) { return m == WO || m == RW; }
inline bool IsImplemented(EAccessMode m) { return m != NI; }
inline bool IsAvailable(EAccessMode m) { return !(m == NA || m == NI); }
inline bool IsReadable(const IBase* p) { return p && IsReadable(p->GetAccessMode()); }
inline bool IsWritable(const IBase* p) { return p && IsWritable(p->GetAccessMode()); }
inline bool IsImplemented(const IBase* p) { return p && IsImplemented(p->GetAccessMode()); }
inline bool IsAvailable(const IBase* p) { return p && IsAvailable(p->GetAccessMode()); }

} // namespace GenApi
