/*
 * Builds the node map from a parsed XML description. It first creates one node per named element:
 * Groups are flattened, StructReg entries and enumeration entries become nodes of their own, and
 * named address formulas inside registers become nodes too. It then configures and finishes every
 * node and links each node to those that depend on it. Finally it rejects nodes that read
 * themselves and marks the nodes reachable from Root's categories as features. The text helpers
 * turn element text into integers, numbers, access modes, representations and node references,
 * throwing with the owning node's name when the text does not fit. All nodes must exist before
 * Configure runs, because references are resolved by name.
 */
#include "NodeMapBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "BooleanNode.h"
#include "CategoryNode.h"
#include "CommandNode.h"
#include "ConverterNode.h"
#include "EnumerationNode.h"
#include "FloatNode.h"
#include "FloatRegNode.h"
#include "GenApi/GCException.h"
#include "IntConverterNode.h"
#include "IntRegNode.h"
#include "IntSwissKnifeNode.h"
#include "IntKeyNode.h"
#include "IntegerNode.h"
#include "NodeMap.h"
#include "NodeMapData.h"
#include "PortNode.h"
#include "RegisterNode.h"
#include "StringNode.h"
#include "StringRegNode.h"
#include "SwissKnifeNode.h"
#include "TextDescNode.h"

namespace GenApi {

// ---- text helpers ----

int64_t NodeMapBuilder::IntText(const char* text, const Node& owner, const char* what)
{
    const char* s = text;
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    // The sign is taken apart so that strtoull only ever parses a magnitude; d points just past
    // it.
    bool neg = *s == '-';
    const char* d = (neg || *s == '+') ? s + 1 : s;
    char* end = nullptr;
    errno = 0;
    uint64_t u;
    if (d[0] == '0' && (d[1] == 'x' || d[1] == 'X')) {
        u = std::strtoull(d + 2, &end, 16);
        // "0x" with no hex digits after it parses nothing; end is moved back to d so that the
        // check below rejects the text.
        if (end == d + 2) end = const_cast<char*>(d);
    } else {
        u = std::strtoull(d, &end, 10);
    }
    // Out-of-range text such as a 21-digit decimal sets ERANGE and is rejected, as is text with no
    // digits at all.
    if (end == d || errno == ERANGE)
        throw RUNTIME_EXCEPTION("Node '%s': <%s> '%s' is not an integer", owner.Name().c_str(), what, text);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) throw RUNTIME_EXCEPTION("Node '%s': <%s> '%s' is not an integer", owner.Name().c_str(), what, text);
    // The negation runs through unsigned wrap-around, so "-0x10" gives -16. Magnitudes above
    // INT64_MAX wrap too: "0xFFFFFFFFFFFFFFFF" gives -1.
    return neg ? static_cast<int64_t>(0ULL - u) : static_cast<int64_t>(u);
}

int64_t NodeMapBuilder::Int(pugi::xml_node e, const Node& owner)
{
    return IntText(e.child_value(), owner, LocalName(e.name()));
}

double NodeMapBuilder::Float(pugi::xml_node e, const Node& owner)
{
    const char* s = e.child_value();
    char* end = nullptr;
    double v = std::strtod(s, &end);  // also takes hexadecimal and INF/NaN spellings
    while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
    // Empty text (end == s) and anything but whitespace after the number fail: "1.5 " is accepted,
    // "1.5x" is not.
    if (end == s || !end || *end)
        throw RUNTIME_EXCEPTION("Node '%s': <%s> '%s' is not a number", owner.Name().c_str(), LocalName(e.name()), s);
    return v;
}

EAccessMode NodeMapBuilder::AccessMode(pugi::xml_node e, const Node& owner)
{
    const char* v = e.child_value();
    if (!std::strcmp(v, "RW")) return RW;
    if (!std::strcmp(v, "RO")) return RO;
    if (!std::strcmp(v, "WO")) return WO;
    if (!std::strcmp(v, "NA")) return NA;
    if (!std::strcmp(v, "NI")) return NI;
    // Tolerate abbreviated spellings seen in hand-made files.
    if (v[0] == 'R') return std::strchr(v, 'W') ? RW : RO;
    if (v[0] == 'W') return std::strchr(v, 'R') ? RW : WO;
    // Empty text and any other first letter end up here.
    throw RUNTIME_EXCEPTION("Node '%s': unknown access mode '%s'", owner.Name().c_str(), v);
}

ERepresentation NodeMapBuilder::Representation(pugi::xml_node e)
{
    static const char* const names[] = {"Linear", "Logarithmic", "Boolean", "PureNumber",
                                        "HexNumber", "IPV4Address", "MACAddress"};
    const char* v = e.child_value();
    // The array index is cast straight to ERepresentation, so the order of names must match the
    // enumeration. Unknown text is not an error.
    for (int i = 0; i < 7; ++i)
        if (!std::strcmp(v, names[i])) return static_cast<ERepresentation>(i);
    return _UndefinedRepresentation;
}

Node* NodeMapBuilder::RefName(const char* name, const Node& owner, const char* what)
{
    // The lookup uses the bare name; unlike GetNode, it strips no Std:: or Cust:: prefix.
    Node* n = m_map.Find(name);
    if (!n)
        throw RUNTIME_EXCEPTION("Node '%s': <%s> refers to node '%s', which does not exist", owner.Name().c_str(), what,
                                name);
    return n;
}

Node* NodeMapBuilder::Ref(pugi::xml_node e, const Node& owner)
{
    return RefName(e.child_value(), owner, LocalName(e.name()));
}

// ---- building ----

void NodeMapBuilder::create(pugi::xml_node e, int groupDepth)
{
    const char* tag = LocalName(e.name());
    if (!std::strcmp(tag, "Group")) {
        // groupDepth is 0 for the root's children, so a 65th nested Group throws before recursing
        // further.
        if (groupDepth >= 64) throw RUNTIME_EXCEPTION("Groups nest more than 64 levels deep");
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) create(c, groupDepth + 1);
        return;
    }
    // A missing Name attribute reads as an empty string.
    const char* nameAttr = e.attribute("Name").value();
    std::string name = nameAttr;
    NodeMap& m = m_map;
    // This runs before the StructReg and empty-name checks, so named formulas are created even
    // inside elements that are not nodes themselves.
    createNamedAddressFormulas(e);

    if (!std::strcmp(tag, "StructReg")) {
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || std::strcmp(LocalName(c.name()), "StructEntry")) continue;
            // The StructReg itself gets no node; each StructEntry becomes an IntRegNode that is
            // also handed the enclosing StructReg element.
            m.Add(std::make_unique<IntRegNode>(m, c, c.attribute("Name").value(), true, e));
        }
        return;
    }
    if (name.empty()) return;  // not a node (vendor elements, comments)

    std::unique_ptr<Node> node;
    // Switching on the first letter only narrows the string compares. An unknown tag leaves node
    // null and is skipped without error.
    switch (tag[0]) {
    case 'I':
        if (!std::strcmp(tag, "Integer")) node = std::make_unique<IntegerNode>(m, e, name);
        else if (!std::strcmp(tag, "IntReg")) node = std::make_unique<IntRegNode>(m, e, name, false);
        else if (!std::strcmp(tag, "IntSwissKnife")) node = std::make_unique<IntSwissKnifeNode>(m, e, name);
        else if (!std::strcmp(tag, "IntConverter")) node = std::make_unique<IntConverterNode>(m, e, name);
        else if (!std::strcmp(tag, "IntKey")) node = std::make_unique<IntKeyNode>(m, e, name);
        break;
    case 'M':
        if (!std::strcmp(tag, "MaskedIntReg")) node = std::make_unique<IntRegNode>(m, e, name, true);
        break;
    case 'F':
        if (!std::strcmp(tag, "Float")) node = std::make_unique<FloatNode>(m, e, name);
        else if (!std::strcmp(tag, "FloatReg")) node = std::make_unique<FloatRegNode>(m, e, name);
        break;
    case 'S':
        if (!std::strcmp(tag, "String")) node = std::make_unique<StringNode>(m, e, name);
        else if (!std::strcmp(tag, "StringReg")) node = std::make_unique<StringRegNode>(m, e, name);
        else if (!std::strcmp(tag, "SwissKnife")) node = std::make_unique<SwissKnifeNode>(m, e, name);
        else if (!std::strcmp(tag, "SmartFeature")) {
            // Smart-feature address lookup (IIDC 1394 feature directories) is not provided:
            // such a node reports itself as not implemented.
            node = std::make_unique<Node>(m, e, name);
            node->ImposeAccessMode(NI);
        }
        break;
    case 'C':
        if (!std::strcmp(tag, "Category")) node = std::make_unique<CategoryNode>(m, e, name);
        else if (!std::strcmp(tag, "Command")) node = std::make_unique<CommandNode>(m, e, name);
        else if (!std::strcmp(tag, "Converter")) node = std::make_unique<ConverterNode>(m, e, name);
        else if (!std::strcmp(tag, "ConfRom")) node = std::make_unique<RegisterNode>(m, e, name);
        break;
    case 'B':
        if (!std::strcmp(tag, "Boolean")) node = std::make_unique<BooleanNode>(m, e, name);
        break;
    case 'E':
        // Schema 1.0 also allows entries as nodes of their own, listed by pEnumEntry.
        if (!std::strcmp(tag, "EnumEntry")) node = std::make_unique<EnumEntryNode>(m, e, name, name);
        else if (!std::strcmp(tag, "Enumeration")) {
            auto en = std::make_unique<EnumerationNode>(m, e, name);
            EnumerationNode* enumNode = en.get();
            // The enumeration is added before its entries, and the function returns early because
            // nothing is left to add at the end.
            m.Add(std::move(en));
            for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || std::strcmp(LocalName(c.name()), "EnumEntry")) continue;
                std::string entry = c.attribute("Name").value();
                // Entry nodes get a composed name so that equal entry names in different
                // enumerations do not collide in Add. For example, entry Mono8 of PixelFormat
                // becomes "EnumEntry_PixelFormat_Mono8"; the bare name is passed separately.
                auto ee = std::make_unique<EnumEntryNode>(m, c, "EnumEntry_" + name + "_" + entry, entry);
                enumNode->AddEntry(ee.get());
                m.Add(std::move(ee));
            }
            return;
        }
        break;
    case 'P':
        if (!std::strcmp(tag, "Port")) {
            auto p = std::make_unique<PortNode>(m, e, name);
            // Ports are also listed apart, for Connect and RegistersWritten to walk.
            m.Ports().push_back(p.get());
            node = std::move(p);
        }
        break;
    case 'R':
        if (!std::strcmp(tag, "Register")) node = std::make_unique<RegisterNode>(m, e, name);
        break;
    case 'T':
        if (!std::strcmp(tag, "TextDesc")) node = std::make_unique<TextDescNode>(m, e, name);
        break;
    case 'A':
        if (!std::strcmp(tag, "AdvFeatureLock")) node = std::make_unique<IntRegNode>(m, e, name, false);
        break;
    case 'N':
        if (!std::strcmp(tag, "Node")) node = std::make_unique<Node>(m, e, name);
        break;
    default:
        break;
    }
    // Add throws if another node already took this name.
    if (node) m.Add(std::move(node));
}

// An address formula written inside a register with a name of its own is a node under that
// name, found like any other; unnamed ones are made by their register while configuring.
void NodeMapBuilder::createNamedAddressFormulas(pugi::xml_node e)
{
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        // Only direct child elements are looked at, and unnamed formulas are left to their
        // register.
        if (c.type() != pugi::node_element || std::strcmp(LocalName(c.name()), "IntSwissKnife")) continue;
        const char* name = c.attribute("Name").value();
        if (*name) m_map.Add(std::make_unique<IntSwissKnifeNode>(m_map, c, name));
    }
}

void NodeMapBuilder::Build(pugi::xml_node root)
{
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element) create(e, 0);

    // Inline address formulas are appended while configuring; they configure themselves.
    size_t count = m_map.Nodes().size();
    // count is fixed before the loop, so nodes appended during Configure are not visited by either
    // loop. Nodes() is indexed afresh each time because appending may reallocate the vector; the
    // nodes themselves stay in place.
    for (size_t i = 0; i < count; ++i) m_map.Nodes()[i]->Configure(*this);
    // Every node is configured before any node finishes.
    for (size_t i = 0; i < count; ++i) m_map.Nodes()[i]->Finish(*this);
    // link reads the children, invalidator and selected lists, so it runs only once every node is
    // configured and finished.
    link();
    checkValueCycles();
    markFeatures();
}

void NodeMapBuilder::link()
{
    for (const auto& up : m_map.Nodes()) {
        Node* n = up.get();
        // Edges are reversed: a node that reads c becomes a dependent of c, which is the direction
        // NoteChanged walks.
        for (Node* c : n->m_children) c->m_dependents.push_back(n);
        for (Node* inv : n->m_invalidators) inv->m_dependents.push_back(n);
        // The selected nodes become dependents of n, so a change of n reaches them.
        for (Node* s : n->m_selected) n->m_dependents.push_back(s);
    }
    for (const auto& up : m_map.Nodes()) {
        std::vector<Node*>& d = up->m_dependents;
        std::sort(d.begin(), d.end());
        // A node linked to another in several ways is listed once; the order is by address.
        d.erase(std::unique(d.begin(), d.end()), d.end());
    }
}

// A node that reads itself, directly or through other nodes, can never be evaluated.
void NodeMapBuilder::checkValueCycles()
{
    enum : uint8_t { White, Grey, Black };
    std::vector<uint8_t> state(m_map.Nodes().size(), White);
    std::unordered_map<const Node*, size_t> index;
    index.reserve(m_map.Nodes().size());
    for (size_t i = 0; i < m_map.Nodes().size(); ++i) index[m_map.Nodes()[i].get()] = i;

    struct Frame { Node* node; size_t next; };
    // An explicit stack keeps long chains of nodes off the thread's stack.
    std::vector<Frame> stack;
    for (size_t i = 0; i < m_map.Nodes().size(); ++i) {
        if (state[i] != White) continue;
        stack.push_back({m_map.Nodes()[i].get(), 0});
        state[i] = Grey;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.node->m_children.size()) {
                // f refers into stack and is not used after the push_back below, which may
                // reallocate it.
                Node* c = f.node->m_children[f.next++];
                size_t ci = index[c];
                if (state[ci] == Grey) {
                    std::string path = c->Name();
                    // For the chain A -> B -> C -> A, the stack holds A, B, C and c is A. The path
                    // grows from "A" to "C -> A" to "B -> C -> A" and stops at A, so the message
                    // shows "A -> B -> C -> A".
                    for (auto it = stack.rbegin(); it != stack.rend() && it->node != c; ++it) path = it->node->Name() + " -> " + path;
                    throw LOGICAL_ERROR_EXCEPTION("Node '%s' reads itself through a cycle: %s -> %s", c->Name().c_str(),
                                                  c->Name().c_str(), path.c_str());
                }
                if (state[ci] == White) {
                    state[ci] = Grey;
                    stack.push_back({c, 0});
                }
            } else {
                // A finished node turns Black and is never entered again, so each edge is walked
                // once.
                state[index[f.node]] = Black;
                stack.pop_back();
            }
        }
    }
}

void NodeMapBuilder::markFeatures()
{
    Node* root = m_map.Find("Root");
    // Without a Root node, no node is marked as a feature.
    if (!root) return;
    // A fresh epoch marks visited nodes, so features shared by several categories, or categories
    // that list each other, are handled once.
    uint32_t epoch = m_map.NextEpoch();
    std::vector<Node*> work{root};
    root->m_visitEpoch = epoch;
    while (!work.empty()) {
        Node* n = work.back();
        work.pop_back();
        n->m_isFeature = true;
        // Only categories expand further; Root and every node reached are marked, whatever their
        // kind.
        if (CategoryNode* c = dynamic_cast<CategoryNode*>(n)) {
            for (Node* f : c->Features()) {
                if (f->m_visitEpoch != epoch) {
                    f->m_visitEpoch = epoch;
                    work.push_back(f);
                }
            }
        }
    }
}

} // namespace GenApi
