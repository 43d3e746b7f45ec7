// Every real description file of the corpus loads over an in-memory register space, and a
// walk from Root reads every readable feature.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

std::string corpusDir() { return std::string(ORVU_GENICAM_DIR) + "/corpus"; }

// The files in the corpus folder, or none when it is absent.
std::vector<std::string> filesInCorpusDir()
{
    std::vector<std::string> files;
    if (DIR* d = opendir(corpusDir().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".xml") files.push_back(n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The files the tests expect, from the list in the source tree.
std::vector<std::string> corpusList()
{
    std::vector<std::string> files;
    std::stringstream list(ORVU_GENICAM_CORPUS_FILES);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) files.push_back(name);
    std::sort(files.begin(), files.end());
    return files;
}

// The text of a listed corpus file into `text`. Without the corpus folder the test is skipped;
// with it, a listed file that is missing, unreadable or empty fails the test. Either way `text`
// stays empty, and the caller returns.
void readCorpusFile(const std::string& name, std::string& text)
{
    text.clear();
    DIR* d = opendir(corpusDir().c_str());
    if (d == nullptr)
        GTEST_SKIP() << "corpus folder " << corpusDir() << " is absent";
    closedir(d);
    const std::string path = corpusDir() + "/" + name;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    if (in)
        ss << in.rdbuf();
    text = ss.str();
    if (!in || text.empty())
        ADD_FAILURE() << "corpus file " << path << " is listed but missing, unreadable or empty";
}

// Reads one feature the way a feature browser does; returns the failure text, if any.
std::string readFeature(INode* n)
{
    try {
        if (!IsReadable(n->GetAccessMode())) return {};
        if (dynamic_cast<ICommand*>(n)) {
            dynamic_cast<ICommand*>(n)->IsDone();
        } else if (IInteger* i = dynamic_cast<IInteger*>(n)) {
            i->GetValue();
        } else if (IFloat* f = dynamic_cast<IFloat*>(n)) {
            f->GetValue();
        } else if (IEnumeration* e = dynamic_cast<IEnumeration*>(n)) {
            // An empty register space need not hold a valid entry; the text form is read
            // whenever it does.
            if (e->GetEntry(e->GetIntValue())) e->ToString();
        } else if (IValue* v = dynamic_cast<IValue*>(n)) {
            v->ToString();
        }
    } catch (const GenICam::GenericException& e) {
        return n->GetName() + ": " + e.GetDescription();
    }
    return {};
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, LoadsAndReadsEveryFeature)
{
    std::string text;
    readCorpusFile(GetParam(), text);
    if (text.empty()) return;
    MemoryPort port;
    CNodeMapRef map;
    ASSERT_NO_THROW(map = LoadMap(text, &port)) << GetParam();
    NodeList_t nodes;
    map._GetNodes(nodes);
    EXPECT_GT(nodes.size(), 20u);

    INode* root = map._GetNode("Root");
    ASSERT_NE(root, nullptr);
    std::vector<INode*> work{root};
    std::set<INode*> seen;
    std::vector<std::string> failures;
    size_t readable = 0;
    while (!work.empty()) {
        INode* n = work.back();
        work.pop_back();
        if (!seen.insert(n).second) continue;
        if (ICategory* c = dynamic_cast<ICategory*>(n)) {
            FeatureList_t f;
            c->GetFeatures(f);
            for (IValue* v : f) work.push_back(v->GetNode());
            continue;
        }
        std::string err = readFeature(n);
        if (!err.empty()) failures.push_back(err);
        else if (IsReadable(n)) ++readable;
    }
    EXPECT_GT(readable, 0u);
    for (const std::string& f : failures) ADD_FAILURE() << GetParam() << ": " << f;

    // The whole map persists (selector loops over real selectors end) and loads back.
    CFeatureBag bag;
    ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
    CFeatureBag again;
    again.FromString(bag.ToString());
    EXPECT_EQ(again.GetNumEntries(), bag.GetNumEntries());
    gcstring_vector errors;
    again.LoadFromBag(map._Ptr(), false, &errors);
    for (const auto& e : errors) ADD_FAILURE() << GetParam() << ": " << e;
}

// Node elements as the description's key over node names lists them; EnumEntry and
// StructEntry are nodes of their own kinds and tested elsewhere.
const std::set<std::string> kNodeElements = {
    "Node", "Category", "Integer", "IntReg", "MaskedIntReg", "IntSwissKnife", "IntConverter", "IntKey",
    "Float", "FloatReg", "Converter", "SwissKnife", "String", "StringReg", "TextDesc", "Boolean",
    "Command", "Enumeration", "Register", "Port", "AdvFeatureLock", "SmartFeature", "ConfRom"};

std::string localName(const char* tag)
{
    const char* colon = std::strrchr(tag, ':');
    return colon ? colon + 1 : tag;
}

// Named node elements written inside another node's element (below Group levels).
void collectNestedNodes(pugi::xml_node e, bool inside, std::vector<std::string>& names)
{
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string tag = localName(c.name());
        if (tag == "Group" && !inside) {
            collectNestedNodes(c, false, names);
            continue;
        }
        if (inside && kNodeElements.count(tag) && *c.attribute("Name").value()) names.push_back(c.attribute("Name").value());
        collectNestedNodes(c, true, names);
    }
}

// Every named element is a node under its own name, also where it is written inside a
// register (an address formula): found by name, and readable over the register space.
TEST_P(Corpus, NamedElementsInsideOtherElementsAreNodes)
{
    std::string text;
    readCorpusFile(GetParam(), text);
    if (text.empty()) return;
    pugi::xml_document doc;
    size_t start = text.find("<?xml");
    ASSERT_TRUE(doc.load_buffer(text.data() + (start == std::string::npos ? 0 : start),
                                text.size() - (start == std::string::npos ? 0 : start)));
    std::vector<std::string> names;
    collectNestedNodes(doc.document_element(), false, names);
    // Counted independently of the engine when these files were examined.
    const std::map<std::string, size_t> expected = {
        {"Allied_Vision_1800_U-811m.xml", 613}, {"Baumer_HXG20.xml", 24},
        {"TIS_dmk_33GX174.xml", 3},             {"synthetic-node-types.xml", 1}};
    auto it = expected.find(GetParam());
    EXPECT_EQ(names.size(), it == expected.end() ? 0u : it->second);

    MemoryPort port;
    CNodeMapRef map;
    ASSERT_NO_THROW(map = LoadMap(text, &port)) << GetParam();
    for (const std::string& name : names) {
        INode* n = map._GetNode(name.c_str());
        if (!n) {
            ADD_FAILURE() << GetParam() << ": no node '" << name << "'";
            continue;
        }
        EXPECT_EQ(std::string(n->GetName().c_str()), name);
        std::string err = readFeature(n);
        EXPECT_TRUE(err.empty()) << GetParam() << ": " << err;
    }
}

// A real Integer without limits of its own, whose pValue is an indexed Integer that selects
// an Integer with limits: the limits come through both.
TEST(CorpusLimits, BaslerActionGroupMaskTakesTheLimitsOfItsValue)
{
    std::string text;
    readCorpusFile("Basler-a2A2600-20gmBAS.xml", text);
    if (text.empty()) return;
    MemoryPort port;
    CNodeMapRef map = LoadMap(text, &port);
    CIntegerPtr mask = map._GetNode("ActionGroupMask");
    ASSERT_TRUE(mask.IsValid());
    EXPECT_EQ(mask->GetMin(), 0);
    EXPECT_EQ(mask->GetMax(), 4294967295);
}

// Cut anywhere, a real file must load or be refused with a GenericException: never crash.
TEST_P(Corpus, TruncatedTextIsRefusedCleanly)
{
    std::string text;
    readCorpusFile(GetParam(), text);
    if (text.empty()) return;
    for (int i = 1; i < 24; ++i) {
        size_t cut = text.size() * static_cast<size_t>(i) / 24;
        try {
            LoadMap(text.substr(0, cut), nullptr);
        } catch (const GenICam::GenericException&) {
        }
    }
}

// The list names exactly the files in the folder, so that none goes untested unnoticed.
TEST(CorpusList, MatchesTheFolder)
{
    const std::vector<std::string> present = filesInCorpusDir();
    if (present.empty()) GTEST_SKIP() << "corpus folder " << corpusDir() << " is absent";
    EXPECT_EQ(present, corpusList()) << "Test/genicam-corpus.txt and " << corpusDir() << " differ";
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpusList()),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

} // namespace
