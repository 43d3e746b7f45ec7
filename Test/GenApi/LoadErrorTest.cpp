// Loading: what real files contain besides nodes, and bad descriptions that must end in a
// GenericException naming the problem rather than a crash or a hang.
#include <gtest/gtest.h>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

TEST(Load, AcceptsPrefixTextSchema10GroupsAndExtensions)
{
    // Nested Groups must be transparent, and Extension content must be skipped even inside a node
    // that also has a pValue. An unknown element such as VendorSpecificElement must not stop the
    // load.
    std::string body = R"(
<Group Comment="outer"><Group Comment="inner"><Integer Name="A"><Value>1</Value></Integer></Group></Group>
<Integer Name="B"><Extension><Vendor><Deep attr="x">text</Deep></Vendor></Extension><pValue>A</pValue></Integer>
<VendorSpecificElement Name="C"><Whatever/></VendorSpecificElement>
)";
    // The same body must load under schema minor version 0 and under minor version 1.
    for (const char* schema : {"1_0", "1_1"}) {
        SCOPED_TRACE(schema);
        // Text a device puts before the XML declaration, ending in CRLF, must be skipped.
        std::string xml = "garbage <the> device put first\r\n" + Describe(body, schema);
        CNodeMapRef map = LoadMap(xml, nullptr);
        EXPECT_EQ(CIntegerPtr(map._GetNode("B"))->GetValue(), 1);
        // The unknown element produces no node, and looking it up returns null instead of
        // throwing.
        EXPECT_EQ(map._GetNode("C"), nullptr);
    }
    // The whole text may also come with a terminating zero counted in its length.
    std::string z = Describe(body);
    z.push_back('\0');
    EXPECT_NO_THROW(LoadMap(z, nullptr));
}

TEST(Load, Schema10EntriesAsNodes)
{
    // In schema 1.0 the entries are top-level nodes that the enumeration lists with pEnumEntry,
    // not children of it.
    CNodeMapRef map = LoadMap(Describe(R"(
<EnumEntry Name="Slow"><Value>1</Value></EnumEntry>
<EnumEntry Name="Fast"><Value>2</Value></EnumEntry>
<Enumeration Name="Speed"><pEnumEntry>Slow</pEnumEntry><pEnumEntry>Fast</pEnumEntry><Value>2</Value></Enumeration>
)", "1_0"),
                              nullptr);
    CEnumerationPtr speed = map._GetNode("Speed");
    // The stored 2 maps to the entry Fast.
    EXPECT_EQ(std::string(speed->ToString()), "Fast");
    speed->FromString("Slow");
    EXPECT_EQ(speed->GetIntValue(), 1);
    // A name with the "Std::" prefix finds the same node as the bare name.
    EXPECT_EQ(map._GetNode("Std::Speed"), map._GetNode("Speed"));
}

TEST(Load, BadDescriptionsNameTheProblem)
{
    // Each case pairs a description that must fail to load with a substring the exception text
    // must contain.
    const struct {
        const char* what;
        std::string xml;
        // An address formula written inside an IntReg shares the map's names, so it collides with
        // the node A. Two registers each naming their formula F collide the same way. Length 9 is
        // more than the 8 bytes of an int64. A 2-byte register has bits 0 to 15, so Bit 16 lies
        // outside it. The LSB case puts INT64_MIN into the bit arithmetic. The converter case has
        // a FormulaTo but no FormulaFrom.
        const char* mention;
    } cases[] = {
        {"empty", "", "empty"},
        {"no XML", "just text", "XML"},
        {"broken XML", Describe("<Integer Name=\"A\"><Value>1</Value>"), "well-formed"},
        {"wrong root", "<?xml version=\"1.0\"?><Something/>", "RegisterDescription"},
        {"missing reference", Describe("<Integer Name=\"A\"><pValue>Nowhere</pValue></Integer>"), "Nowhere"},
        {"missing variable", Describe("<IntSwissKnife Name=\"K\"><pVariable Name=\"X\">Gone</pVariable><Formula>X</Formula></IntSwissKnife>"), "Gone"},
        {"pValue cycle", Describe("<Integer Name=\"A\"><pValue>B</pValue></Integer><Integer Name=\"B\"><pValue>C</pValue></Integer>"
                                  "<Integer Name=\"C\"><pValue>A</pValue></Integer>"), "cycle"},
        {"self reference", Describe("<Integer Name=\"A\"><pMax>A</pMax><Value>1</Value></Integer>"), "cycle"},
        {"bad number", Describe("<Integer Name=\"A\"><Value>12abc</Value></Integer>"), "'A'"},
        {"duplicate name", Describe("<Integer Name=\"A\"><Value>1</Value></Integer><Integer Name=\"A\"><Value>2</Value></Integer>"), "twice"},
        {"address formula named like a node", Describe("<Integer Name=\"A\"><Value>1</Value></Integer><IntReg Name=\"R\">"
                                                        "<IntSwissKnife Name=\"A\"><Formula>4</Formula></IntSwissKnife><Length>4</Length>"
                                                        "<AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>"), "twice"},
        {"one address formula name in two registers", Describe("<IntReg Name=\"R\"><IntSwissKnife Name=\"F\"><Formula>4</Formula></IntSwissKnife>"
                                                               "<Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>"
                                                               "<IntReg Name=\"S\"><IntSwissKnife Name=\"F\"><Formula>8</Formula></IntSwissKnife>"
                                                               "<Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>"), "twice"},
        {"pPort not a port", Describe("<Integer Name=\"P\"><Value>1</Value></Integer><IntReg Name=\"R\"><Address>0</Address><Length>4</Length>"
                                      "<AccessMode>RO</AccessMode><pPort>P</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"), "Port"},
        {"register too long", Describe("<IntReg Name=\"R\"><Address>0</Address><Length>9</Length><AccessMode>RO</AccessMode>"
                                       "<pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>"), "'R'"},
        {"bit outside register", Describe("<MaskedIntReg Name=\"M\"><Address>0</Address><Length>2</Length><AccessMode>RO</AccessMode>"
                                          "<pPort>Device</pPort><Bit>16</Bit><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></MaskedIntReg>"), "'M'"},
        {"bit number at the int64 limit", Describe("<MaskedIntReg Name=\"M\"><Address>0</Address><Length>4</Length><AccessMode>RO</AccessMode>"
                                                   "<pPort>Device</pPort><LSB>-9223372036854775808</LSB><MSB>3</MSB><Sign>Unsigned</Sign>"
                                                   "<Endianess>BigEndian</Endianess></MaskedIntReg>"), "'M'"},
        {"converter without formula", Describe("<Integer Name=\"V\"><Value>1</Value></Integer>"
                                               "<Converter Name=\"C\"><FormulaTo>FROM</FormulaTo><pValue>V</pValue></Converter>"), "'C'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            LoadMap(c.xml, nullptr);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would return from
            // the test.
            ADD_FAILURE() << "loaded";
        } catch (const GenICam::GenericException& e) {
            EXPECT_NE(std::string(e.GetDescription()).find(c.mention), std::string::npos) << e.GetDescription();
            // Every load error must carry the source file and line where it was raised.
            EXPECT_NE(std::string(e.GetSourceFileName()), "");
            EXPECT_GT(e.GetSourceLine(), 0u);
        }
    }
}

TEST(Load, FactoryAndReference)
{
    std::string xml = Describe("<Integer Name=\"A\"><Value>5</Value></Integer>");
    // The factory takes the description text once, and each CreateNodeMap call builds a separate
    // map from it.
    CNodeMapFactory factory(ContentType_Xml, xml.data(), xml.size());
    // One factory builds independent node maps.
    CNodeMapRef one(factory.CreateNodeMap());
    // The optional argument sets the device name; LoadMap's maps pass "Device".
    CNodeMapRef two(factory.CreateNodeMap("Other"));
    CIntegerPtr(one._GetNode("A"))->SetValue(6);
    // Writing 6 in one map leaves the other map at the described 5.
    EXPECT_EQ(CIntegerPtr(two._GetNode("A"))->GetValue(), 5);
    EXPECT_EQ(std::string(two._GetDeviceName()), "Other");

    // A default-constructed reference holds no map, and _GetNode on it throws instead of returning
    // null.
    CNodeMapRef fromString;
    EXPECT_THROW(fromString._GetNode("A"), GenICam::AccessException) << "nothing loaded yet";
    fromString._LoadXMLFromString(xml);
    EXPECT_EQ(CIntegerPtr(fromString._GetNode("A"))->GetValue(), 5);
    // A map loaded through _LoadXMLFromString is named "Device".
    EXPECT_EQ(std::string(fromString._GetDeviceName()), "Device");
    MemoryPort port;
    // _Connect binds by the name of a Port node, and it returns false when the description has no
    // port of that name.
    EXPECT_TRUE(fromString._Connect(&port, "Device"));
    EXPECT_FALSE(fromString._Connect(&port, "NoSuchPort"));
    fromString._Destroy();
    EXPECT_TRUE(fromString._IsEmpty());

    // Plain text given as zipped content is refused when the factory is constructed; a factory
    // with no content fails in CreateNodeMap.
    EXPECT_THROW(CNodeMapFactory(ContentType_ZippedXml, xml.data(), xml.size()), GenICam::GenericException);
    EXPECT_THROW(CNodeMapFactory().CreateNodeMap(), GenICam::GenericException);
}

TEST(Load, ExceptionTextFormatting)
{
    // %I64x formats the value in hex, so 2 prints as "2"; what() contains the same formatted text.
    GenICam::GenericException e = RUNTIME_EXCEPTION("Read register:Invalid parameter. Length:%I64x", (long long)2);
    EXPECT_STREQ(e.GetDescription(), "Read register:Invalid parameter. Length:2");
    EXPECT_NE(std::string(e.what()).find("Read register:Invalid parameter. Length:2"), std::string::npos);
    GenICam::GenericException copy = e;
    EXPECT_STREQ(copy.GetSourceFileName(), e.GetSourceFileName());
    EXPECT_EQ(copy.GetSourceLine(), e.GetSourceLine());
}

} // namespace
