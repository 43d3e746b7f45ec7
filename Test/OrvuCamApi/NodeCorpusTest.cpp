// Every description file of the GenICam corpus, served by the simulated camera in place of
// its own, walked through the API from Root: categories, enumeration entries, every
// attribute and text, and the value of each readable node. Thousands of node handles are
// handed out and checked on the way.
#include <set>
#include <string>
#include <vector>

#include "CamApiTest.h"
#include "CorpusFileCheck.h"

using namespace Orvu;

namespace {

// Walks the node graph depth first from the node it is given. Each bad status is recorded in
// failures instead of being asserted, so a single corpus file reports every failing node in one
// run. It also counts the nodes visited, the values read, and the reads refused with the GenICam
// error.
class Walker {
public:
    // Only the camera handle is kept, and every call passes it, so the camera must stay open for
    // the whole walk.
    explicit Walker(CAM_HANDLE hCam) : m_hCam(hCam) {}

    // Queries the node's name, type, visibility, caching mode, text sizes and access mode. It then
    // recurses into a category's features or an enumeration's entries, and reads the value when
    // access is RO or RW. A category returns before any read; an enumeration both recurses and is
    // read.
    void Visit(CAM_NODE_HANDLE hNode)
    {
        // insert's second member is false for a handle already in the set, so a node listed under
        // several categories is walked once, and a loop in the graph ends here.
        if (!m_seen.insert(hNode).second)
            return;
        ++nodes;
        char name[64];
        // Names of 64 characters and more do not fit the 64-byte buffer.
        const CAM_API_STATUS nameStatus = Nd_GetName(m_hCam, hNode, name);
        // The placeholder only labels later failure messages; the walk goes on with this node.
        if (nameStatus == CAM_API_STS_BUFFER_TOO_SMALL)
            snprintf(name, sizeof name, "(long name)");
        else
            Check(nameStatus, "name", "?");
        // Zeroed so that a getter which fails, already recorded as a failure, leaves a defined
        // value for the branches below.
        OC_NODE_TYPE type = 0;
        OC_NODE_ACCESS_MODE access = 0;
        OC_NODE_VISIBILITY visibility = 0;
        OC_NODE_CACHING_MODE caching = 0;
        Check(Nd_GetType(m_hCam, hNode, &type), "type", name);
        Check(Nd_GetVisibility(m_hCam, hNode, &visibility), "visibility", name);
        Check(Nd_GetCachingMode(m_hCam, hNode, &caching), "caching mode", name);
        uint32_t size = 0;
        // Null buffers make these size queries; only their status is checked, and the texts
        // themselves are not fetched.
        Check(Nd_GetDescription(m_hCam, hNode, nullptr, &size), "description size", name);
        std::vector<char> text(size + 1);
        Check(Nd_GetToolTip(m_hCam, hNode, nullptr, &size), "tool tip size", name);
        // The access mode may depend on registers the simulated camera does not have.
        const CAM_API_STATUS accessStatus = Nd_GetAccessMode(m_hCam, hNode, &access);
        // The GenICam error is neither recorded nor fatal here; it only stops the read at the end
        // of Visit.
        if (accessStatus != CAM_API_STS_GENICAM_ERR)
            Check(accessStatus, "access mode", name);
        if (type == OC_NODE_TYPE_CATEGORY) {
            uint32_t count = 0;
            Check(Nd_GetNumOfFeatures(m_hCam, hNode, &count), "feature count", name);
            for (uint32_t i = 0; i < count; ++i) {
                CAM_NODE_HANDLE feature = 0;
                // Check returns false on failure, so a failed lookup never recurses into the zero
                // handle.
                if (Check(Nd_GetFeatureByIndex(m_hCam, hNode, i, &feature), "feature", name))
                    Visit(feature);
            }
            return;
        }
        if (type == OC_NODE_TYPE_ENUMERATION) {
            uint32_t count = 0;
            Check(Nd_GetNumOfEnumEntries(m_hCam, hNode, &count), "entry count", name);
            for (uint32_t i = 0; i < count; ++i) {
                CAM_NODE_HANDLE entry = 0;
                if (Check(Nd_GetEnumEntryByIndex(m_hCam, hNode, i, &entry), "entry", name))
                    Visit(entry);
            }
        }
        // Requiring a zero status keeps a node whose access query failed from being read on the
        // zero left in access; write-only and unavailable nodes are skipped too.
        if (accessStatus == 0 && (access == OC_NODE_ACCESS_MODE_RO || access == OC_NODE_ACCESS_MODE_RW))
            Read(hNode, type, name);
    }

    // Public counters, read by the test after Visit returns.
    int nodes = 0;
    int reads = 0;
    int refusedReads = 0;  // registers the simulated camera does not have
    std::vector<std::string> failures;

private:
    // Picks a value getter by node type; strings and enumerations get only a size query with a
    // null buffer. Any other type returns without touching the counters.
    void Read(CAM_NODE_HANDLE hNode, OC_NODE_TYPE type, const char* name)
    {
        CAM_API_STATUS status = 0;
        int64_t integer = 0;
        double real = 0;
        bool flag = false;
        uint32_t size = 0;
        switch (type) {
        case OC_NODE_TYPE_INTEGER:
            status = Nd_GetIntValue(m_hCam, hNode, &integer, false, false);
            break;
        case OC_NODE_TYPE_BOOLEAN:
            status = Nd_GetBoolValue(m_hCam, hNode, &flag, false, false);
            break;
        case OC_NODE_TYPE_FLOAT:
            status = Nd_GetFloatValue(m_hCam, hNode, &real, false, false);
            break;
        case OC_NODE_TYPE_STRING:
            status = Nd_GetStrValue(m_hCam, hNode, nullptr, &size, false, false);
            break;
        case OC_NODE_TYPE_ENUMERATION:
            status = Nd_GetEnumStrValue(m_hCam, hNode, nullptr, &size, false, false);
            break;
        case OC_NODE_TYPE_ENUM_ENTRY:
            status = Nd_GetEnumEntryIntValue(m_hCam, hNode, &integer);
            break;
        default:
            return;
        }
        // Each attempted read lands in exactly one of three places: a success, a GenICam refusal,
        // or a failure line naming the node.
        if (status == 0)
            ++reads;
        else if (status == CAM_API_STS_GENICAM_ERR)
            ++refusedReads;
        else
            failures.push_back(std::string(name) + ": value status " + std::to_string(status));
    }

    // Records "what of name: status N" for any nonzero status, and returns success so callers can
    // skip steps that depend on it.
    bool Check(CAM_API_STATUS status, const char* what, const char* name)
    {
        if (status != 0)
            failures.push_back(std::string(what) + " of " + name + ": status " + std::to_string(status));
        return status == 0;
    }

    CAM_HANDLE m_hCam;
    // Duplicates are detected by handle value alone.
    std::set<CAM_NODE_HANDLE> m_seen;
};

// The parameter is a corpus file name, relative to CAMAPI_GENICAM_CORPUS.
class NodeCorpus : public CamApiTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { RequireCorpusFile(CAMAPI_GENICAM_CORPUS, GetParam()); }
};

}  // namespace

TEST_P(NodeCorpus, TreeWalksAndReadsThroughTheApi)
{
    // The literals join at compile time, and GetParam's string is appended; for a parameter
    // "a.xml" the camera reads "description_file = <corpus>/a.xml".
    Start("[camera]\ndescription_file = " CAMAPI_GENICAM_CORPUS "/" + GetParam() + "\n");
    CAM_HANDLE hCam = Open();
    CAM_NODE_HANDLE root = 0;
    ASSERT_EQ(Nd_GetNode(hCam, "Root", &root), 0u);
    Walker walker(hCam);
    walker.Visit(root);
    // At least six nodes and one successful read, whatever else failed.
    EXPECT_GT(walker.nodes, 5);
    EXPECT_GT(walker.reads, 0);
    // Each failure is its own non-fatal report, so one run lists them all.
    for (const std::string& failure : walker.failures)
        ADD_FAILURE() << failure;
    RecordProperty("nodes", walker.nodes);
    RecordProperty("reads", walker.reads);
    RecordProperty("refusedReads", walker.refusedReads);
    // Once the camera is closed, its root handle must be rejected. The camera handle is stale too,
    // so the invalid-camera status wins over the invalid-node one.
    ASSERT_EQ(Cam_Close(hCam), 0u);
    OC_NODE_TYPE type = 0;
    EXPECT_EQ(Nd_GetType(hCam, root, &type), CAM_API_STS_INVALID_CAMERA_HANDLE);
}

// One instance per listed file, named by CorpusTestName.
INSTANTIATE_TEST_SUITE_P(Corpus, NodeCorpus, ::testing::ValuesIn(CorpusFiles(ORVU_GENICAM_CORPUS_FILES)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });
