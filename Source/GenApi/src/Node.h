#pragma once
// Base of every node of the map: the attributes shared by all kinds, the access-mode logic
// (implemented, available, locked, imposed), the links to other nodes and the callbacks.
// Derived kinds implement the value accessors that apply to them.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "GenApi/IValue.h"
#include "GenApi/NodeCallback.h"

namespace GenApi {

class NodeMap;
class NodeMapBuilder;

class Node : public virtual INode, public virtual IValue {
public:
    Node(NodeMap& map, pugi::xml_node xml, std::string name);
    ~Node() override;

    // Element handling while the map is built; names are resolved by the builder.
    virtual void Configure(NodeMapBuilder& b);
    // Called once every node is configured (formulas compile here).
    virtual void Finish(NodeMapBuilder&) {}

    // ---- value access used between nodes (no access checks) ----
    virtual bool IsFloatValued() const { return false; }
    virtual int64_t ReadInt();
    virtual void WriteInt(int64_t v, bool verify);
    virtual double ReadFloat();
    virtual void WriteFloat(double v, bool verify);
    virtual int64_t IntMin();
    virtual int64_t IntMax();
    virtual int64_t IntInc();
    virtual double FloatMin();
    virtual double FloatMax();
    // Drops cached register contents; false when the node caches nothing.
    virtual bool DropCache() { return false; }
    // The access mode before implemented/available/locked/imposed are applied.
    virtual EAccessMode OwnAccessMode() { return RO; }

    const std::string& Name() const { return m_name; }
    NodeMap& Map() const { return m_map; }
    pugi::xml_node Xml() const { return m_xml; }
    void SetXmlForProperties(pugi::xml_node x) { m_xml = x; }

    // Links, filled by the builder.
    std::vector<Node*> m_children;     // nodes read to compute this node
    std::vector<Node*> m_invalidators; // nodes whose change invalidates this node
    std::vector<Node*> m_dependents;   // reverse of both lists above
    std::vector<Node*> m_selected;
    std::vector<Node*> m_selecting;
    std::vector<Node*> m_valueCopies;
    void AddChild(Node* n);

    // Read under the map's lock while a callback may be taken off past it: a node that had
    // its last callback taken off is at worst told for nothing.
    bool HasCallbacks() const { return m_callbackCount.load(std::memory_order_relaxed) != 0; }

    // ---- INode ----
    EAccessMode GetAccessMode() const override;
    gcstring GetName(bool FullQualified = false) const override;
    ENameSpace GetNameSpace() const override { return m_nameSpace; }
    EVisibility GetVisibility() const override { return m_visibility; }
    void InvalidateNode() override;
    bool IsCachable() const override { return true; }
    bool IsAccessModeCacheable() const override { return false; }
    ECachingMode GetCachingMode() const override { return m_cachingMode; }
    int64_t GetPollingTime() const override { return m_pollingTime; }
    gcstring GetToolTip() const override;
    gcstring GetDescription() const override;
    gcstring GetDisplayName() const override;
    gcstring GetDeviceName() const override;
    gcstring GetDocuURL() const override;
    bool IsDeprecated() const override { return m_deprecated; }
    bool IsFeature() const override;
    bool IsStreamable() const override { return m_streamable; }
    gcstring GetEventID() const override { return m_eventID; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
    void GetChildren(NodeList_t& Children, ELinkType LinkType = ctReadingChildren) const override;
    void GetParents(NodeList_t& Parents) const override;
    CallbackHandleType RegisterCallback(CNodeCallback* pCallback) override;
    bool DeregisterCallback(CallbackHandleType hCallback) override;
    INodeMap* GetNodeMap() const override;
    INode* GetAlias() const override { return m_alias; }
    INode* GetCastAlias() const override { return m_castAlias; }
    void ImposeAccessMode(EAccessMode AccessMode) override { m_imposed = AccessMode; }
    void ImposeVisibility(EVisibility Visibility) override { m_visibility = Visibility; }
    bool IsSelector() const override { return !m_selected.empty(); }
    void GetSelectedFeatures(FeatureList_t& list) const override;
    void GetSelectingFeatures(FeatureList_t& list) const override;
    void GetPropertyNames(gcstring_vector& PropertyNames) const override;
    bool GetProperty(const gcstring& PropertyName, gcstring& ValueStr, gcstring& AttributeStr) const override;

    // ---- IValue (kinds without a value answer with an access error) ----
    INode* GetNode() override { return this; }
    gcstring ToString(bool Verify = false, bool IgnoreCache = false) override;
    void FromString(const gcstring& ValueStr, bool Verify = true) override;
    bool IsValueCacheValid() const override { return false; }

    // Helpers for derived kinds.
    [[noreturn]] void ThrowNotReadable() const;
    [[noreturn]] void ThrowNotWritable() const;
    void CheckReadable() const;
    void CheckWritable() const;
    // After a write: a non-zero value in any pError enumeration is the device refusing it.
    void CheckErrors();
    // The frame of every public setter: under the map's lock, when verifying, the access
    // check and the kind's own `check`; then `write` to this node (with the verify flag) and
    // to its pValueCopy nodes (without); then the device's error report.
    void SetFrame(bool verify, const std::function<void()>& check, const std::function<void(Node&, bool)>& write);

    int64_t m_pollingElapsed = 0;
    bool m_isFeature = false;      // reachable from the Root category
    uint32_t m_visitEpoch = 0;     // graph walks of the node map
    uint32_t m_callbackEpoch = 0;  // queued for callbacks in the current operation

protected:
    // Handles the elements every kind shares; false for elements of the derived kind.
    bool ConfigureCommon(NodeMapBuilder& b, pugi::xml_node e, const char* tag);
    virtual bool ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag);
    gcstring XmlText(const char* element) const;

    NodeMap& m_map;
    pugi::xml_node m_xml;
    std::string m_name;
    ENameSpace m_nameSpace = Custom;
    EVisibility m_visibility = Beginner;
    ECachingMode m_cachingMode = WriteThrough;
    EAccessMode m_imposed = RW;
    int64_t m_pollingTime = -1;
    bool m_streamable = false;
    bool m_deprecated = false;
    std::string m_eventID;
    Node* m_isImplemented = nullptr;
    Node* m_isAvailable = nullptr;
    Node* m_isLocked = nullptr;
    Node* m_alias = nullptr;
    Node* m_castAlias = nullptr;

public:
    Node* m_blockPolling = nullptr;  // polling paused while this node is non-zero

protected:
    std::vector<Node*> m_errors;

private:
    // The registered callbacks in the order of registration, and their number; both kept by
    // the callback registry under its own lock.
    friend class CallbackRegistry;
    std::vector<CNodeCallback*> m_callbacks;
    std::atomic<size_t> m_callbackCount{0};
};

// A value given either as a constant in the description or by another node.
struct ValueSource {
    Node* node = nullptr;
    int64_t i = 0;
    double d = 0.0;
    bool set = false;
    int64_t Int() const;
    double Float() const;
};

// Nearest integer, saturated at the int64 limits (0 for NaN).
int64_t RoundToInt64(double v);

// Combines an access mode with a restriction (imposed mode, lock).
EAccessMode CombineAccess(EAccessMode mode, EAccessMode restriction);

} // namespace GenApi
