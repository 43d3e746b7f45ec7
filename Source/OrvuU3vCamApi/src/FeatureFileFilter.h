// Reading a feature file back: the header lines say whether the file was made by this
// camera, and only then (and only on request) are the defect pixel correction lines kept.
// Lines are sorted as they are read, so that what the load does not write is never held.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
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

// What the camera's node map holds under the name of a value line.
enum class FeatureFileName {
    Stored,     // a feature that a save writes: the line is loaded
    Command,    // a command: a file sets values, it never runs one
    NotStored,  // a node that a save never writes (a register, a node not under Root, one not streamable)
    Unknown,    // no node at all
};

// Lines that the load leaves out, for its notes.
struct FeatureFileSkips {
    bool lock = false;                   // a line set kFeatureFileLockName
    std::vector<std::string> commands;   // command features named, each once, in file order
    std::vector<std::string> notStored;  // other nodes named that a save never writes, likewise
    size_t unknownLines = 0;             // lines that name no node
    std::vector<std::string> unknown;    // their names in the first kMaxUnknownNames of them, each once
    static constexpr size_t kMaxUnknownNames = 20;
};

class FeatureFileFilter {
public:
    // A null model or serial (not readable from the camera) matches nothing. classify tells
    // what a line's feature name is in the camera's node map.
    FeatureFileFilter(const char* model, const char* serial, bool bEnableDPC,
                      std::function<FeatureFileName(const std::string& name)> classify);

    // One line of the file, without its line feed.
    void Add(const std::string& line);

    // The lines kept, each with a line feed: the four header lines dropped, the "DPC" lines
    // kept only when all four header lines matched this camera and bEnableDPC is set, and
    // of the value lines only those that name a feature a save writes. The first line kept
    // is kept whatever it says, for the bag reader's check of its first line.
    const std::string& Text() const { return m_text; }
    const FeatureFileSkips& Skips() const { return m_skips; }

private:
    static void Note(std::vector<std::string>& names, std::set<std::string>& seen, const std::string& name);

    const char* m_model;
    const char* m_serial;
    bool m_enableDPC;
    std::function<FeatureFileName(const std::string& name)> m_classify;
    int m_number = 0;   // lines seen
    int m_matches = 0;  // header lines that matched this camera
    std::string m_text;
    FeatureFileSkips m_skips;
    std::set<std::string> m_noted;  // names already in one of the skip lists
};
