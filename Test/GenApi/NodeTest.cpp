// Value nodes: access modes, limits and increments, verify, enumerations, selectors and
// indexed values, converters, booleans, commands, presentation attributes.
#include <gtest/gtest.h>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

TEST(Node, AccessModeFromImplementedAvailableLockedImposed)
{
    // Yes and No are the flag nodes that the other nodes reference. NotImpl is both not
    // implemented and not available, and NI takes precedence. OnWo imposes RO on a write-only
    // register, which leaves it neither readable nor writable, so it is NA.
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="Yes"><Value>1</Value></Integer>
<Integer Name="No"><Value>0</Value></Integer>
<Integer Name="Plain"><Value>1</Value></Integer>
<Integer Name="NotImpl"><pIsImplemented>No</pIsImplemented><pIsAvailable>No</pIsAvailable><Value>1</Value></Integer>
<Integer Name="NotAvail"><pIsAvailable>No</pIsAvailable><Value>1</Value></Integer>
<Integer Name="Locked"><pIsLocked>Yes</pIsLocked><Value>1</Value></Integer>
<Integer Name="Unlocked"><pIsLocked>No</pIsLocked><Value>1</Value></Integer>
<Integer Name="ImposedRO"><ImposedAccessMode>RO</ImposedAccessMode><Value>1</Value></Integer>
<IntReg Name="WoReg"><Address>0</Address><Length>4</Length><AccessMode>WO</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="OnWo"><ImposedAccessMode>RO</ImposedAccessMode><pValue>WoReg</pValue></Integer>
)"),
                              nullptr);
    MemoryPort port;
    // The port is connected after loading, which _Connect allows.
    map._Connect(&port, "Device");
    const std::pair<const char*, EAccessMode> cases[] = {
        {"Plain", RW}, {"NotImpl", NI}, {"NotAvail", NA}, {"Locked", RO},
        {"Unlocked", RW}, {"ImposedRO", RO}, {"WoReg", WO}, {"OnWo", NA},
    };
    for (const auto& c : cases) EXPECT_EQ(map._GetNode(c.first)->GetAccessMode(), c.second) << c.first;

    CIntegerPtr locked = map._GetNode("Locked");
    // A locked node refuses a verified write.
    EXPECT_THROW(locked->SetValue(2), GenICam::AccessException);
    EXPECT_NO_THROW(locked->SetValue(2, false)) << "without verify the caller takes responsibility";
    // A verified read of a write-only register fails with AccessException.
    EXPECT_THROW(CIntegerPtr(map._GetNode("WoReg"))->GetValue(true), GenICam::AccessException);
    // Unlocking changes the access mode at once.
    CIntegerPtr(map._GetNode("Yes"))->SetValue(0);
    // Yes feeds Locked's pIsLocked, so writing 0 to it unlocks Locked.
    EXPECT_EQ(map._GetNode("Locked")->GetAccessMode(), RW);
}

TEST(Node, IntegerLimitsIncrementAndVerify)
{
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="MaxNode"><Value>100</Value></Integer>
<Integer Name="I"><Value>10</Value><Min>2</Min><pMax>MaxNode</pMax><Inc>4</Inc></Integer>
)"),
                              nullptr);
    CIntegerPtr i = map._GetNode("I");
    EXPECT_EQ(i->GetMin(), 2);
    EXPECT_EQ(i->GetMax(), 100);
    EXPECT_EQ(i->GetInc(), 4);
    // 98 = 2 + 24 × 4 lies on the grid and within Max.
    i->SetValue(98);
    EXPECT_EQ(i->GetValue(), 98);
    EXPECT_THROW(i->SetValue(1), GenICam::OutOfRangeException);
    EXPECT_THROW(i->SetValue(102), GenICam::OutOfRangeException);
    // 12 - 2 = 10 is not a multiple of 4.
    EXPECT_THROW(i->SetValue(12), GenICam::OutOfRangeException) << "not Min plus a multiple of Inc";
    // Each refused write left the stored value untouched.
    EXPECT_EQ(i->GetValue(), 98);
    // Lowering MaxNode below the stored 98 moves I's Max but keeps the value; only a verified read
    // notices.
    CIntegerPtr(map._GetNode("MaxNode"))->SetValue(50);
    EXPECT_EQ(i->GetMax(), 50);
    EXPECT_THROW(i->GetValue(true), GenICam::OutOfRangeException) << "verified read of a value beyond Max";
    // ImposeMax narrows the described Max from 50 to 30.
    i->ImposeMax(30);
    EXPECT_EQ(i->GetMax(), 30);
    // FromString accepts hex, and 18 = 2 + 4 × 4 lies on the grid within 30.
    i->FromString("0x12");
    EXPECT_EQ(i->GetValue(), 18);
    EXPECT_THROW(i->FromString("abc"), GenICam::InvalidArgumentException);
}

// A step that is not Min plus a multiple of 2 is refused, relative to an even and an odd Min.
TEST(Node, IncrementTwoRefusesOddSteps)
{
    // The grid is counted from Min, so FromEven accepts only even values and FromOdd only odd
    // ones.
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="FromEven"><Value>0</Value><Min>0</Min><Max>10</Max><Inc>2</Inc></Integer>
<Integer Name="FromOdd"><Value>1</Value><Min>1</Min><Max>11</Max><Inc>2</Inc></Integer>
)"),
                              nullptr);
    const struct {
        const char* node;
        int64_t value;
        bool accepted;
    } cases[] = {{"FromEven", 3, false}, {"FromEven", 4, true}, {"FromEven", 9, false}, {"FromEven", 10, true},
                 {"FromOdd", 4, false},  {"FromOdd", 5, true},  {"FromOdd", 10, false}, {"FromOdd", 11, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " = " + std::to_string(c.value));
        CIntegerPtr i = map._GetNode(c.node);
        // The value is saved so that a refused write can be checked to leave it unchanged.
        int64_t before = i->GetValue();
        if (c.accepted) {
            i->SetValue(c.value);
            EXPECT_EQ(i->GetValue(), c.value);
        } else {
            EXPECT_THROW(i->SetValue(c.value), GenICam::OutOfRangeException);
            EXPECT_EQ(i->GetValue(), before);
        }
    }
}

// A limit the node does not state comes from the node its value comes from: pValue, and
// through an indexed node the node its index selects now.
TEST(Node, MissingLimitsComeFromTheValueSource)
{
    MemoryPort port;
    // Indexed points to Narrow while Sel is 0 and to the 2-byte register otherwise. Mask states no
    // limits, so it takes them through Indexed; OwnMin states only Min. FIndexed does the same for
    // floats with FNarrow and FWide.
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="Reg16"><Address>0x10</Address><Length>2</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Narrow"><pValue>Reg16</pValue><Min>8</Min><Max>1000</Max><Inc>4</Inc></Integer>
<Integer Name="Sel"><Value>0</Value></Integer>
<Integer Name="Indexed"><pIndex>Sel</pIndex><pValueIndexed Index="0">Narrow</pValueIndexed><pValueDefault>Reg16</pValueDefault></Integer>
<Integer Name="Mask"><pValue>Indexed</pValue></Integer>
<Integer Name="OwnMin"><pValue>Indexed</pValue><Min>100</Min></Integer>
<Float Name="FNarrow"><Value>0</Value><Min>-5</Min><Max>5</Max><Inc>0.5</Inc></Float>
<Float Name="FWide"><Value>0</Value><Min>-50</Min><Max>50</Max></Float>
<Float Name="FIndexed"><pIndex>Sel</pIndex><pValueIndexed Index="0">FNarrow</pValueIndexed><pValueDefault>FWide</pValueDefault></Float>
<Float Name="FMask"><pValue>FIndexed</pValue></Float>
)"),
                              &port);
    CIntegerPtr mask = map._GetNode("Mask"), ownMin = map._GetNode("OwnMin");
    CFloatPtr fmask = map._GetNode("FMask");
    EXPECT_EQ(mask->GetMin(), 8);
    EXPECT_EQ(mask->GetMax(), 1000);
    EXPECT_EQ(mask->GetInc(), 4);
    // 1004 lies on the Inc 4 grid from 8 but exceeds Narrow's Max 1000.
    EXPECT_THROW(mask->SetValue(1004), GenICam::OutOfRangeException);
    EXPECT_EQ(ownMin->GetMin(), 100) << "a stated limit stays";
    // The Min that OwnMin states stays, while its Max still comes from Narrow.
    EXPECT_EQ(ownMin->GetMax(), 1000);
    EXPECT_DOUBLE_EQ(fmask->GetMin(), -5);
    EXPECT_DOUBLE_EQ(fmask->GetMax(), 5);
    ASSERT_TRUE(fmask->HasInc());
    EXPECT_DOUBLE_EQ(fmask->GetInc(), 0.5);
    EXPECT_THROW(fmask->SetValue(6), GenICam::OutOfRangeException);

    CIntegerPtr(map._GetNode("Sel"))->SetValue(1);  // the default entries: the register, FWide
    // The 2-byte unsigned register itself spans 0 to 65535 with step 1.
    EXPECT_EQ(mask->GetMin(), 0);
    EXPECT_EQ(mask->GetMax(), 65535);
    EXPECT_EQ(mask->GetInc(), 1);
    mask->SetValue(65535);
    // Little-endian 65535 fills both bytes with 0xFF.
    EXPECT_EQ(port.Peek(0x10, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_THROW(mask->SetValue(65536), GenICam::OutOfRangeException);
    EXPECT_DOUBLE_EQ(fmask->GetMin(), -50);
    EXPECT_DOUBLE_EQ(fmask->GetMax(), 50);
    EXPECT_FALSE(fmask->HasInc());
}

TEST(Node, FloatLimitsIncrementAndPresentation)
{
    CNodeMapRef map = LoadMap(Describe(R"(
<Float Name="F"><Value>1.5</Value><Min>-2.0</Min><Max>10</Max><Inc>0.5</Inc><Unit>ms</Unit>
  <Representation>Logarithmic</Representation><DisplayNotation>Fixed</DisplayNotation><DisplayPrecision>2</DisplayPrecision></Float>
<Float Name="G"><Value>3</Value></Float>
<Float Name="Huge"><Value>1e300</Value><DisplayNotation>Fixed</DisplayNotation><DisplayPrecision>2</DisplayPrecision></Float>
<Integer Name="Ip"><Value>0xC0A80001</Value><Representation>IPV4Address</Representation></Integer>
<Integer Name="Mac"><Value>0x0030531A2B3C</Value><Representation>MACAddress</Representation></Integer>
<Integer Name="Hex"><Value>255</Value><Representation>HexNumber</Representation></Integer>
)"),
                              nullptr);
    CFloatPtr f = map._GetNode("F"), g = map._GetNode("G");
    // G states no Inc, so HasInc is false for it.
    EXPECT_TRUE(f->HasInc());
    EXPECT_DOUBLE_EQ(f->GetInc(), 0.5);
    EXPECT_FALSE(g->HasInc());
    EXPECT_THROW(f->SetValue(10.5), GenICam::OutOfRangeException);
    EXPECT_THROW(f->SetValue(-2.5), GenICam::OutOfRangeException);
    // The write is accepted although 3.25 - (-2) = 5.25 is not a multiple of 0.5.
    f->SetValue(3.25);
    EXPECT_EQ(std::string(f->ToString()), "3.25");
    EXPECT_EQ(std::string(f->GetUnit()), "ms");
    EXPECT_EQ(f->GetRepresentation(), Logarithmic);
    EXPECT_EQ(f->GetDisplayNotation(), fnFixed);
    EXPECT_EQ(f->GetDisplayPrecision(), 2);
    EXPECT_EQ(g->GetRepresentation(), PureNumber);
    // Fixed notation writes every digit, however many there are.
    std::string huge = CFloatPtr(map._GetNode("Huge"))->ToString().c_str();
    // 1e300 has 301 integer digits; adding ".00" for DisplayPrecision 2 gives 304 characters.
    EXPECT_EQ(huge.size(), 304u) << huge;
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");

    CIntegerPtr ip = map._GetNode("Ip");
    EXPECT_EQ(std::string(ip->ToString()), "192.168.0.1");
    ip->FromString("10.0.0.2");
    EXPECT_EQ(ip->GetValue(), 0x0A000002);
    // The six bytes are written as lowercase hex pairs joined by colons.
    EXPECT_EQ(std::string(CIntegerPtr(map._GetNode("Mac"))->ToString()), "00:30:53:1a:2b:3c");
    // HexNumber gives lowercase digits with a 0x prefix.
    EXPECT_EQ(std::string(CIntegerPtr(map._GetNode("Hex"))->ToString()), "0xff");
    EXPECT_EQ(CIntegerPtr(map._GetNode("Mac"))->GetRepresentation(), MACAddress);
}

std::string enumMap()
{
    // Once is available only while Avail is nonzero. On carries NumericValue 1.5 besides its
    // integer value. The enumeration keeps its value in the RW register at 0x40.
    return Describe(R"(
<Integer Name="Avail"><Value>0</Value></Integer>
<IntReg Name="ModeReg"><Address>0x40</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Enumeration Name="Mode">
  <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
  <EnumEntry Name="On"><Value>1</Value><NumericValue>1.5</NumericValue></EnumEntry>
  <EnumEntry Name="Once"><pIsAvailable>Avail</pIsAvailable><Value>2</Value></EnumEntry>
  <pValue>ModeReg</pValue>
</Enumeration>
)");
}

TEST(Node, EnumerationEntriesAndAvailability)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(enumMap(), &port);
    CEnumerationPtr e = map._GetNode("Mode");
    EXPECT_EQ(map._GetNode("Mode")->GetPrincipalInterfaceType(), intfIEnumeration);
    NodeList_t entries;
    e->GetEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    // Entry nodes are named EnumEntry_<enumeration>_<entry> and listed in described order.
    EXPECT_EQ(std::string(entries[2]->GetName()), "EnumEntry_Mode_Once");
    EXPECT_EQ(map._GetNode("EnumEntry_Mode_On"), entries[1]);
    StringList_t symbolics;
    e->GetSymbolics(symbolics);
    // The symbolics leave out Once while it is unavailable, though GetEntries still returned it.
    EXPECT_EQ(symbolics, (StringList_t{"Off", "On"}));
    EXPECT_EQ(entries[2]->GetAccessMode(), NA);

    e->FromString("On");
    EXPECT_EQ(port.Peek32LE(0x40), 1u);
    EXPECT_EQ(std::string(e->ToString()), "On");
    EXPECT_EQ(e->GetCurrentEntry()->GetNumericValue(), 1.5);
    // Each bad input fails with its own exception type: an unavailable entry with AccessException,
    // an unknown name with InvalidArgumentException, and a value no entry has with
    // OutOfRangeException.
    EXPECT_THROW(e->FromString("Once"), GenICam::AccessException);
    EXPECT_THROW(e->FromString("Sometimes"), GenICam::InvalidArgumentException);
    EXPECT_THROW(e->SetIntValue(7), GenICam::OutOfRangeException);
    CIntegerPtr(map._GetNode("Avail"))->SetValue(1);
    e->FromString("Once");
    EXPECT_EQ(e->GetIntValue(), 2);
    EXPECT_EQ(std::string(e->GetEntryByName("Off")->GetSymbolic()), "Off");
    EXPECT_EQ(e->GetEntry(1)->GetValue(), 1);

    port.Poke32LE(0x40, 9);  // a value no entry has
    // Poke bypasses the map, so _InvalidateNodes is needed before the new register value is seen.
    map._InvalidateNodes();
    EXPECT_EQ(e->GetIntValue(), 9);
    // The raw 9 still reads as an integer, but with no entry for it ToString fails.
    EXPECT_THROW(e->ToString(), GenICam::OutOfRangeException);
}

TEST(Node, SelectorsAndIndexedValues)
{
    MemoryPort port;
    // GainReg's address is 0x100 + 4 × selector value. GainLimit takes a literal at index 0, the
    // node Special at index 1, and the default 5 otherwise.
    CNodeMapRef map = LoadMap(Describe(R"(
<Enumeration Name="GainSelector">
  <EnumEntry Name="All"><Value>0</Value></EnumEntry>
  <EnumEntry Name="Red"><Value>1</Value></EnumEntry>
  <EnumEntry Name="Blue"><Value>2</Value></EnumEntry>
  <Value>0</Value><pSelected>Gain</pSelected><pSelected>GainLimit</pSelected>
</Enumeration>
<IntReg Name="GainReg"><Address>0x100</Address><pIndex Offset="4">GainSelector</pIndex><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Gain"><pValue>GainReg</pValue></Integer>
<Integer Name="Special"><Value>99</Value></Integer>
<Integer Name="GainLimit"><pIndex>GainSelector</pIndex>
  <ValueIndexed Index="0">10</ValueIndexed><pValueIndexed Index="1">Special</pValueIndexed>
  <ValueDefault>5</ValueDefault></Integer>
<Float Name="FIndexed"><pIndex>GainSelector</pIndex><ValueIndexed Index="2">0.25</ValueIndexed><ValueDefault>1.5</ValueDefault></Float>
)"),
                              &port);
    EXPECT_TRUE(map._GetNode("GainSelector")->IsSelector());
    FeatureList_t selected;
    map._GetNode("GainSelector")->GetSelectedFeatures(selected);
    ASSERT_EQ(selected.size(), 2u);
    // The selected features come back in the order of the pSelected elements.
    EXPECT_EQ(selected[0]->GetNode(), map._GetNode("Gain"));
    // The list is reused, and the size 1 shows it is refilled rather than appended to.
    map._GetNode("Gain")->GetSelectingFeatures(selected);
    ASSERT_EQ(selected.size(), 1u);

    CEnumerationPtr sel = map._GetNode("GainSelector");
    CIntegerPtr gain = map._GetNode("Gain"), limit = map._GetNode("GainLimit");
    CFloatPtr findexed = map._GetNode("FIndexed");
    gain->SetValue(7);
    sel->FromString("Red");
    gain->SetValue(8);
    sel->FromString("Blue");
    gain->SetValue(9);
    // All = 0, Red = 1 and Blue = 2 wrote to 0x100, 0x104 and 0x108 in turn.
    EXPECT_EQ(port.Peek32LE(0x100), 7u);
    EXPECT_EQ(port.Peek32LE(0x104), 8u);
    EXPECT_EQ(port.Peek32LE(0x108), 9u);
    sel->FromString("Red");
    EXPECT_EQ(gain->GetValue(), 8);
    // Red is index 1, which selects Special's 99.
    EXPECT_EQ(limit->GetValue(), 99);
    EXPECT_EQ(limit->GetAccessMode(), RW) << "an indexed node takes the access of its current target";
    limit->SetValue(98);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Special"))->GetValue(), 98);
    sel->FromString("All");
    EXPECT_EQ(limit->GetValue(), 10);
    // A literal indexed value cannot be written, so GainLimit is RO while All is selected.
    EXPECT_EQ(limit->GetAccessMode(), RO);
    sel->FromString("Blue");
    // Blue has no index of its own in GainLimit, so the ValueDefault 5 applies.
    EXPECT_EQ(limit->GetValue(), 5);
    // FIndexed lists only index 2, which is Blue.
    EXPECT_DOUBLE_EQ(findexed->GetValue(), 0.25);
    sel->FromString("All");
    EXPECT_DOUBLE_EQ(findexed->GetValue(), 1.5);
}

TEST(Node, ConvertersMapBothWays)
{
    MemoryPort port;
    // Offset is declared after the converter that uses it. FormulaTo maps a value written to the
    // converter down to pValue, and FormulaFrom maps the pValue back up.
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="RawReg"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Raw"><pValue>RawReg</pValue><Min>0</Min><Max>1000</Max></Integer>
<Converter Name="Exposure"><pVariable Name="OFF">Offset</pVariable>
  <FormulaTo>(FROM - OFF) * 10</FormulaTo><FormulaFrom>TO / 10 + OFF</FormulaFrom><pValue>Raw</pValue></Converter>
<Integer Name="Offset"><Value>2</Value></Integer>
<IntConverter Name="Doubled"><FormulaTo>FROM / 2</FormulaTo><FormulaFrom>TO * 2</FormulaFrom><pValue>Raw</pValue></IntConverter>
<Converter Name="Inverse"><FormulaTo>1000 / FROM</FormulaTo><FormulaFrom>1000 / TO</FormulaFrom><pValue>Raw</pValue></Converter>
<Float Name="Seconds"><Value>0.5</Value><Min>0.25</Min><Max>2</Max></Float>
<IntConverter Name="Millis"><FormulaTo>FROM / 1000.0</FormulaTo><FormulaFrom>TO * 1000</FormulaFrom><pValue>Seconds</pValue></IntConverter>
)"),
                              &port);
    CFloatPtr exposure = map._GetNode("Exposure");
    exposure->SetValue(4.5);
    // FormulaTo gives (4.5 - 2) × 10 = 25, and FormulaFrom gives 25 / 10 + 2 = 4.5 back.
    EXPECT_EQ(port.Peek32LE(0x10), 25u);
    EXPECT_DOUBLE_EQ(exposure->GetValue(), 4.5);
    // Raw's limits 0 and 1000 pass through FormulaFrom: 0 / 10 + 2 = 2 and 1000 / 10 + 2 = 102.
    EXPECT_DOUBLE_EQ(exposure->GetMin(), 2.0);
    EXPECT_DOUBLE_EQ(exposure->GetMax(), 102.0);
    EXPECT_EQ(map._GetNode("Exposure")->GetAccessMode(), RW);

    CIntegerPtr doubled = map._GetNode("Doubled");
    // The register holds 25, so TO × 2 gives 50. Writing 60 stores 60 / 2 = 30, and Max is 1000 ×
    // 2 = 2000.
    EXPECT_EQ(doubled->GetValue(), 50);
    doubled->SetValue(60);
    EXPECT_EQ(port.Peek32LE(0x10), 30u);
    EXPECT_EQ(doubled->GetMax(), 2000);

    // A decreasing conversion swaps the limits.
    CFloatPtr inverse = map._GetNode("Inverse");
    port.Poke32LE(0x10, 4);
    map._InvalidateNodes();
    // 1000 / 4 = 250.
    EXPECT_DOUBLE_EQ(inverse->GetValue(), 250.0);
    EXPECT_LT(inverse->GetMin(), inverse->GetMax());

    // An integer view of a float keeps the float's limits, converted.
    CIntegerPtr millis = map._GetNode("Millis");
    // Seconds 0.5 × 1000 = 500, and its limits 0.25 and 2 become 250 and 2000. Writing 1500 stores
    // 1500 / 1000.0 = 1.5.
    EXPECT_EQ(millis->GetValue(), 500);
    EXPECT_EQ(millis->GetMin(), 250);
    EXPECT_EQ(millis->GetMax(), 2000);
    millis->SetValue(1500);
    EXPECT_DOUBLE_EQ(CFloatPtr(map._GetNode("Seconds"))->GetValue(), 1.5);
}

TEST(Node, ComputedValuesRefuseWritesAlsoUnverified)
{
    CNodeMapRef map = LoadMap(Describe(R"(
<SwissKnife Name="Ratio"><Formula>1.5</Formula></SwissKnife>
<IntSwissKnife Name="Sum"><Formula>1 + 2</Formula></IntSwissKnife>
<Integer Name="OverRatio"><pValue>Ratio</pValue></Integer>
<Float Name="OverSum"><pValue>Sum</pValue></Float>
<Integer Name="Source"><Value>1</Value><pValueCopy>Ratio</pValueCopy></Integer>
)"),
                              nullptr);
    // The computed nodes and the integer and float views over them refuse writes, whether verified
    // or not.
    for (const char* name : {"Ratio", "Sum", "OverRatio", "OverSum"}) {
        SCOPED_TRACE(name);
        CValuePtr v = map._GetNode(name);
        EXPECT_THROW(v->FromString("2", false), GenICam::AccessException);
        EXPECT_THROW(v->FromString("2", true), GenICam::AccessException);
    }
    // Source's copy target Ratio cannot be written, so the whole SetValue fails.
    EXPECT_THROW(CIntegerPtr(map._GetNode("Source"))->SetValue(2), GenICam::AccessException)
        << "a copy that cannot be written";
    EXPECT_DOUBLE_EQ(CFloatPtr(map._GetNode("Ratio"))->GetValue(), 1.5);
}

TEST(Node, BooleanCommandStringAndValueCopies)
{
    MemoryPort port;
    // Flags is NoCache, so every read goes to the port and Pokes are seen without invalidating.
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="Flags"><Address>0x20</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Boolean Name="B"><pValue>Flags</pValue><OnValue>5</OnValue><OffValue>3</OffValue></Boolean>
<Command Name="Start"><pValue>Flags</pValue><CommandValue>9</CommandValue></Command>
<String Name="S"><Value>abc</Value></String>
<Integer Name="Copy"><Value>0</Value></Integer>
<Integer Name="Main"><Value>0</Value><pValueCopy>Copy</pValueCopy></Integer>
)"),
                              &port);
    CBooleanPtr b = map._GetNode("B");
    b->SetValue(true);
    EXPECT_EQ(port.Peek32LE(0x20), 5u);
    b->SetValue(false);
    EXPECT_EQ(port.Peek32LE(0x20), 3u);
    EXPECT_FALSE(b->GetValue());
    port.Poke32LE(0x20, 4);
    // 4 matches neither OnValue 5 nor OffValue 3.
    EXPECT_THROW(b->GetValue(), GenICam::OutOfRangeException);
    b->FromString("true");
    // FromString accepts "true", and ToString writes true as "1".
    EXPECT_EQ(std::string(b->ToString()), "1");

    CCommandPtr start = map._GetNode("Start");
    start->Execute();
    EXPECT_EQ(port.Peek32LE(0x20), 9u);
    // IsDone stays false while the register still holds the CommandValue 9.
    EXPECT_FALSE(start->IsDone());
    port.Poke32LE(0x20, 0);  // the camera clears the command bit when done
    EXPECT_TRUE(start->IsDone());

    CStringPtr s = map._GetNode("S");
    EXPECT_EQ(std::string(s->GetValue()), "abc");
    s->SetValue("xyz");
    EXPECT_EQ(std::string(s->ToString()), "xyz");

    CIntegerPtr(map._GetNode("Main"))->SetValue(42);
    // pValueCopy also writes Main's new value into Copy.
    EXPECT_EQ(CIntegerPtr(map._GetNode("Copy"))->GetValue(), 42);
}

TEST(Node, DeviceErrorAfterWriteAndRegisterLengthFromNode)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="ErrReg"><Address>0x50</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Enumeration Name="DeviceError"><EnumEntry Name="NoError"><Value>0</Value></EnumEntry>
  <EnumEntry Name="TooHot"><Description>sensor over temperature</Description><Value>3</Value></EnumEntry>
  <pValue>ErrReg</pValue></Enumeration>
<Integer Name="Gain"><pError>DeviceError</pError><Value>0</Value></Integer>
<Integer Name="Len"><Value>2</Value></Integer>
<IntReg Name="Sized"><Address>0x60</Address><pLength>Len</pLength><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>
)"),
                              &port);
    CIntegerPtr gain = map._GetNode("Gain");
    // The error register still reads 0 here, so this write succeeds.
    gain->SetValue(1);
    // ErrReg is NoCache, so the check after the next write reads the 3 directly.
    port.Poke32LE(0x50, 3);
    try {
        gain->SetValue(2);
        FAIL();
    } catch (const GenICam::GenericException& e) {
        // The message gives the entry name followed by its Description in parentheses.
        EXPECT_NE(std::string(e.GetDescription()).find("TooHot (sensor over temperature)"), std::string::npos);
    }

    port.Poke(0x60, {0x12, 0x34, 0x56});
    CIntegerPtr sized = map._GetNode("Sized");
    // Length 2, read big-endian, takes only 0x12 0x34, and Max follows the 2-byte width.
    EXPECT_EQ(sized->GetValue(), 0x1234);
    EXPECT_EQ(sized->GetMax(), 0xFFFF);
    CIntegerPtr(map._GetNode("Len"))->SetValue(3);
    EXPECT_EQ(sized->GetValue(), 0x123456) << "a new length reads the register anew";
    CIntegerPtr(map._GetNode("Len"))->SetValue(9);
    // 9 bytes exceed the 8 an int64 can hold.
    EXPECT_THROW(sized->GetValue(), GenICam::OutOfRangeException);
}

TEST(Node, ConfigurationRomKeysAndSchema10Registers)
{
    MemoryPort port;
    // VendorKey inside ConfRom and VendorId outside it look up the same key in the same ROM. The
    // ROM is 36 bytes, nine 32-bit words, at 0x400.
    CNodeMapRef map = LoadMap(Describe(R"(
<ConfRom Name="Rom"><Unit>0</Unit><Address>0x400</Address><Length>36</Length><pPort>Device</pPort>
  <IntKey Name="VendorKey"><p1212Parser>Rom</p1212Parser><Key>0x0C</Key></IntKey></ConfRom>
<IntKey Name="VendorId"><p1212Parser>Rom</p1212Parser><Key>0x0C</Key></IntKey>
<TextDesc Name="VendorText"><p1212Parser>Rom</p1212Parser><Key>0x81</Key></TextDesc>
<IntKey Name="Absent"><p1212Parser>Rom</p1212Parser><Key>0x17</Key></IntKey>
<AdvFeatureLock Name="Lock"><Address>0x500</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Endianess>BigEndian</Endianess><FeatureID>0x0030533B73C3</FeatureID><Timeout>10</Timeout></AdvFeatureLock>
<SmartFeature Name="Smart"><FeatureID>0</FeatureID><Address>0</Address><pPort>Device</pPort></SmartFeature>
)", "1_0"),
                              &port);
    // Bus info block of one quadlet, root directory with an immediate entry and a text leaf.
    const uint32_t rom[] = {0x01000000u, 0x31333934u, 0x00020000u, 0x0C123456u, 0x81000001u,
                            0x00030000u, 0u,          0u,          0x43616D00u};
    // The ROM words are stored big-endian, four bytes apart.
    for (int i = 0; i < 9; ++i) port.Poke32BE(0x400 + 4 * i, rom[i]);
    EXPECT_EQ(CIntegerPtr(map._GetNode("VendorId"))->GetValue(), 0x123456);
    EXPECT_EQ(std::string(CStringPtr(map._GetNode("VendorText"))->GetValue()), "Cam");
    EXPECT_EQ(map._GetNode("VendorText")->GetAccessMode(), RO);
    // No entry carries key 0x17, so reading Absent fails with AccessException.
    EXPECT_THROW(CIntegerPtr(map._GetNode("Absent"))->GetValue(), GenICam::AccessException);

    CIntegerPtr(map._GetNode("Lock"))->SetValue(0x80000000LL);
    // The big-endian lock register puts the high byte 0x80 first.
    EXPECT_EQ(port.Peek(0x500, 4), (std::vector<uint8_t>{0x80, 0, 0, 0}));
    EXPECT_EQ(map._GetNode("Smart")->GetAccessMode(), NI);
}

TEST(Node, AttributesFromTheDescription)
{
    CNodeMapRef map = LoadMap(Describe(R"(
<Category Name="Root"><pFeature>Gain</pFeature></Category>
<Integer Name="Gain" NameSpace="Standard"><ToolTip>tip</ToolTip><Description>desc</Description>
  <DisplayName>Gain (dB)</DisplayName><Visibility>Expert</Visibility><EventID>9C40</EventID>
  <Streamable>Yes</Streamable><Extension><Anything>ignored</Anything></Extension><Value>1</Value></Integer>
<Integer Name="Hidden"><Visibility>Invisible</Visibility><Value>1</Value></Integer>
)"),
                              nullptr);
    INode* n = map._GetNode("Gain");
    EXPECT_EQ(std::string(n->GetToolTip()), "tip");
    EXPECT_EQ(std::string(n->GetDescription()), "desc");
    EXPECT_EQ(std::string(n->GetDisplayName()), "Gain (dB)");
    EXPECT_EQ(n->GetVisibility(), Expert);
    EXPECT_EQ(n->GetNameSpace(), Standard);
    EXPECT_EQ(std::string(n->GetEventID()), "9C40");
    EXPECT_TRUE(n->IsStreamable());
    EXPECT_TRUE(n->IsFeature());
    // Gain states no Cachable element, and it reports WriteThrough.
    EXPECT_EQ(n->GetCachingMode(), WriteThrough);
    EXPECT_EQ(map._GetNode("Hidden")->GetVisibility(), Invisible);
    EXPECT_FALSE(map._GetNode("Hidden")->IsFeature());
    // A node without DisplayName shows its Name.
    EXPECT_EQ(std::string(map._GetNode("Hidden")->GetDisplayName()), "Hidden");
    FeatureList_t features;
    CCategoryPtr(map._GetNode("Root"))->GetFeatures(features);
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0]->GetNode(), n);
    EXPECT_EQ(map._GetNode("Root")->GetPrincipalInterfaceType(), intfICategory);
    // An unknown name gives null instead of throwing.
    EXPECT_EQ(map._GetNode("Nope"), nullptr);
}

} // namespace
