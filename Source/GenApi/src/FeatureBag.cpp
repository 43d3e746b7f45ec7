#include "GenApi/FeatureBag.h"

#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include "GenApi/GCException.h"
#include "GenApi/IBoolean.h"
#include "GenApi/ICategory.h"
#include "GenApi/ICommand.h"
#include "GenApi/IEnumeration.h"
#include "GenApi/IFloat.h"
#include "GenApi/IInteger.h"
#include "GenApi/IRegister.h"
#include "GenApi/IString.h"

namespace GenApi {

namespace {

const char* const kMagicGuid = "{05D8C294-F295-4dfb-9D01-096BD04049F4}";
// Selector loops over integer selectors stop here, so a selector with a huge range cannot
// make the bag explode.
const int64_t kMaxSelectorValues = 4096;
// Selectors of real descriptions nest two or three deep and combine into a few thousand
// settings; a description beyond these limits is refused rather than walked for ever.
const int kMaxSelectorDepth = 64;
const int64_t kMaxSelectorSettings = int64_t(1) << 18;

class BagWriter {
public:
    BagWriter(const std::set<INode*>& storable, int maxEntries, const gcstring_vector* filter, gcstring_vector& names,
              gcstring_vector& values)
        : m_storable(storable), m_max(maxEntries), m_filter(filter), m_names(names), m_values(values) {}

    void Walk(const NodeList_t& order)
    {
        // Features selected by a selector that is itself kept are written inside that
        // selector's loop; the others stand alone.
        for (INode* n : order) {
            FeatureList_t selecting;
            n->GetSelectingFeatures(selecting);
            for (IValue* s : selecting) {
                INode* sn = s->GetNode();
                if (sn != n && persistable(sn)) {
                    m_selectedAnywhere.insert(n);
                    break;
                }
            }
        }
        for (INode* n : order) {
            if (m_selectedAnywhere.count(n)) continue;
            writeFeature(n);
        }
    }

private:
    bool full() const { return m_max >= 0 && static_cast<int64_t>(m_names.size()) >= m_max; }

    bool persistable(INode* n) const { return m_storable.count(n) != 0 && n->GetAccessMode() == RW; }

    bool wanted(INode* n) const
    {
        if (!m_filter) return true;
        for (const gcstring& f : *m_filter)
            if (f == n->GetName()) return true;
        return false;
    }

    static gcstring text(INode* n)
    {
        if (IFloat* f = dynamic_cast<IFloat*>(n)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", f->GetValue());
            return buf;
        }
        return dynamic_cast<IValue*>(n)->ToString();
    }

    // The value as text, or false when the camera holds a value that the description has
    // no text for (an enumeration value without entry, a boolean neither on nor off): it
    // could not be loaded back, so it stays out. Any other failure of the read (the port
    // timed out, the camera is gone) would leave the bag silently incomplete, so it ends
    // the store.
    static bool readable(INode* n, gcstring& value)
    {
        try {
            value = text(n);
            return true;
        } catch (const GenICam::OutOfRangeException&) {
            return false;
        }
    }

    void add(INode* n, const gcstring& value)
    {
        if (full()) return;
        m_names.push_back(n->GetName());
        m_values.push_back(value);
    }

    void writeValue(INode* n)
    {
        if (!persistable(n) || !wanted(n)) return;
        gcstring value;
        if (readable(n, value)) add(n, value);
    }

    // A selector is written once per value it can take, each time followed by the features
    // it selects; then it is put back and written with its original value.
    void writeFeature(INode* n)
    {
        if (full()) return;
        FeatureList_t selected;
        n->GetSelectedFeatures(selected);
        if (selected.empty() || !persistable(n) || m_inSelection.count(n)) {
            writeValue(n);
            return;
        }
        if (static_cast<int>(m_inSelection.size()) >= kMaxSelectorDepth)
            throw RUNTIME_EXCEPTION("StoreToBag: selectors nest more than %d levels deep at '%s'", kMaxSelectorDepth,
                                    n->GetName().c_str());
        m_inSelection.insert(n);
        IValue* v = dynamic_cast<IValue*>(n);
        gcstring original;
        if (!readable(n, original)) {
            m_inSelection.erase(n);
            return;
        }
        std::vector<gcstring> values;
        if (IEnumeration* e = dynamic_cast<IEnumeration*>(n)) {
            StringList_t symbolics;
            e->GetSymbolics(symbolics);
            values.assign(symbolics.begin(), symbolics.end());
        } else if (IInteger* i = dynamic_cast<IInteger*>(n)) {
            int64_t mn = i->GetMin(), mx = i->GetMax(), inc = i->GetInc();
            for (int64_t x = mn, k = 0; x <= mx && k < kMaxSelectorValues; x += inc, ++k) {
                values.push_back(std::to_string(x));
                if (x > INT64_MAX - inc) break;
            }
        } else {
            values.push_back(original);
        }
        for (const gcstring& value : values) {
            if (++m_settings > kMaxSelectorSettings)
                throw RUNTIME_EXCEPTION("StoreToBag: the selectors combine into more than %lld settings at '%s'",
                                        static_cast<long long>(kMaxSelectorSettings), n->GetName().c_str());
            try {
                v->FromString(value);
            } catch (const GenICam::GenericException&) {
                continue;
            }
            if (wanted(n)) add(n, value);
            for (IValue* s : selected) {
                INode* sn = s->GetNode();
                if (sn != n) writeFeature(sn);
            }
        }
        try {
            v->FromString(original);
        } catch (const GenICam::GenericException&) {
        }
        writeValue(n);
        m_inSelection.erase(n);
    }

    const std::set<INode*>& m_storable;
    int m_max;
    const gcstring_vector* m_filter;
    gcstring_vector& m_names;
    gcstring_vector& m_values;
    std::set<INode*> m_selectedAnywhere;
    std::set<INode*> m_inSelection;
    int64_t m_settings = 0;  // selector values set so far
};

// The features of the map in the order a store visits them: those below the root category
// in browsing order (depth first, each once; iterative, since categories may nest as deep
// as a description likes), or every node when the map has no root category.
NodeList_t FeaturesInOrder(INodeMap* map)
{
    NodeList_t order;
    INode* root = map->GetNode("Root");
    if (!root) {
        map->GetNodes(order);
        return order;
    }
    std::set<INode*> seen;
    std::vector<INode*> work{root};
    while (!work.empty()) {
        INode* n = work.back();
        work.pop_back();
        if (!seen.insert(n).second) continue;
        ICategory* c = dynamic_cast<ICategory*>(n);
        if (!c) {
            order.push_back(n);
            continue;
        }
        FeatureList_t features;
        c->GetFeatures(features);
        for (auto it = features.rbegin(); it != features.rend(); ++it) work.push_back((*it)->GetNode());
    }
    return order;
}

// A node that holds a value of its own to keep: streamable, and not a command, a category
// or a bare register.
bool IsStorable(INode* n)
{
    if (!n || !n->IsStreamable()) return false;
    if (dynamic_cast<ICommand*>(n) || dynamic_cast<ICategory*>(n) || dynamic_cast<IRegister*>(n)) return false;
    return dynamic_cast<IValue*>(n) != nullptr;
}

// A write-only node has no value that a store could read, so no bag holds one. A port that
// no longer answers ends the walk; any other failure to tell leaves the node in, for its
// write to report.
bool IsWriteOnly(INode* n)
{
    try {
        return n->GetAccessMode() == WO;
    } catch (const GenICam::TimeoutException&) {
        throw;
    } catch (const GenICam::GenericException&) {
        return false;
    }
}

// The storable nodes among the features in order, and those that they select, transitively:
// every node that a store of them may write, since a selector is written with each feature
// it selects.
std::set<INode*> StorableAmong(const NodeList_t& order)
{
    std::set<INode*> storable;
    std::vector<INode*> work;
    for (INode* n : order)
        if (IsStorable(n)) work.push_back(n);
    while (!work.empty()) {
        INode* n = work.back();
        work.pop_back();
        if (storable.count(n) || IsWriteOnly(n)) continue;
        storable.insert(n);
        FeatureList_t selected;
        n->GetSelectedFeatures(selected);
        for (IValue* s : selected)
            if (IsStorable(s->GetNode())) work.push_back(s->GetNode());
    }
    return storable;
}

} // namespace

std::set<INode*> CFeatureBag::StorableFeatures(INodeMap* pNodeMap)
{
    if (!pNodeMap) throw INVALID_ARGUMENT_EXCEPTION("StorableFeatures: node map is null");
    return StorableAmong(FeaturesInOrder(pNodeMap));
}

bool CFeatureBag::StoreToBag(INodeMap* pNodeMap, int MaxNumPersistScriptEntries, gcstring_vector* pFeatureFilter)
{
    if (!pNodeMap) throw INVALID_ARGUMENT_EXCEPTION("StoreToBag: node map is null");
    Clear();
    const NodeList_t order = FeaturesInOrder(pNodeMap);
    const std::set<INode*> storable = StorableAmong(order);
    BagWriter w(storable, MaxNumPersistScriptEntries, pFeatureFilter, m_Names, m_Values);
    w.Walk(order);
    return true;
}

bool CFeatureBag::LoadFromBag(INodeMap* pNodeMap, bool Verify, gcstring_vector* pErrorList)
{
    if (!pNodeMap) throw INVALID_ARGUMENT_EXCEPTION("LoadFromBag: node map is null");
    // A value can be refused only because a feature stored after it still holds its old
    // value (a width beyond the maximum that the stored offset allows). When anything fails,
    // the whole bag is applied once more, in the same order so that every selected feature
    // is written under its selector value again; the failures of that pass are reported.
    const std::set<INode*> storable = StorableFeatures(pNodeMap);
    gcstring_vector errors;
    for (int pass = 0; pass < 2; ++pass) {
        errors.clear();
        for (size_t i = 0; i < m_Names.size(); ++i) {
            const gcstring& name = m_Names[i];
            INode* n = pNodeMap->GetNode(name);
            IValue* v = dynamic_cast<IValue*>(n);
            if (!v) {
                errors.push_back("Feature '" + name + "' does not exist");
                continue;
            }
            if (!storable.count(n)) {
                errors.push_back("Feature '" + name + "' is not one that a feature bag holds");
                continue;
            }
            try {
                // Write-only only now (an earlier line changed what its access depends on):
                // still not a value that a store could have read.
                const EAccessMode mode = n->GetAccessMode();
                if (mode == WO) {
                    errors.push_back("Feature '" + name + "' is write-only: a feature bag never holds it");
                    continue;
                }
                if (!IsWritable(mode)) {
                    errors.push_back("Feature '" + name + "' is not writable");
                    continue;
                }
                v->FromString(m_Values[i], Verify);
            } catch (const GenICam::TimeoutException&) {
                // Every later feature would wait out the same time-out.
                if (pErrorList) pErrorList->insert(pErrorList->end(), errors.begin(), errors.end());
                throw;
            } catch (const GenICam::GenericException& e) {
                errors.push_back("Feature '" + name + "' value '" + m_Values[i] + "': " + e.GetDescription());
            }
        }
        if (errors.empty()) break;
    }
    if (pErrorList) pErrorList->insert(pErrorList->end(), errors.begin(), errors.end());
    return errors.empty();
}

gcstring CFeatureBag::ToString() const
{
    std::string s;
    s += "# ";
    s += kMagicGuid;
    s += "\n# GenApi persistence file (version 3.0.0)\n# ";
    s += m_BagName;
    s += "\n";
    for (size_t i = 0; i < m_Names.size(); ++i) {
        s += m_Names[i];
        s += '\t';
        s += m_Values[i];
        s += '\n';
    }
    return s;
}

void CFeatureBag::FromString(const gcstring& Text)
{
    Clear();
    std::istringstream in(Text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            if (line.find(kMagicGuid) == std::string::npos)
                throw RUNTIME_EXCEPTION(
                    "The stream is not a GenApi feature stream since it is missing the magic GUID in the first line");
            continue;
        }
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (line.rfind("# ", 0) == 0 && m_Names.empty() && line.find("GenApi persistence file") == std::string::npos)
                m_BagName = line.substr(2);
            continue;
        }
        size_t tab = line.find('\t');
        if (tab == std::string::npos) tab = line.find(' ');
        if (tab == std::string::npos) {
            m_Names.push_back(line);
            m_Values.push_back("");
            continue;
        }
        m_Names.push_back(line.substr(0, tab));
        m_Values.push_back(line.substr(tab + 1));
    }
    if (first)
        throw RUNTIME_EXCEPTION(
            "The stream is not a GenApi feature stream since it is missing the magic GUID in the first line");
}

std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag)
{
    return os << bag.ToString().c_str();
}

std::istream& operator>>(std::istream& is, CFeatureBag& bag)
{
    std::string text((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    bag.FromString(text);
    return is;
}

} // namespace GenApi
