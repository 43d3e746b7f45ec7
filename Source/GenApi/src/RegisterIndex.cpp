#include "RegisterIndex.h"

#include <algorithm>
#include <limits>

#include "RegisterAccess.h"

namespace GenApi {

namespace {

// Signed addresses in their order as unsigned positions, so that ranges compare without overflow.
uint64_t Position(int64_t address) { return static_cast<uint64_t>(address) ^ (uint64_t(1) << 63); }

uint64_t LastPosition(uint64_t first, uint64_t length)
{
    return length - 1 > std::numeric_limits<uint64_t>::max() - first ? std::numeric_limits<uint64_t>::max()
                                                                    : first + (length - 1);
}

} // namespace

void RegisterIndex::Clear()
{
    for (RegisterAccess* r : m_cachedMovable) r->m_listed = false;
    m_fixed.clear();
    m_maxLast.clear();
    m_cachedMovable.clear();
    m_built = false;
}

void RegisterIndex::Build(const std::vector<RegisterAccess*>& registers)
{
    Clear();
    for (RegisterAccess* r : registers) {
        if (r->IsFixed()) {
            // The length as written: one too long to read still meets the writes over it.
            uint64_t first = Position(r->Address());
            m_fixed.push_back({first, LastPosition(first, static_cast<uint64_t>(r->m_length)), r});
        } else if (r->CacheValid()) {
            r->m_listed = true;
            m_cachedMovable.push_back(r);
        }
    }
    std::stable_sort(m_fixed.begin(), m_fixed.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    m_maxLast.resize(m_fixed.size());
    BuildTree(0, m_fixed.size());
    m_built = true;
}

uint64_t RegisterIndex::BuildTree(size_t lo, size_t hi)
{
    if (lo >= hi) return 0;
    size_t mid = lo + (hi - lo) / 2;
    uint64_t maxLast = std::max({m_fixed[mid].last, BuildTree(lo, mid), BuildTree(mid + 1, hi)});
    m_maxLast[mid] = maxLast;
    return maxLast;
}

void RegisterIndex::NoteCached(RegisterAccess* r)
{
    if (!m_built || r->m_listed) return;  // a build lists the registers caching by then
    r->m_listed = true;
    m_cachedMovable.push_back(r);
}

void RegisterIndex::Find(int64_t address, int64_t length, std::vector<RegisterAccess*>& hits)
{
    if (length <= 0) return;
    uint64_t first = Position(address);
    FindFixed(0, m_fixed.size(), first, LastPosition(first, static_cast<uint64_t>(length)), hits);
    // A register that dropped its cache since it was listed leaves the list here.
    size_t kept = 0;
    for (RegisterAccess* r : m_cachedMovable) {
        if (!r->CacheValid()) {
            r->m_listed = false;
            continue;
        }
        m_cachedMovable[kept++] = r;
        if (r->CachedOverlaps(address, length)) hits.push_back(r);
    }
    m_cachedMovable.resize(kept);
}

void RegisterIndex::FindFixed(size_t lo, size_t hi, uint64_t first, uint64_t last,
                              std::vector<RegisterAccess*>& hits) const
{
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (m_maxLast[mid] < first) return;  // everything below this root ends before the range
        FindFixed(lo, mid, first, last, hits);
        const Range& r = m_fixed[mid];
        if (r.first > last) return;  // this one and those after it begin after the range
        if (r.last >= first) hits.push_back(r.reg);
        lo = mid + 1;
    }
}

} // namespace GenApi
