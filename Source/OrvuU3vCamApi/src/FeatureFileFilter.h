// Reading a feature file back: the header lines say whether the file was made by this
// camera, and only then (and only on request) are the defect pixel correction lines kept.
#pragma once

#include <istream>
#include <string>

// Header lines written in front of the feature bag text.
constexpr const char kFeatureFileCreatorLine[] = "// This file was created by OrvuCamSDK.";
constexpr const char kFeatureFileModelKey[] = "// ModelName=";
constexpr const char kFeatureFileVersionKey[] = "// DeviceVersion=";
constexpr const char kFeatureFileSerialKey[] = "// SerialNumber=";

// Feature that a file must not set: the transport layer lock belongs to the stream
// engine, and a camera left locked refuses every later load.
constexpr const char kFeatureFileLockName[] = "TLParamsLocked";

// The file's text with the four header lines dropped and the "DPC" lines kept only when
// all four header lines matched this camera and bEnableDPC is set. A null model or
// serial (not readable from the camera) matches nothing. Lines that set
// kFeatureFileLockName are dropped too; *pDroppedLock (when given) says whether there were any.
std::string FilterFeatureFile(std::istream& in, const char* model, const char* serial, bool bEnableDPC,
                              bool* pDroppedLock = nullptr);
