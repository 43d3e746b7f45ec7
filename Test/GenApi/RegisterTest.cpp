// Register nodes: byte order, sign, bit fields, address computation, and the register
// caches with their invalidation (counted at the port).
#include <gtest/gtest.h>

#include <cstring>

#include "MemoryPort.h"

using namespace GenApi;

namespace {

std::string intReg(const char* name, const char* address, int length, const char* sign, const char* endian,
                   const char* extra = "")
{
    return std::string("<IntReg Name=\"") + name + "\"><Address>" + address + "</Address><Length>" +
           std::to_string(length) + "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>" + extra +
           "<Sign>" + sign + "</Sign><Endianess>" + endian + "</Endianess></IntReg>\n";
}

// Each case pokes raw bytes, reads the value, then overwrites the register with 0xAA filler and
// writes the value back. For example, FE FF FF FF reads as -2 when Signed and as 0xFFFFFFFE
// (4294967294) when Unsigned, so only Sign decides the extension. Likewise 78 56 34 12 is
// 0x12345678 little-endian, while the big-endian case needs 12 34 56 78 for the same value.
TEST(Register, IntRegByteOrderAndSign)
{
    struct Case {
        int length;
        const char* sign;
        const char* endian;
        std::vector<uint8_t> bytes;
        int64_t value;
    } cases[] = {
        {4, "Unsigned", "LittleEndian", {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {4, "Unsigned", "BigEndian", {0x12, 0x34, 0x56, 0x78}, 0x12345678},
        {4, "Signed", "LittleEndian", {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {4, "Unsigned", "LittleEndian", {0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFE},
        {2, "Signed", "BigEndian", {0x80, 0x00}, -32768},
        {3, "Unsigned", "BigEndian", {0x01, 0x02, 0x03}, 0x010203},
        {8, "Signed", "LittleEndian", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {8, "Unsigned", "BigEndian", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}, 0x100000002LL},
        {1, "Signed", "LittleEndian", {0x7F}, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + c.sign + c.endian);
        // Each case gets a fresh port and map, so no cached value or leftover byte from an earlier
        // case can leak into this one.
        MemoryPort port;
        CNodeMapRef map = LoadMap(Describe(intReg("R", "0x100", c.length, c.sign, c.endian)), &port);
        CIntegerPtr r = map._GetNode("R");
        // The poke goes straight into port memory, bypassing the node, so the first GetValue has
        // to decode these exact bytes.
        port.Poke(0x100, c.bytes);
        EXPECT_EQ(r->GetValue(), c.value);
        // Writing the value back produces the same bytes.
        port.Poke(0x100, std::vector<uint8_t>(c.bytes.size(), 0xAA));
        // No expected byte is 0xAA, so the Peek that follows only passes if SetValue wrote every
        // one of the length bytes in the declared order.
        r->SetValue(c.value);
        EXPECT_EQ(port.Peek(0x100, c.bytes.size()), c.bytes);
    }
}

// The limits come from width and sign: 2 unsigned bytes give 0..2^16-1 = 65535, and 2 signed bytes
// give -2^15..2^15-1 = -32768..32767. One step past either bound is refused. S sits at address 4
// so the two registers never overlap.
TEST(Register, IntRegLimitsFollowLengthAndSign)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(intReg("U", "0", 2, "Unsigned", "LittleEndian") +
                                       intReg("S", "4", 2, "Signed", "LittleEndian")),
                              &port);
    CIntegerPtr u = map._GetNode("U"), s = map._GetNode("S");
    EXPECT_EQ(u->GetMin(), 0);
    EXPECT_EQ(u->GetMax(), 65535);
    EXPECT_EQ(s->GetMin(), -32768);
    EXPECT_EQ(s->GetMax(), 32767);
    EXPECT_THROW(u->SetValue(65536), GenICam::OutOfRangeException);
    EXPECT_THROW(s->SetValue(-32769), GenICam::OutOfRangeException);
}

// Builds a 4-byte MaskedIntReg, always at 0x200, so every field made with it views the same word.
// Bits carries either an LSB/MSB pair or a single Bit element.
std::string masked(const char* name, const char* endian, const char* bits, const char* sign = "Unsigned")
{
    return std::string("<MaskedIntReg Name=\"") + name +
           "\"><Address>0x200</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>" + bits +
           "<Sign>" + sign + "</Sign><Endianess>" + endian + "</Endianess></MaskedIntReg>\n";
}

TEST(Register, MaskedBitFields)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(
        Describe(masked("LeNibble", "LittleEndian", "<LSB>4</LSB><MSB>7</MSB>") +
                 masked("LeBit", "LittleEndian", "<Bit>31</Bit>") +
                 masked("LeSigned", "LittleEndian", "<LSB>8</LSB><MSB>11</MSB>", "Signed") +
                 // Big-endian descriptions count bits from the most significant one.
                 masked("BeByte", "BigEndian", "<LSB>31</LSB><MSB>24</MSB>") +
                 masked("BeBit", "BigEndian", "<Bit>0</Bit>")),
        &port);
    port.Poke(0x200, {0xA5, 0x0E, 0x00, 0x80});  // LE 0x80000EA5, BE 0xA50E0080
    // Bits 4..7 of 0x80000EA5 are (0xA5 >> 4) & 0xF = 0xA. Bit 31 is 1. Bits 8..11 hold 0xE =
    // 1110, which is -2 as a 4-bit signed field. In big-endian numbering, bit 0 is the top bit of
    // 0xA50E0080, which is 1, and bits 24..31 are its lowest byte, 0x80.
    EXPECT_EQ(CIntegerPtr(map._GetNode("LeNibble"))->GetValue(), 0xA);
    EXPECT_EQ(CIntegerPtr(map._GetNode("LeBit"))->GetValue(), 1);
    EXPECT_EQ(CIntegerPtr(map._GetNode("LeSigned"))->GetValue(), -2);
    EXPECT_EQ(CIntegerPtr(map._GetNode("BeByte"))->GetValue(), 0x80);
    EXPECT_EQ(CIntegerPtr(map._GetNode("BeBit"))->GetValue(), 1);
    // A 4-bit unsigned field tops out at 15, and a 4-bit signed field bottoms out at -8. The
    // limits come from the field width, not from the 4-byte register.
    EXPECT_EQ(CIntegerPtr(map._GetNode("LeNibble"))->GetMax(), 15);
    EXPECT_EQ(CIntegerPtr(map._GetNode("LeSigned"))->GetMin(), -8);

    // A field write keeps every other bit of the register.
    CIntegerPtr(map._GetNode("LeNibble"))->SetValue(0x3);
    // Writing 3 into bits 4..7 of 0x80000EA5 changes only that nibble, giving 0x80000E35.
    EXPECT_EQ(port.Peek32LE(0x200), 0x80000E35u);
    CIntegerPtr(map._GetNode("LeSigned"))->SetValue(-1);
    // -1 as a 4-bit field is 0xF, so bits 8..11 go from E to F, giving 0x80000F35.
    EXPECT_EQ(port.Peek32LE(0x200), 0x80000F35u);
    CIntegerPtr(map._GetNode("BeByte"))->SetValue(0x12);
    // BeByte is the least significant byte of the big-endian word, which is the last byte in
    // memory at 0x203. Only that byte becomes 0x12.
    EXPECT_EQ(port.Peek(0x200, 4), (std::vector<uint8_t>{0x35, 0x0F, 0x00, 0x12}));
    // 16 is one past the field maximum of 15 checked above.
    EXPECT_THROW(CIntegerPtr(map._GetNode("LeNibble"))->SetValue(16), GenICam::OutOfRangeException);
}

// Both entries decode the one word at 0x300, with Low on bits 0..7 and High on bits 24..31.
// 0x11223344 gives 0x44 and 0x11. High declares its own RO access mode, while Low keeps the
// register's RW. Writing 0x55 to Low keeps the other three bytes.
TEST(Register, StructEntriesShareTheirRegister)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<StructReg Comment="S"><Address>0x300</Address><Length>4</Length><AccessMode>RW</AccessMode>
  <pPort>Device</pPort><Endianess>LittleEndian</Endianess>
  <StructEntry Name="Low"><LSB>0</LSB><MSB>7</MSB></StructEntry>
  <StructEntry Name="High"><AccessMode>RO</AccessMode><LSB>24</LSB><MSB>31</MSB></StructEntry>
</StructReg>)"),
                              &port);
    port.Poke32LE(0x300, 0x11223344);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Low"))->GetValue(), 0x44);
    EXPECT_EQ(CIntegerPtr(map._GetNode("High"))->GetValue(), 0x11);
    EXPECT_EQ(map._GetNode("High")->GetAccessMode(), RO);
    CIntegerPtr(map._GetNode("Low"))->SetValue(0x55);
    EXPECT_EQ(port.Peek32LE(0x300), 0x11223355u);
}

// An address formula written inside a register is a node under its own name when it has one
// (shared by every entry of a StructReg); an unnamed one gets a name no description can use.
TEST(Register, NamedAddressFormulasAreNodes)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="Sel"><Value>1</Value></Integer>
<StructReg Comment="S"><Address>0x300</Address>
  <IntSwissKnife Name="SOffset"><pVariable Name="S">Sel</pVariable><Formula>S * 0x10</Formula></IntSwissKnife>
  <Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>LittleEndian</Endianess>
  <StructEntry Name="Low"><LSB>0</LSB><MSB>7</MSB></StructEntry>
  <StructEntry Name="High"><LSB>24</LSB><MSB>31</MSB></StructEntry>
</StructReg>
<IntReg Name="Plain"><IntSwissKnife><Formula>0x400</Formula></IntSwissKnife><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    // The formula adds to Address. With Sel = 1 it yields 0x10, so both entries read 0x300 + 0x10
    // = 0x310.
    CIntegerPtr offset = map._GetNode("SOffset");
    ASSERT_TRUE(offset.IsValid());
    EXPECT_EQ(std::string(offset->GetNode()->GetName()), "SOffset");
    EXPECT_EQ(offset->GetValue(), 0x10);
    port.Poke32LE(0x310, 0x11000022);
    port.Poke32LE(0x320, 0x33000044);
    port.Poke32LE(0x400, 0x55);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Low"))->GetValue(), 0x22);
    EXPECT_EQ(CIntegerPtr(map._GetNode("High"))->GetValue(), 0x11);
    // With Sel = 2 the formula gives 0x20, so both entries move to 0x320 together, where
    // 0x33000044 lies.
    CIntegerPtr(map._GetNode("Sel"))->SetValue(2);
    EXPECT_EQ(offset->GetValue(), 0x20);
    EXPECT_EQ(CIntegerPtr(map._GetNode("Low"))->GetValue(), 0x44) << "both entries follow the one formula";
    EXPECT_EQ(CIntegerPtr(map._GetNode("High"))->GetValue(), 0x33);
    // Plain has no Address element, so its unnamed formula alone gives the address 0x400.
    EXPECT_EQ(CIntegerPtr(map._GetNode("Plain"))->GetValue(), 0x55);

    // Every node is found under its own name; besides the declared ones only the unnamed
    // formula exists, under a name that is not an element name.
    NodeList_t nodes;
    map._GetNodes(nodes);
    std::vector<std::string> undeclared;
    for (INode* n : nodes) {
        std::string name = n->GetName().c_str();
        // Looking up a listed node's name must return that very node, so no two nodes share a
        // name.
        EXPECT_EQ(map._GetNode(name.c_str()), n) << name;
        if (name != "Device" && name != "Sel" && name != "SOffset" && name != "Low" && name != "High" && name != "Plain")
            undeclared.push_back(name);
    }
    ASSERT_EQ(undeclared.size(), 1u);
    // Only the presence of '#' is checked, since an element name in a description cannot contain
    // it.
    EXPECT_NE(undeclared[0].find('#'), std::string::npos) << undeclared[0];
}

// F4 decodes 3F C0 00 00 in big-endian order as 1.5f. For F8 the eight written bytes are copied
// with memcpy into a host double and compared with -0.25.
TEST(Register, FloatAndStringRegisters)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<FloatReg Name="F4"><Address>0x10</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>BigEndian</Endianess></FloatReg>
<FloatReg Name="F8"><Address>0x20</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Endianess>LittleEndian</Endianess></FloatReg>
<StringReg Name="S"><Address>0x40</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
)"),
                              &port);
    port.Poke(0x10, {0x3F, 0xC0, 0x00, 0x00});  // 1.5f big-endian
    EXPECT_DOUBLE_EQ(CFloatPtr(map._GetNode("F4"))->GetValue(), 1.5);
    CFloatPtr(map._GetNode("F8"))->SetValue(-0.25);
    double d;
    auto bytes = port.Peek(0x20, 8);
    std::memcpy(&d, bytes.data(), 8);
    EXPECT_EQ(d, -0.25);

    // The string ends at the first zero byte, so the trailing 'x' bytes are ignored and the value
    // is "cam".
    port.Poke(0x40, {'c', 'a', 'm', 0, 'x', 'x', 'x', 'x'});
    CStringPtr s = map._GetNode("S");
    EXPECT_EQ(std::string(s->GetValue()), "cam");
    // The maximum length equals the register Length of 8.
    EXPECT_EQ(s->GetMaxLength(), 8);
    // Writing "ab" fills the remaining six bytes with zeros rather than leaving the old bytes in
    // place.
    s->SetValue("ab");
    EXPECT_EQ(port.Peek(0x40, 8), (std::vector<uint8_t>{'a', 'b', 0, 0, 0, 0, 0, 0}));
    // "too long!" has 9 characters, one more than the 8-byte register holds.
    EXPECT_THROW(s->SetValue("too long!"), GenICam::OutOfRangeException);
}

// ToString renders the bytes in address order as lowercase hex after 0x. FromString accepts
// mixed-case digits. Set requires exactly the register length, so 3 bytes are refused.
TEST(Register, RegisterBlockAsBytesAndText)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Register Name="Block"><Address>0x80</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></Register>
)"),
                              &port);
    CRegisterPtr block = map._GetNode("Block");
    EXPECT_EQ(block->GetLength(), 4);
    EXPECT_EQ(block->GetAddress(), 0x80);
    port.Poke(0x80, {0xDE, 0xAD, 0xBE, 0xEF});
    EXPECT_EQ(std::string(block->ToString()), "0xdeadbeef");
    block->FromString("0x0102A0fF");
    EXPECT_EQ(port.Peek(0x80, 4), (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xFF}));
    uint8_t bytes[4] = {9, 8, 7, 6};
    block->Set(bytes, 4);
    EXPECT_EQ(port.Peek(0x80, 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_THROW(block->Set(bytes, 3), GenICam::OutOfRangeException);
    // The refused texts are, in order: a non-hex digit, a space, a sign, 3 bytes, 9 digits (a half
    // byte), and 5 bytes.
    for (const char* bad : {"0x0102030g", "0x 1020304", "0x+1020304", "0x010203", "0x010203040", "0x0102030405"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(block->FromString(bad), GenICam::GenericException);
    }
    EXPECT_EQ(port.Peek(0x80, 4), (std::vector<uint8_t>{9, 8, 7, 6})) << "nothing written by a refused text";
}

TEST(Register, AddressFromIndexOffsetAndFormula)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<Integer Name="Sel"><Value>0</Value><Min>0</Min><Max>3</Max></Integer>
<Integer Name="Stride"><Value>0x10</Value></Integer>
<IntReg Name="ByOffset"><Address>0x1000</Address><pIndex Offset="4">Sel</pIndex><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="ByPOffset"><Address>0x2000</Address><pIndex pOffset="Stride">Sel</pIndex><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="ByFormula"><IntSwissKnife><pVariable Name="S">Sel</pVariable><Formula>0x3000 + S * 8</Formula></IntSwissKnife>
  <Address>4</Address><Length>4</Length>
  <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    // With Sel = 2: ByOffset is 0x1000 + 2*4 = 0x1008, ByPOffset is 0x2000 + 2*Stride = 0x2020,
    // and ByFormula is Address 4 + 0x3000 + 2*8 = 0x3014. Each address gets a distinct value, so a
    // wrong sum would read another number.
    port.Poke32LE(0x1008, 11);
    port.Poke32LE(0x2020, 22);
    port.Poke32LE(0x3014, 33);
    CIntegerPtr(map._GetNode("Sel"))->SetValue(2);
    EXPECT_EQ(CIntegerPtr(map._GetNode("ByOffset"))->GetValue(), 11);
    EXPECT_EQ(CIntegerPtr(map._GetNode("ByPOffset"))->GetValue(), 22);
    EXPECT_EQ(CIntegerPtr(map._GetNode("ByFormula"))->GetValue(), 33);
}

// ---- caches ----

std::string cachedRegs()
{
    // WT uses the default cache mode, WA is WriteAround, and NC is NoCache. Dep is dropped
    // whenever WT is written, and WTBit overlaps WT at address 0. Width and Gain are plain
    // Integers over WT and GainReg, and Gain is invalidated by WA. The later tests count
    // port.reads against these settings.
    return Describe(R"(
<IntReg Name="WT"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="WA"><Address>0x4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>WriteAround</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="NC"><Address>0x8</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Cachable>NoCache</Cachable><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="Dep"><Address>0xC</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <pInvalidator>WT</pInvalidator><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<MaskedIntReg Name="WTBit"><Address>0x0</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <Bit>0</Bit><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></MaskedIntReg>
<Integer Name="Width"><pValue>WT</pValue></Integer>
<IntReg Name="GainReg"><Address>0x10</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<Integer Name="Gain"><pInvalidator>WA</pInvalidator><pValue>GainReg</pValue></Integer>
)");
}

TEST(RegisterCache, ModesCountPortAccesses)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(cachedRegs(), &port);
    CIntegerPtr wt = map._GetNode("WT"), wa = map._GetNode("WA"), nc = map._GetNode("NC");

    // The first read fills WT's cache, so the second read never reaches the port.
    wt->GetValue();
    wt->GetValue();
    EXPECT_EQ(port.reads, 1) << "write-through caches reads";
    wt->SetValue(5);
    EXPECT_EQ(wt->GetValue(), 5);
    EXPECT_EQ(port.reads, 1) << "write-through keeps the written value";
    // The second argument forces a port read even though a cached value exists.
    wt->GetValue(false, true);
    EXPECT_EQ(port.reads, 2) << "ignore-cache reads the port";

    // The counter is reset so each cache mode is counted on its own.
    port.reads = 0;
    wa->GetValue();
    wa->SetValue(6);
    EXPECT_EQ(wa->GetValue(), 6);
    // The two reads are the first GetValue and the read-back after SetValue(6), which a
    // write-around register cannot serve from its cache.
    EXPECT_EQ(port.reads, 2) << "write-around reads back after a write";

    port.reads = 0;
    nc->GetValue();
    nc->GetValue();
    EXPECT_EQ(port.reads, 2) << "no-cache always reads";
}

TEST(RegisterCache, InvalidationByInvalidatorOverlapAndLookup)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(cachedRegs(), &port);
    CIntegerPtr wt = map._GetNode("WT"), dep = map._GetNode("Dep"), bit = map._GetNode("WTBit");
    // Both reads fill their caches with the zeros of fresh port memory.
    EXPECT_EQ(dep->GetValue(), 0);
    EXPECT_EQ(bit->GetValue(), 0);
    port.Poke32LE(0xC, 9);
    // The poke bypasses the nodes, so Dep still answers 0 from its cache.
    EXPECT_EQ(dep->GetValue(), 0) << "cached";
    // This one write drops Dep through pInvalidator and drops WTBit because both cover bytes 0..3.
    // WTBit then reads bit 0 of 1, which is 1.
    wt->SetValue(1);
    EXPECT_EQ(dep->GetValue(), 9) << "pInvalidator dropped the cache";
    EXPECT_EQ(bit->GetValue(), 1) << "a write drops overlapping registers";

    // The camera changes the register behind our back; invalidating the feature that reads
    // it makes the next read go to the camera.
    port.Poke32LE(0x0, 77);
    CIntegerPtr width = map._GetNode("Width");
    // Width goes through WT's cache, which still holds the written 1 instead of the poked 77.
    EXPECT_EQ(width->GetValue(), 1);
    // Invalidating Width alone reaches down to WT's cached value, so the next read fetches 77.
    map._GetNode("Width")->InvalidateNode();
    EXPECT_EQ(width->GetValue(), 77);
    port.Poke32LE(0x0, 78);
    // Invalidating the whole map drops every cache, so the newly poked 78 is seen.
    map._InvalidateNodes();
    EXPECT_EQ(width->GetValue(), 78);

    // A feature invalidated by another one reads its register anew.
    CIntegerPtr gain = map._GetNode("Gain");
    EXPECT_EQ(gain->GetValue(), 0);
    port.Poke32LE(0x10, 5);
    // GainReg's cached 0 hides the poked 5 until Gain is invalidated.
    EXPECT_EQ(gain->GetValue(), 0);
    // Writing WA invalidates Gain through its pInvalidator, and Gain's next read goes through
    // GainReg to the port.
    CIntegerPtr(map._GetNode("WA"))->SetValue(1);
    EXPECT_EQ(gain->GetValue(), 5);
}

TEST(RegisterCache, AddressesAtTheTopOfTheRange)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(Describe(R"(
<IntReg Name="Top"><Address>0x7FFFFFFFFFFFFFFE</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
<IntReg Name="Low"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
  <Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)"),
                              &port);
    CIntegerPtr top = map._GetNode("Top");
    // Top spans 0x7FFFFFFFFFFFFFFE..+3, past the largest signed 64-bit value, and this read fills
    // its cache.
    top->GetValue();
    CIntegerPtr(map._GetNode("Low"))->SetValue(1);  // the overlap test must not overflow
    top->SetValue(2);
    EXPECT_EQ(top->GetValue(), 2);
    // Only Top's first read touches the port. Low's write does not drop Top, and Top's own write
    // keeps the value in the cache.
    EXPECT_EQ(port.reads, 1);
}

TEST(Register, PortFailuresReachTheCaller)
{
    MemoryPort port;
    CNodeMapRef map = LoadMap(cachedRegs(), &port);
    // With failFrom at 0 the port refuses WT's write. The exception description, including the
    // "Write register:" prefix, is compared verbatim.
    port.failFrom = 0;
    try {
        CIntegerPtr(map._GetNode("WT"))->SetValue(3);
        FAIL();
    } catch (const GenICam::GenericException& e) {
        EXPECT_STREQ(e.GetDescription(), "Write register:Invalid register address.");
    }
    // Width has no cached value yet, so its read goes through WT to the failing port and throws as
    // well.
    EXPECT_THROW(CIntegerPtr(map._GetNode("Width"))->GetValue(), GenICam::GenericException);
}

TEST(Register, UnconnectedPortMakesRegistersUnavailable)
{
    // With no port connected, WT reports NA, and GetValue(true) throws an AccessException instead
    // of reading.
    CNodeMapRef map = LoadMap(cachedRegs(), nullptr);
    EXPECT_EQ(map._GetNode("WT")->GetAccessMode(), NA);
    EXPECT_THROW(CIntegerPtr(map._GetNode("WT"))->GetValue(true), GenICam::AccessException);
}

} // namespace
