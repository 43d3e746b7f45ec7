// Every description file of the GenICam corpus, served by the simulated camera in place
// of its own, opens, and its node tree can be walked and read.
#include <set>
#include <string>
#include <vector>

#include "CorpusFileCheck.h"
#include "SimCamera.h"

namespace {

// Counts from one walk of a node tree; only failures makes the test fail, while registerFailures
// is checked only by the plain-memory test.
struct WalkResult {
    int nodes = 0;
    int reads = 0;
    int refusedReads = 0;  // GenICam errors: registers the simulated camera does not have, and
                           // what the formulas make of registers it does not fill
    std::vector<std::string> registerFailures;  // of those, the port's own
    // Non-zero statuses from any node call, and read statuses other than 0 and 258; each is later
    // reported as its own test failure.
    std::vector<std::string> failures;
};

// Walks the tree depth first from the node given to Visit, reading each readable value node once;
// all outcomes go into the caller's WalkResult, which must outlive the walker.
class CorpusWalker {
public:
    explicit CorpusWalker(WalkResult& result) : m_result(result) {}

    void Visit(uint64_t hNode)
    {
        // A node reached through more than one parent is counted and read once, and a node that
        // lists itself or an ancestor cannot recurse without end.
        if (!m_seen.insert(hNode).second)
            return;
        ++m_result.nodes;
        char name[256];
        uint32_t size = sizeof(name);
        Check(UC_Nd_GetName(hNode, name, &size), "name", hNode);
        // The -1 starting values match no branch below, so a node whose type or access query fails
        // is neither walked into nor read.
        int32_t type = -1, access = -1, visibility = -1;
        Check(UC_Nd_GetType(hNode, &type), "type", hNode);
        // The access mode may depend on registers the simulated camera does not have.
        uint32_t accessStatus = UC_Nd_GetAccessMode(hNode, &access);
        // Status 258 is counted as a refusal, as a read answered 258 is, not as a failure.
        if (accessStatus == 258)
            Refused(name);
        else
            Check(accessStatus, "access mode", hNode);
        Check(UC_Nd_GetVisibility(hNode, &visibility), "visibility", hNode);
        // Type 8 nodes are walked through their features and never read, because the return comes
        // before the access test.
        if (type == 8) {
            int32_t count = 0;
            Check(UC_Nd_GetNumOfFeatures(hNode, &count), "feature count", hNode);
            // Feature indices run from 1 to count inclusive; a count left at 0 by a failed query
            // walks nothing.
            for (int32_t i = 1; i <= count; ++i) {
                uint64_t feature = 0;
                if (Check(UC_Nd_GetFeatureByIndex(hNode, i, &feature), "feature", hNode))
                    Visit(feature);
            }
            return;
        }
        // Only access modes 3 and 4 are read; other nodes are counted but not read.
        if (access != 3 && access != 4)
            return;
        Read(hNode, type, name);
    }

private:
    // Reads types 2, 3, 5, 6 and 9 and sorts the status into reads, refusals or failures; any
    // other type returns without touching a counter.
    void Read(uint64_t hNode, int32_t type, const char* name)
    {
        uint32_t status = 0;
        char text[4096];
        uint32_t size = sizeof(text);
        switch (type) {
        case 2: {
            int64_t value;
            status = UC_Nd_GetIntValue(hNode, &value, false, false);
            break;
        }
        case 3: {
            bool value;
            status = UC_Nd_GetBoolValue(hNode, &value, false, false);
            break;
        }
        case 5: {
            double value;
            status = UC_Nd_GetFloatValue(hNode, &value, false, false);
            break;
        }
        case 6:
            status = UC_Nd_GetStrValue(hNode, text, &size, false, false);
            break;
        case 9: {
            // The status kept is that of the string read; entries are visited whatever it was, and
            // an entry whose lookup fails is skipped without being recorded.
            status = UC_Nd_GetEnumStrValue(hNode, text, &size, false, false);
            int32_t count = 0;
            Check(UC_Nd_GetNumOfEnumEntries(hNode, &count), "entry count", hNode);
            for (int32_t i = 1; i <= count; ++i) {
                uint64_t entry = 0;
                if (UC_Nd_GetEnumEntryByIndex(hNode, static_cast<uint32_t>(i), &entry) == 0)
                    Visit(entry);
            }
            break;
        }
        default:
            return;
        }
        if (status == 0)
            ++m_result.reads;
        else if (status == 258)
            Refused(name);
        else
            m_result.failures.push_back(std::string(name) + ": status " + std::to_string(status));
    }

    // Counts the refusal, then keeps the name only when the last GenICam error text contains
    // "register:", which separates failures of the port itself from the rest.
    void Refused(const char* name)
    {
        ++m_result.refusedReads;
        _UC_GENICAM_ERROR_INFO info{};
        if (UC_Misc_GetLastGenICamError(&info) == 0 && info.pszDescription != nullptr &&
            std::string(info.pszDescription).find("register:") != std::string::npos)
            m_result.registerFailures.push_back(std::string(name) + ": " + info.pszDescription);
    }

    // Returns true only on status 0, so callers follow a handle only when it was filled.
    bool Check(uint32_t status, const char* what, uint64_t hNode)
    {
        if (status != 0)
            m_result.failures.push_back(std::string(what) + " of node 0x" + std::to_string(hNode) + ": status " +
                                        std::to_string(status));
        return status == 0;
    }

    WalkResult& m_result;
    std::set<uint64_t> m_seen;
};

class SimCorpus : public SimCamera, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { RequireCorpusFile(ORVU_GENICAM_CORPUS, GetParam()); }

    // Serves the corpus file (after the extra configuration lines), opens the camera and
    // walks its tree from Root.
    void Walk(const std::string& extraConfig, WalkResult& result)
    {
        // extraConfig must end in a newline: "plain_memory = yes\n" gives the lines "[camera]",
        // "plain_memory = yes" and the description_file line.
        Start("[camera]\n" + extraConfig + "description_file = " ORVU_GENICAM_CORPUS "/" + GetParam() + "\n");
        uint64_t hCam = 0;
        // An ASSERT here returns from Walk only; the test body then goes on with an empty result,
        // so the first test's node count check fails too.
        ASSERT_EQ(OpenCamera(&hCam), 0u);
        uint64_t root = 0;
        ASSERT_EQ(UC_Nd_GetNode(hCam, "Root", &root), 0u);
        CorpusWalker(result).Visit(root);
        // Refused reads do not count here, so a description whose every read is refused fails.
        EXPECT_GT(result.reads, 0);
        for (const std::string& failure : result.failures)
            ADD_FAILURE() << failure;
        EXPECT_EQ(UC_Cam_Close(hCam), 0u);
    }
};

}  // namespace

TEST_P(SimCorpus, DescriptionOpensAndItsTreeReads)
{
    WalkResult result;
    Walk("", result);
    EXPECT_GT(result.nodes, 5);
    // These properties go into the test report for each corpus file, refusals included.
    RecordProperty("nodes", result.nodes);
    RecordProperty("reads", result.reads);
    RecordProperty("refusedReads", result.refusedReads);
}

// With plain memory every register the description uses answers: no read fails at the port.
TEST_P(SimCorpus, EveryRegisterAnswersOverPlainMemory)
{
    WalkResult result;
    Walk("plain_memory = yes\n", result);
    // Only refusals whose error text names a register fail this test; refusals from formulas are
    // allowed.
    for (const std::string& failure : result.registerFailures)
        ADD_FAILURE() << failure;
}

// One test per listed corpus file, each named by CorpusTestName from its file name.
INSTANTIATE_TEST_SUITE_P(Corpus, SimCorpus, ::testing::ValuesIn(CorpusFiles(ORVU_GENICAM_CORPUS_FILES)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return CorpusTestName(info.param); });
