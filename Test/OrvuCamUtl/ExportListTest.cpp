// The shared library exports exactly the names of its public interface.
#include <gtest/gtest.h>
#include <stdio.h>

#include <set>
#include <string>

namespace {

// These are the exports outside the Bayer family; they are merged with BayerNames into the one set
// the library must match exactly.
const char* const kDirectNames[] = {
    "BitPerPixel", "DataDepth", "IsMonochromic", "IsPixelBayer", "PrepareLUT",
    "ConvMono8ToBGRA", "ConvMono8ToBGR", "ConvMonoNToBGRA", "ConvMonoNToBGR", "ConvMono10ToBGRA", "ConvMono10ToBGR",
    "ConvMono12ToBGRA", "ConvMono12ToBGR", "ConvMono16ToBGRA", "ConvMono16ToBGR", "ConvRGB8PToBGRA", "ConvRGB8PToBGR",
    "ConvBGR8PToBGRA", "ConvBGR8PToBGR", "ConvRGBNToBGRA", "ConvRGBNToBGR", "ConvBGRNToBGRA", "ConvBGRNToBGR",
    "ConvRGB10PToBGRA", "ConvRGB10PToBGR", "ConvRGB12PToBGRA", "ConvRGB12PToBGR", "ConvBGR10PToBGRA",
    "ConvBGR10PToBGR", "ConvBGR12PToBGRA", "ConvBGR12PToBGR", "ConvYUV411PToBGRA", "ConvYUV411PToBGR",
    "ConvYUV422PToBGRA", "ConvYUV422PToBGR", "ConvYUV444PToBGRA", "ConvYUV444PToBGR", "ReverseImg", "SaveRWH",
    "LoadRWH", "SaveBmpARGB", "SaveBmpRGB", "SaveBmpMono", "SaveBmpARGB_S", "SaveBmpRGB_S", "SaveBmpMono_S",
    "GetBGRAConverter", "GetBGRConverter", "ConvImage", "SetBayerConvMode",
};

// The demosaicing converters: 8-bit and N-bit bilinear with their wrappers, and adaptive.
std::set<std::string> BayerNames()
{
    // This builds 4 orders times (4 depths times 2 outputs plus 2 adaptive names), which is 40
    // names; examples are ConvByrRG10ToBGR and ConvByrRG8ToBGRAACPI.
    std::set<std::string> names;
    for (const char* order : {"GR", "RG", "GB", "BG"}) {
        const std::string byr = std::string("ConvByr") + order;
        for (const char* depth : {"8", "N", "10", "12"}) {
            names.insert(byr + depth + "ToBGRA");
            names.insert(byr + depth + "ToBGR");
        }
        names.insert(byr + "8ToBGRAACPI");
        names.insert(byr + "8ToBGRACPI");
    }
    return names;
}

TEST(ExportList, MatchesThePublicInterface)
{
    // The --defined-only option makes nm list only the dynamic symbols the library defines, not
    // the ones it imports; the library path comes from the ORVU_CAMUTL_LIBRARY_FILE macro and is
    // single-quoted for the shell.
    const std::string command = std::string("nm -D --defined-only '") + ORVU_CAMUTL_LIBRARY_FILE + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr) {
        char address[64], type[8], name[400];
        // Only lines with an address, a type and a name are counted; the field widths keep sscanf
        // within each buffer.
        if (sscanf(line, "%63s %7s %399s", address, type, name) == 3) exported.insert(name);
    }
    // A failing nm stops the test here and shows the command, instead of comparing against a
    // partial or empty list.
    ASSERT_EQ(pclose(pipe), 0) << command;

    std::set<std::string> expected = BayerNames();
    expected.insert(std::begin(kDirectNames), std::end(kDirectNames));
    // Both directions are checked, so this amounts to set equality, with each stray or missing
    // name reported by itself.
    for (const std::string& name : exported) EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
    for (const std::string& name : expected) EXPECT_TRUE(exported.count(name)) << "missing export " << name;
}

}  // namespace
