#pragma once
// The registers of one port by the bytes they cover, so that a write finds the registers over
// its range without working out the address of every register on the port. A register at a
// fixed address and length sits in a tree of ranges built once; one whose address or length
// other nodes give counts where its cache holds it and nowhere while it caches nothing, so it
// is listed only while it caches: its cache goes whenever a node it reads changes, which keeps
// the list free of places it has left, and finding it makes no device access.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace GenApi {

class RegisterAccess;

class RegisterIndex {
public:
    // Files every register of the port anew.
    void Build(const std::vector<RegisterAccess*>& registers);
    bool Built() const { return m_built; }
    void Clear();
    // `r`, whose place follows other nodes, now caches (nothing to do before the first build).
    void NoteCached(RegisterAccess* r);
    // Appends the registers that meet [address, address + length) to `hits`.
    void Find(int64_t address, int64_t length, std::vector<RegisterAccess*>& hits);

private:
    // A fixed range as unsigned positions in the order of signed addresses; `last` stays at the
    // top of the address space where the range would run past it.
    struct Range {
        uint64_t first;
        uint64_t last;
        RegisterAccess* reg;
    };
    // The ranges are sorted by `first` and form an implicit balanced tree: the middle of
    // [lo, hi) is the root of that span, and m_maxLast holds the highest `last` below each root.
    uint64_t BuildTree(size_t lo, size_t hi);
    void FindFixed(size_t lo, size_t hi, uint64_t first, uint64_t last, std::vector<RegisterAccess*>& hits) const;

    std::vector<Range> m_fixed;
    std::vector<uint64_t> m_maxLast;
    std::vector<RegisterAccess*> m_cachedMovable;
    bool m_built = false;
};

} // namespace GenApi
