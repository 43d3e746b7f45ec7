/*
 * Builds and serves the register table. Each builder defines the quadlets of one IIDC2 block shape
 * as closures over the caller's fields, and read and write route every aligned quadlet of a
 * request to its reader or writer in address order. The closures keep raw pointers to those
 * fields, so the fields must outlive the map. A write checks the whole range for presence and
 * writers before any writer runs, so an unknown or read-only quadlet refuses it with nothing
 * changed. Defining an address twice keeps only the last definition.
 */
#include "RegisterMap.h"

#include "CameraModel.h"

namespace camsim {

namespace {

// Quadlets travel little-endian: the bytes 01 02 03 04 load as 0x04030201.
uint32_t loadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Gathers bits 32*word to 32*word+31 of the mask into one quadlet, with bit 0 lowest. A mask
// holding values 0 and 33 gives word 0 = 1 and word 1 = 2.
uint32_t maskWord(const std::bitset<128>& mask, unsigned word) {
    uint32_t w = 0;
    for (unsigned bit = 0; bit < 32; ++bit)
        if (mask.test(word * 32 + bit)) w |= 1u << bit;
    return w;
}

}  // namespace

void RegisterMap::define(uint32_t address, Reader reader, Writer writer) {
    quadlets_[address] = Quadlet{std::move(reader), std::move(writer)};
}

void RegisterMap::defineConstant(uint32_t address, uint32_t value) {
    define(address, [value] { return value; });
}

void RegisterMap::valueRegister(uint32_t address, uint32_t* field, uint32_t min, uint32_t max) {
    define(address, [field] { return *field; }, [field, min, max](uint32_t v) -> uint16_t {
        // Both bounds are inclusive. A refused value leaves the field untouched.
        if (v < min || v > max) return kGenCpInvalidParameter;
        *field = v;
        return kGenCpSuccess;
    });
}

RegisterMap::Writer RegisterMap::modeWriter(uint32_t modes, uint32_t* mode, std::function<void()> changed) {
    return [modes, mode, changed](uint32_t v) -> uint16_t {
        // The v > 31 test comes first, so the shift never reaches 32 bits. With modes 0b101, only
        // 0 and 2 are accepted.
        if (v > 31 || !(modes & (1u << v))) return kGenCpInvalidParameter;
        *mode = v;
        if (changed) changed();
        return kGenCpSuccess;
    };
}

void RegisterMap::numericBlock(uint32_t base, const Numeric& b) {
    // The mode bits are ORed straight into the inquiry word beside the presence and access flags,
    // so a host reads the allowed modes there.
    const uint32_t inquiry = kInquiryPresent | kInquiryAccessible | kInquiryReadable |
                             (b.writable ? kInquiryWritable : 0) | b.modes;
    defineConstant(base + 0x00, inquiry);
    defineConstant(base + 0x04, 0);
    // Without a mode pointer, the mode word reads 0 and stays read-only even when modes is
    // nonzero.
    if (b.modes && b.mode) {
        uint32_t* mode = b.mode;
        define(base + 0x08, [mode] { return *mode; }, modeWriter(b.modes, mode, b.changed));
    } else {
        defineConstant(base + 0x08, 0);
    }
    defineConstant(base + 0x0C, b.n);
    defineConstant(base + 0x10, b.d);
    defineConstant(base + 0x14, uint32_t(b.min));
    defineConstant(base + 0x18, uint32_t(b.max));
    int32_t* value = b.value;
    Writer writer;
    if (b.writable) {
        // The block is copied into the writer, so the caller's Numeric may go out of scope. Only
        // the fields that value and mode point at must live on.
        const Numeric block = b;
        writer = [value, block](uint32_t v) -> uint16_t {
            const int32_t raw = int32_t(v);
            // The comparison is signed, so the quadlet 0xFFFFFFFF is -1. When N equals D and
            // exceeds 1, raw - min must also be a multiple of N: with min 0 and N = D = 4, 8 is
            // accepted and 6 refused. The 64-bit difference cannot overflow for a negative min.
            if (raw < block.min || raw > block.max) return kGenCpInvalidParameter;
            // Equal N and D are the step of the raw value.
            if (block.n == block.d && block.n > 1 && (int64_t(raw) - block.min) % block.n != 0)
                return kGenCpInvalidParameter;
            // The extra rule runs only after the range and step checks pass. Its refusal is
            // returned as is, before anything is stored.
            if (block.check) {
                const uint16_t status = block.check(raw);
                if (status != kGenCpSuccess) return status;
            }
            *value = raw;
            if (block.changed) block.changed();
            return kGenCpSuccess;
        };
    }
    // Negative values read back as their two's-complement bits.
    Reader reader = [value] { return uint32_t(*value); };
    // A get function replaces the stored value as the reader. A writable block's writer still
    // stores into value.
    if (b.get) {
        auto get = b.get;
        reader = [get] { return uint32_t(get()); };
    }
    define(base + 0x1C, std::move(reader), std::move(writer));
}

void RegisterMap::enumBlock(uint32_t base, const std::bitset<128>& mask, Reader get, Writer set) {
    // A null set leaves the value quadlet read-only and clears the writable inquiry bit.
    const uint32_t inquiry = kInquiryPresent | kInquiryAccessible | kInquiryReadable | (set ? kInquiryWritable : 0);
    defineConstant(base + 0x00, inquiry);
    defineConstant(base + 0x04, 0);
    defineConstant(base + 0x08, 0);
    for (unsigned word = 0; word < 4; ++word) defineConstant(base + 0x0C + 4 * word, maskWord(mask, word));
    Writer writer;
    if (set) {
        writer = [mask, set](uint32_t v) -> uint16_t {
            // v >= 128 is refused first because bitset::test throws std::out_of_range beyond bit
            // 127. Only values present in the mask reach set.
            if (v >= 128 || !mask.test(v)) return kGenCpInvalidParameter;
            return set(v);
        };
    }
    define(base + 0x1C, std::move(get), std::move(writer));
}

void RegisterMap::enumBlock(uint32_t base, const std::bitset<128>& mask, uint32_t* field) {
    // This overload stores with no further check, so the mask test in the other overload is the
    // only rule.
    enumBlock(base, mask, [field] { return *field; }, [field](uint32_t v) -> uint16_t {
        *field = v;
        return kGenCpSuccess;
    });
}

void RegisterMap::modeBlock(uint32_t base, uint32_t modes, uint32_t* mode, std::function<void()> changed) {
    defineConstant(base + 0x00, kInquiryPresent | kInquiryAccessible | kInquiryReadable | kInquiryWritable | modes);
    defineConstant(base + 0x04, 0);
    define(base + 0x08, [mode] { return *mode; }, modeWriter(modes, mode, std::move(changed)));
    // The quadlets from 0x0C to 0x1C read 0, so a mode-only block still fills the full 32 bytes.
    for (uint32_t off = 0x0C; off < 0x20; off += 4) defineConstant(base + off, 0);
}

void RegisterMap::boolBlock(uint32_t base, uint32_t* value, std::function<void()> changed) {
    defineConstant(base + 0x00, kInquiryPresent | kInquiryAccessible | kInquiryReadable | kInquiryWritable);
    // Every quadlet except the value at +0x10 reads 0. The value writer accepts only 0 and 1.
    for (uint32_t off = 0x04; off < 0x20; off += 4)
        if (off != 0x10) defineConstant(base + off, 0);
    define(base + 0x10, [value] { return *value; }, [value, changed](uint32_t v) -> uint16_t {
        if (v > 1) return kGenCpInvalidParameter;
        *value = v;
        if (changed) changed();
        return kGenCpSuccess;
    });
}

void RegisterMap::lineBlock(uint32_t base, uint32_t mask, Reader get, std::function<void(uint32_t)> set) {
    defineConstant(base + 0x00, kInquiryPresent | kInquiryAccessible | kInquiryReadable | (set ? kInquiryWritable : 0));
    defineConstant(base + 0x04, 0);
    defineConstant(base + 0x08, 0);
    defineConstant(base + 0x0C, mask);
    Writer writer;
    if (set) {
        // The writer never refuses: with mask 0x5, a written 0x7 reaches set as 0x5.
        writer = [mask, set](uint32_t v) -> uint16_t {
            set(v & mask);   // bits of lines outside the mask are dropped, as the hardware does
            return kGenCpSuccess;
        };
    }
    define(base + 0x10, std::move(get), std::move(writer));
}

uint16_t RegisterMap::checkRange(uint64_t address, uint32_t length) const {
    // Alignment is checked before length, so an unaligned address fails even with length 0. An
    // aligned empty range succeeds without any quadlet existing.
    if ((address & 3) != 0 || (length & 3) != 0) return kGenCpBadAlignment;
    if (length == 0) return kGenCpSuccess;
    // The map is 32-bit: higher addresses must not alias onto it.
    if (address >= 0x100000000ull || length > 0x100000000ull - address) return kGenCpInvalidAddress;
    // The check above keeps address + length within 2^32: 0xFFFFFFFC with length 8 is refused (8 >
    // 4) rather than wrapping to quadlet 0. Every quadlet must exist, so a single gap refuses the
    // whole range.
    for (uint64_t a = address; a < address + length; a += 4)
        if (!quadlets_.count(uint32_t(a))) return kGenCpInvalidAddress;
    return kGenCpSuccess;
}

uint16_t RegisterMap::read(uint64_t address, uint8_t* dst, uint32_t length) const {
    const uint16_t status = checkRange(address, length);
    if (status != kGenCpSuccess) return status;
    for (uint32_t i = 0; i < length; i += 4)
        storeLe32(dst + i, quadlets_.at(uint32_t(address + i)).reader());
    return kGenCpSuccess;
}

uint16_t RegisterMap::checkWrite(uint64_t address, uint32_t length) const {
    const uint16_t status = checkRange(address, length);
    if (status != kGenCpSuccess) return status;
    for (uint64_t a = address; a < address + length; a += 4)
        if (!quadlets_.at(uint32_t(a)).writer) return kGenCpWriteProtect;
    return kGenCpSuccess;
}

uint16_t RegisterMap::write(uint64_t address, const uint8_t* src, uint32_t length) {
    const uint16_t status = checkWrite(address, length);
    if (status != kGenCpSuccess) return status;
    for (uint32_t i = 0; i < length; i += 4) {
        const uint16_t s = quadlets_.at(uint32_t(address + i)).writer(loadLe32(src + i));
        // A refusal stops the loop here. With a two-quadlet write refused at the second quadlet,
        // the first value has already been applied.
        if (s != kGenCpSuccess) return s;
    }
    return kGenCpSuccess;
}

}  // namespace camsim
