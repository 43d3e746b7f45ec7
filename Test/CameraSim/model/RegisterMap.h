// The camera's register space above the bootstrap registers: a table of 32-bit
// quadlets, each with a reader and (when writable) a writer, plus builders for the
// IIDC2 feature block layouts. Access rules follow GenCP: whole aligned quadlets only,
// unknown addresses and writes to read-only quadlets are refused.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>

namespace camsim {

// Inquiry word bits of an IIDC2 feature block.
constexpr uint32_t kInquiryPresent = 1u << 31;
constexpr uint32_t kInquiryAccessible = 1u << 30;
constexpr uint32_t kInquiryWritable = 1u << 25;
constexpr uint32_t kInquiryReadable = 1u << 24;

class RegisterMap {
public:
    using Reader = std::function<uint32_t()>;
    // Checks and applies one value; answers a GenCP status (success or a refusal,
    // after which nothing has changed).
    using Writer = std::function<uint16_t(uint32_t)>;

    // Defines one quadlet; a null writer makes it read-only.
    void define(uint32_t address, Reader reader, Writer writer = nullptr);
    void defineConstant(uint32_t address, uint32_t value);

    // Numeric block (integer or float feature): raw value with N/D scaling and limits.
    // modes: bit m set when control mode m may be written (0: no mode word).
    struct Numeric {
        uint32_t n = 1, d = 1;
        int32_t min = 0, max = 0;
        bool writable = true;
        uint32_t modes = 0;
        uint32_t* mode = nullptr;              // the control mode word, when modes != 0
        int32_t* value = nullptr;
        std::function<int32_t()> get;            // instead of value, for read-only live values
        std::function<uint16_t(int32_t)> check;  // extra refusal rule before a write
        std::function<void()> changed;           // after value or mode changed
    };
    void numericBlock(uint32_t base, const Numeric& block);

    // A plain register holding one value within [min, max].
    void valueRegister(uint32_t address, uint32_t* field, uint32_t min, uint32_t max);

    // Enumeration block: 128-bit mask of allowed values; current value via get/set.
    void enumBlock(uint32_t base, const std::bitset<128>& mask, Reader get, Writer set);
    // Enumeration block whose value is just stored in field.
    void enumBlock(uint32_t base, const std::bitset<128>& mask, uint32_t* field);
    // Mode-only block (a control mode word with nothing else).
    void modeBlock(uint32_t base, uint32_t modes, uint32_t* mode, std::function<void()> changed = nullptr);
    // Boolean block: value at +0x10.
    void boolBlock(uint32_t base, uint32_t* value, std::function<void()> changed = nullptr);
    // I/O line block: mask at +0x0C, value at +0x10 (written AND mask); null set = read-only.
    void lineBlock(uint32_t base, uint32_t mask, Reader get, std::function<void(uint32_t)> set);

    bool contains(uint32_t address) const { return quadlets_.count(address) != 0; }

    // Reads/writes whole quadlets. The caller restores its state when a multi-quadlet
    // write answers a refusal part-way.
    uint16_t read(uint64_t address, uint8_t* dst, uint32_t length) const;
    uint16_t write(uint64_t address, const uint8_t* src, uint32_t length);
    // GenCP status the write would get from address, alignment and access alone.
    uint16_t checkWrite(uint64_t address, uint32_t length) const;

private:
    struct Quadlet {
        Reader reader;
        Writer writer;
    };
    uint16_t checkRange(uint64_t address, uint32_t length) const;
    static Writer modeWriter(uint32_t modes, uint32_t* mode, std::function<void()> changed);
    std::map<uint32_t, Quadlet> quadlets_;
};

}  // namespace camsim
