// Loading a feature file: which lines reach the feature bag.
#include <gtest/gtest.h>

#include <sstream>

#include "FeatureFileFilter.h"

namespace {

const char kSavedFile[] =
    "// This file was created by OrvuCamSDK.\n"
    "// ModelName=OC-U3-2300M\n"
    "// DeviceVersion=1.0.0\n"
    "// SerialNumber=SIM00001\n"
    "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n"
    "# GenApi persistence file (version 3.0.0)\n"
    "# \n"
    "Width\t640\n"
    "DPCEnable\t1\n"
    "Gain\t3\n";

std::string Filter(const std::string& text, const char* model, const char* serial, bool dpc)
{
    std::istringstream in(text);
    return FilterFeatureFile(in, model, serial, dpc);
}

const char kBody[] = "# {05D8C294-F295-4dfb-9D01-096BD04049F4}\n# GenApi persistence file (version 3.0.0)\n# \n";

}  // namespace

TEST(FeatureFileFilter, SameCameraKeepsDefectPixelLinesOnlyWhenAsked)
{
    EXPECT_EQ(Filter(kSavedFile, "OC-U3-2300M", "SIM00001", true),
              std::string(kBody) + "Width\t640\nDPCEnable\t1\nGain\t3\n");
    EXPECT_EQ(Filter(kSavedFile, "OC-U3-2300M", "SIM00001", false), std::string(kBody) + "Width\t640\nGain\t3\n");
}

TEST(FeatureFileFilter, OtherCameraDropsDefectPixelLines)
{
    const struct {
        const char* model;
        const char* serial;
    } others[] = {{"OC-U3-5000C", "SIM00001"}, {"OC-U3-2300M", "SIM00002"}, {nullptr, "SIM00001"}, {"OC-U3-2300M", nullptr}};
    for (const auto& other : others)
        EXPECT_EQ(Filter(kSavedFile, other.model, other.serial, true), std::string(kBody) + "Width\t640\nGain\t3\n");
}

TEST(FeatureFileFilter, PlainPersistenceTextLoadsWithoutItsDefectPixelLines)
{
    std::string plain = std::string(kBody) + "Width\t640\nDPCEnable\t1\n";
    EXPECT_EQ(Filter(plain, "OC-U3-2300M", "SIM00001", true), std::string(kBody) + "Width\t640\n");
}

TEST(FeatureFileFilter, ForeignCommentInFirstLineIsKept)
{
    std::string foreign = std::string("// written by hand\n") + kBody + "Width\t640\n";
    EXPECT_EQ(Filter(foreign, "M", "S", false), foreign);
}

TEST(FeatureFileFilter, MissingHeaderLineDoesNotPushTheOthersIntoTheBag)
{
    // Saved by a camera whose model name did not fit: the other header lines moved up.
    std::string shifted = "// This file was created by OrvuCamSDK.\n// DeviceVersion=1\n// SerialNumber=S\n" +
                          std::string(kBody) + "Width\t640\nDPCEnable\t1\n";
    EXPECT_EQ(Filter(shifted, "M", "S", true), std::string(kBody) + "Width\t640\n");
}

TEST(FeatureFileFilter, TransportLayerLockIsNeverLoaded)
{
    // Every form in which the bag reader would take the line as this feature.
    std::string file = std::string(kBody) + "TLParamsLocked\t1\nWidth\t640\nTLParamsLocked 1\nTLParamsLocked\r\n" +
                       "TLParamsLockedX\t1\nTLParamsLocked\t0\n";
    std::istringstream in(file);
    bool dropped = false;
    EXPECT_EQ(FilterFeatureFile(in, "M", "S", false, &dropped),
              std::string(kBody) + "Width\t640\nTLParamsLockedX\t1\n");
    EXPECT_TRUE(dropped);
    std::istringstream clean(kSavedFile);
    FilterFeatureFile(clean, "M", "S", false, &dropped);
    EXPECT_FALSE(dropped);
}
