// libFuzzer target: any text given to the node-map factory must build a node map or end in
// a GenericException, and every operation on every node of a built map must return or end
// in a GenericException: no crash, no hang, no undefined behaviour, no other exception.
// Built only with clang and ORVU_GENAPI_FUZZ (see README.md beside this file).
#include <cstdint>
#include <map>
#include <vector>

#include "GenApi/GenApi.h"

using namespace GenApi;

namespace {

// Register space that reads a fixed pattern until written.
class PatternPort : public CPortImpl {
public:
    // Bytes never written read as the low byte of their address times 7, so every read is
    // repeatable and changes with the address: address 0x10 reads 0x70, address 37 reads 259 mod
    // 256 = 3. A written byte is kept per address in m_bytes and read back in its place.
    void Read(void* pBuffer, int64_t Address, int64_t Length) override
    {
        auto* out = static_cast<uint8_t*>(pBuffer);
        for (int64_t i = 0; i < Length; ++i) {
            uint64_t a = static_cast<uint64_t>(Address) + static_cast<uint64_t>(i);
            auto it = m_bytes.find(a);
            out[i] = it == m_bytes.end() ? static_cast<uint8_t>(a * 7u) : it->second;
        }
    }
    // Stores at most the first 4096 bytes of one write, so a register whose length comes from the
    // fuzzed text cannot grow m_bytes without bound; the bytes past that are dropped.
    void Write(const void* pBuffer, int64_t Address, int64_t Length) override
    {
        const auto* in = static_cast<const uint8_t*>(pBuffer);
        for (int64_t i = 0; i < Length && i < 4096; ++i) m_bytes[static_cast<uint64_t>(Address) + static_cast<uint64_t>(i)] = in[i];
    }

private:
    std::map<uint64_t, uint8_t> m_bytes;
};

// Only GenICam::GenericException is swallowed; any other exception leaves the fuzzer and is
// reported as a failure.
template <class F>
void tryIt(F f)
{
    try {
        f();
    } catch (const GenICam::GenericException&) {
    }
}

// Each interface is probed by its own dynamic_cast, so a node that implements several gets every
// matching block. Each call group has its own tryIt, so one exception does not skip the rest.
void exercise(INode* n)
{
    tryIt([&] { n->GetAccessMode(); });
    tryIt([&] { n->GetDisplayName(); n->GetToolTip(); n->GetDescription(); });
    if (IInteger* i = dynamic_cast<IInteger*>(n)) {
        tryIt([&] { i->GetMin(); i->GetMax(); i->GetInc(); i->GetUnit(); });
        tryIt([&] { i->SetValue(i->GetValue(), true); });
        // Extreme values with verify off reach the range and increment checks; ToString then reads
        // whatever state the write left.
        for (int64_t x : {INT64_MIN, INT64_MAX, int64_t(-1)}) tryIt([&] { i->SetValue(x, false); i->ToString(); });
    }
    if (IFloat* f = dynamic_cast<IFloat*>(n)) {
        tryIt([&] { f->GetMin(); f->GetMax(); if (f->HasInc()) f->GetInc(); });
        tryIt([&] { f->SetValue(f->GetValue(), true); });
        for (double x : {-1e300, 1e300}) tryIt([&] { f->SetValue(x, false); f->ToString(); });
    }
    if (IEnumeration* e = dynamic_cast<IEnumeration*>(n)) {
        tryIt([&] {
            StringList_t symbolics;
            e->GetSymbolics(symbolics);
            e->ToString();
            if (!symbolics.empty()) e->FromString(symbolics.back());
        });
    }
    if (IString* s = dynamic_cast<IString*>(n)) tryIt([&] { s->GetMaxLength(); s->SetValue(s->GetValue()); });
    if (IBoolean* b = dynamic_cast<IBoolean*>(n)) tryIt([&] { b->SetValue(!b->GetValue()); });
    if (ICommand* c = dynamic_cast<ICommand*>(n)) tryIt([&] { c->Execute(); c->IsDone(); });
    if (IRegister* r = dynamic_cast<IRegister*>(n)) {
        tryIt([&] {
            int64_t length = r->GetLength();
            // Lengths outside 0..65536 are skipped so the fuzzed text cannot make the harness
            // allocate a huge vector. The extra byte keeps data() pointing at storage even for a
            // length of 0.
            if (length < 0 || length > 65536) return;
            std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1);
            r->Get(bytes.data(), length);
            r->Set(bytes.data(), length);
        });
    }
    if (IValue* v = dynamic_cast<IValue*>(n)) {
        tryIt([&] { v->ToString(); });
        // Texts that are malformed for integer, float, address and enumeration parsers: a bare hex
        // prefix, a dotted quad, a MAC form, one below INT64_MIN, nan, a bad suffix and the empty
        // string.
        for (const char* text : {"0x", "1.2.3.4", "ff:ff:ff:ff:ff:ff", "-9223372036854775809", "nan", "0g", ""})
            tryIt([&] { v->FromString(text, false); });
    }
    tryIt([&] { n->InvalidateNode(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tryIt([&] {
        // The factory parses the fuzzed bytes as XML. The port is connected before any node is
        // exercised, so register reads and writes land in PatternPort.
        CNodeMapFactory factory(ContentType_Xml, data, size);
        CNodeMapRef map(factory.CreateNodeMap("Device"));
        PatternPort port;
        map._Connect(&port, map._GetDeviceName());
        NodeList_t nodes;
        map._GetNodes(nodes);
        for (INode* n : nodes) exercise(n);
        map._Poll(1000);
        CEventAdapterGeneric adapter(map._Ptr());
        // A zeroed 64-byte message is delivered under the event ID of every node that has one.
        uint8_t message[64] = {0};
        for (INode* n : nodes)
            if (!n->GetEventID().empty()) adapter.DeliverMessage(message, sizeof message, n->GetEventID());
        // Round trip: features stored with a limit of 2000, written to text, parsed into a second
        // bag and loaded back into the same map.
        CFeatureBag bag;
        bag.StoreToBag(map._Ptr(), 2000);
        CFeatureBag again;
        again.FromString(bag.ToString());
        again.LoadFromBag(map._Ptr(), true, nullptr);
    });
    return 0;
}
