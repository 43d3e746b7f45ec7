/*
 * Holds the behaviour shared by every node. Configure sends each XML child element first to
 * ConfigureCommon, then to the kind's ConfigureElement. The access mode is derived from
 * pIsImplemented, pIsAvailable, the kind's own mode, pIsLocked and the imposed mode, in that
 * order. SetFrame orders every public write: checks, the write itself, value copies, then error
 * reporting. Kinds that have no value inherit defaults that throw or convert.
 */
#include "Node.h"

#include <cmath>
#include <cstring>

#include "CallbackRegistry.h"
#include "GenApi/GCException.h"
#include "EnumerationNode.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"
#include "NodeMapData.h"

namespace GenApi {

EAccessMode CombineAccess(EAccessMode mode, EAccessMode restriction)
{
    // Modes that are already NI, NA or undefined pass through unchanged. Otherwise a RO
    // restriction on WO (or a WO restriction on RO) leaves no access and gives NA. For example, RW
    // restricted by RO gives RO.
    if (mode == NI || mode == NA || mode == _UndefinedAccesMode || mode == _CycleDetectAccesMode) return mode;
    switch (restriction) {
    case NI: return NI;
    case NA: return NA;
    case RO: return mode == WO ? NA : RO;
    case WO: return mode == RO ? NA : WO;
    // A RW restriction, or any other value, keeps the mode as it is.
    default: return mode;
    }
}

Node::Node(NodeMap& map, pugi::xml_node xml, std::string name) : m_map(map), m_xml(xml), m_name(std::move(name))
{
    const char* ns = xml.attribute("NameSpace").value();
    // A missing attribute reads as an empty string, so only an exact "Standard" selects the
    // Standard namespace; anything else is Custom.
    m_nameSpace = std::strcmp(ns, "Standard") == 0 ? Standard : Custom;
}

Node::~Node() = default;

void Node::AddChild(Node* n)
{
    if (n) m_children.push_back(n);
}

void Node::Configure(NodeMapBuilder& b)
{
    for (pugi::xml_node e = m_xml.first_child(); e; e = e.next_sibling()) {
        // Text and comment children are skipped. Shared elements take precedence over the kind's
        // own.
        if (e.type() != pugi::node_element) continue;
        const char* tag = LocalName(e.name());
        if (!ConfigureCommon(b, e, tag)) ConfigureElement(b, e, tag);
    }
}

bool Node::ConfigureElement(NodeMapBuilder&, pugi::xml_node, const char*)
{
    return false;  // elements this kind does not use (vendor additions) are ignored
}

bool Node::ConfigureCommon(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    // Switching on the first letter limits the string comparisons each element needs.
    switch (tag[0]) {
    case 'p':
        // The implemented, available and locked nodes are also recorded as children, since reading
        // this node's access mode reads them.
        if (!std::strcmp(tag, "pIsImplemented")) { m_isImplemented = b.Ref(e, *this); AddChild(m_isImplemented); return true; }
        if (!std::strcmp(tag, "pIsAvailable")) { m_isAvailable = b.Ref(e, *this); AddChild(m_isAvailable); return true; }
        if (!std::strcmp(tag, "pIsLocked")) { m_isLocked = b.Ref(e, *this); AddChild(m_isLocked); return true; }
        if (!std::strcmp(tag, "pInvalidator")) { m_invalidators.push_back(b.Ref(e, *this)); return true; }
        // pSelected is recorded in both directions, which makes the selected node a feature
        // (IsFeature).
        if (!std::strcmp(tag, "pSelected")) { Node* s = b.Ref(e, *this); m_selected.push_back(s); s->m_selecting.push_back(this); return true; }
        if (!std::strcmp(tag, "pAlias")) { m_alias = b.Ref(e, *this); return true; }
        if (!std::strcmp(tag, "pCastAlias")) { m_castAlias = b.Ref(e, *this); return true; }
        if (!std::strcmp(tag, "pError")) { m_errors.push_back(b.Ref(e, *this)); AddChild(m_errors.back()); return true; }
        if (!std::strcmp(tag, "pBlockPolling")) { m_blockPolling = b.Ref(e, *this); return true; }
        if (!std::strcmp(tag, "pValueCopy")) { m_valueCopies.push_back(b.Ref(e, *this)); return true; }
        return false;
    case 'V':
        if (!std::strcmp(tag, "Visibility")) {
            const char* v = e.child_value();
            m_visibility = !std::strcmp(v, "Expert") ? Expert : !std::strcmp(v, "Guru") ? Guru
                         : !std::strcmp(v, "Invisible") ? Invisible : Beginner;
            return true;
        }
        return false;
    case 'I':
        if (!std::strcmp(tag, "IsDeprecated")) { m_deprecated = !std::strcmp(e.child_value(), "Yes"); return true; }
        if (!std::strcmp(tag, "ImposedAccessMode")) { m_imposed = NodeMapBuilder::AccessMode(e, *this); return true; }
        return false;
    case 'E':
        if (!std::strcmp(tag, "EventID")) { m_eventID = e.child_value(); return true; }
        if (!std::strcmp(tag, "Extension")) return true;
        return false;
    case 'S':
        if (!std::strcmp(tag, "Streamable")) { m_streamable = !std::strcmp(e.child_value(), "Yes"); return true; }
        return false;
    case 'P':
        if (!std::strcmp(tag, "PollingTime")) {
            m_pollingTime = NodeMapBuilder::Int(e, *this);
            // Only a positive polling time puts the node on the map's list of polled nodes.
            if (m_pollingTime > 0) m_map.Polled().push_back(this);
            return true;
        }
        return false;
    case 'C':
        if (!std::strcmp(tag, "Cachable")) {
            const char* v = e.child_value();
            // Any value other than NoCache or WriteAround gives WriteThrough.
            m_cachingMode = !std::strcmp(v, "NoCache") ? NoCache : !std::strcmp(v, "WriteAround") ? WriteAround : WriteThrough;
            return true;
        }
        return false;
    case 'T':
        // Text elements are accepted here without being stored; their text is read from the XML
        // when asked for.
        return !std::strcmp(tag, "ToolTip");
    case 'D':
        return !std::strcmp(tag, "Description") || !std::strcmp(tag, "DisplayName") || !std::strcmp(tag, "DocuURL");
    default:
        return false;
    }
}

// A linking node takes precedence over the constant.
int64_t ValueSource::Int() const { return node ? node->ReadInt() : i; }
double ValueSource::Float() const { return node ? node->ReadFloat() : d; }

// ---- value access defaults: a kind that has no such value says so ----

int64_t Node::ReadInt()
{
    throw LOGICAL_ERROR_EXCEPTION("Node '%s' has no integer value", m_name.c_str());
}

void Node::WriteInt(int64_t, bool)
{
    throw LOGICAL_ERROR_EXCEPTION("Node '%s' has no integer value", m_name.c_str());
}

double Node::ReadFloat()
{
    // By default a float read is the integer read, converted.
    return static_cast<double>(ReadInt());
}

int64_t RoundToInt64(double v)
{
    if (std::isnan(v)) return 0;
    // The bounds are 2^63. Values at or beyond them saturate, because llround is undefined outside
    // the int64 range. In range, halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(std::llround(v));
}

void Node::WriteFloat(double v, bool verify)
{
    WriteInt(RoundToInt64(v), verify);
}

int64_t Node::IntMin() { return INT64_MIN; }
int64_t Node::IntMax() { return INT64_MAX; }
int64_t Node::IntInc() { return 1; }
// Float-valued kinds report the full double range; the others report their integer limits as
// doubles.
double Node::FloatMin() { return IsFloatValued() ? -1.7976931348623157e308 : static_cast<double>(IntMin()); }
double Node::FloatMax() { return IsFloatValued() ? 1.7976931348623157e308 : static_cast<double>(IntMax()); }

// ---- access mode ----

EAccessMode Node::GetAccessMode() const
{
    // OwnAccessMode is not const, so this const getter casts itself to call it.
    Node* self = const_cast<Node*>(this);
    NodeMap::Access a(m_map);
    NodeMap::EvalGuard g(m_map, this);
    // The checks run in a fixed order. For example, an own mode of RW becomes RO under a non-zero
    // lock, and then NA under an imposed WO.
    if (m_isImplemented && m_isImplemented->ReadInt() == 0) return NI;
    if (m_isAvailable && m_isAvailable->ReadInt() == 0) return NA;
    EAccessMode mode = self->OwnAccessMode();
    if (mode == NI || mode == NA) return mode;
    if (m_isLocked && m_isLocked->ReadInt() != 0) mode = CombineAccess(mode, RO);
    return CombineAccess(mode, m_imposed);
}

void Node::ThrowNotReadable() const
{
    throw ACCESS_EXCEPTION("Node '%s' is not readable", m_name.c_str());
}

void Node::ThrowNotWritable() const
{
    throw ACCESS_EXCEPTION("Node '%s' is not writable", m_name.c_str());
}

void Node::CheckReadable() const
{
    if (!IsReadable(GetAccessMode())) ThrowNotReadable();
}

void Node::CheckWritable() const
{
    if (!IsWritable(GetAccessMode())) ThrowNotWritable();
}

void Node::CheckErrors()
{
    for (Node* e : m_errors) {
        // Dropping the caches below the error node makes the check read the device's current error
        // state.
        m_map.DropCachesBelow(e);
        int64_t v = e->ReadInt();
        // Only the first non-zero error throws. An enumeration value is shown by its entry name,
        // with its description, or else its tooltip, in parentheses.
        if (v == 0) continue;
        std::string what = std::to_string(v);
        if (EnumerationNode* en = dynamic_cast<EnumerationNode*>(e)) {
            if (EnumEntryNode* entry = en->EntryByValue(v)) {
                what = entry->Symbolic();
                std::string d = entry->GetDescription();
                if (d.empty()) d = entry->GetToolTip();
                if (!d.empty()) what += " (" + d + ")";
            }
        }
        throw RUNTIME_EXCEPTION("Node '%s': the device reports error %s", m_name.c_str(), what.c_str());
    }
}

void Node::SetFrame(bool verify, const std::function<void()>& check, const std::function<void(Node&, bool)>& write)
{
    NodeMap::Access a(m_map);
    // Access and range checks run only when verifying; the write itself always happens.
    if (verify) {
        CheckWritable();
        if (check) check();
    }
    write(*this, verify);
    // Value copies are written only after this node's write succeeds, and without verifying. A
    // throw from the main write skips them and the error check.
    for (Node* copy : m_valueCopies) write(*copy, false);
    // Errors are checked only after every write, including the copies.
    CheckErrors();
}

// ---- INode ----

gcstring Node::GetName(bool FullQualified) const
{
    if (!FullQualified) return m_name;
    // The fully qualified name is the name with "Std::" or "Cust::" in front.
    return (m_nameSpace == Standard ? "Std::" : "Cust::") + m_name;
}

void Node::InvalidateNode()
{
    NodeMap::Access a(m_map);
    // Only registers cache; dropping the ones this node reads makes its next read, and the
    // next read of every node computed from it, go to the device.
    m_map.DropCachesBelow(this);
}

gcstring Node::XmlText(const char* element) const
{
    return m_xml.child(element).child_value();
}

gcstring Node::GetToolTip() const { return XmlText("ToolTip"); }
gcstring Node::GetDescription() const { return XmlText("Description"); }
gcstring Node::GetDocuURL() const { return XmlText("DocuURL"); }

gcstring Node::GetDisplayName() const
{
    gcstring d = XmlText("DisplayName");
    // An empty DisplayName falls back to the node's name.
    return d.empty() ? gcstring(m_name) : d;
}

gcstring Node::GetDeviceName() const { return m_map.GetDeviceName(); }

bool Node::IsFeature() const
{
    return !m_selecting.empty() || m_isFeature;
}

void Node::GetChildren(NodeList_t& Children, ELinkType LinkType) const
{
    Children.clear();
    const std::vector<Node*>* src = &m_children;
    // Invalidating children come from m_invalidators. Both depending and parent links come from
    // m_dependents. Every other link type gives the reading children.
    if (LinkType == ctInvalidatingChildren) src = &m_invalidators;
    else if (LinkType == ctDependingNodes || LinkType == ctParentNodes) src = &m_dependents;
    for (Node* n : *src) Children.push_back(n);
}

void Node::GetParents(NodeList_t& Parents) const
{
    Parents.clear();
    for (Node* n : m_dependents) Parents.push_back(n);
}

CallbackHandleType Node::RegisterCallback(CNodeCallback* pCallback)
{
    // A null callback is not registered and gives handle 0. Otherwise the handle is the callback
    // pointer itself.
    if (!pCallback) return 0;
    NodeMap::Access a(m_map);
    CallbackRegistry::Add(pCallback, this);
    return reinterpret_cast<CallbackHandleType>(pCallback);
}

bool Node::DeregisterCallback(CallbackHandleType hCallback)
{
    // Unlike registration, this does not open the map's access scope; the registry is told whether
    // it may wait for callbacks that are running.
    return CallbackRegistry::Remove(hCallback, this, NodeMap::MayWaitForCallbacks());
}

INodeMap* Node::GetNodeMap() const { return &m_map; }

void Node::GetSelectedFeatures(FeatureList_t& list) const
{
    list.clear();
    for (Node* n : m_selected) list.push_back(n);
}

void Node::GetSelectingFeatures(FeatureList_t& list) const
{
    list.clear();
    for (Node* n : m_selecting) list.push_back(n);
}

void Node::GetPropertyNames(gcstring_vector& PropertyNames) const
{
    PropertyNames.clear();
    for (pugi::xml_node e = m_xml.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element) PropertyNames.push_back(LocalName(e.name()));
}

bool Node::GetProperty(const gcstring& PropertyName, gcstring& ValueStr, gcstring& AttributeStr) const
{
    ValueStr.clear();
    AttributeStr.clear();
    bool found = false;
    for (pugi::xml_node e = m_xml.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element || PropertyName != LocalName(e.name())) continue;
        // When several elements share the name, their texts are joined with tabs. The attributes
        // of all of them are gathered as name=value pairs, also separated by tabs.
        if (found) ValueStr += "\t";
        ValueStr += e.child_value();
        for (pugi::xml_attribute at = e.first_attribute(); at; at = at.next_attribute()) {
            if (!AttributeStr.empty()) AttributeStr += "\t";
            AttributeStr += std::string(at.name()) + "=" + at.value();
        }
        found = true;
    }
    return found;
}

gcstring Node::ToString(bool, bool)
{
    // Kinds without a text value keep this default, which throws an access error.
    throw ACCESS_EXCEPTION("Node '%s' has no value that converts to text", m_name.c_str());
}

void Node::FromString(const gcstring&, bool)
{
    throw ACCESS_EXCEPTION("Node '%s' has no value that converts from text", m_name.c_str());
}

} // namespace GenApi
