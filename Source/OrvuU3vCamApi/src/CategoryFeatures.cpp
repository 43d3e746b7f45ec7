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

// The category's list, fetched on first use; s_lock is held.
const FeatureList_t& ListOf(ICategory* category)
{
    ListsOfMap& lists = s_lists[category->GetNode()->GetNodeMap()];
    auto found = lists.find(category);
    if (found != lists.end())
        return found->second;
    FeatureList_t features;
    category->GetFeatures(features);
    return lists.emplace(category, std::move(features)).first->second;
}

}  // namespace

size_t CategoryFeatures_Count(ICategory* category)
{
    std::lock_guard<std::mutex> lock(s_lock);
    return ListOf(category).size();
}

IValue* CategoryFeatures_At(ICategory* category, size_t index)
{
    std::lock_guard<std::mutex> lock(s_lock);
    const FeatureList_t& features = ListOf(category);
    return index < features.size() ? features[index] : nullptr;
}

void CategoryFeatures_Forget(INodeMap* nodeMap)
{
    std::lock_guard<std::mutex> lock(s_lock);
    s_lists.erase(nodeMap);
}
