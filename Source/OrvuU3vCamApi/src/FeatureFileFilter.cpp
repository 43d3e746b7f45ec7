#include "FeatureFileFilter.h"


namespace {

bool Holds(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

// The feature name of a value line, cut as the feature bag reader cuts it: up to the tab,
// else up to the first blank.
std::string FeatureName(const std::string& line)
{
    size_t end = line.find('\t');
    if (end == std::string::npos)
        end = line.find(' ');
    std::string name = line.substr(0, end);
    if (!name.empty() && name.back() == '\r')
        name.pop_back();
    return name;
}

}  // namespace

std::string FilterFeatureFile(std::istream& in, const char* model, const char* serial, bool bEnableDPC,
                              bool* pDroppedLock)
{
    if (pDroppedLock != nullptr)
        *pDroppedLock = false;
    std::string text;
    std::string line;
    int matches = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        // The header lines sit in the first four lines. A line that could not be written
        // (a model name too long, say) moves the others up, so each header line is known by
        // its key rather than by its position.
        bool header = false;
        if (number <= 4) {
            if (Holds(line, "OrvuCamSDK")) {
                header = true;
                ++matches;
            } else if (Holds(line, "ModelName")) {
                header = true;
                if (model != nullptr && Holds(line, model))
                    ++matches;
            } else if (Holds(line, "DeviceVersion")) {
                header = true;
                ++matches;
            } else if (Holds(line, "SerialNumber")) {
                header = true;
                if (serial != nullptr && Holds(line, serial))
                    ++matches;
            }
        }
        if (header)
            continue;
        if (Holds(line, "DPC") && !(matches == 4 && bEnableDPC))
            continue;
        if (FeatureName(line) == kFeatureFileLockName) {
            if (pDroppedLock != nullptr)
                *pDroppedLock = true;
            continue;
        }
        text += line;
        text += '\n';
    }
    return text;
}
