#include "FeatureFileFilter.h"

#include <cstring>

namespace {

bool Holds(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

}  // namespace

std::string FilterFeatureFile(std::istream& in, const char* model, const char* serial, bool bEnableDPC)
{
    std::string text;
    std::string line;
    int matches = 0;
    for (int number = 1; std::getline(in, line); ++number) {
        bool header = false;
        switch (number) {
        case 1:
            if (Holds(line, "OrvuCamSDK")) {
                header = true;
                ++matches;
            }
            break;
        case 2:
            if (Holds(line, "ModelName")) {
                header = true;
                if (model != nullptr && Holds(line, model))
                    ++matches;
            }
            break;
        case 3:
            if (Holds(line, "DeviceVersion")) {
                header = true;
                ++matches;
            }
            break;
        case 4:
            if (Holds(line, "SerialNumber")) {
                header = true;
                if (serial != nullptr && Holds(line, serial))
                    ++matches;
            }
            break;
        default:
            break;
        }
        if (header)
            continue;
        if (Holds(line, "DPC") && !(matches == 4 && bEnableDPC))
            continue;
        text += line;
        text += '\n';
    }
    return text;
}
