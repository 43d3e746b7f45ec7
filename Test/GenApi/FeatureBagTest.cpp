// Feature persistence: the text format, a store-change-load round trip including the
// features behind selectors, and the failures a load reports.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

// Shared by several tests. Width is listed under both Controls and Info, Start is a command,
// UserSetSelector is not streamable but selects Contrast, and Model is imposed read-only. GainReg
// is indexed by GainSelector with Offset 4, so Red, Green and Blue (0, 1, 2) put Gain at 0x100,
// 0x104 and 0x108 of the port.
std::string bagMap()
{
    return Describe(R"(
<Category Name="Root"><pFeature>Controls</pFeature><pFeature>Info</pFeature></Category>
<Category Name="Controls"><pFeature>Width</pFeature><pFeature>Exposure</pFeature><pFeature>Mode</pFeature>
  <pFeature>GainSelector</pFeature><pFeature>Gain</pFeature><pFeature>Name</pFeature><pFeature>Reverse</pFeature>
  <pFeature>Start</pFeature><pFeature>UserSetSelector</pFeature><pFeature>Contrast</pFeature></Category>
<Category Name="Info"><pFeature>Model</pFeature><pFeature>Width</pFeature></Category>
<Integer Name="Width"><Streamable>Yes</Streamable><Value>640</Value><Min>16</Min><Max>4096</Max></Integer>
<Float Name="Exposure"><Streamable>Yes</Streamable><Value>1000.123456789</Value></Float>
<Enumeration Name="Mode"><Streamable>Yes</Streamable>
  <EnumEntry Name="Continuous"><Value>0</Value></EnumEntry><EnumEntry Name="SingleFrame"><Value>1</Value></EnumEntry>
  <Value>0</Value></Enumeration>
<Enumeration Name="GainSelector"><Streamable>Yes</Streamable>
  <EnumEntry Name="Red"><Value>0</Value></EnumEntry><EnumEntry Name="Green"><Value>1</Value></EnumEntry>
  <EnumEntry Name="Blue"><Value>2</Value></EnumEntry>
  <Value>0</Value><pSelected>Gain</pSelected></Enumeration>
<IntReg Name="GainReg"><Address>0x100</Address><pIndex Offset="4">GainSelector</pIndex><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Gain"><Streamable>Yes</Streamable><pValue>GainReg</pValue></Integer>
<String Name="Name"><Streamable>Yes</Streamable><Value>front camera</Value></String>
<Boolean Name="Reverse"><Streamable>Yes</Streamable><Value>false</Value></Boolean>
<Command Name="Start"><Streamable>Yes</Streamable><Value>0</Value><CommandValue>1</CommandValue></Command>
<Enumeration Name="UserSetSelector"><EnumEntry Name="Default"><Value>0</Value></EnumEntry>
  <Value>0</Value><pSelected>Contrast</pSelected></Enumeration>
<Integer Name="Contrast"><Streamable>Yes</Streamable><Value>3</Value></Integer>
<String Name="Model"><Streamable>Yes</Streamable><ImposedAccessMode>RO</ImposedAccessMode><Value>M1</Value></String>
)");
}

// Checks the text a store produces from bagMap: header lines first, then the features in the order
// the walk from Root meets them, with Controls before Info.
TEST(FeatureBag, TextFormat)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(bagMap(), &port);
    CFeatureBag bag;
    ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
    std::string text = bag.ToString();
    // rfind with a start of 0 can only match at position 0, so this checks that the text begins
    // with the three header lines followed by Width and Exposure, the first two features under
    // Controls.
    EXPECT_EQ(text.rfind("# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n"
                         "# GenApi persistence file (version 3.0.0)\n"
                         "# \n"
                         "Width\t640\n"
                         "Exposure\t1000.123456789\n",
                         0),
              0u)
        << text;
    // The enumeration is kept by the symbolic name of its current entry, Continuous for the value
    // 0, not by its number.
    EXPECT_NE(text.find("Mode\tContinuous\n"), std::string::npos);
    EXPECT_NE(text.find("Name\tfront camera\n"), std::string::npos);
    EXPECT_EQ(text.find("Start"), std::string::npos) << "commands have no value to keep";
    EXPECT_NE(text.find("Contrast\t3\n"), std::string::npos) << "selected by a selector that is not kept";
    EXPECT_EQ(text.find("UserSetSelector"), std::string::npos) << "not streamable";
    EXPECT_EQ(text.find("Model"), std::string::npos) << "read-only features cannot be loaded back";
    // Searching again from just past the first match finds a second Width line if there is one.
    // Width is reached through both Controls and Info, yet must appear only once.
    EXPECT_EQ(text.find("Width\t", text.find("Width\t") + 1), std::string::npos) << "each feature once";
    // Each selector value, followed by the features it selects, then the selector restored.
    EXPECT_NE(text.find("GainSelector\tRed\nGain\t0\nGainSelector\tGreen\nGain\t0\nGainSelector\tBlue\nGain\t0\n"
                        "GainSelector\tRed\n"),
              std::string::npos)
        << text;

    // Streaming the bag with operator<< must give exactly the ToString text.
    std::ostringstream os;
    os << bag;
    EXPECT_EQ(os.str(), text);

    // With the name filter only Width is taken, so the bag holds one entry.
    gcstring_vector filter{"Width"};
    CFeatureBag only;
    only.StoreToBag(map._Ptr(), -1, &filter);
    EXPECT_EQ(only.GetNumEntries(), 1u);
    CFeatureBag limited;
    // A second argument of 2 stops the store after two entries: Width and Exposure, the first two
    // in walk order.
    limited.StoreToBag(map._Ptr(), 2);
    EXPECT_EQ(limited.GetNumEntries(), 2u);
}

// Writes a distinct Gain behind each selector value and leaves the selector at Green, so the load
// must restore the per-selector registers as well as the selector's final value.
TEST(FeatureBag, StoreChangeLoadRestoresEverything)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(bagMap(), &port);
    CEnumerationPtr sel = map._GetNode("GainSelector");
    CIntegerPtr gain = map._GetNode("Gain");
    for (int i = 0; i < 3; ++i) {
        // Each selector value moves GainReg to its own address, so Gain receives 10 at 0x100, 11
        // at 0x104 and 12 at 0x108.
        sel->SetIntValue(i);
        gain->SetValue(10 + i);
    }
    sel->FromString("Green");
    // One third has no short decimal form, so the equality check at 377 only holds if the text
    // keeps every digit the double needs.
    CFloatPtr(map._GetNode("Exposure"))->SetValue(1.0 / 3.0);
    CBooleanPtr(map._GetNode("Reverse"))->SetValue(true);

    CFeatureBag saved;
    // The store visits each GainSelector value, so the text holds one Gain line per value before
    // GainSelector is set back to Green.
    saved.StoreToBag(map._Ptr());
    std::string text = saved.ToString();

    // Change everything, then load the text into the map again.
    for (int i = 0; i < 3; ++i) {
        // Zeroes the Gain register behind each selector value, so the checks at 381-383 only pass
        // if the load rewrites all three.
        sel->SetIntValue(i);
        gain->SetValue(0);
    }
    // The selector is left at Blue, which differs from the stored Green, so 384 proves the load
    // sets it back.
    sel->FromString("Blue");
    CIntegerPtr(map._GetNode("Width"))->SetValue(32);
    CFloatPtr(map._GetNode("Exposure"))->SetValue(5);
    CEnumerationPtr(map._GetNode("Mode"))->FromString("SingleFrame");
    CStringPtr(map._GetNode("Name"))->SetValue("x");
    CBooleanPtr(map._GetNode("Reverse"))->SetValue(false);

    CFeatureBag loaded;
    // The text is read back through operator>>, the stream counterpart of FromString.
    std::istringstream in(text);
    in >> loaded;
    gcstring_vector errors;
    // Every line in the text names a feature the store itself wrote, so none may fail.
    EXPECT_TRUE(loaded.LoadFromBag(map._Ptr(), true, &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 640);
    EXPECT_EQ(CFloatPtr(map._GetNode("Exposure"))->GetValue(), 1.0 / 3.0) << "full precision kept";
    EXPECT_EQ(std::string(CEnumerationPtr(map._GetNode("Mode"))->ToString()), "Continuous");
    EXPECT_EQ(std::string(CStringPtr(map._GetNode("Name"))->GetValue()), "front camera");
    EXPECT_TRUE(CBooleanPtr(map._GetNode("Reverse"))->GetValue());
    // Peek32LE reads the register space directly: Red's, Green's and Blue's registers hold the
    // values 10, 11 and 12 written before the store.
    EXPECT_EQ(port.Peek32LE(0x100), 10u);
    EXPECT_EQ(port.Peek32LE(0x104), 11u);
    EXPECT_EQ(port.Peek32LE(0x108), 12u);
    EXPECT_EQ(std::string(sel->ToString()), "Green") << "selector back at its stored value";
}

// A store must throw, not return a partial bag, when a read fails partway through a selector's
// values.
TEST(FeatureBag, StoreEndsAtAFeatureThatCannotBeRead)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(bagMap(), &port);
    // Gain behind the selector values Green and Blue: a camera that stops answering
    // halfway through must not give a bag without them.
    port.failFrom = 0x104;
    CFeatureBag bag;
    EXPECT_THROW(bag.StoreToBag(map._Ptr()), GenICam::GenericException);
    // With the threshold beyond every address, the same bag object stores again and now holds
    // Blue's Gain, read from the zeroed register space.
    port.failFrom = INT64_MAX;
    ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
    EXPECT_NE(bag.ToString().find("GainSelector\tBlue\nGain\t0\n"), std::string::npos);
}

// Each kind of line a load refuses, in order. Of the nine feature lines, Width 100 and Exposure
// 2.5 are valid; the other seven each add one error.
TEST(FeatureBag, LoadFailures)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(bagMap(), &port);
    CFeatureBag bag;
    try {
        // A first line without the expected header is refused at parse time with this exact
        // description.
        bag.FromString("// This file was created elsewhere.\nWidth\t100\n");
        FAIL();
    } catch (const GenICam::GenericException& e) {
        EXPECT_STREQ(e.GetDescription(),
                     "The stream is not a GenApi feature stream since it is missing the magic GUID in the first line");
    }
    // Empty text has no first line at all and is refused as well.
    EXPECT_THROW(bag.FromString(""), GenICam::GenericException);

    bag.FromString("# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n# mybag\n"
                   "Width\t100\nNoSuchFeature\t1\nModel\tM2\nWidth\t99999\nMode\tNever\nExposure\t2.5\n"
                   "Start\t1\nUserSetSelector\tDefault\nGainReg\t7\n");
    // The third header line, after its "# ", is taken as the bag's name.
    EXPECT_EQ(std::string(bag.GetBagName()), "mybag");
    gcstring_vector errors;
    // LoadFromBag returns false once any line fails, but still goes on to the later lines.
    EXPECT_FALSE(bag.LoadFromBag(map._Ptr(), true, &errors));
    // The seven errors follow the order of the lines: NoSuchFeature is unknown, Model is
    // read-only, Width 99999 is above its Max of 4096, Mode has no entry Never, and the last three
    // lines are refused by kind.
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_NE(errors[0].find("NoSuchFeature"), std::string::npos);
    EXPECT_NE(errors[1].find("Model"), std::string::npos);
    EXPECT_NE(errors[2].find("Width"), std::string::npos);
    EXPECT_NE(errors[3].find("Mode"), std::string::npos);
    // Nodes that a bag never stores are never written from one: a command, a feature that is
    // not streamable, a register.
    EXPECT_EQ(errors[4], "Feature 'Start' is not one that a feature bag holds");
    EXPECT_EQ(errors[5], "Feature 'UserSetSelector' is not one that a feature bag holds");
    EXPECT_EQ(errors[6], "Feature 'GainReg' is not one that a feature bag holds");
    // Width and Exposure hold their own values and GainReg was refused, so no write may reach the
    // port.
    EXPECT_EQ(port.writes, 0);
    // The lines that could be applied were applied, in order.
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 100);
    EXPECT_EQ(CFloatPtr(map._GetNode("Exposure"))->GetValue(), 2.5);
}

// Store and load follow one rule: a load writes exactly the nodes that a store of the same
// map may write. Registers stay out, also streamable ones: a bare register listed as a
// feature, and the register behind a feature, which is not under Root; and a write-only
// feature, which a store cannot read.
TEST(FeatureBag, LoadWritesOnlyWhatAStoreWrites)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Category Name="Root"><pFeature>Width</pFeature><pFeature>Lut</pFeature><pFeature>Pattern</pFeature>
  <pFeature>Selector</pFeature><pFeature>Key</pFeature></Category>
<Integer Name="Width"><Streamable>Yes</Streamable><Value>640</Value></Integer>
<Register Name="Lut"><Streamable>Yes</Streamable><Address>0x200</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort></Register>
<Integer Name="Pattern"><Streamable>Yes</Streamable><pValue>PatternReg</pValue></Integer>
<IntReg Name="PatternReg"><Streamable>Yes</Streamable><Address>0x300</Address><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Enumeration Name="Selector"><Streamable>Yes</Streamable><EnumEntry Name="A"><Value>0</Value></EnumEntry>
  <Value>0</Value><pSelected>Selected</pSelected></Enumeration>
<Integer Name="Selected"><Streamable>Yes</Streamable><Value>3</Value></Integer>
<Integer Name="Hidden"><Streamable>Yes</Streamable><Value>4</Value></Integer>
<Integer Name="Key"><Streamable>Yes</Streamable><pValue>KeyReg</pValue></Integer>
<IntReg Name="KeyReg"><Address>0x400</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    CFeatureBag bag;
    ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
    const std::string text = bag.ToString();
    // Header text ends with "# " and an empty bag name, so what follows it is the feature lines.
    // Lut and Key are absent, and Pattern reads 0 from the zeroed register at 0x300. Selector
    // appears once for its single value A, before Selected, and once more when it is restored.
    EXPECT_EQ(text.substr(text.find("# \n") + 3), "Width\t640\nPattern\t0\nSelector\tA\nSelected\t3\nSelector\tA\n");
    std::set<std::string> stored;
    // StorableFeatures gives the set a store draws on. The load at 474 refuses every name outside
    // it.
    for (INode* n : CFeatureBag::StorableFeatures(map._Ptr())) stored.insert(n->GetName().c_str());
    EXPECT_EQ(stored, (std::set<std::string>{"Width", "Pattern", "Selector", "Selected"}))
        << "the features under Root and those their selectors select, but not the write-only Key";

    CFeatureBag load;
    // The four appended names each fall outside the stored set for a different reason: a register,
    // the register behind a feature, a feature no walk reaches, and a write-only feature.
    load.FromString(text + "Lut\t01020304\nPatternReg\t5\nHidden\t5\nKey\t5\n");
    gcstring_vector errors;
    EXPECT_FALSE(load.LoadFromBag(map._Ptr(), true, &errors));
    EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.end()),
              (std::vector<std::string>{"Feature 'Lut' is not one that a feature bag holds",
                                        "Feature 'PatternReg' is not one that a feature bag holds",
                                        "Feature 'Hidden' is not one that a feature bag holds",
                                        "Feature 'Key' is not one that a feature bag holds"}));
    // None of the three register addresses was written, and Hidden keeps its 4.
    EXPECT_EQ(port.Peek32LE(0x200), 0u);
    EXPECT_EQ(port.Peek32LE(0x300), 0u);
    EXPECT_EQ(port.Peek32LE(0x400), 0u);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Hidden"))->GetValue(), 4);
}

// Every way of being write-only puts a node outside the bag's features, as a store, which
// cannot read it, leaves it out: a load refuses it unwritten like a register or a command.
TEST(FeatureBag, WriteOnlyNodesAreOutsideTheBagWhateverMakesThemSo)
{
    // Seven features are write-only in seven different ways: an imposed WO over an RW register, an
    // Integer, a Converter, a Boolean and an Enumeration each over a WO register, a WO StringReg,
    // and a selector imposed WO. Only Width is readable.
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Category Name="Root"><pFeature>Width</pFeature><pFeature>Imposed</pFeature><pFeature>Behind</pFeature>
  <pFeature>Converted</pFeature><pFeature>Flag</pFeature><pFeature>Choice</pFeature><pFeature>Lens</pFeature>
  <pFeature>WoSelector</pFeature></Category>
<Integer Name="Width"><Streamable>Yes</Streamable><Value>640</Value></Integer>
<Integer Name="Imposed"><Streamable>Yes</Streamable><ImposedAccessMode>WO</ImposedAccessMode><pValue>PlainReg</pValue></Integer>
<IntReg Name="PlainReg"><Address>0x100</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Behind"><Streamable>Yes</Streamable><pValue>WoReg</pValue></Integer>
<IntReg Name="WoReg"><Address>0x104</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Converter Name="Converted"><Streamable>Yes</Streamable><FormulaTo>FROM</FormulaTo><FormulaFrom>TO</FormulaFrom>
  <pValue>FloatWoReg</pValue><Slope>Increasing</Slope></Converter>
<FloatReg Name="FloatWoReg"><Address>0x108</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  <Endianess>LittleEndian</Endianess></FloatReg>
<Boolean Name="Flag"><Streamable>Yes</Streamable><pValue>WoReg</pValue><OnValue>1</OnValue><OffValue>0</OffValue></Boolean>
<Enumeration Name="Choice"><Streamable>Yes</Streamable><EnumEntry Name="A"><Value>0</Value></EnumEntry>
  <EnumEntry Name="B"><Value>1</Value></EnumEntry><pValue>WoReg</pValue></Enumeration>
<StringReg Name="Lens"><Streamable>Yes</Streamable><Address>0x110</Address><Length>8</Length><AccessMode>WO</AccessMode>
  <pPort>Device</pPort></StringReg>
<Enumeration Name="WoSelector"><Streamable>Yes</Streamable><ImposedAccessMode>WO</ImposedAccessMode>
  <EnumEntry Name="A"><Value>0</Value></EnumEntry><Value>0</Value><pSelected>OnlySelected</pSelected></Enumeration>
<Integer Name="OnlySelected"><Streamable>Yes</Streamable><Value>3</Value></Integer>
)"),
                              &port);
    std::set<std::string> storable;
    for (INode* n : CFeatureBag::StorableFeatures(map._Ptr())) storable.insert(n->GetName().c_str());
    // OnlySelected is streamable and reached only through WoSelector, so it drops out with its
    // selector.
    EXPECT_EQ(storable, std::set<std::string>{"Width"}) << "a write-only selector does not bring in what it selects";
    CFeatureBag bag;
    ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
    const std::string text = bag.ToString();
    EXPECT_EQ(text.substr(text.find("# \n") + 3), "Width\t640\n");

    // Lines are appended in this order, so the errors must come back in the same order with these
    // exact texts.
    const char* const writeOnly[] = {"Imposed", "Behind", "Converted", "Flag", "Choice", "Lens", "WoSelector"};
    std::string lines = text;
    std::vector<std::string> expected;
    for (const char* name : writeOnly) {
        lines += std::string(name) + "\t1\n";
        expected.push_back(std::string("Feature '") + name + "' is not one that a feature bag holds");
    }
    CFeatureBag load;
    // Width 320 comes after all the refused lines, so its value at 537 shows that the refusals do
    // not end the load.
    load.FromString(lines + "Width\t320\n");
    gcstring_vector errors;
    EXPECT_FALSE(load.LoadFromBag(map._Ptr(), true, &errors));
    EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.end()), expected);
    EXPECT_EQ(port.writes, 0);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 320) << "the other lines are applied";
}

TEST(FeatureBag, LoadEndsWhenThePortTimesOut)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(bagMap(), &port);
    CFeatureBag bag;
    // Only the first header line is given, and the bag still parses. NoSuchFeature only produces
    // an error, and Width needs no register, so the first port access is Gain's write to 0x100.
    bag.FromString("# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n"
                   "NoSuchFeature\t1\nWidth\t100\nGain\t5\nExposure\t2.5\nGain\t6\n");
    // Gain's register no longer answers: every later access would wait out the same time.
    port.failFrom = 0x100;
    // The failure at 0x100 is raised as a time-out rather than a plain error, which the load lets
    // through instead of collecting.
    port.failAsTimeout = true;
    gcstring_vector errors;
    // The load stops at the first Gain line: Exposure 2.5 and the second Gain after it are never
    // applied.
    EXPECT_THROW(bag.LoadFromBag(map._Ptr(), true, &errors), GenICam::TimeoutException);
    EXPECT_EQ(port.writes, 1);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 100);
    EXPECT_NE(CFloatPtr(map._GetNode("Exposure"))->GetValue(), 2.5) << "applied after the time-out";
    // Only the error gathered before the time-out is in the list. The time-out itself arrives as
    // the exception.
    ASSERT_EQ(errors.size(), 1u) << "the failures before it";
    EXPECT_NE(errors[0].find("NoSuchFeature"), std::string::npos);
}

// Descriptions far larger or deeper than a camera's: very deep categories must still be stored,
// while selector chains that are too costly or too deep must be refused with an exception.
TEST(FeatureBag, DescriptionsBeyondAnyCameraAreRefusedOrWalkedWithoutRecursion)
{
    // Categories nested a hundred thousand deep: stored like any other feature.
    {
        std::string nodes = "<Category Name=\"Root\"><pFeature>C0</pFeature></Category>\n";
        const int depth = 100000;
        for (int i = 0; i < depth; ++i)
            nodes += "<Category Name=\"C" + std::to_string(i) + "\"><pFeature>C" + std::to_string(i + 1) + "</pFeature></Category>\n";
        nodes += "<Integer Name=\"C" + std::to_string(depth) + "\"><Streamable>Yes</Streamable><Value>7</Value></Integer>";
        CNodeMapRef map = LoadMap(Describe(nodes), nullptr);
        CFeatureBag bag;
        ASSERT_TRUE(bag.StoreToBag(map._Ptr()));
        // The bag must hold exactly one line, the Integer at the bottom of the chain.
        EXPECT_EQ(bag.ToString().substr(bag.ToString().rfind("# \n") + 3), "C100000\t7\n");
    }
    // Selectors selecting selectors: thirty of two values each would be 2^30 settings (a
    // real camera sets a few thousand, each a register write), and a hundred of one value
    // each nest deeper than any camera.
    for (int levels : {30, 100}) {
        SCOPED_TRACE(levels);
        std::string nodes = "<Category Name=\"Root\"><pFeature>S0</pFeature></Category>\n";
        for (int i = 0; i < levels; ++i) {
            // Only the 30-level chain gets a second entry B. At 100 levels each selector has one
            // value, so the combinations stay at one while the depth alone must be refused.
            std::string second = levels == 30 ? "<EnumEntry Name=\"B\"><Value>1</Value></EnumEntry>" : "";
            nodes += "<Enumeration Name=\"S" + std::to_string(i) + "\"><Streamable>Yes</Streamable>"
                     "<EnumEntry Name=\"A\"><Value>0</Value></EnumEntry>" + second +
                     "<Value>0</Value><pSelected>S" + std::to_string(i + 1) + "</pSelected></Enumeration>\n";
        }
        nodes += "<Integer Name=\"S" + std::to_string(levels) + "\"><Streamable>Yes</Streamable><Value>1</Value></Integer>";
        CNodeMapRef map = LoadMap(Describe(nodes), nullptr);
        CFeatureBag bag;
        try {
            bag.StoreToBag(map._Ptr());
            FAIL() << "stored";
        } catch (const GenICam::GenericException& e) {
            std::string text = e.GetDescription();
            // The description has to name the reason: "combine" for 2^30 settings, "nest" for the
            // depth of 100.
            EXPECT_NE(text.find(levels == 30 ? "combine" : "nest"), std::string::npos) << text;
        }
    }
}

// The stored Width of 80 is only allowed once the stored OffsetX of 0 is back, even though OffsetX
// comes after Width in the bag.
TEST(FeatureBag, ValueLimitedByALaterFeatureLoads)
{
    // Width may reach 100 - OffsetX, and Width is stored before OffsetX.
    CNodeMapRef map = LoadMap(Describe(R"(
<Category Name="Root"><pFeature>Width</pFeature><pFeature>OffsetX</pFeature></Category>
<Integer Name="OffsetX"><Streamable>Yes</Streamable><Value>0</Value><Min>0</Min><Max>100</Max></Integer>
<IntSwissKnife Name="WidthMax"><pVariable Name="O">OffsetX</pVariable><Formula>100 - O</Formula></IntSwissKnife>
<Integer Name="Width"><Streamable>Yes</Streamable><Value>80</Value><Min>1</Min><pMax>WidthMax</pMax></Integer>
)"),
                              nullptr);
    // The bag stores Width 80 and OffsetX 0, in Root's order.
    CFeatureBag bag;
    bag.StoreToBag(map._Ptr());
    // Width is lowered to 50 first, while its Max is still 100. Raising OffsetX to 50 then makes
    // the Max 100 - 50 = 50, which the 50 just fits.
    CIntegerPtr(map._GetNode("Width"))->SetValue(50);
    CIntegerPtr(map._GetNode("OffsetX"))->SetValue(50);
    gcstring_vector errors;
    // When Width 80 is applied, its Max is still 50. The load must still end with Width at 80 and
    // OffsetX at 0, with no error.
    EXPECT_TRUE(bag.LoadFromBag(map._Ptr(), true, &errors));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(CIntegerPtr(map._GetNode("Width"))->GetValue(), 80);
    EXPECT_EQ(CIntegerPtr(map._GetNode("OffsetX"))->GetValue(), 0);
}

} // namespace
