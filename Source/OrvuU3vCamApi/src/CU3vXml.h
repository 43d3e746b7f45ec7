// The GenICam side of one camera: fetches the description file through the manifest (or
// takes the caller's text), builds the node map "Device" and serves as its register port.
#pragma once

#include <cstdint>

#include <set>
#include <string>

#include "FeatureFileFilter.h"
#include "GenApi/GenApi.h"

class CEventCallback;

// Kind of the description file named in the manifest.
enum EXT_TYPE : uint32_t { EXT_TYPE_XML = 0, EXT_TYPE_ZIP = 1 };

class CU3vXml : public GenApi::IPort {
public:
    CU3vXml();
    ~CU3vXml() override;
    CU3vXml(const CU3vXml&) = delete;
    CU3vXml& operator=(const CU3vXml&) = delete;

    GenApi::EAccessMode GetAccessMode() const override;
    // Register port: failures throw GenICam exceptions with fixed texts.
    void Read(void* pBuffer, int64_t address, int64_t length) override;
    void Write(const void* pBuffer, int64_t address, int64_t length) override;

    uint32_t Initialize(uint64_t hCam);
    uint32_t LoadXml(const char* pXml);
    void Terminate();

    uint32_t GetXmlNode(const char* name, GenApi::INode** ppNode);
    uint32_t GetXmlIntegerNode(const char* name, GenApi::IInteger** ppNode);
    uint32_t GetXmlEnumerationNode(const char* name, GenApi::IEnumeration** ppNode);
    uint32_t ExecuteCommand(const char* name);

    uint32_t RegisterCallback(const char* name, CEventCallback& target, void (CEventCallback::*member)(GenApi::INode*),
                              int64_t* pHandle);
    uint32_t DeregisterCallback(int64_t handle);
    uint32_t EventDeliverMessage(const uint8_t* message, uint32_t size, uint64_t eventId);
    // Registers written past the node map (UC_Cam_WriteReg from the application, the feature
    // functions or the engines): the nodes over them hear it as a write of their own.
    void RegistersWritten(uint64_t address, uint64_t bytes);
    // Whether this thread is inside the node map's own write through this port.
    static bool IsPortWrite();

    uint32_t SaveParameter(const char* fileName);
    uint32_t LoadParameter(const char* fileName, bool bEnableDPC);

    const char* GetXmlText() const { return m_pXmlText; }
    uint32_t GetXmlLength() const { return m_uiXmlLength; }
    GenApi::INodeMap* GetNodeMap() const;

    // Holds the node map's lock for a scope; holds nothing without a node map. The map's lock
    // comes first: a thread takes it before any lock of its own under which it enters the map.
    class MapHold {
    public:
        explicit MapHold(const CU3vXml* xml);
        ~MapHold();
        MapHold(const MapHold&) = delete;
        MapHold& operator=(const MapHold&) = delete;

    private:
        GenApi::CLock* m_pLock;
    };

    // The node map's lock for UC_Nd_LockNodeMap and UC_Nd_UnlockNodeMap (a node map must
    // exist): an unlock releases only a hold that a lock of the same thread took, and answers
    // false, changing nothing, anywhere else.
    void LockNodeMap();
    bool UnlockNodeMap();

    // Manifest entry fields that the fetch uses.
    uint32_t GetFileType() const;
    uint64_t GetFileAddress() const;
    uint64_t GetFileSize() const;

private:
    uint32_t LoadXmlFromCamReg(EXT_TYPE type, char** ppData, uint32_t* puiSize);
    uint32_t ReadXmlDataFromCamReg(uint64_t address, uint8_t* pBuffer, uint32_t bytes);
    uint32_t AnalysisXmlData(const char* text, uint32_t length);
    void DeleteNodeMap();
    // The node of that name seen through interface I; 13 for a node of another kind.
    template <class I>
    uint32_t GetXmlNodeAs(const char* name, I** ppNode);
    // What a feature file line that names this is to a load; storable holds the features
    // that a save writes (CFeatureBag::StorableFeatures).
    FeatureFileName ClassifyFeatureName(const std::string& name, const std::set<GenApi::INode*>& storable);

    uint64_t m_hCam;
    GenApi::CNodeMapRef* m_pNodeMapRef;
    uint8_t m_manifestEntry[64];
    char* m_pXmlText;
    uint32_t m_uiXmlLength;
    GenApi::CEventAdapterGeneric* m_pEventAdapter;
    // Holds that LockNodeMap took, all of the thread that owns the node map's lock: only that
    // thread reads or writes the count, while it holds the lock.
    uint32_t m_uiApiHolds;
};
