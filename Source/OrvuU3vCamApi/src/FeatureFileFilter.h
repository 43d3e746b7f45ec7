// Reading a feature file back: the header lines say whether the file was made by this
// camera, and only then (and only on request) are the defect pixel correction lines kept.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

// Header lines written in front of the feature bag text.
constexpr const char kFeatureFileCreatorLine[] = "// This file was created by OrvuCamSDK.";
constexpr const char kFeatureFileModelKey[] = "// ModelName=";
constexpr const char kFeatureFileVersionKey[] = "// DeviceVersion=";
constexpr const char kFeatureFileSerialKey[] = "// SerialNumber=";

// Feature that a file must not set: the transport layer lock belongs to the stream
// engine, and a camera left locked refuses every later load.
constexpr const char kFeatureFileLockName[] = "TLParamsLocked";

// Bounds of a file that is loaded. A saved camera holds some thousands of features of a
// few tens of bytes each, well under 1 MiB; the bounds keep a stray large file or a device
// from being read whole into memory.
constexpr size_t kFeatureFileMaxBytes = size_t(16) << 20;     // 16 MiB
constexpr size_t kFeatureFileMaxLineBytes = size_t(64) << 10;  // 64 KiB, line feed excluded

// The file's text in *pText, read without holding more than the bounds allow. False (and
// *pText emptied) for a file beyond kFeatureFileMaxBytes or with a line beyond
// kFeatureFileMaxLineBytes: a regular file's size is checked before it is read, anything
// else (a pipe, a device) is read only until a bound is passed. A file that cannot be opened
// or read gives an empty text and true, as an empty file does.
bool ReadFeatureFile(const char* fileName, std::string* pText);

// Lines that loading leaves out although they name a feature of the camera.
struct FeatureFileSkips {
    bool lock = false;                  // a line set kFeatureFileLockName
    std::vector<std::string> commands;  // command features named, each once, in file order
};

// The file's text with the four header lines dropped and the "DPC" lines kept only when
// all four header lines matched this camera and bEnableDPC is set. A null model or
// serial (not readable from the camera) matches nothing. Lines that set
// kFeatureFileLockName are dropped too, and so are lines whose feature isCommand (when
// given) names a command: a file sets values, it never runs a command. What was dropped
// for those two reasons goes to *pSkips (when given).
std::string FilterFeatureFile(std::istream& in, const char* model, const char* serial, bool bEnableDPC,
                              const std::function<bool(const std::string& name)>& isCommand = nullptr,
                              FeatureFileSkips* pSkips = nullptr);
