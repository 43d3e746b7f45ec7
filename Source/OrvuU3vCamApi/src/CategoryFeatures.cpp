#include "CategoryFeatures.h"

#include <mutex>
#include <unordered_map>

using namespace GenApi;

namespace {

using ListsOfMap = std::unordered_map<ICategory*, FeatureList_t>;

// Several threads may walk the same or different maps; the lists are few and the lock is
// held for one lookup.
std::mutex s_lock;
std::unordered_map<INodeMap*, ListsOfMap> s_lists;

// Runs `use` on the category's list, fetched on first use. The map's lock is taken before
// s_lock: the fetch walks the map, and a thread inside the map's lock may ask for a list too.
template <class Use>
auto WithList(ICategory* category, Use use)
{
    INodeMap* map = category->GetNode()->GetNodeMap();
    AutoLock mapLock(map->GetLock());
    std::lock_guard<std::mutex> lock(s_lock);
    ListsOfMap& lists = s_lists[map];
    auto found = lists.find(category);
    if (found == lists.end()) {
        FeatureList_t features;
        category->GetFeatures(features);
        found = lists.emplace(category, std::move(features)).first;
    }
    return use(found->second);
}

}  // namespace

size_t CategoryFeatures_Count(ICategory* category)
{
    return WithList(category, [](const FeatureList_t& features) { return features.size(); });
}

IValue* CategoryFeatures_At(ICategory* category, size_t index)
{
    return WithList(category, [index](const FeatureList_t& features) -> IValue* {
        return index < features.size() ? features[index] : nullptr;
    });
}

void CategoryFeatures_Forget(INodeMap* nodeMap)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_lists.erase(nodeMap);
}
