#pragma once
// Persistence of feature values as text: a header of three comment lines (magic GUID,
// format version, bag name) followed by one "name<TAB>value" line per feature. Selector
// values are written before the features they select, for every value the selector takes,
// so that loading the lines in order restores every selected value.
#include <iosfwd>
#include <set>
#include "GenApi/INodeMap.h"

namespace GenApi {

class CFeatureBag {
public:
    CFeatureBag() = default;
    explicit CFeatureBag(const gcstring& BagName) : m_BagName(BagName) {}

    // Stores those of StorableFeatures that are readable and writable, in browsing order below
    // "Root". MaxNumPersistScriptEntries < 0 means no limit; a filter keeps only the named
    // features. True on success. Throws a GenericException for selectors that nest more than
    // 64 deep or combine into more than 2^18 settings, and passes on the exception of a
    // feature whose read fails (a port failure, say); a value without text in the description
    // (OutOfRangeException) is left out.
    bool StoreToBag(INodeMap* pNodeMap, int MaxNumPersistScriptEntries = -1,
                    gcstring_vector* pFeatureFilter = nullptr);
    // Writes every stored feature in order; when some fail, applies the whole bag once more
    // (a feature may depend on one stored after it). The failures of the last pass are
    // added to pErrorList; false when there were any. A name outside StorableFeatures is a
    // failure and is not written: a load writes nothing that a store of the map would not
    // (a command, a category, a bare register, a register that stands behind a feature, a
    // write-only feature). A TimeoutException (the port no longer answers) ends the load at
    // once: the failures so far go to pErrorList and the exception is passed on.
    bool LoadFromBag(INodeMap* pNodeMap, bool Verify = true, gcstring_vector* pErrorList = nullptr);

    // The nodes whose values a bag of the map holds, the one rule of store and load: the
    // streamable values that are not commands, categories or registers, below "Root" (among
    // all nodes when the map has no "Root"), and, transitively, such values that they select;
    // none that is write-only (as its access mode says now), since a store cannot read it.
    // Of these, a store keeps those it can read and write. Throws the TimeoutException of a
    // port that no longer answers while access modes are read.
    static std::set<INode*> StorableFeatures(INodeMap* pNodeMap);

    gcstring ToString() const;
    // Throws a GenericException when the text lacks the magic GUID in its first line.
    void FromString(const gcstring& Text);

    const gcstring& GetBagName() const { return m_BagName; }
    void SetBagName(const gcstring& Name) { m_BagName = Name; }
    void Clear() { m_Names.clear(); m_Values.clear(); }
    size_t GetNumEntries() const { return m_Names.size(); }

    friend std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag);
    friend std::istream& operator>>(std::istream& is, CFeatureBag& bag);

private:
    gcstring m_BagName;
    gcstring_vector m_Names;
    gcstring_vector m_Values;
};

std::ostream& operator<<(std::ostream& os, const CFeatureBag& bag);
std::istream& operator>>(std::istream& is, CFeatureBag& bag);

} // namespace GenApi
