#pragma once
// Builds node maps from description text. The text is parsed once when the factory is
// created from it; CreateNodeMap then builds an independent node map each time it is called.
#include <memory>
#include "GenApi/INodeMap.h"

namespace GenApi {

enum ContentType_t { ContentType_Xml, ContentType_ZippedXml };
enum CacheUsage_t { CacheUsage_Automatic, CacheUsage_Ignore, CacheUsage_ForceWrite, CacheUsage_ForceRead };

class NodeMapData;

class CNodeMapFactory {
public:
    CNodeMapFactory();
    // Description text in memory; it may start with text before the XML declaration.
    // Zipped content is not handled here: callers unpack it first.
    CNodeMapFactory(ContentType_t ContentType, const void* pData, size_t DataSize,
                    CacheUsage_t CacheUsage = CacheUsage_Automatic, bool SuppressStringsOnLoad = false);
    // Description file on disk.
    CNodeMapFactory(ContentType_t ContentType, const gcstring& FileName,
                    CacheUsage_t CacheUsage = CacheUsage_Automatic, bool SuppressStringsOnLoad = false);
    CNodeMapFactory(const CNodeMapFactory&);
    CNodeMapFactory& operator=(const CNodeMapFactory&);
    ~CNodeMapFactory();

    bool IsEmpty() const;
    // The caller owns the returned node map (hand it to a CNodeMapRef).
    INodeMap* CreateNodeMap(const gcstring& DeviceName = "Device", bool DoReleaseCameraDescriptionFileData = true);
    void ReleaseCameraDescriptionFileData();

private:
    std::shared_ptr<const NodeMapData> m_data;
};

} // namespace GenApi
