/*
 * Loads a camera's GenICam description and serves it as a node map, acting as the register port
 * that the map reads and writes through. Initialize reads the manifest entry from the camera;
 * LoadXml gets the text, either passed in or read from camera registers and unzipped when needed;
 * AnalysisXmlData then builds the map and connects it and the event adapter. Node lookups,
 * commands, callbacks and event delivery, and the feature-file save and load, all need a map that
 * was built this way. Terminate or the destructor tears the map down. Building a map is serialized
 * process-wide because it takes over three signals for its duration.
 */
#include "CU3vXml.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <mutex>
#include <new>
#include <string>

#include "CEventCallback.h"
#include "CameraLostException.h"
#include "CamList.h"
#include "CategoryFeatures.h"
#include "FeatureFileFilter.h"
#include "FeatureFileReader.h"
#include "LastGenICamError.h"
#include "OrvuU3vCamApi.h"
#include "RegisterAccess.h"
#include "ReplaceFile.h"
#include "UcLog.h"
#include "XmlUnzip.h"

using GenApi::INode;

namespace {

// ABRM register holding the manifest table's address.
constexpr uint64_t kManifestTableAddressRegister = 0x1D0;

// Node map creation takes over SIGHUP, SIGINT and SIGTERM process-wide; opens running at
// the same time take turns so that neither loses the handlers the other saved.
std::mutex s_nodeMapCreateLock;
// Written only by StoreCaughtSignal while a map is built, and read and cleared under
// s_nodeMapCreateLock once the previous handlers are back.
volatile sig_atomic_t s_caughtSignal = 0;

// Only stores the signal number, which is all a handler can safely do with a sig_atomic_t; the
// build goes on, and the signal is raised again afterwards.
void StoreCaughtSignal(int signo)
{
    s_caughtSignal = signo;
}

// Holds the three signals for the lifetime of the object and gives them back.
class CaughtSignals {
public:
    // Clears any number left from an earlier build so that a stale signal is not re-raised.
    CaughtSignals()
    {
        s_caughtSignal = 0;
        struct sigaction action;
        memset(&action, 0, sizeof(action));
        action.sa_handler = StoreCaughtSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls that the signal interrupts during parsing resume rather
        // than fail.
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < kCount; ++i)
            m_installed[i] = sigaction(kSignals[i], &action, &m_previous[i]) == 0;
    }
    // Restores only the handlers it replaced, so it gives back exactly the earlier state.
    ~CaughtSignals()
    {
        for (int i = 0; i < kCount; ++i) {
            if (m_installed[i])
                sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    CaughtSignals(const CaughtSignals&) = delete;
    CaughtSignals& operator=(const CaughtSignals&) = delete;

private:
    static constexpr int kCount = 3;
    static constexpr int kSignals[kCount] = {SIGHUP, SIGINT, SIGTERM};
    struct sigaction m_previous[kCount];
    bool m_installed[kCount];
};

// The size passed to and from UC_Cam_ReadReg counts 4-byte words, so 2 words fill a uint64_t and
// 16 fill a 64-byte entry.
uint32_t ReadWords(uint64_t hCam, uint64_t address, void* pData, uint32_t words)
{
    uint32_t size = words;
    return UC_Cam_ReadReg(hCam, address, pData, &size);
}

// A null result makes ThrowAccessFailure build a generic text that includes the status number.
const char* ReadErrorText(uint32_t status)
{
    switch (status) {
    case U3V_CAM_API_STS_NOT_IMPLEMENTED: return "Read register:Command not implemented in the camera.";
    case U3V_CAM_API_STS_TIMEOUT: return "Read register:Timeout occurred.";
    case U3V_CAM_API_STS_CAMERA_NOT_RESPONDING: return "Read register:The opened camera may be lost.";
    case U3V_CAM_API_STS_INVALID_ADDRESS: return "Read register:Invalid register address.";
    case U3V_CAM_API_STS_BAD_ALIGNMENT:
        return "Read register:Access registers with an address which is not aligned according to the underlying "
               "technology. ";
    case U3V_CAM_API_STS_ACCESS_DENIED:
        return "Read register:Read a non-readable or write a non-writable register address.";
    case U3V_CAM_API_STS_BUSY: return "Read register:Camera is currently busy.";
    default: return nullptr;
    }
}

const char* WriteErrorText(uint32_t status)
{
    switch (status) {
    case U3V_CAM_API_STS_NOT_IMPLEMENTED: return "Write register:Command not implemented in the camera.";
    case U3V_CAM_API_STS_TIMEOUT: return "Write register:Timeout occurred.";
    case U3V_CAM_API_STS_CAMERA_NOT_RESPONDING: return "Write register:The opened camera may be lost.";
    case U3V_CAM_API_STS_INVALID_ADDRESS: return "Write register:Invalid register address.";
    case U3V_CAM_API_STS_WRITE_PROTECT: return "Write register:Read only register.";
    case U3V_CAM_API_STS_BAD_ALIGNMENT:
        return "Write register:Access registers with an address which is not aligned according to the underlying "
               "technology. ";
    case U3V_CAM_API_STS_ACCESS_DENIED:
        return "Write register:Read a non-readable or write a non-writable register address.";
    case U3V_CAM_API_STS_BUSY: return "Write register:Camera is currently busy.";
    default: return nullptr;
    }
}

// A failed register access as a GenICam exception with the access's fixed text; a
// CameraLostException when the camera no longer answers.
[[noreturn]] void ThrowAccessFailure(uint32_t status, const char* text, const char* access)
{
    // For example, status 99 with no fixed text gives "Read register:Generic error. sts:99".
    std::string description =
        text != nullptr ? std::string(text) : std::string(access) + ":Generic error. sts:" + std::to_string(int(status));
    // These three statuses mean the camera is gone rather than that the access was wrong;
    // LoadParameter catches CameraLostException on its own and returns its status.
    if (status == U3V_CAM_API_STS_TIMEOUT || status == U3V_CAM_API_STS_CAMERA_NOT_RESPONDING ||
        status == U3V_CAM_API_STS_INVALID_CAMERA_HANDLE)
        throw CameraLostException(status, description.c_str(), __FILE__, __LINE__);
    throw GenICam::GenericException(description.c_str(), __FILE__, __LINE__);
}

// Reads one camera information text into a 32-byte buffer; false when it does not fit or
// cannot be read.
bool ReadCameraText(uint64_t hCam, uint32_t type, char (&text)[32])
{
    // The size is in bytes; the buffer is zeroed first, so a shorter text ends in a zero byte.
    uint32_t size = sizeof(text);
    memset(text, 0, sizeof(text));
    return UC_Cam_GetInformation(hCam, 0, type, text, &size) == U3V_CAM_API_STS_SUCCESS;
}

}  // namespace

// Holds no node map until LoadXml succeeds; every map-dependent member checks for this or needs it
// as a precondition.
CU3vXml::CU3vXml()
    : m_hCam(0), m_pNodeMapRef(nullptr), m_manifestEntry{}, m_pXmlText(nullptr), m_uiXmlLength(0),
      m_pEventAdapter(nullptr), m_uiApiHolds(0)
{
}

CU3vXml::~CU3vXml()
{
    Terminate();
    // A text loaded before the handle was cleared must not leak.
    free(m_pXmlText);
    m_pXmlText = nullptr;
}

// Returns a fixed value and consults neither the handle nor the map.
GenApi::EAccessMode CU3vXml::GetAccessMode() const
{
    return GenApi::_UndefinedAccesMode;
}

// Reads the 16-bit field at offset 4, which Initialize has already shifted right by 10 bits.
uint32_t CU3vXml::GetFileType() const
{
    uint16_t type;
    memcpy(&type, m_manifestEntry + 4, sizeof(type));
    return type;
}

// The entry is kept as raw bytes; memcpy reads the unaligned 64-bit field at offset 8 without an
// aliasing problem.
uint64_t CU3vXml::GetFileAddress() const
{
    uint64_t address;
    memcpy(&address, m_manifestEntry + 8, sizeof(address));
    return address;
}

uint64_t CU3vXml::GetFileSize() const
{
    uint64_t size;
    memcpy(&size, m_manifestEntry + 16, sizeof(size));
    return size;
}

GenApi::INodeMap* CU3vXml::GetNodeMap() const
{
    // A null reference before any load and after DeleteNodeMap; callers that use the result must
    // check it.
    return m_pNodeMapRef != nullptr ? m_pNodeMapRef->_Ptr() : nullptr;
}

// Locks the map's lock for the lifetime of the hold; with a null object or no map, it holds
// nothing and unlocks nothing.
CU3vXml::MapHold::MapHold(const CU3vXml* xml) : m_pLock(nullptr)
{
    GenApi::INodeMap* map = xml != nullptr ? xml->GetNodeMap() : nullptr;
    if (map != nullptr) {
        m_pLock = &map->GetLock();
        m_pLock->Lock();
    }
}

CU3vXml::MapHold::~MapHold()
{
    if (m_pLock != nullptr)
        m_pLock->Unlock();
}

// Needs a loaded map, because GetNodeMap's result is used without a check. Each call adds one to
// m_uiApiHolds, which UnlockNodeMap uses to release only holds taken here.
void CU3vXml::LockNodeMap()
{
    GetNodeMap()->GetLock().Lock();
    ++m_uiApiHolds;
}

// Returns false without unlocking when this thread does not hold the lock or no API hold is left.
bool CU3vXml::UnlockNodeMap()
{
    GenApi::CLock& lock = GetNodeMap()->GetLock();
    // The lock that a node call or callback holds on this thread, or another thread's hold,
    // would be released under its owner, who releases it again later.
    if (!lock.IsHeldByThisThread() || m_uiApiHolds == 0)
        return false;
    // Counted off first: the callbacks that the last release fires hold none of it.
    --m_uiApiHolds;
    // The count has already gone down by this point, so callbacks that run under the release see
    // it without this hold.
    lock.Unlock();
    return true;
}

// Resets the manifest entry and drops any loaded text before reading, so a failed call leaves
// nothing from the previous camera; the node map is not touched.
uint32_t CU3vXml::Initialize(uint64_t hCam)
{
    m_hCam = hCam;
    memset(m_manifestEntry, 0, sizeof(m_manifestEntry));
    free(m_pXmlText);
    m_pXmlText = nullptr;
    m_uiXmlLength = 0;

    uint64_t tableAddress = 0;
    // The register gives the table's 64-bit address, read as two words.
    if (ReadWords(hCam, kManifestTableAddressRegister, &tableAddress, 2) != U3V_CAM_API_STS_SUCCESS)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    uint64_t entryCount = 0;
    // The table starts with a 64-bit entry count; an empty table has no description file to load.
    if (ReadWords(hCam, tableAddress, &entryCount, 2) != U3V_CAM_API_STS_SUCCESS || entryCount == 0)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    // Only the first entry is used: 16 words, which is 64 bytes, right after the count.
    if (ReadWords(hCam, tableAddress + 8, m_manifestEntry, 16) != U3V_CAM_API_STS_SUCCESS)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    uint16_t fileInfo;
    memcpy(&fileInfo, m_manifestEntry + 4, sizeof(fileInfo));
    // Stored back shifted, so that GetFileType returns the upper bits of the field; a raw value of
    // 0x0800 becomes 2.
    fileInfo = static_cast<uint16_t>(fileInfo >> 10);
    memcpy(m_manifestEntry + 4, &fileInfo, sizeof(fileInfo));
    return U3V_CAM_API_STS_SUCCESS;
}

// A non-null pXml is used as the description text; a null one makes the description come from the
// camera, as the manifest entry describes it.
uint32_t CU3vXml::LoadXml(const char* pXml)
{
    char* text = nullptr;
    uint32_t length = 0;
    if (pXml != nullptr) {
        size_t given = strlen(pXml);
        if (given == 0) {
            _UC_WriteLog2(UC_LOG_DEBUG, "  Argument pXml strlen error.\n");
            return U3V_CAM_API_STS_UNSUCCESSFUL;
        }
        if (given > kMaxDescriptionBytes) {
            _UC_WriteLog2(UC_LOG_DEBUG, "  Insufficient memory resource.\n");
            return U3V_CAM_API_STS_NO_MEMORY;
        }
        // The four extra zeroed bytes keep the copy zero-terminated for the parser.
        text = static_cast<char*>(calloc(given + 4, 1));
        if (text == nullptr) {
            _UC_WriteLog2(UC_LOG_DEBUG, "  Insufficient memory resource.\n");
            return U3V_CAM_API_STS_NO_MEMORY;
        }
        memcpy(text, pXml, given);
        length = static_cast<uint32_t>(given);
    } else {
        uint32_t type = GetFileType();
        if (type != EXT_TYPE_XML && type != EXT_TYPE_ZIP) {
            _UC_WriteLog2(UC_LOG_DEBUG, "  Unknown file type.\n");
            return U3V_CAM_API_STS_XML_LOAD_ERR;
        }
        char* fetched = nullptr;
        uint32_t fetchedSize = 0;
        // Only the XML and ZIP types reach this point; any other type has already returned.
        uint32_t status = LoadXmlFromCamReg(static_cast<EXT_TYPE>(type), &fetched, &fetchedSize);
        if (status != U3V_CAM_API_STS_SUCCESS)
            return status;
        if (type == EXT_TYPE_ZIP) {
            bool unpacked = UnzipFirstFile(fetched, fetchedSize, &text, &length);
            // The packed data is freed whether or not it unpacked, since only the unpacked text is
            // kept.
            free(fetched);
            if (!unpacked) {
                _UC_WriteLog2(UC_LOG_DEBUG, "  Unzip error.\n");
                return U3V_CAM_API_STS_XML_LOAD_ERR;
            }
        } else {
            text = fetched;
            length = fetchedSize;
        }
    }
    // The old text is replaced only once a new one is ready, so every earlier return leaves the
    // previous text in place.
    free(m_pXmlText);
    m_pXmlText = text;
    m_uiXmlLength = length;
    // The parser gets the stored text, which stays owned by this object and alive while the map
    // exists.
    return AnalysisXmlData(m_pXmlText, m_uiXmlLength);
}

uint32_t CU3vXml::LoadXmlFromCamReg(EXT_TYPE, char** ppData, uint32_t* puiSize)
{
    // The size comes from the camera: refuse what no description file can be before
    // allocating for it, on all 64 bits (cut to 32, 2^32 + 100 would pass as 100).
    const uint64_t fileSize = GetFileSize();
    if (fileSize == 0 || fileSize > kMaxDescriptionBytes) {
        _UC_WriteLog2(UC_LOG_DEBUG, "  Xml data read error1.\n");
        return U3V_CAM_API_STS_XML_LOAD_ERR;
    }
    // Safe to narrow here, since the limit check above has passed.
    const auto size = static_cast<uint32_t>(fileSize);
    uint64_t words = (uint64_t(size) + 3) / 4;
    // Whole words are read, so with a size of 10 there are 3 words, and 44 zeroed bytes are
    // allocated; the tail stays zero past the data that was read.
    auto* buffer = static_cast<uint8_t*>(calloc(words * 4 + 32, 1));
    if (buffer == nullptr)
        return U3V_CAM_API_STS_NO_MEMORY;
    uint32_t status = ReadXmlDataFromCamReg(GetFileAddress(), buffer, size);
    if (status != U3V_CAM_API_STS_SUCCESS) {
        free(buffer);
        return status;
    }
    *ppData = reinterpret_cast<char*>(buffer);
    *puiSize = size;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vXml::ReadXmlDataFromCamReg(uint64_t address, uint8_t* pBuffer, uint32_t bytes)
{
    // The camera list entry supplies the largest acknowledged transfer, which limits how many
    // words one read may carry.
    _CAM_LIST* cam = CamList_SearchByCamHandle(m_hCam);
    bool ok = cam != nullptr;
    if (ok) {
        const uint32_t chunkWords = ReadChunkWords(cam->uiMaxAckTransferLength);
        const uint32_t totalWords = (bytes + 3) / 4;
        for (uint32_t done = 0; done < totalWords && ok;) {
            // Each read takes a full chunk except the last; with 10 words and chunks of 4, the
            // reads are 4, 4 and 2.
            uint32_t words = totalWords - done < chunkWords ? totalWords - done : chunkWords;
            uint32_t size = words;
            // Addresses and buffer offsets advance by 4 bytes per word done; the first failure
            // ends the loop.
            ok = UC_Cam_ReadReg(m_hCam, address + 4ull * done, pBuffer + 4ull * done, &size) ==
                 U3V_CAM_API_STS_SUCCESS;
            done += words;
        }
    }
    if (!ok) {
        _UC_WriteLog2(UC_LOG_DEBUG, "  Xml data read error2.\n");
        _UC_WriteLog2(UC_LOG_DEBUG, "  Xml data read error1.\n");
        return U3V_CAM_API_STS_XML_LOAD_ERR;
    }
    return U3V_CAM_API_STS_SUCCESS;
}

// Forgets the map's cached category data before the map is freed, so that no entry points at a
// deleted map.
void CU3vXml::DeleteNodeMap()
{
    if (m_pNodeMapRef != nullptr)
        CategoryFeatures_Forget(m_pNodeMapRef->_Ptr());
    // The adapter is attached to the map, so it goes first.
    delete m_pEventAdapter;
    m_pEventAdapter = nullptr;
    delete m_pNodeMapRef;
    m_pNodeMapRef = nullptr;
}

uint32_t CU3vXml::AnalysisXmlData(const char* text, uint32_t length)
{
    try {
        // Any earlier map is dropped before building, so a failed build leaves no map at all.
        DeleteNodeMap();
        m_pNodeMapRef = new GenApi::CNodeMapRef("Device");
        int caught = 0;
        {
            // Held across installing and restoring the handlers, and across reading the caught
            // signal, so that two builds never overlap with the signal handlers.
            std::lock_guard<std::mutex> lock(s_nodeMapCreateLock);
            {
                CaughtSignals signals;
                GenApi::CNodeMapFactory factory(GenApi::ContentType_Xml, text, length,
                                                GenApi::CacheUsage_Automatic, false);
                // The factory is a local; only the created map outlives this scope, held by the
                // reference.
                m_pNodeMapRef->_Set(factory.CreateNodeMap("Device"));
            }
            // Read after the inner scope closes, which means the previous handlers are already
            // back in place.
            caught = s_caughtSignal;
            s_caughtSignal = 0;
        }
        if (caught != 0) {
            DeleteNodeMap();
            // Raised again under the restored handlers, so the process reacts as it would have
            // done without the build; if that returns, the load counts as failed.
            raise(caught);
            return U3V_CAM_API_STS_XML_LOAD_ERR;
        }
        uint32_t status = U3V_CAM_API_STS_SUCCESS;
        // Connects this object as the map's port for the device name, so that node reads and
        // writes go through Read and Write.
        if (!m_pNodeMapRef->_Connect(this, m_pNodeMapRef->_GetDeviceName())) {
            _UC_WriteLog2(UC_LOG_DEBUG, "  Node map reference connect error.\n");
            status = U3V_CAM_API_STS_XML_LOAD_ERR;
        }
        // Created even when connecting failed, and then removed by the DeleteNodeMap call below.
        m_pEventAdapter = new GenApi::CEventAdapterGeneric();
        m_pEventAdapter->AttachNodeMap(m_pNodeMapRef->_Ptr());
        if (status != U3V_CAM_API_STS_SUCCESS)
            DeleteNodeMap();
        return status;
    } catch (const GenICam::GenericException& e) {
        _UC_WriteLog2F(UC_LOG_DEBUG, "  GenICam error. %s\n", e.GetDescription());
        SetLastGenICamError(e);
        DeleteNodeMap();
        return U3V_CAM_API_STS_GENICAM_ERR;
    } catch (...) {
        DeleteNodeMap();
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    }
}

void CU3vXml::Terminate()
{
    // A zero handle marks the object as already terminated, so repeated calls and the destructor
    // after Terminate do nothing.
    if (m_hCam == 0)
        return;
    m_hCam = 0;
    try {
        DeleteNodeMap();
    } catch (...) {
        // If deleting throws, the text is kept; the destructor frees it.
        return;
    }
    free(m_pXmlText);
    m_pXmlText = nullptr;
    m_uiXmlLength = 0;
}

uint32_t CU3vXml::GetXmlNode(const char* name, INode** ppNode)
{
    if (name == nullptr || ppNode == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    // No map, or an empty reference, means that no description has loaded.
    if (m_pNodeMapRef == nullptr || m_pNodeMapRef->_IsEmpty())
        return U3V_CAM_API_STS_XML_LOAD_ERR;
    return CatchGenICam(
        [&] {
            INode* node = m_pNodeMapRef->_GetNode(name);
            if (node == nullptr)
                return U3V_CAM_API_STS_NOT_IMPLEMENTED;
            // The next read of the node goes to the camera.
            node->InvalidateNode();
            *ppNode = node;
            return U3V_CAM_API_STS_SUCCESS;
        },
        U3V_CAM_API_STS_INVALID_PARAMETER);
}

// Looks the node up as GetXmlNode does and then narrows it; for example, a command node requested
// as an IInteger gives an invalid parameter.
template <class I>
uint32_t CU3vXml::GetXmlNodeAs(const char* name, I** ppNode)
{
    INode* node = nullptr;
    uint32_t status = GetXmlNode(name, &node);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    auto* typed = dynamic_cast<I*>(node);
    if (typed == nullptr)
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    *ppNode = typed;
    return U3V_CAM_API_STS_SUCCESS;
}

uint32_t CU3vXml::GetXmlIntegerNode(const char* name, GenApi::IInteger** ppNode)
{
    return GetXmlNodeAs(name, ppNode);
}

uint32_t CU3vXml::GetXmlEnumerationNode(const char* name, GenApi::IEnumeration** ppNode)
{
    return GetXmlNodeAs(name, ppNode);
}

uint32_t CU3vXml::ExecuteCommand(const char* name)
{
    GenApi::ICommand* command = nullptr;
    // The name must be a command node; any other node returns invalid parameter before anything
    // runs.
    uint32_t status = GetXmlNodeAs(name, &command);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return CatchGenICam([&] {
        // Executes with verification, and then polls with verification as well.
        command->Execute(true);
        // Polls 10 times, 100 ms apart, so a command still running after about a second returns a
        // timeout even though it was started.
        for (int i = 0; i < 10; ++i) {
            if (command->IsDone(true))
                return U3V_CAM_API_STS_SUCCESS;
            usleep(100 * 1000);
        }
        return U3V_CAM_API_STS_TIMEOUT;
    });
}

// On success the handle is written to pHandle; the caller passes it to DeregisterCallback later.
uint32_t CU3vXml::RegisterCallback(const char* name, CEventCallback& target,
                                   void (CEventCallback::*member)(INode*), int64_t* pHandle)
{
    INode* node = nullptr;
    uint32_t status = GetXmlNode(name, &node);
    if (status != U3V_CAM_API_STS_SUCCESS)
        return status;
    return CatchGenICam([&] {
        *pHandle = static_cast<int64_t>(GenApi::Register(node, target, member, GenApi::cbPostInsideLock));
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t CU3vXml::DeregisterCallback(int64_t handle)
{
    return CatchGenICam([&] {
        GenApi::Deregister(static_cast<GenApi::CallbackHandleType>(handle));
        return U3V_CAM_API_STS_SUCCESS;
    });
}

uint32_t CU3vXml::EventDeliverMessage(const uint8_t* message, uint32_t size, uint64_t eventId)
{
    // No adapter exists until a map has loaded and connected.
    if (m_pEventAdapter == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    return CatchGenICam([&] {
        // The same message goes to the adapter twice, with sched_yield letting other threads run
        // between the two deliveries.
        m_pEventAdapter->DeliverMessage(message, size, eventId);
        sched_yield();
        m_pEventAdapter->DeliverMessage(message, size, eventId);
        return U3V_CAM_API_STS_SUCCESS;
    });
}

void CU3vXml::Read(void* pBuffer, int64_t address, int64_t length)
{
    // Lengths below one word are rejected, as are word counts beyond 32 bits; other lengths are
    // cut to whole words, so a length of 10 reads 2 words, which is 8 bytes.
    if (length < 4 || length / 4 > int64_t(UINT32_MAX))
        throw GENERIC_EXCEPTION("Read register:Invalid parameter. Length:%I64x", length);
    uint32_t words = static_cast<uint32_t>(length / 4);
    // The address is passed on unchanged as unsigned.
    uint32_t status = UC_Cam_ReadReg(m_hCam, static_cast<uint64_t>(address), pBuffer, &words);
    if (status != U3V_CAM_API_STS_SUCCESS)
        ThrowAccessFailure(status, ReadErrorText(status), "Read register");
}

namespace {

// Set while the node map writes through this port: the map knows of its own writes.
thread_local bool t_bPortWrite = false;

}  // namespace

// Thread-local, so a write in progress on one thread does not affect the answer on another.
bool CU3vXml::IsPortWrite()
{
    return t_bPortWrite;
}

// Tells the map which registers changed so that it drops their cached values; an absent map or a
// zero length does nothing.
void CU3vXml::RegistersWritten(uint64_t address, uint64_t bytes)
{
    GenApi::INodeMap* map = GetNodeMap();
    if (map == nullptr || bytes == 0)
        return;
    // The status is ignored: a GenICam failure here does not reach the caller.
    CatchGenICam([&] {
        map->RegistersWritten(static_cast<int64_t>(address), static_cast<int64_t>(bytes));
        return U3V_CAM_API_STS_SUCCESS;
    });
}

void CU3vXml::Write(const void* pBuffer, int64_t address, int64_t length)
{
    // Uses the same length rules as Read: at least one word, with the rest cut to whole words.
    if (length < 4 || length / 4 > int64_t(UINT32_MAX))
        throw GENERIC_EXCEPTION("Write register:Invalid parameter. Length:%I64x", length);
    uint32_t words = static_cast<uint32_t>(length / 4);
    // Set only around the register write, so that IsPortWrite is true on this thread only while
    // the map's own write is in progress.
    t_bPortWrite = true;
    uint32_t status = UC_Cam_WriteReg(m_hCam, static_cast<uint64_t>(address), pBuffer, &words);
    t_bPortWrite = false;
    if (status != U3V_CAM_API_STS_SUCCESS)
        ThrowAccessFailure(status, WriteErrorText(status), "Write register");
}

namespace {

// The save's answer to a file that ReplaceFile would not or could not write, with its note.
uint32_t RefusedSave(ReplaceFileStatus status, const char* fileName, const std::string& why)
{
    // Returns success only for Replaced; each refusal logs its own reason, and Failed falls
    // through to the general note that includes the reason text.
    switch (status) {
    case ReplaceFileStatus::Replaced:
        return U3V_CAM_API_STS_SUCCESS;
    case ReplaceFileStatus::NotRegular:
        _UC_WriteLog2F(UC_LOG_WARN, "  SaveParameter refused %s: not a regular file\n", fileName);
        return U3V_CAM_API_STS_INVALID_PARAMETER;
    case ReplaceFileStatus::NotWritable:
        _UC_WriteLog2F(UC_LOG_WARN, "  SaveParameter refused %s: the file may not be written\n", fileName);
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    case ReplaceFileStatus::Failed:
        break;
    }
    _UC_WriteLog2F(UC_LOG_WARN, "  SaveParameter cannot write %s: %s\n", fileName, why.c_str());
    return U3V_CAM_API_STS_UNSUCCESSFUL;
}

}  // namespace

// Needs a loaded map; the file gets a creator line, then the model, version and serial lines that
// could be read, then the stored features.
uint32_t CU3vXml::SaveParameter(const char* fileName)
{
    if (GetNodeMap() == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    // Refused before the camera is read; checked again as the file is replaced.
    std::string why;
    // The same check runs before any camera access, so a target that can never be written costs no
    // reads.
    uint32_t refused = RefusedSave(CheckReplaceFile(fileName, &why), fileName, why);
    if (refused != U3V_CAM_API_STS_SUCCESS)
        return refused;
    try {
        // A feature that cannot be read throws out of the store, so the file is written
        // only for a whole bag.
        GenApi::CFeatureBag bag;
        // The -1 argument is passed to StoreToBag unchanged; a false result leaves any existing
        // file alone.
        if (!bag.StoreToBag(GetNodeMap(), -1))
            return U3V_CAM_API_STS_UNSUCCESSFUL;
        std::string file = std::string(kFeatureFileCreatorLine) + '\n';
        char text[32];
        // Each information line is written only when its text could be read, so a camera that
        // cannot report one still saves.
        if (ReadCameraText(m_hCam, 2, text))
            file += std::string(kFeatureFileModelKey) + text + '\n';
        if (ReadCameraText(m_hCam, 4, text))
            file += std::string(kFeatureFileVersionKey) + text + '\n';
        if (ReadCameraText(m_hCam, 6, text))
            file += std::string(kFeatureFileSerialKey) + text + '\n';
        file += bag.ToString().c_str();
        // The earlier file stays as it was unless the new one is complete.
        return RefusedSave(ReplaceFile(fileName, file, &why), fileName, why);
    } catch (const GenICam::GenericException& e) {
        _UC_WriteLog2F(UC_LOG_DEBUG, "  SaveParameter exception error : %s\n", e.GetDescription());
        SetLastGenICamError(e);
        return U3V_CAM_API_STS_GENICAM_ERR;
    } catch (...) {
        _UC_WriteLog2(UC_LOG_DEBUG, "  SaveParameter exception error\n");
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    }
}

// Sorts a feature-file name against the loaded map; commands are checked before the storable set,
// so a command is always reported as Command.
FeatureFileName CU3vXml::ClassifyFeatureName(const std::string& name, const std::set<INode*>& storable)
{
    // Needs a loaded map; both callers check this before they get here.
    INode* node = GetNodeMap()->GetNode(name.c_str());
    if (node == nullptr)
        return FeatureFileName::Unknown;
    if (dynamic_cast<GenApi::ICommand*>(node) != nullptr)
        return FeatureFileName::Command;
    return storable.count(node) != 0 ? FeatureFileName::Stored : FeatureFileName::NotStored;
}

// Reads the file line by line through a filter that drops lines a save would not write, then loads
// what is left into the map; bEnableDPC is passed on to the filter.
uint32_t CU3vXml::LoadParameter(const char* fileName, bool bEnableDPC)
{
    if (GetNodeMap() == nullptr)
        return U3V_CAM_API_STS_UNSUCCESSFUL;
    GenICam::gcstring_vector errors;
    uint32_t status;
    try {
        char model[32];
        char serial[32];
        // The model and serial let the filter compare the file with this camera; a text that
        // cannot be read is passed as null.
        bool haveModel = ReadCameraText(m_hCam, 2, model);
        bool haveSerial = ReadCameraText(m_hCam, 6, serial);
        // Lines are sorted as they are read: what the load does not write is never held.
        const std::set<INode*> storable = GenApi::CFeatureBag::StorableFeatures(GetNodeMap());
        FeatureFileFilter filter(haveModel ? model : nullptr, haveSerial ? serial : nullptr, bEnableDPC,
                                 [&](const std::string& name) { return ClassifyFeatureName(name, storable); });
        const FeatureFileSkips none;
        // Points at an empty set of skips until a whole file has been read, so that the warnings
        // below have something to read on every path.
        const FeatureFileSkips* pSkips = &none;
        std::string text;  // empty for a file that cannot be read, which the bag refuses
        switch (ReadFeatureFile(fileName, [&filter](const std::string& line) { filter.Add(line); })) {
        case FeatureFileReadResult::Whole:
            text = filter.Text();
            pSkips = &filter.Skips();
            break;
        case FeatureFileReadResult::Unreadable:
            break;
        case FeatureFileReadResult::NotRegular:
            _UC_WriteLog2F(UC_LOG_WARN, "  LoadParameter refused %s: not a regular file\n", fileName);
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        case FeatureFileReadResult::TooLarge:
            _UC_WriteLog2F(UC_LOG_WARN, "  LoadParameter refused %s: more than %zu bytes or a line of more than %zu\n",
                           fileName, kFeatureFileMaxBytes, kFeatureFileMaxLineBytes);
            return U3V_CAM_API_STS_INVALID_PARAMETER;
        }
        const FeatureFileSkips& skips = *pSkips;
        // Each skip is logged as a warning and does not fail the load on its own.
        if (skips.lock)
            _UC_WriteLog2F(UC_LOG_WARN, "  LoadParameter skipped %s: a feature file does not change the lock\n",
                           kFeatureFileLockName);
        for (const std::string& command : skips.commands)
            _UC_WriteLog2F(UC_LOG_WARN, "  LoadParameter skipped %s: a feature file does not run commands\n",
                           command.c_str());
        for (const std::string& name : skips.notStored)
            _UC_WriteLog2F(UC_LOG_WARN,
                           "  LoadParameter skipped %s: a feature file sets only the features a save writes\n",
                           name.c_str());
        // A name of no feature fails the load, as the bag would, without being held.
        for (const std::string& name : skips.unknown)
            errors.push_back(("Feature '" + name + "' does not exist").c_str());
        // Adds a summary when more lines named no feature than the names listed above; for
        // example, five such lines with two names listed give "5 lines in all name no feature".
        if (skips.unknownLines > skips.unknown.size())
            errors.push_back(
                (std::to_string(skips.unknownLines) + " lines in all name no feature").c_str());
        GenApi::CFeatureBag bag;
        bag.FromString(text.c_str());
        // Cleared once the bag has its copy, so the text is not held twice while the load runs.
        text = std::string();
        // The map receives whatever the bag holds even when unknown names were found.
        bool loaded = bag.LoadFromBag(GetNodeMap(), true, &errors);
        // Any line naming no feature fails the call, even though the other features were still
        // written.
        status = loaded && skips.unknownLines == 0 ? U3V_CAM_API_STS_SUCCESS : U3V_CAM_API_STS_UNSUCCESSFUL;
    } catch (const CameraLostException& e) {
        // The camera stopped answering: the load ends at that access, with its status.
        _UC_WriteLog2F(UC_LOG_DEBUG, "  LoadParameter exception error : %s\n", e.GetDescription());
        SetLastGenICamError(e);
        status = e.Status();
    } catch (const GenICam::GenericException& e) {
        _UC_WriteLog2F(UC_LOG_DEBUG, "  LoadParameter exception error : %s\n", e.GetDescription());
        SetLastGenICamError(e);
        status = U3V_CAM_API_STS_GENICAM_ERR;
    } catch (...) {
        _UC_WriteLog2(UC_LOG_DEBUG, "  LoadParameter exception error\n");
        status = U3V_CAM_API_STS_UNSUCCESSFUL;
    }
    // The collected errors are logged only when the load failed and logging has been set up.
    if (status != U3V_CAM_API_STS_SUCCESS && g_bU3vCamLogInit) {
        for (const GenICam::gcstring& error : errors)
            _UC_WriteLog2F(UC_LOG_DEBUG, "  LoadParameter error : %s\n", error.c_str());
    }
    return status;
}
